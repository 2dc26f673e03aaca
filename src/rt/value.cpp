// Value accessors, EMPTY/VALTYPE and the xBase comparison operators.
#include "rt/value.h"

#include "rt/number.h"
#include "rt/text.h"

namespace kv {
namespace {

// Being noreturn, it lets each accessor go straight on to std::get after its check, which by then
// must succeed.
[[noreturn]] void wrong_type(const char* wanted, Value::Type got) {
  throw RtError(std::string("Tipo de dado inválido: esperado ") + wanted + ", recebido " +
                type_name(got));
}

// Only the sign of a difference counts; casting it to int instead would turn 0.5 into 0 and make
// 1.5 equal to 1.
int sign(double d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); }

}  // namespace

bool Value::as_logical() const {
  if (!is_logical()) wrong_type("lógico", type());
  return std::get<bool>(v_);
}
double Value::as_number() const {
  if (!is_number()) wrong_type("numérico", type());
  return std::get<double>(v_);
}
// The reference points into this value, so it lasts only until the value is destroyed or given
// another content.
const std::string& Value::as_text() const {
  if (!is_text()) wrong_type("caractere", type());
  return std::get<std::string>(v_);
}
std::string& Value::as_text() {
  if (!is_text()) wrong_type("caractere", type());
  return std::get<std::string>(v_);
}
Date Value::as_date() const {
  if (!is_date()) wrong_type("data", type());
  return std::get<Date>(v_);
}
// The result shares the array: a change made through it shows in every Value holding the same
// array.
const ArrayRef& Value::as_array() const {
  if (!is_array()) wrong_type("vetor", type());
  return std::get<ArrayRef>(v_);
}
Value Value::call(std::span<const Value> args) const {
  if (!is_callable()) wrong_type("bloco", type());
  return (*std::get<std::shared_ptr<const Callable>>(v_))(args);
}

char VALTYPE(const Value& v) {
  // There is no default branch, so compilers that check enum switches can point here when a Type
  // is added. The return after the switch covers a value outside the enum.
  switch (v.type()) {
    case Value::Type::nil: return 'U';
    case Value::Type::logical: return 'L';
    case Value::Type::number: return 'N';
    case Value::Type::text: return 'C';
    case Value::Type::date: return 'D';
    case Value::Type::array: return 'A';
    case Value::Type::callable: return 'B';
  }
  return 'U';
}

const char* type_name(Value::Type t) {
  switch (t) {
    case Value::Type::nil: return "NIL";
    case Value::Type::logical: return "lógico";
    case Value::Type::number: return "numérico";
    case Value::Type::text: return "caractere";
    case Value::Type::date: return "data";
    case Value::Type::array: return "vetor";
    case Value::Type::callable: return "bloco";
  }
  return "?";
}

// A text is scanned up to its first character that is not blank; "" has nothing to scan and comes
// out as empty. An array counts by its size alone, so one holding a single nil is not empty.
bool EMPTY(const Value& v) {
  switch (v.type()) {
    case Value::Type::nil: return true;
    case Value::Type::logical: return !v.as_logical();
    case Value::Type::number: return v.as_number() == 0.0;
    case Value::Type::text:
      // Blanks, tabs and line breaks count as empty, as in xBase.
      for (char c : v.as_text())
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
      return true;
    case Value::Type::date: return v.as_date().empty();
    case Value::Type::array: return v.as_array()->empty();
    case Value::Type::callable: return false;
  }
  return true;
}

Value empty_value(Value::Type t) {
  switch (t) {
    case Value::Type::nil: return Value();
    case Value::Type::logical: return Value(false);
    case Value::Type::number: return Value(0.0);
    case Value::Type::text: return Value(std::string());
    case Value::Type::date: return Value(Date{});
    case Value::Type::array: return Value::array();
    // No callable counts as empty, so nil stands in for it, and EMPTY holds for the result of
    // every type.
    case Value::Type::callable: return Value();
  }
  return Value();
}

// The views are copies, so trimming them leaves the caller's texts untouched.
int compare_text(std::string_view a, std::string_view b, bool exact) {
  if (exact) {
    while (!a.empty() && a.back() == ' ') a.remove_suffix(1);
    while (!b.empty() && b.back() == ' ') b.remove_suffix(1);
  }
  // The common part decides first, and lengths matter only if it is equal. With exact off the
  // result is not symmetric: "abc" against "ab" gives 0, but "ab" against "abc" gives -1. A sort
  // or a sorted lookup that needs a consistent order must therefore pass exact = true.
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Where char is signed, accented bytes would be negative and sort before the ASCII letters.
    const auto ca = static_cast<unsigned char>(a[i]);
    const auto cb = static_cast<unsigned char>(b[i]);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  if (a.size() < b.size()) return -1;
  // The left text is longer: with SET EXACT OFF only the length of the right one counts.
  return exact ? 1 : 0;
}

int compare_values(const Value& a, const Value& b, bool exact) {
  // Once the types match, the accessors used on b below cannot raise a type error.
  if (a.type() != b.type())
    throw RtError(std::string("Comparação entre tipos diferentes: ") + type_name(a.type()) + " e " +
                  type_name(b.type()));
  switch (a.type()) {
    case Value::Type::text: return compare_text(a.as_text(), b.as_text(), exact);
    case Value::Type::number: return sign(a.as_number() - b.as_number());
    case Value::Type::date: return sign(static_cast<double>(a.as_date().day - b.as_date().day));
    case Value::Type::logical:
      return static_cast<int>(a.as_logical()) - static_cast<int>(b.as_logical());
    case Value::Type::nil: return 0;
    // Arrays and callables have no order and leave the switch for the error below, even when both
    // sides are the same object.
    default: break;
  }
  throw RtError(std::string("Comparação não permitida para o tipo ") + type_name(a.type()));
}

bool values_equal(const Value& a, const Value& b, bool exact) {
  // Nil is settled before compare_values, which would raise an error for nil against another type.
  if (a.is_nil() || b.is_nil()) return a.is_nil() && b.is_nil();
  // This compares the shared pointers, so two arrays with equal elements are still different.
  // Callables get no such branch and raise the error of compare_values.
  if (a.is_array() && b.is_array()) return a.as_array() == b.as_array();
  return compare_values(a, b, exact) == 0;
}

bool values_exact(const Value& a, const Value& b) {
  // No trimming happens here: "abc " and "abc" differ, although values_equal with exact = true
  // accepts them.
  if (a.is_text() && b.is_text()) return a.as_text() == b.as_text();
  return values_equal(a, b, true);
}

std::string display_text(const Value& v) {
  switch (v.type()) {
    case Value::Type::nil: return "NIL";
    case Value::Type::logical: return v.as_logical() ? ".T." : ".F.";
    case Value::Type::number: {
      const double n = v.as_number();
      const int d = natural_decimals(n);
      // The width of 40 leaves room for long numbers, and ALLTRIM takes off the blanks it adds.
      return ALLTRIM(STR(n, 40, d));
    }
    case Value::Type::text: return v.as_text();
    case Value::Type::date: return DTOC(v.as_date());
    case Value::Type::array: return "{...}";
    case Value::Type::callable: return "{||...}";
  }
  return {};
}

}  // namespace kv
