// The printer layer: finishing a print job and sending the print file to the terminal's
// destination (NOMEIMP): a printer (a CUPS destination or an ipp:// address), "NAO DOS"
// (the external print and preview program) or "Sem Impressora" (the text in the user's
// editor). Printers receive the print file rendered as PDF. Also the printer chooser, the
// abandon check between pages and the month range of the cash-book reports.
//
// A job: PREP_IMP (device.h) -> the report writes with print_at / eject, calling PAREIMP
// between pages -> close_print_file -> IMP_TXT. Reprinting the last file calls IMP_TXT.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "print/device.h"

namespace kv {

// The two destinations that are not printers.
inline constexpr std::string_view kExternalProgram = "NAO DOS";
inline constexpr std::string_view kNoPrinter = "Sem Impressora";

// Job names: the current taxpayer's CPF; by the report kind QUEIMP (5 DARF, 3 rural
// activity, 4 and 10 cash book, 9 notes, others the declaration) with the exercise's two
// digits and the CPF ("Decla-24-12345678901"). The DARF screens name their slips' jobs
// themselves (FAZONOME).
std::string job_name();
std::string job_name(int report_kind);

// Finishes the job and sends the print file (LOCTRAB + "NAO-DOS.TXT") to the terminal's
// destination. False when nothing was sent (empty file, destination failed, program not
// started); the print file stays in the work folder in every case.
bool IMP_TXT();
bool IMP_TXT(std::string_view job);
bool IMP_TXT(int report_kind);

// Drops the page break the file ends with (its last eject), so no blank sheet comes
// out: the form feed before the final CR becomes a blank. False when the file cannot be
// opened or is empty.
[[nodiscard]] bool READSTREAM(const std::string& linux_path);

// Prints the file (a print file, CP850) on the named printer under the job name: it is
// rendered to PDF beside it and sent. False, with the box, when it could not be.
bool IMPRIMEX(const std::string& linux_path, std::string_view printer, std::string_view job);

// The argument vectors of the two program destinations, from their settings:
// KV_VISUALIZADOR (the external print and preview program) gets the print file, "96" and
// the mode words of MOSTEL / MOSIMP; without it the rendered PDF opens in the desktop's
// viewer (xdg-open). KV_EDITOR, else EDITOR, else nano, gets the file.
std::vector<std::string> external_program_command(const std::string& print_file,
                                                  const std::string& pdf_file);
std::vector<std::string> editor_command(const std::string& file);
// Runs the external program on ARQ_IMP and waits for it.
bool CHAMA_NDOS();
// Opens the file in the user's editor, the terminal handed over to it, and waits.
bool CHAMA_NOTEPAD(const std::string& linux_path);

// The printer chooser: the installed printers, then "NAO DOS" and "Sem Impressora"; the
// choice becomes NOMEIMP and is kept in the terminal's printer row (table 57). Esc does
// not leave: a destination must be chosen.
bool ESC_IMP();
bool ESC_IMP(const std::vector<std::string>& installed);
// Loads the terminal's destination and runs the chooser (mode 1 comes from the print
// menu, whose menu bar the shell rebuilds afterwards).
void CONFIMP(int mode);

// Abandon check between pages: keys typed meanwhile are read; Esc asks "Abandona a
// impressão ?". Yes closes the device (the job is not sent) and sets CAN_IMP.
bool PAREIMP();

// Month range of the cash-book reports (QUEMES, MES_INIC, MES_FINAL); false on Esc.
bool ESCOLHE_MES();
// The month range and the cash-book questions (AVANCA_PAG, CALC_SALD and, for the rural
// cash book, kind 2, IMPR_RESU); false on Esc.
bool ESCOLHE_COMO(int kind);

}  // namespace kv
