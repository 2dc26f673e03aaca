// The digital rural cash book file (LCDPR) of the open declaration: the authority's text
// layout "0013", one record per line, fields separated by "|", lines ended by CR LF,
// written into the program folder as "LCDPR" + year + "-" + CPF + ".txt".
//
// Every check runs before anything is written and shows its own error box; the file is
// assembled in memory and written beside its final name, then renamed over it, so a
// refused or failed run leaves an earlier file as it was. The stored cash-book entries
// are never changed: the base-year date correction works on the entries as read.
#pragma once

#include <string>
#include <string_view>

#include "rt/value.h"

namespace kv {

// Writes the LCDPR file of the open declaration; false when a check failed (its message
// was shown) or the file could not be written.
[[nodiscard]] bool GERA_LCDPR();

// A required value of a rural property (numbered `property`) or of a bank account (code
// `account`): false, after the error "Falta " + label + " no imóvel nnn" (" no Banco nnn"),
// when the value is empty (blank text, zero number).
bool AVIS_IMOV(std::string_view label, const Value& value, double property);
bool AVIS_BANCO(std::string_view label, const Value& value, double account);

// The whole text of the LCDPR file, or an empty text after the message of the check that
// refused it (GERA_LCDPR writes what this returns). `moved_leap_days` counts the entries
// of 29/02 that fell on 28/02 of a base year that has no 29/02.
[[nodiscard]] std::string lcdpr_text(int& moved_leap_days);

}  // namespace kv
