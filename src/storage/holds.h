// The hold of a taxpayer: the terminals that have his declaration open, or had it open
// when they stopped. NUSUAT of his master row, the field every build reads, names one of
// them while any holds him; when more than one does, all of them are listed, one terminal
// number a line, in his hold note beside the master table (the master's file name + "_" +
// CPF + ".TRM"). Each terminal takes and leaves its own place, under his row's lock.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "sys/result.h"

namespace kv {
namespace dbf {
class Table;
}

// The terminals holding the taxpayer of the master's current row, the one NUSUAT names
// first (none when his row is not current). A note that cannot be read counts as none.
std::vector<std::string> hold_terminals(const dbf::Table& master);
// The hold with `terminal` in it (added at the end when not there yet) or without it.
std::vector<std::string> hold_with(std::vector<std::string> hold, const std::string& terminal);
std::vector<std::string> hold_without(std::vector<std::string> hold, const std::string& terminal);
// What NUSUAT holds for that hold: the terminal it names now while he is still in the hold
// (`current`), else the first one; blanks when nobody holds him.
std::string hold_field(const std::vector<std::string>& hold, const std::string& current);
// Writes the taxpayer's note for the hold (removed when one terminal or none holds him:
// NUSUAT says it alone). Called under his row's lock, before NUSUAT is written when a
// terminal takes its place and after when it leaves it, so that a crash between the two
// leaves him held by a terminal too many, never too few.
sys::Status write_hold_note(const std::string& cpf, const std::vector<std::string>& hold);
// The terminals for a message: "01", "01 e 02", "00, 01 e 02".
std::string terminals_text(const std::vector<std::string>& terminals);

// ---- the hold of a CPF change
// A CPF change runs under a journal of its terminal in the program folder ("MUDACPF" +
// terminal + ".JRN"): the folder, the two CPFs, the owners chosen for the dependants'
// gains and how many rows of the two CPFs each year table held when it began. While it is
// there the taxpayer's rows are split between the two CPFs, so no service may read or
// write the rows of either: every one asks cpf_change_hold (by CPF) or
// folder_cpf_change_hold (a service over the whole folder) at its entry.
struct CpfChange {
  std::string folder;  // folder text
  std::string old_cpf;
  std::string new_cpf;
  // The owner each dependant's gain gets (its row in table 7); a gain without an answer
  // gets the new CPF.
  std::map<std::int64_t, std::string> gain_owners{};
  // The rows of the two CPFs in each year table when the change began (a journal of an
  // older program has none).
  std::map<int, std::int64_t> rows{};
  std::string terminal{};  // whose journal it is, when read from one
};

// The journal of a terminal's change (Linux path).
std::string cpf_change_journal(std::string_view terminal);
std::string cpf_change_journal_text(const CpfChange& change);
// False when the text is not a whole journal of a change.
bool parse_cpf_change_journal(const std::string& text, CpfChange& change);
// "A troca do CPF 111.444.777-35 para 070.680.938-68" (Windows-1252).
std::string cpf_change_text(const CpfChange& change);
// The changes every terminal left unfinished, in the order of their journals' names.
std::vector<CpfChange> held_cpf_changes();

// Why the taxpayer's rows cannot be opened, read or written now: a held change names the
// CPF (old or new). The lines of its box (Windows-1252); empty when none does.
std::vector<std::string> cpf_change_refusal(std::string_view cpf);
// The same as a status: a failure whose message is the box's lines.
sys::Status cpf_change_hold(std::string_view cpf);
// A service over the whole folder (a copy, a restore, a conversion): a failure naming the
// CPFs of every change held in that folder.
sys::Status folder_cpf_change_hold(std::string_view folder);
// For the services that tell their refusals as notes: false, with the refusal added to
// `notes` after `what` (a file's name) and ": ", when a held change names the CPF (alone
// when `what` is empty).
bool free_of_cpf_change(std::string_view cpf, std::string_view what,
                        std::vector<std::string>& notes);
// For the services that tell them as failures: false, with the refusal added, when a
// held change names the CPF (or, for the folder, is held there).
bool free_of_cpf_change(std::string_view cpf, std::vector<sys::Failure>& notices);
bool folder_free_of_cpf_change(std::string_view folder, std::vector<sys::Failure>& notices);

}  // namespace kv
