// Argument defaults of the library (see defaults.h).
#include "toolkit/defaults.h"

#include <string>

#include "rt/text.h"

namespace kv {

// Works on a copy of the argument in three steps: it fills in a nil value, rejects one that is
// still nil, then looks for its type letter in the allowed list. A filled-in default goes through
// the same type check as a caller's value, so a default of the wrong type raises the error too.
Value _DEFAULTVALUE(const Value& value, const Value& default_value, std::string_view types,
                    std::string_view name, std::string_view default_text,
                    std::source_location caller) {
  Value v = value;
  if (v.is_nil()) {
    // The text, not default_value, picks the branch: a nil default given with a text stays nil and
    // ends in the error below.
    if (!default_text.empty()) {
      v = default_value;
    } else if (!types.empty()) {
      // Only the first letter chooses: "CN" gives ten blanks.
      switch (UPPER(types)[0]) {
        case 'A': v = Value::array(); break;
        case 'C': v = Value(std::string(10, ' ')); break;
        case 'D': v = Value(Date{}); break;
        case 'L': v = Value(false); break;
        case 'N': v = Value(0); break;
        default: break;
      }
    }
  }
  const std::string operation =
      std::string(caller.function_name()) + " (" + std::to_string(caller.line()) + ")";
  const std::string required = types.empty() ? std::string("Any Value") : std::string(types);
  if (v.is_nil()) {
    std::string what = "<" + std::string(name);
    if (!default_text.empty()) what += " and " + std::string(default_text);
    throw BaseError("BASE", 1127, what + "> Value type error <U> Required Type <" + required + "> ",
                    operation);
  }
  const char actual = VALTYPE(v);
  if (!types.empty() && UPPER(types).find(actual) == std::string::npos) {
    std::string what = "<" + std::string(name);
    if (!default_text.empty()) what += ":=" + std::string(default_text);
    throw BaseError("BASE", 1127,
                    what + "> Value type error <" + std::string(1, actual) + "> Required Type <" +
                        required + "> ",
                    operation);
  }
  return v;
}

}  // namespace kv
