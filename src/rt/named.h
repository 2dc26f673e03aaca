// Typed readers and the writer of the named variables of the current Runtime: every
// subsystem reads settings and declaration values through these, so a variable that is
// unset or holds another type reads the same way everywhere (as the fallback, never as an
// error). Lookup walks from the innermost scope outward; put_value creates new names in
// the program scope.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "rt/date.h"
#include "rt/value.h"

namespace kv {

std::string text_value(std::string_view name, std::string_view fallback = {});
double number_value(std::string_view name, double fallback = 0);
// The number cut toward zero to a whole number (clamped to the range of int).
int int_value(std::string_view name, int fallback = 0);
bool flag_value(std::string_view name, bool fallback = false);
Date date_value(std::string_view name, Date fallback = {});
// True when the named text, trailing blanks ignored, is the answer "S" (yes).
bool yes_value(std::string_view name);
// The declaration's form as USAPADRAO holds it (the spouse's CONJPAD likewise): "S" the
// simplified form, "N" the complete form, blank while none is chosen, which is neither.
// Blanks around the answer are ignored. These are the one reading of that answer.
bool simplified_form(std::string_view answer);
bool complete_form(std::string_view answer);
// The same of the USAPADRAO value in scope (the open declaration's).
bool simplified_form();
bool complete_form();
// True while no form is chosen yet (USAPADRAO blank).
bool form_not_chosen();
// The array the variable holds (shared, as xBase arrays are); null when it holds none.
ArrayRef array_value(std::string_view name);
// The value of any type; the fallback when no scope has the name.
Value named_value(std::string_view name, const Value& fallback = Value());

// Element `index` (1-based) of a named array: "" or 0 outside it or of another type.
std::string list_item(std::string_view name, int index);
int list_number(std::string_view name, int index);
// A run-time array of the given texts, for the option lists kept in named variables.
Value text_list(const std::vector<std::string>& items);

// Assignment: an existing name is updated in the scope where it lives; a new name goes
// into the program scope.
void put_value(std::string_view name, Value v);
// Element `index` (1-based) of a named array; false (nothing written) when the name holds
// no array or the index is outside it.
bool put_item(std::string_view name, int index, Value v);

}  // namespace kv
