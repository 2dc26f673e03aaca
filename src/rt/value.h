// The dynamic value of the run-time (nil, logical, number, text, date, array, callable)
// with the xBase comparison rules: "=" compares texts as SET EXACT says, "==" exactly.
// Type errors raise RtError, which the program's top level writes to "error.log".
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "rt/date.h"

namespace kv {

// An unexpected run-time error (wrong type, missing variable, bad argument).
class RtError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Value;
using Array = std::vector<Value>;
using ArrayRef = std::shared_ptr<Array>;  // xBase arrays are shared by reference
using Callable = std::function<Value(std::span<const Value>)>;

class Value {
 public:
  enum class Type { nil, logical, number, text, date, array, callable };

  Value() = default;
  Value(bool b) : v_(b) {}
  Value(double n) : v_(n) {}
  Value(int n) : v_(static_cast<double>(n)) {}
  Value(long n) : v_(static_cast<double>(n)) {}
  Value(long long n) : v_(static_cast<double>(n)) {}
  Value(unsigned n) : v_(static_cast<double>(n)) {}
  Value(unsigned long n) : v_(static_cast<double>(n)) {}
  Value(unsigned long long n) : v_(static_cast<double>(n)) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(std::string_view s) : v_(std::string(s)) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(Date d) : v_(d) {}
  Value(ArrayRef a) : v_(std::move(a)) {}
  Value(Callable f) : v_(std::make_shared<const Callable>(std::move(f))) {}

  static Value array(std::size_t size = 0) { return Value(std::make_shared<Array>(size)); }
  static Value array(Array items) { return Value(std::make_shared<Array>(std::move(items))); }

  Type type() const { return static_cast<Type>(v_.index()); }
  bool is_nil() const { return type() == Type::nil; }
  bool is_logical() const { return type() == Type::logical; }
  bool is_number() const { return type() == Type::number; }
  bool is_text() const { return type() == Type::text; }
  bool is_date() const { return type() == Type::date; }
  bool is_array() const { return type() == Type::array; }
  bool is_callable() const { return type() == Type::callable; }

  // Accessors raise RtError when the value has another type.
  bool as_logical() const;
  double as_number() const;
  const std::string& as_text() const;
  std::string& as_text();
  Date as_date() const;
  const ArrayRef& as_array() const;
  Value call(std::span<const Value> args) const;

 private:
  std::variant<std::monostate, bool, double, std::string, Date, ArrayRef,
               std::shared_ptr<const Callable>>
      v_;
};

// Type letter: U nil, L, N, C, D, A array, B callable (a block).
char VALTYPE(const Value& v);
const char* type_name(Value::Type t);
// The empty value of each type: .F., 0, a text of blanks only (or ""), the empty date,
// an array of no elements; nil is empty; a callable is not.
bool EMPTY(const Value& v);
// The empty value of a type ("" for text).
Value empty_value(Value::Type t);

// Text comparison of xBase. exact = false (SET EXACT OFF): the left text is compared only
// over the length of the right one, so "abc" = "ab" and anything = "" hold, while
// "ab" = "abc" does not. exact = true: trailing blanks of both are ignored and the rest
// must match. Result < 0, 0, > 0 like memcmp, on unsigned bytes.
int compare_text(std::string_view a, std::string_view b, bool exact);

// The "=" (and "!=", "<>", "#") operator: texts as compare_text; numbers, dates and
// logicals by value; nil = nil. Mixed types raise RtError, except nil against anything
// (false).
bool values_equal(const Value& a, const Value& b, bool exact = false);
// The "==" operator: texts byte for byte with their lengths; arrays by identity;
// otherwise as values_equal.
bool values_exact(const Value& a, const Value& b);
// Ordering for < <= > >=: texts as compare_text (so with SET EXACT OFF "abc" < "ab" is
// false and "abc" <= "ab" is true), numbers, dates, logicals (.F. < .T.). Other or mixed
// types raise RtError.
int compare_values(const Value& a, const Value& b, bool exact = false);

// Text of a value for messages and logs: numbers without blanks and with the decimals they
// have ("1.5", "-12"), dates as DTOC, logicals ".T."/".F.", nil "NIL", arrays "{...}",
// callables "{||...}".
std::string display_text(const Value& v);

}  // namespace kv
