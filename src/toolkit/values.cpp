// Value utilities (see values.h): values as text, the largest value, parity and the
// description of objects.
#include "toolkit/values.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "rt/number.h"
#include "rt/text.h"
#include "toolkit/form.h"

namespace kv {

// Values are turned into text here, with VALUES as the base of VALUESS, VALUEINFO and LENU. It
// runs a block once and formats the result, but gives an empty text for nil, an array or a block
// that returns a block. OBJECTINFO lists objects recursively and describes their plain members
// through VALUEINFO.
std::string VALUES(const Value& value, std::string_view picture) {
  const Value v = value.is_callable() ? value.call({}) : value;
  switch (v.type()) {
    case Value::Type::text:
    case Value::Type::number:
    case Value::Type::date:
    case Value::Type::logical: return TRANSFORM(v, picture);
    default: return {};
  }
}

std::string VALUESS(std::span<const Value> values) {
  std::string out;
  for (const auto& v : values) out += VALUES(v);
  return out;
}

std::string VALUEINFO(const Value& value) {
  switch (value.type()) {
    // Answered without VALUES, so describing a block never runs it.
    case Value::Type::callable: return "{||...}";
    case Value::Type::array: return "Array: " + std::to_string(value.as_array()->size());
    case Value::Type::nil: return "Type: U";
    default: return "Type: " + std::string(1, VALTYPE(value)) + " (" + VALUES(value) + ")";
  }
}

Value MAXVALUE(std::span<const Value> values) {
  Value best;
  for (const auto& v : values) {
    if (v.is_nil()) continue;
    // Strictly greater, so the first of equal values stays.
    if (best.is_nil() || compare_values(v, best, true) > 0) best = v;
  }
  return best;
}

int LENU(const Value& value, std::string_view picture) { return LEN(VALUES(value, picture)); }

// fmod keeps the sign: -3 gives -1, so the comparison is with 0 and not with 1.
bool ISODD(double number) { return std::fmod(INT(number), 2.0) != 0; }

std::vector<std::string> OBJECTINFO(const Inspectable& object, int filter) {
  std::vector<std::string> lines;
  const std::string cls = object.class_name();
  if (filter == 0 || filter == 1) {
    int n = 0;
    for (const auto& m : object.method_names())
      lines.push_back(cls + " - Method: " + STR(++n, 3) + " " + m);
  }
  if (filter == 0 || filter == 2) {
    int n = 0;
    for (const auto& d : object.data()) {
      const std::string shown =
          d.object != nullptr ? "Class: " + d.object->class_name() : VALUEINFO(d.value);
      lines.push_back(cls + " - Data  : " + STR(++n, 3) + " " + PADR(d.name, 30) + " = " + shown);
      // Inner lines follow their member at once. The objects must not form a cycle, since the
      // descent ends only where no member holds an object.
      if (d.object != nullptr)
        for (auto& inner : OBJECTINFO(*d.object, filter)) lines.push_back(std::move(inner));
    }
  }
  return lines;
}

}  // namespace kv
