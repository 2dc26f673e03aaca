// The expression compiler: a hand-written lexer and recursive-descent parser that turn a
// key, filter or display expression into a tree of nodes bound once to field indexes,
// functions and variable names. Evaluation walks the tree; nothing is parsed again.
#include "rt/expr.h"

#include <array>
#include <charconv>
#include <cmath>
#include <vector>

#include "rt/date.h"
#include "rt/number.h"
#include "rt/picture.h"
#include "rt/runtime.h"
#include "rt/text.h"

namespace kv {
namespace expr_detail {

// Compiles an expression text into a tree of nodes and evaluates that tree against a row. The
// Parser pulls tokens from its Lexer, looking one token ahead, and each grammar level returns a
// node that owns its operands, so precedence becomes the shape of the tree. Mistakes in the text
// travel as ParseError up to compile(), while the nodes report theirs as RtError. Evaluation hands
// every node the same context: a row, which may be null, and the runtime with its variables,
// settings and clock. Registered functions are looked up during parsing, so they must be
// registered before the expression is compiled.
struct Ctx {
  const RowView* row;
  Runtime& rt;
};

// The nodes fill their members when built and eval() is const, so one tree can serve row after
// row. field_index() answers -1 except in FieldNode, which lets a caller recognise an expression
// that is just one field.
class Node {
 public:
  virtual ~Node() = default;
  virtual Value eval(const Ctx& ctx) const = 0;
  virtual int field_index() const { return -1; }
};

}  // namespace expr_detail

namespace {

using expr_detail::Ctx;
using expr_detail::Node;
using NodePtr = std::unique_ptr<Node>;

// Goes through variable_key() so that names in an expression get the same form as the keys of
// variables and registered functions.
std::string upper_ascii(std::string_view s) { return variable_key(s); }

// ---- evaluation helpers ---------------------------------------------------------------

[[noreturn]] void argument_error(std::string_view op, const Value& a, const Value* b = nullptr) {
  std::string msg = "Erro de argumento: " + std::string(op) + " (" + type_name(a.type());
  if (b) msg += std::string(" e ") + type_name(b->type());
  throw RtError(msg + ")");
}

// Returns a reference into the argument itself, valid while the caller's argument values live. A
// missing argument fails with the same message as one of the wrong type.
const std::string& text_arg(std::span<const Value> a, std::size_t i, const char* fn) {
  if (i >= a.size() || !a[i].is_text())
    throw RtError(std::string("Erro de argumento em ") + fn + ": esperado caractere");
  return a[i].as_text();
}
double number_arg(std::span<const Value> a, std::size_t i, const char* fn) {
  if (i >= a.size() || !a[i].is_number())
    throw RtError(std::string("Erro de argumento em ") + fn + ": esperado numérico");
  return a[i].as_number();
}
// Counts, widths, positions and days are whole numbers of int range; a number beyond it
// (or not a number at all) is an argument error, not a conversion the machine cannot do.
bool fits_int(double v) { return v > -2147483649.0 && v < 2147483648.0; }
[[noreturn]] void out_of_range(std::string_view fn) {
  throw RtError("Erro de argumento em " + std::string(fn) + ": valor fora do limite");
}
// The range check has to come before the cast, because converting a double that does not fit an
// int is undefined. Fractions are cut toward zero: 2.9 gives 2 and -2.9 gives -2.
int whole_number(double v, std::string_view fn) {
  if (!fits_int(v)) out_of_range(fn);
  return static_cast<int>(v);
}
// An argument that is absent or NIL takes the default, so a caller can pass NIL to skip one and
// still give the next. Other values that are not numbers throw.
int int_arg(std::span<const Value> a, std::size_t i, const char* fn, int missing) {
  if (i >= a.size() || a[i].is_nil()) return missing;
  return whole_number(number_arg(a, i, fn), fn);
}
Date date_arg(std::span<const Value> a, std::size_t i, const char* fn) {
  if (i >= a.size() || !a[i].is_date())
    throw RtError(std::string("Erro de argumento em ") + fn + ": esperado data");
  return a[i].as_date();
}

// Text form of a value for the padding functions, which accept numbers and dates too.
std::string pad_source(const Value& v, const char* fn) {
  // Text is passed on as it stands, trailing blanks included; numbers and dates take their display
  // form first. Other types are refused.
  if (v.is_text()) return v.as_text();
  if (v.is_number() || v.is_date()) return display_text(v);
  throw RtError(std::string("Erro de argumento em ") + fn);
}

// ---- built-in functions ---------------------------------------------------------------

// Built-ins receive their evaluated arguments as temporaries they may consume: UPPER of a
// field changes the field's copy in place instead of building a second text.
using Builtin = Value (*)(std::span<Value>, const Ctx&);

// text_arg() is called just for its type check. The argument is then changed and moved out, which
// works because the calling node evaluated it into a local value that it does not read again.
Value f_upper(std::span<Value> a, const Ctx&) {
  text_arg(a, 0, "UPPER");
  upper_in_place(a[0].as_text());
  return std::move(a[0]);
}
Value f_lower(std::span<Value> a, const Ctx&) {
  text_arg(a, 0, "LOWER");
  lower_in_place(a[0].as_text());
  return std::move(a[0]);
}
Value f_str(std::span<Value> a, const Ctx&) {
  return STR(number_arg(a, 0, "STR"), int_arg(a, 1, "STR", 10), int_arg(a, 2, "STR", 0));
}
Value f_strzero(std::span<Value> a, const Ctx&) {
  return STRZERO(number_arg(a, 0, "STRZERO"), int_arg(a, 1, "STRZERO", 10),
                 int_arg(a, 2, "STRZERO", 0));
}
Value f_dtos(std::span<Value> a, const Ctx&) { return DTOS(date_arg(a, 0, "DTOS")); }
Value f_dtoc(std::span<Value> a, const Ctx&) { return DTOC(date_arg(a, 0, "DTOC")); }
// The epoch is read at evaluation, so a compiled expression follows a later change of the setting
// when it meets a two-digit year.
Value f_ctod(std::span<Value> a, const Ctx& c) {
  return CTOD(text_arg(a, 0, "CTOD"), c.rt.settings.epoch);
}
Value f_stod(std::span<Value> a, const Ctx&) { return STOD(text_arg(a, 0, "STOD")); }
Value f_substr(std::span<Value> a, const Ctx&) {
  const std::string& s = text_arg(a, 0, "SUBSTR");
  const int start = int_arg(a, 1, "SUBSTR", 1);
  // A missing or NIL length selects the form without a length. Passing 0 instead would be a real
  // length, so the default of 0 in the last line is not reached.
  if (a.size() < 3 || a[2].is_nil()) return SUBSTR(s, start);
  return SUBSTR(s, start, int_arg(a, 2, "SUBSTR", 0));
}
Value f_left(std::span<Value> a, const Ctx&) {
  return LEFT(text_arg(a, 0, "LEFT"), int_arg(a, 1, "LEFT", 0));
}
Value f_right(std::span<Value> a, const Ctx&) {
  return RIGHT(text_arg(a, 0, "RIGHT"), int_arg(a, 1, "RIGHT", 0));
}
Value f_rtrim(std::span<Value> a, const Ctx&) { return RTRIM(text_arg(a, 0, "TRIM")); }
Value f_ltrim(std::span<Value> a, const Ctx&) { return LTRIM(text_arg(a, 0, "LTRIM")); }
Value f_alltrim(std::span<Value> a, const Ctx&) { return ALLTRIM(text_arg(a, 0, "ALLTRIM")); }
Value f_val(std::span<Value> a, const Ctx&) { return VAL(text_arg(a, 0, "VAL")); }
// a[0] needs no size check here: the table below asks for at least one argument and call()
// enforces that before a node is built.
Value f_empty(std::span<Value> a, const Ctx&) { return EMPTY(a[0]); }
Value f_len(std::span<Value> a, const Ctx&) {
  if (a[0].is_text()) return LEN(a[0].as_text());
  if (a[0].is_array()) return static_cast<double>(a[0].as_array()->size());
  throw RtError("Erro de argumento em LEN");
}
// The date and the time come from the runtime's clock at each evaluation, so an injected clock
// governs both.
Value f_date(std::span<Value>, const Ctx& c) { return c.rt.clock().today(); }
Value f_time(std::span<Value>, const Ctx& c) { return time_text(c.rt.clock().now().ms); }
Value f_space(std::span<Value> a, const Ctx&) { return SPACE(int_arg(a, 0, "SPACE", 0)); }
Value f_replicate(std::span<Value> a, const Ctx&) {
  return REPLICATE(text_arg(a, 0, "REPLICATE"), int_arg(a, 1, "REPLICATE", 0));
}
// Only the first byte of the fill text is used, and an absent, NIL or empty one means a blank.
char fill_arg(std::span<const Value> a, const char* fn) {
  if (a.size() < 3 || a[2].is_nil()) return ' ';
  const std::string& f = text_arg(a, 2, fn);
  return f.empty() ? ' ' : f[0];
}
Value f_padr(std::span<Value> a, const Ctx&) {
  return PADR(pad_source(a[0], "PADR"), int_arg(a, 1, "PADR", 0), fill_arg(a, "PADR"));
}
Value f_padl(std::span<Value> a, const Ctx&) {
  return PADL(pad_source(a[0], "PADL"), int_arg(a, 1, "PADL", 0), fill_arg(a, "PADL"));
}
Value f_padc(std::span<Value> a, const Ctx&) {
  return PADC(pad_source(a[0], "PADC"), int_arg(a, 1, "PADC", 0), fill_arg(a, "PADC"));
}
Value f_int(std::span<Value> a, const Ctx&) { return INT(number_arg(a, 0, "INT")); }
Value f_round(std::span<Value> a, const Ctx&) {
  return ROUND(number_arg(a, 0, "ROUND"), int_arg(a, 1, "ROUND", 0));
}
Value f_abs(std::span<Value> a, const Ctx&) { return ABS(number_arg(a, 0, "ABS")); }
// Without a row this answers false and RECNO() answers 0, whereas reading a field without a row
// throws.
Value f_deleted(std::span<Value>, const Ctx& c) { return c.row ? c.row->deleted() : false; }
Value f_recno(std::span<Value>, const Ctx& c) {
  return c.row ? static_cast<double>(c.row->recno()) : 0.0;
}
Value f_day(std::span<Value> a, const Ctx&) { return DAY(date_arg(a, 0, "DAY")); }
Value f_month(std::span<Value> a, const Ctx&) { return MONTH(date_arg(a, 0, "MONTH")); }
Value f_year(std::span<Value> a, const Ctx&) { return YEAR(date_arg(a, 0, "YEAR")); }
Value f_dow(std::span<Value> a, const Ctx&) { return DOW(date_arg(a, 0, "DOW")); }
Value f_at(std::span<Value> a, const Ctx&) {
  return AT(text_arg(a, 0, "AT"), text_arg(a, 1, "AT"));
}
Value f_rat(std::span<Value> a, const Ctx&) {
  return RAT(text_arg(a, 0, "RAT"), text_arg(a, 1, "RAT"));
}
Value f_strtran(std::span<Value> a, const Ctx&) {
  // The replacement is a string of its own because its two sources differ: a reference to an
  // argument, or a new empty text when that argument is absent or NIL.
  const std::string replace =
      a.size() > 2 && !a[2].is_nil() ? text_arg(a, 2, "STRTRAN") : std::string();
  return STRTRAN(text_arg(a, 0, "STRTRAN"), text_arg(a, 1, "STRTRAN"), replace,
                 int_arg(a, 3, "STRTRAN", 1), int_arg(a, 4, "STRTRAN", -1));
}
Value f_transform(std::span<Value> a, const Ctx&) {
  return TRANSFORM(a[0], text_arg(a, 1, "TRANSFORM"));
}
Value f_valtype(std::span<Value> a, const Ctx&) { return std::string(1, VALTYPE(a[0])); }
// On a tie both MAX and MIN return their first argument. Text is compared under the current exact
// setting, like the comparison operators.
Value f_max(std::span<Value> a, const Ctx& c) {
  return compare_values(a[0], a[1], c.rt.settings.exact) >= 0 ? a[0] : a[1];
}
Value f_min(std::span<Value> a, const Ctx& c) {
  return compare_values(a[0], a[1], c.rt.settings.exact) <= 0 ? a[0] : a[1];
}
// The mask keeps the low eight bits, so 321 gives the same character as 65, and -1 gives byte 255.
Value f_chr(std::span<Value> a, const Ctx&) {
  return std::string(1,
                     static_cast<char>(static_cast<unsigned char>(int_arg(a, 0, "CHR", 0) & 0xFF)));
}
// The step through unsigned char keeps bytes above 127 positive: byte 0xE9 gives 233 and not -23.
// An empty text gives 0.
Value f_asc(std::span<Value> a, const Ctx&) {
  const std::string& s = text_arg(a, 0, "ASC");
  return s.empty() ? 0 : static_cast<int>(static_cast<unsigned char>(s[0]));
}

// The argument limits are checked when the call is parsed, which is why the functions above may
// index their required arguments directly.
struct BuiltinDef {
  const char* name;
  int min_args;
  int max_args;
  Builtin fn;
};

// Names must be in upper case, as find_builtin() compares them exactly with the lexer's upper-case
// names. The limits count arguments written in the call; one of them can still turn out NIL at
// evaluation, which is where the defaults for required positions, such as the start of SUBSTR,
// come in.
constexpr BuiltinDef kBuiltins[] = {
    {"UPPER", 1, 1, f_upper},     {"LOWER", 1, 1, f_lower},
    {"STR", 1, 3, f_str},         {"STRZERO", 1, 3, f_strzero},
    {"DTOS", 1, 1, f_dtos},       {"DTOC", 1, 1, f_dtoc},
    {"CTOD", 1, 1, f_ctod},       {"STOD", 1, 1, f_stod},
    {"SUBSTR", 2, 3, f_substr},   {"LEFT", 2, 2, f_left},
    {"RIGHT", 2, 2, f_right},     {"TRIM", 1, 1, f_rtrim},
    {"RTRIM", 1, 1, f_rtrim},     {"LTRIM", 1, 1, f_ltrim},
    {"ALLTRIM", 1, 1, f_alltrim}, {"VAL", 1, 1, f_val},
    {"EMPTY", 1, 1, f_empty},     {"LEN", 1, 1, f_len},
    {"DATE", 0, 0, f_date},       {"TIME", 0, 0, f_time},
    {"SPACE", 1, 1, f_space},     {"REPLICATE", 2, 2, f_replicate},
    {"PADR", 2, 3, f_padr},       {"PADL", 2, 3, f_padl},
    {"PADC", 2, 3, f_padc},       {"INT", 1, 1, f_int},
    {"ROUND", 2, 2, f_round},     {"ABS", 1, 1, f_abs},
    {"DELETED", 0, 0, f_deleted}, {"RECNO", 0, 0, f_recno},
    {"DAY", 1, 1, f_day},         {"MONTH", 1, 1, f_month},
    {"YEAR", 1, 1, f_year},       {"DOW", 1, 1, f_dow},
    {"AT", 2, 2, f_at},           {"RAT", 2, 2, f_rat},
    {"STRTRAN", 2, 5, f_strtran}, {"TRANSFORM", 2, 2, f_transform},
    {"VALTYPE", 1, 1, f_valtype}, {"MAX", 2, 2, f_max},
    {"MIN", 2, 2, f_min},         {"CHR", 1, 1, f_chr},
    {"ASC", 1, 1, f_asc},
};

// A plain scan is enough, since it runs once per call while parsing and not once per row.
const BuiltinDef* find_builtin(std::string_view upper_name) {
  for (const auto& b : kBuiltins)
    if (upper_name == b.name) return &b;
  return nullptr;
}

// ---- nodes ----------------------------------------------------------------------------

class ConstNode final : public Node {
 public:
  explicit ConstNode(Value v) : v_(std::move(v)) {}
  // Returns a copy, so a built-in may change or move its argument without touching the constant.
  Value eval(const Ctx&) const override { return v_; }
  // Gives access without a copy. BinaryNode reads a constant right side through it, and call()
  // reads constant widths.
  const Value& value() const { return v_; }

 private:
  Value v_;
};

[[noreturn]] void no_row(const std::string& name) {
  throw RtError("Campo sem registro corrente: " + name);
}

// The index was settled by the field binder at compile time, so the row given to eval() must
// number its fields as the binder did. The name is kept for the error message.
class FieldNode final : public Node {
 public:
  FieldNode(int index, std::string name) : index_(index), name_(std::move(name)) {}
  Value eval(const Ctx& c) const override {
    if (!c.row) no_row(name_);
    return c.row->field(index_);
  }
  int field_index() const override { return index_; }

 private:
  int index_;
  std::string name_;
};

// Field names are put in key form before the comparison, so letter case does not matter to the
// match. The first match wins, and -1 means there is none.
int find_field_by_name(const RowView& row, std::string_view upper_name) {
  const int n = row.field_count();
  for (int i = 0; i < n; ++i)
    if (variable_key(row.field_name(i)) == upper_name) return i;
  return -1;
}

// Holds the key and not the value, so each evaluation sees the variable's current content.
class VarNode final : public Node {
 public:
  explicit VarNode(std::string key) : key_(std::move(key)) {}
  Value eval(const Ctx& c) const override { return c.rt.vars.get(key_); }

 private:
  std::string key_;
};

// A name compiled without a field binder: the row's field when the row has one of that
// name (field_only: it must), otherwise the variable.
class LateNameNode final : public Node {
 public:
  LateNameNode(std::string key, bool field_only) : key_(std::move(key)), field_only_(field_only) {}
  Value eval(const Ctx& c) const override {
    if (c.row) {
      // The search is repeated at each evaluation because the next row may have other fields. This
      // costs a pass over the field names that a compile with a binder avoids.
      const int i = find_field_by_name(*c.row, key_);
      if (i >= 0) return c.row->field(i);
    }
    if (field_only_) {
      // Two different failures: there is no row at all, or there is a row without such a field.
      if (!c.row) no_row(key_);
      throw RtError("Campo não existe: " + key_);
    }
    return c.rt.vars.get(key_);
  }

 private:
  std::string key_;
  bool field_only_;
};

enum class Op { add, sub, mul, div, mod, pow, eq, exact_eq, ne, lt, le, gt, ge, contains };

// Gives the sign shown in error messages. It may differ from what was typed: "#" and "<>" both
// become Op::ne and are reported as "!=".
const char* op_text(Op op) {
  switch (op) {
    case Op::add: return "+";
    case Op::sub: return "-";
    case Op::mul: return "*";
    case Op::div: return "/";
    case Op::mod: return "%";
    case Op::pow: return "**";
    case Op::eq: return "=";
    case Op::exact_eq: return "==";
    case Op::ne: return "!=";
    case Op::lt: return "<";
    case Op::le: return "<=";
    case Op::gt: return ">";
    case Op::ge: return ">=";
    case Op::contains: return "$";
  }
  return "?";
}

// Days added to or taken from a date: within a million years either way, so the day
// number of the result cannot overflow.
int days(double v, std::string_view op) {
  // The test is written as a negated "less than" so that a NaN, for which every comparison is
  // false, is refused too. Fractions are dropped: a date plus 1.9 moves one day.
  if (!(std::fabs(v) < 365.25e6)) out_of_range(op);
  return static_cast<int>(v);
}

// The left value is taken by value and BinaryNode moves it in, so a chain of text additions keeps
// extending one string. A date and a number may come in either order, but two dates cannot be
// added.
Value add(Value l, const Value& r) {
  if (l.is_text() && r.is_text()) {
    l.as_text() += r.as_text();
    return l;
  }
  if (l.is_number() && r.is_number()) return l.as_number() + r.as_number();
  if (l.is_date() && r.is_number()) return l.as_date() + days(r.as_number(), "+");
  if (l.is_number() && r.is_date()) return r.as_date() + days(l.as_number(), "+");
  argument_error("+", l, &r);
}

Value subtract(Value l, const Value& r) {
  if (l.is_text() && r.is_text()) {
    // xBase text subtraction: the trailing blanks of the left text go to the end.
    std::string& s = l.as_text();
    // No character is lost and the length is the sum of both: "AB  " - "CD" has keep 2 and blanks
    // 2, and gives "ABCD  ".
    std::size_t keep = s.size();
    while (keep > 0 && s[keep - 1] == ' ') --keep;
    const std::size_t blanks = s.size() - keep;
    s.resize(keep);
    s += r.as_text();
    s.append(blanks, ' ');
    return l;
  }
  if (l.is_number() && r.is_number()) return l.as_number() - r.as_number();
  // Two dates give the number of days between them, or 0 when either is empty. Unlike addition, a
  // number minus a date is an error.
  if (l.is_date() && r.is_date()) return static_cast<double>(l.as_date() - r.as_date());
  if (l.is_date() && r.is_number()) return l.as_date() - days(r.as_number(), "-");
  argument_error("-", l, &r);
}

Value arithmetic(Op op, const Value& l, const Value& r) {
  if (!l.is_number() || !r.is_number()) argument_error(op_text(op), l, &r);
  const double a = l.as_number();
  const double b = r.as_number();
  switch (op) {
    case Op::mul: return a * b;
    case Op::div: return DIV(a, b);  // a zero divisor gives 0 everywhere
    // fmod needs the zero check because it gives NaN for a zero divisor; 0 matches what division
    // does. The result takes the sign of the left side: -7 % 3 is -1.
    case Op::mod: return b == 0.0 ? 0.0 : std::fmod(a, b);
    case Op::pow: return std::pow(a, b);
    default: break;
  }
  argument_error(op_text(op), l, &r);
}

class BinaryNode final : public Node {
 public:
  // r_const_ is set from r_, so it must stay declared after it, as members are initialised in
  // declaration order. The pointer stays good because r_ owns that node for the life of this one.
  BinaryNode(Op op, NodePtr l, NodePtr r)
      : op_(op),
        l_(std::move(l)),
        r_(std::move(r)),
        r_const_(dynamic_cast<const ConstNode*>(r_.get())) {}
  Value eval(const Ctx& c) const override {
    // The left side is evaluated before the right, so if both would fail, the left error is the
    // one reported.
    Value a = l_->eval(c);
    Value evaluated;
    // b refers either to the constant inside its node or to evaluated, so evaluated must stay in
    // scope as long as b is used.
    const Value& b = r_const_ ? r_const_->value() : (evaluated = r_->eval(c));
    if (a.is_number() && b.is_number()) {
      // Numbers first: filters compare numeric fields with constants for every row.
      const double x = a.as_number();
      const double y = b.as_number();
      // Multiplication, division, remainder, power and "$" fall through to the second switch,
      // where arithmetic() handles the zero divisors and "$" reports the wrong types.
      switch (op_) {
        case Op::add: return x + y;
        case Op::sub: return x - y;
        case Op::eq:
        case Op::exact_eq: return x == y;
        case Op::ne: return x != y;
        case Op::lt: return x < y;
        case Op::le: return x <= y;
        case Op::gt: return x > y;
        case Op::ge: return x >= y;
        default: break;
      }
    }
    // Read at each evaluation, so changing the setting changes how trees already built compare
    // texts with "=", "!=" and the order operators. "==" does not take it into account.
    const bool exact = c.rt.settings.exact;
    switch (op_) {
      case Op::add: return add(std::move(a), b);
      case Op::sub: return subtract(std::move(a), b);
      case Op::eq: return values_equal(a, b, exact);
      case Op::exact_eq: return values_exact(a, b);
      case Op::ne: return !values_equal(a, b, exact);
      case Op::lt: return compare_values(a, b, exact) < 0;
      case Op::le: return compare_values(a, b, exact) <= 0;
      case Op::gt: return compare_values(a, b, exact) > 0;
      case Op::ge: return compare_values(a, b, exact) >= 0;
      case Op::contains:
        if (!a.is_text() || !b.is_text()) argument_error("$", a, &b);
        // The left text is looked for inside the right one: "B" $ "ABC" is true because AT gives
        // position 2.
        return AT(a.as_text(), b.as_text()) > 0;
      default: return arithmetic(op_, a, b);
    }
  }

 private:
  Op op_;
  NodePtr l_, r_;
  const ConstNode* r_const_;  // the right side when it is a constant: read, not copied
};

// There is no conversion to logical: a number or a text used as a condition is an error that names
// the operator.
bool logical_of(const Value& v, const char* op) {
  if (!v.is_logical()) argument_error(op, v);
  return v.as_logical();
}

class AndOrNode final : public Node {
 public:
  AndOrNode(bool is_and, NodePtr l, NodePtr r) : and_(is_and), l_(std::move(l)), r_(std::move(r)) {}
  Value eval(const Ctx& c) const override {
    const char* op = and_ ? ".AND." : ".OR.";
    const bool a = logical_of(l_->eval(c), op);
    // When the left side settles the result, the right side is neither evaluated nor checked for
    // its type. A condition can therefore guard the one after it, and changing this would bring
    // out errors that are now skipped.
    if (and_ ? !a : a) return a;
    return logical_of(r_->eval(c), op);
  }

 private:
  bool and_;
  NodePtr l_, r_;
};

class NotNode final : public Node {
 public:
  explicit NotNode(NodePtr e) : e_(std::move(e)) {}
  Value eval(const Ctx& c) const override { return !logical_of(e_->eval(c), ".NOT."); }

 private:
  NodePtr e_;
};

class NegateNode final : public Node {
 public:
  explicit NegateNode(NodePtr e) : e_(std::move(e)) {}
  Value eval(const Ctx& c) const override {
    // Numbers are the only values with a negative; a date or a text is an argument error.
    const Value v = e_->eval(c);
    if (!v.is_number()) argument_error("-", v);
    return -v.as_number();
  }

 private:
  NodePtr e_;
};

class IifNode final : public Node {
 public:
  IifNode(NodePtr cond, NodePtr yes, NodePtr no)
      : cond_(std::move(cond)), yes_(std::move(yes)), no_(std::move(no)) {}
  // Evaluates the chosen branch alone, so the other may hold something that would fail for this
  // row. The two branches may give values of different types.
  Value eval(const Ctx& c) const override {
    return logical_of(cond_->eval(c), "IIF") ? yes_->eval(c) : no_->eval(c);
  }

 private:
  NodePtr cond_, yes_, no_;
};

// A parenthesised list "(a, b, c)": every element is evaluated, the last one is the value.
class ListNode final : public Node {
 public:
  explicit ListNode(std::vector<NodePtr> items) : items_(std::move(items)) {}
  Value eval(const Ctx& c) const override {
    Value v;
    // Each value replaces the one before. An error in an early element still stops the whole list,
    // even though its value would have been dropped.
    for (const auto& n : items_) v = n->eval(c);
    return v;
  }

 private:
  std::vector<NodePtr> items_;
};

// STR and STRZERO with constant width and decimals, the usual form in index keys.
class StrNode final : public Node {
 public:
  // call() builds this node after checking that width and decimals are constants of int range, so
  // they are stored as plain ints.
  StrNode(NodePtr value, int width, int decimals, bool zeros)
      : value_(std::move(value)), width_(width), decimals_(decimals), zeros_(zeros) {}
  Value eval(const Ctx& c) const override {
    const Value v = value_->eval(c);
    // The type of the value is the one check left for evaluation, since it can differ from row to
    // row.
    if (!v.is_number()) argument_error(zeros_ ? "STRZERO" : "STR", v);
    return zeros_ ? STRZERO(v.as_number(), width_, decimals_)
                  : STR(v.as_number(), width_, decimals_);
  }

 private:
  NodePtr value_;
  int width_, decimals_;
  bool zeros_;
};

// A one-argument built-in, without the argument array of the general call.
class UnaryCallNode final : public Node {
 public:
  UnaryCallNode(Builtin fn, NodePtr arg) : fn_(fn), arg_(std::move(arg)) {}
  Value eval(const Ctx& c) const override {
    // v is a local, so fn_ is free to change it in place or move it into its result.
    Value v = arg_->eval(c);
    return fn_(std::span<Value>(&v, 1), c);
  }

 private:
  Builtin fn_;
  NodePtr arg_;
};

// Of the table above, STRTRAN alone accepts more than four arguments; called with all five it
// takes the vector path.
constexpr std::size_t kInlineArgs = 4;

class CallNode final : public Node {
 public:
  CallNode(Builtin fn, std::vector<NodePtr> args) : fn_(fn), args_(std::move(args)) {}
  Value eval(const Ctx& c) const override {
    if (args_.size() <= kInlineArgs) {
      std::array<Value, kInlineArgs> v;
      for (std::size_t i = 0; i < args_.size(); ++i) v[i] = args_[i]->eval(c);
      // The span is cut to the arguments really written, not to the size of the array. The
      // built-ins tell a missing argument by the span's size.
      return fn_(std::span<Value>(v.data(), args_.size()), c);
    }
    std::vector<Value> v;
    v.reserve(args_.size());
    for (const auto& a : args_) v.push_back(a->eval(c));
    return fn_(v, c);
  }

 private:
  Builtin fn_;
  std::vector<NodePtr> args_;
};

// Keeps its own copy of the function, so registering another one under the same name later does
// not alter expressions already compiled. The arguments are handed over read-only, unlike those of
// the built-ins.
class NativeCallNode final : public Node {
 public:
  NativeCallNode(std::function<Value(std::span<const Value>)> fn, std::vector<NodePtr> args)
      : fn_(std::move(fn)), args_(std::move(args)) {}
  Value eval(const Ctx& c) const override {
    std::vector<Value> v;
    v.reserve(args_.size());
    for (const auto& a : args_) v.push_back(a->eval(c));
    return fn_(v);
  }

 private:
  std::function<Value(std::span<const Value>)> fn_;
  std::vector<NodePtr> args_;
};

// ---- lexer ----------------------------------------------------------------------------

enum class Tok {
  end,
  number,
  text,
  date,
  name,
  arrow,
  lparen,
  rparen,
  comma,
  plus,
  minus,
  star,
  slash,
  percent,
  power,
  eq,
  exact_eq,
  ne,
  lt,
  le,
  gt,
  ge,
  dollar,
  and_,
  or_,
  not_,
  true_,
  false_,
};

// kind decides which other member counts: text for names and quoted texts, number for numbers,
// date for dates. pos is set for every token, so an error can point at its column.
struct Token {
  Tok kind = Tok::end;
  int pos = 1;  // 1-based column
  std::string text;
  double number = 0;
  Date date;
};

// Thrown by the lexer and the parser alike, with pos as a 1-based column of the expression text.
struct ParseError {
  std::string message;
  int pos;
};

class Lexer {
 public:
  // Keeps a view and not a copy, so the text must outlive the lexer.
  explicit Lexer(std::string_view s) : s_(s) {}

  // Chooses the token by the current character and the one after it. At the end of the text it
  // returns an end token, however often it is called, with pos one past the last character.
  Token next() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\r' || s_[i_] == '\n'))
      ++i_;
    Token t;
    t.pos = static_cast<int>(i_) + 1;
    if (i_ >= s_.size()) return t;
    const char c = s_[i_];
    // The zero character stands for "nothing follows", so the tests on d below need no bounds
    // check.
    const char d = i_ + 1 < s_.size() ? s_[i_ + 1] : '\0';
    // This must come before the number test, as both may start with a dot: ".AND." has a letter
    // after it and ".5" a digit.
    if (c == '.' && is_alpha(d)) return dot_word(t);
    if (is_digit(static_cast<unsigned char>(c)) ||
        (c == '.' && is_digit(static_cast<unsigned char>(d)))) {
      // "0d" starts a date literal; a 0 followed by anything else is read as a number.
      if (c == '0' && (d == 'd' || d == 'D')) return date_digits(t);
      return number(t);
    }
    if (is_alpha(c) || c == '_') {
      std::size_t j = i_;
      while (j < s_.size() &&
             (is_alpha(s_[j]) || s_[j] == '_' || is_digit(static_cast<unsigned char>(s_[j]))))
        ++j;
      t.kind = Tok::name;
      // Names are folded to key form here once, so the parser and the function table can compare
      // them directly. Quoted text keeps its case.
      t.text = upper_ascii(s_.substr(i_, j - i_));
      i_ = j;
      return t;
    }
    if (c == '"' || c == '\'' || c == '[') return quoted(t, c == '[' ? ']' : c);
    if (c == '{' && d == '^') return brace_date(t);
    // The first character is taken here for all the operators below; those of two characters take
    // their second one in their own case.
    i_ += 1;
    switch (c) {
      case '(': t.kind = Tok::lparen; return t;
      case ')': t.kind = Tok::rparen; return t;
      case ',': t.kind = Tok::comma; return t;
      case '+': t.kind = Tok::plus; return t;
      case '-':
        if (d == '>') {
          ++i_;
          t.kind = Tok::arrow;
          return t;
        }
        t.kind = Tok::minus;
        return t;
      case '*':
        if (d == '*') {
          ++i_;
          t.kind = Tok::power;
          return t;
        }
        t.kind = Tok::star;
        return t;
      case '^': t.kind = Tok::power; return t;
      case '/': t.kind = Tok::slash; return t;
      case '%': t.kind = Tok::percent; return t;
      case '$': t.kind = Tok::dollar; return t;
      case '#': t.kind = Tok::ne; return t;
      case '=':
        if (d == '=') {
          ++i_;
          t.kind = Tok::exact_eq;
          return t;
        }
        t.kind = Tok::eq;
        return t;
      case '!':
        if (d == '=') {
          ++i_;
          t.kind = Tok::ne;
          return t;
        }
        t.kind = Tok::not_;
        return t;
      // The longer operators are tried first, otherwise "<=" would come out as "<" followed by
      // "=".
      case '<':
        if (d == '=') {
          ++i_;
          t.kind = Tok::le;
          return t;
        }
        if (d == '>') {
          ++i_;
          t.kind = Tok::ne;
          return t;
        }
        t.kind = Tok::lt;
        return t;
      case '>':
        if (d == '=') {
          ++i_;
          t.kind = Tok::ge;
          return t;
        }
        t.kind = Tok::gt;
        return t;
      default: break;
    }
    throw ParseError{"Caractere inválido na expressão: '" + std::string(1, c) + "'", t.pos};
  }

 private:
  static bool is_alpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

  Token dot_word(Token t) {
    std::size_t j = i_ + 1;
    while (j < s_.size() && is_alpha(s_[j])) ++j;
    if (j >= s_.size() || s_[j] != '.')
      throw ParseError{"Operador lógico sem o ponto final", t.pos};
    // The word without its two dots: for ".AND." at the start, i_ is 0 and j is 4, so three
    // characters are taken.
    const std::string w = upper_ascii(s_.substr(i_ + 1, j - i_ - 1));
    if (w == "AND")
      t.kind = Tok::and_;
    else if (w == "OR")
      t.kind = Tok::or_;
    else if (w == "NOT")
      t.kind = Tok::not_;
    else if (w == "T" || w == "Y")
      t.kind = Tok::true_;
    else if (w == "F" || w == "N")
      t.kind = Tok::false_;
    else
      throw ParseError{"Operador desconhecido: ." + w + ".", t.pos};
    i_ = j + 1;
    return t;
  }

  Token number(Token t) {
    std::size_t j = i_;
    while (j < s_.size() && is_digit(static_cast<unsigned char>(s_[j]))) ++j;
    // A dot followed by a letter is left alone, because it opens a logical word: "5.AND." is the
    // number 5 and then ".AND.". In "1.5" and "1." the dot belongs to the number.
    if (j < s_.size() && s_[j] == '.' && !(j + 1 < s_.size() && is_alpha(s_[j + 1]))) {
      ++j;
      while (j < s_.size() && is_digit(static_cast<unsigned char>(s_[j]))) ++j;
    }
    std::string digits(s_.substr(i_, j - i_));
    // Brings the text to one regular form before the conversion: ".5" becomes "0.5" and "5."
    // becomes "5".
    if (digits.front() == '.') digits.insert(0, 1, '0');
    if (digits.back() == '.') digits.pop_back();
    // from_chars does not look at the locale, so the decimal sign is a dot whatever the machine's
    // settings.
    std::from_chars(digits.data(), digits.data() + digits.size(), t.number);
    t.kind = Tok::number;
    i_ = j;
    return t;
  }

  Token date_digits(Token t) {  // 0dYYYYMMDD
    // substr() stops at the end of the text, so a literal cut short gives fewer than eight
    // characters and is reported as an invalid date.
    const std::string_view digits = s_.substr(i_ + 2, 8);
    t.date = STOD(digits);
    if (digits.size() != 8 || t.date.empty()) throw ParseError{"Data inválida", t.pos};
    t.kind = Tok::date;
    i_ += 10;
    return t;
  }

  Token brace_date(Token t) {  // {^yyyy/mm/dd} or {^yyyy-mm-dd}
    const auto close = s_.find('}', i_);
    if (close == std::string_view::npos) throw ParseError{"Data sem '}' de fechamento", t.pos};
    std::string inner(s_.substr(i_ + 2, close - i_ - 2));
    std::string digits;
    // Separators are dropped wherever they stand, so month and day need two digits each:
    // {^2024/05/31} gives "20240531", but {^2024-5-31} gives seven digits and is refused.
    for (char ch : inner)
      if (ch != '/' && ch != '-' && ch != ' ') digits += ch;
    t.date = STOD(digits);
    if (t.date.empty()) throw ParseError{"Data inválida", t.pos};
    t.kind = Tok::date;
    i_ = close + 1;
    return t;
  }

  Token quoted(Token t, char close) {
    // The text runs to the first closing character, with no escape for it. A text holding one kind
    // of quote has to be written with another kind, or in square brackets.
    const auto end = s_.find(close, i_ + 1);
    if (end == std::string_view::npos) throw ParseError{"Texto sem aspas de fechamento", t.pos};
    t.kind = Tok::text;
    t.text = std::string(s_.substr(i_ + 1, end - i_ - 1));
    i_ = end + 1;
    return t;
  }

  std::string_view s_;
  std::size_t i_ = 0;
};

// ---- parser ---------------------------------------------------------------------------

constexpr int kMaxDepth = 600;  // about 200 levels of parentheses

class Parser {
 public:
  // Loads the first token, so a bad first character throws from this constructor. fields may be
  // null; names are then resolved at evaluation.
  Parser(std::string_view text, const FieldBinder* fields) : lex_(text), fields_(fields) {
    advance();
  }

  NodePtr parse_all() {
    if (tok_.kind == Tok::end) throw ParseError{"Expressão vazia", 1};
    NodePtr e = expression();
    // A leftover ")" gets a message of its own; any other leftover, such as the second number in
    // "1 2", is reported as unexpected.
    if (tok_.kind == Tok::rparen) throw ParseError{"')' sem '(' correspondente", tok_.pos};
    if (tok_.kind != Tok::end) throw ParseError{"Símbolo inesperado na expressão", tok_.pos};
    return e;
  }

 private:
  // Bounds the recursion so that deep nesting ends in an error message and not in an exhausted
  // stack. expression(), not_expr() and unary() each hold one, so a level of parentheses uses
  // three. The count is not taken back when the constructor itself throws, which does no harm
  // because compile() then drops the parser.
  struct DepthGuard {
    explicit DepthGuard(Parser& p) : p_(p) {
      if (++p_.depth_ > kMaxDepth) throw ParseError{"Expressão complexa demais", p_.tok_.pos};
    }
    ~DepthGuard() { --p_.depth_; }
    Parser& p_;
  };

  void advance() { tok_ = lex_.next(); }
  // Moves on only when the token matches, so a failed test leaves it for the next alternative.
  bool accept(Tok k) {
    if (tok_.kind != k) return false;
    advance();
    return true;
  }

  // The weakest level of the grammar. From here binding gets tighter: .OR., .AND., .NOT.,
  // relations, sums, products, signs and powers. A new operator has to be placed at the level that
  // fits its strength.
  NodePtr expression() {
    DepthGuard g(*this);
    NodePtr l = and_expr();
    while (accept(Tok::or_)) l = std::make_unique<AndOrNode>(false, std::move(l), and_expr());
    return l;
  }
  NodePtr and_expr() {
    NodePtr l = not_expr();
    while (accept(Tok::and_)) l = std::make_unique<AndOrNode>(true, std::move(l), not_expr());
    return l;
  }
  // .NOT. covers the whole relation after it: .NOT. A = B negates the comparison. It is not
  // accepted as the right side of a relation without parentheses, because sum() does not lead back
  // here.
  NodePtr not_expr() {
    DepthGuard g(*this);
    if (accept(Tok::not_)) return std::make_unique<NotNode>(not_expr());
    return relation();
  }
  static bool relation_op(Tok k, Op& op) {
    switch (k) {
      case Tok::eq: op = Op::eq; return true;
      case Tok::exact_eq: op = Op::exact_eq; return true;
      case Tok::ne: op = Op::ne; return true;
      case Tok::lt: op = Op::lt; return true;
      case Tok::le: op = Op::le; return true;
      case Tok::gt: op = Op::gt; return true;
      case Tok::ge: op = Op::ge; return true;
      case Tok::dollar: op = Op::contains; return true;
      default: return false;
    }
  }
  // Relations chain from the left: in A = B = C the logical result of A = B is compared with C.
  NodePtr relation() {
    NodePtr l = sum();
    Op op;
    while (relation_op(tok_.kind, op)) {
      advance();
      // std::move(l) is just a cast here; l is emptied inside make_unique(), after sum() has
      // returned, so the order of the arguments does not matter.
      l = std::make_unique<BinaryNode>(op, std::move(l), sum());
    }
    return l;
  }
  // Looping instead of recursing groups from the left: 10 - 3 - 2 is (10 - 3) - 2, that is 5.
  NodePtr sum() {
    NodePtr l = product();
    for (;;) {
      if (accept(Tok::plus))
        l = std::make_unique<BinaryNode>(Op::add, std::move(l), product());
      else if (accept(Tok::minus))
        l = std::make_unique<BinaryNode>(Op::sub, std::move(l), product());
      else
        return l;
    }
  }
  NodePtr product() {
    NodePtr l = unary();
    for (;;) {
      Op op;
      if (tok_.kind == Tok::star)
        op = Op::mul;
      else if (tok_.kind == Tok::slash)
        op = Op::div;
      else if (tok_.kind == Tok::percent)
        op = Op::mod;
      else
        return l;
      advance();
      l = std::make_unique<BinaryNode>(op, std::move(l), unary());
    }
  }
  NodePtr unary() {
    DepthGuard g(*this);
    // A sign binds more loosely than a power: -2 ** 2 negates 2 ** 2 and gives -4.
    if (accept(Tok::minus)) return std::make_unique<NegateNode>(unary());
    if (accept(Tok::plus)) return unary();
    NodePtr base = primary();
    // The exponent is read by unary() again, so powers group from the right and may carry a sign:
    // 2 ** 3 ** 2 is 2 ** 9, or 512, and 2 ** -1 is 0.5.
    if (accept(Tok::power)) return std::make_unique<BinaryNode>(Op::pow, std::move(base), unary());
    return base;
  }

  NodePtr primary() {
    // A copy, because advance() overwrites tok_ before the value is used.
    const Token t = tok_;
    switch (t.kind) {
      case Tok::number: advance(); return std::make_unique<ConstNode>(Value(t.number));
      case Tok::text: advance(); return std::make_unique<ConstNode>(Value(t.text));
      case Tok::date: advance(); return std::make_unique<ConstNode>(Value(t.date));
      case Tok::true_: advance(); return std::make_unique<ConstNode>(Value(true));
      case Tok::false_: advance(); return std::make_unique<ConstNode>(Value(false));
      case Tok::lparen: return parenthesised();
      case Tok::name: return name_or_call();
      case Tok::end: throw ParseError{"Expressão incompleta", t.pos};
      case Tok::rparen: throw ParseError{"')' sem '(' correspondente", t.pos};
      default: throw ParseError{"Símbolo inesperado na expressão", t.pos};
    }
  }

  NodePtr parenthesised() {
    // Kept so that a missing ")" can be reported with the column of the "(" it belongs to.
    const int open = tok_.pos;
    advance();
    std::vector<NodePtr> items;
    items.push_back(expression());
    while (accept(Tok::comma)) items.push_back(expression());
    if (tok_.kind != Tok::rparen) {
      if (tok_.kind == Tok::end)
        throw ParseError{"')' esperado para o '(' da coluna " + std::to_string(open), tok_.pos};
      throw ParseError{"')' esperado", tok_.pos};
    }
    advance();
    // A single expression is returned without a wrapper, so a field in parentheses still counts as
    // a plain field and a constant in parentheses still counts as a constant.
    if (items.size() == 1) return std::move(items.front());
    return std::make_unique<ListNode>(std::move(items));
  }

  // The token after the name decides: "->" makes the name a qualifier, "(" makes it a function,
  // and anything else leaves it a field or a variable.
  NodePtr name_or_call() {
    const Token t = tok_;
    advance();
    if (tok_.kind == Tok::arrow) {
      advance();
      if (tok_.kind != Tok::name) throw ParseError{"Nome esperado após '->'", tok_.pos};
      const Token member = tok_;
      advance();
      // M-> reaches the variable even when a field has the same name, and FIELD-> insists on the
      // field. Other qualifiers are refused, since evaluation sees a single row and no other work
      // area.
      if (t.text == "M" || t.text == "MEMVAR") return std::make_unique<VarNode>(member.text);
      if (t.text == "FIELD" || t.text == "_FIELD") return field_reference(member, true);
      throw ParseError{
          "Área de trabalho não permitida na expressão: " + t.text + "->" + member.text, t.pos};
    }
    if (tok_.kind == Tok::lparen) return call(t);
    return field_reference(t, false);
  }

  NodePtr field_reference(const Token& t, bool field_only) {
    if (fields_) {
      const int index = fields_->field_index(t.text);
      if (index >= 0) return std::make_unique<FieldNode>(index, t.text);
      if (field_only) throw ParseError{"Campo não existe: " + t.text, t.pos};
      // With a binder, a name that is no field is taken for a variable. A misspelt field name is
      // therefore not an error at compile time and shows up at evaluation, if at all.
      return std::make_unique<VarNode>(t.text);
    }
    return std::make_unique<LateNameNode>(t.text, field_only);
  }

  NodePtr call(const Token& name) {
    advance();  // '('
    std::vector<NodePtr> args;
    if (tok_.kind != Tok::rparen) {
      args.push_back(expression());
      while (accept(Tok::comma)) args.push_back(expression());
    }
    if (tok_.kind != Tok::rparen) {
      if (tok_.kind == Tok::end)
        throw ParseError{"')' esperado para fechar " + name.text + "(", tok_.pos};
      throw ParseError{"',' ou ')' esperado", tok_.pos};
    }
    advance();
    const int n = static_cast<int>(args.size());
    // A negative maximum means there is no upper limit. The error points at the function's name,
    // not at its arguments.
    auto check = [&](int min, int max) {
      if (n < min || (max >= 0 && n > max))
        throw ParseError{"Número de argumentos incorreto em " + name.text, name.pos};
    };
    // Registered functions are tried first, so one registered under the name of a built-in, IIF
    // included, takes its place.
    const auto& registered = RT().functions;
    if (auto it = registered.find(name.text); it != registered.end()) {
      check(it->second.min_args, it->second.max_args);
      return std::make_unique<NativeCallNode>(it->second.fn, std::move(args));
    }
    // IIF needs a node of its own, because an ordinary call evaluates all its arguments before the
    // function runs.
    if (name.text == "IIF" || name.text == "IF") {
      check(3, 3);
      return std::make_unique<IifNode>(std::move(args[0]), std::move(args[1]), std::move(args[2]));
    }
    const BuiltinDef* b = find_builtin(name.text);
    if (!b) throw ParseError{"Função desconhecida: " + name.text, name.pos};
    check(b->min_args, b->max_args);
    if ((b->fn == f_str || b->fn == f_strzero) && n > 1) {
      const auto* width = dynamic_cast<const ConstNode*>(args[1].get());
      const auto* decimals = n > 2 ? dynamic_cast<const ConstNode*>(args[2].get()) : nullptr;
      // Accepts a constant that converts to int without trouble. A null pointer, meaning the
      // argument is not a constant, is refused before it is read.
      auto usable = [](const ConstNode* c) {
        return c && c->value().is_number() && fits_int(c->value().as_number());
      };
      // When this fails, the call takes the general path, so a constant width out of range is
      // reported at evaluation and not at compile time. A width written as -8 goes there too, as
      // it is a negation and not a constant node.
      if (usable(width) && (n == 2 || usable(decimals))) {
        return std::make_unique<StrNode>(
            std::move(args[0]), static_cast<int>(width->value().as_number()),
            n > 2 ? static_cast<int>(decimals->value().as_number()) : 0, b->fn == f_strzero);
      }
    }
    // By now the argument count fits the table, so one argument is all this function needs; calls
    // with none or several go to CallNode.
    if (n == 1) return std::make_unique<UnaryCallNode>(b->fn, std::move(args[0]));
    return std::make_unique<CallNode>(b->fn, std::move(args));
  }

  Lexer lex_;
  const FieldBinder* fields_;
  Token tok_;
  int depth_ = 0;
};

}  // namespace

struct ExprBuilder {
  // The parser's sole ownership of the tree turns into shared ownership of a const tree here,
  // stored along with a copy of the source text.
  static Expr make(std::string_view text, std::shared_ptr<const Node> root) {
    Expr e;
    e.text_ = std::string(text);
    e.root_ = std::move(root);
    return e;
  }
};

// Needs an Expr filled by compile(), as root_ is used unchecked. row may be null for expressions
// that read no field.
Value Expr::eval(const RowView* row) const {
  const Ctx ctx{row, RT()};
  return root_->eval(ctx);
}

// Gives the index when the whole expression is one field bound at compile time. A name compiled
// without a binder gives -1, even if a row would have that field.
int Expr::plain_field() const { return root_->field_index(); }

Compiled compile(std::string_view text, const FieldBinder* fields) {
  Compiled out;
  try {
    // The parser is built inside the try because its constructor already reads a token. ParseError
    // alone is caught; any other exception passes to the caller.
    Parser p(text, fields);
    out.expr = ExprBuilder::make(text, p.parse_all());
  } catch (const ParseError& e) {
    out.error = CompileError{e.message, e.pos};
  }
  return out;
}

// For callers that treat a bad expression as a run-time error. For "1 +" the message names column
// 4, one past the end of the text, where the operand was expected.
Expr compile_or_throw(std::string_view text, const FieldBinder* fields) {
  Compiled c = compile(text, fields);
  if (!c)
    throw RtError("Erro na expressão \"" + std::string(text) + "\", coluna " +
                  std::to_string(c.error.position) + ": " + c.error.message);
  return std::move(*c.expr);
}

void register_function(std::string_view name, NativeFunction f) {
  // The name is stored in key form to match the names the lexer produces. Registering a name again
  // replaces the earlier function for expressions compiled from then on.
  RT().functions[variable_key(name)] = std::move(f);
}

}  // namespace kv
