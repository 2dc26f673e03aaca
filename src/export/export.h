// Declaration export: the hand-over of the loaded declaration to the authority's program.
// The document is assembled in the terminal's temporary file, checked to be well-formed,
// copied into the taxpayer's folder under the authority program's data folder (LOCIRPF)
// and given its companion ".conf" by the authority's hash tool. Also the rebuild of that
// program's declaration index, and the output-file helpers other exports share.
//
// Failures are shown where they happen (message boxes with the folder or file named) and
// reported as false; nothing of a failed export is left in the authority's folder, and an
// earlier good export of the taxpayer is put back.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kv {

// The whole hand-over for the taxpayer whose declaration values are loaded; false when it
// did not happen.
[[nodiscard]] bool PREPARA();
// Assembles the document in the temporary file; true when it is complete and well-formed.
[[nodiscard]] bool GERAR();
// Copies the temporary document into the authority's folder and runs the hash tool; true
// when the companion file was made.
[[nodiscard]] bool DISQUETE();
// Rebuilds the authority program's declaration index; mode 1 asks first and shows a
// summary, 0 is silent. True on success.
[[nodiscard]] bool RECUP_INDICE(int mode);

// Whether the last PREPARA reached the authority's program (the companion file was
// made): what may follow only a delivered declaration (its delivery date) asks here.
bool export_succeeded();

// ---- the output file of the exports
// Creates the file named by a text of the program (replacing an earlier one when it is
// closed) and keeps it open for write_output; on failure shows VEJAERRO's message, or for
// a symbolic link at the name the refusal naming it, and returns false.
[[nodiscard]] bool ABRE_DISCO(std::string_view file);
// Appends bytes to the file ABRE_DISCO opened; false (nothing shown) when the write failed
// or no file is open.
[[nodiscard]] bool write_output(std::string_view bytes);
// Whether a file ABRE_DISCO opened is open now.
bool output_is_open();
// Closes it and puts it in place; false when the last writes could not reach the disk.
// Until then the file is written beside its name, so the name holds the earlier file or
// nothing, and a link planted at the name is refused, never written through.
[[nodiscard]] bool close_output();
// Gives up the file ABRE_DISCO opened: nothing of it reaches its name.
void discard_output();
// Shows the message of an operating-system error code (the codes of the system the
// messages were written for: 2 file not found, 3 path not found, 4 too many open files,
// 5 access denied, 112 disk full) for the file, with the file named; true when the code
// is 0.
bool VEJAERRO(int code, std::string_view file);
// The code VEJAERRO takes for an errno of a failed file operation.
int system_error_code(int errno_value);

// Nothing when the file (Linux path) is a well-formed XML document in UTF-8; otherwise
// what is wrong with it, in the parser's words.
std::optional<std::string> document_fault(const std::string& linux_path);

// The temporary document of this terminal: LOCTRAB + "Decla" + NUSU + ".xml".
std::string temporary_document();

}  // namespace kv
