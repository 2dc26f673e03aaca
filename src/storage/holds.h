// The hold of a taxpayer: the terminals that have his declaration open, or had it open
// when they stopped. NUSUAT of his master row, the field every build reads, names one of
// them while any holds him; when more than one does, all of them are listed, one terminal
// number a line, in his hold note beside the master table (the master's file name + "_" +
// CPF + ".TRM"). Each terminal takes and leaves its own place, under his row's lock.
#pragma once

#include <string>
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

}  // namespace kv
