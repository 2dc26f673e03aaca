// Argument defaults of the library's procedures: a missing (nil) value takes the default
// when a default text is given, else the empty value of the allowed type ("A" list, "C"
// ten blanks, "D" empty date, "L" false, "N" 0). A value still missing, or of a type not
// allowed, raises BaseError "BASE" 1127 naming the calling procedure and line.
#pragma once

#include <source_location>
#include <string_view>

#include "rt/value.h"
#include "toolkit/errorlog.h"  // BaseError

namespace kv {

Value _DEFAULTVALUE(const Value& value, const Value& default_value, std::string_view types,
                    std::string_view name, std::string_view default_text = {},
                    std::source_location caller = std::source_location::current());

}  // namespace kv
