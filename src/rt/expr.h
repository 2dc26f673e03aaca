// The expression compiler: key, filter and display expressions given as text
// ("CPF+STR(I7_0,4)", "UPPER(NOMECONTR)", "codidepen >97 .AND. CODIDEPEN <100") are
// compiled once into a tree bound to the row's field indexes and then evaluated for many
// rows without parsing again. A bare name is a field of the row when the binder knows it,
// otherwise a variable; M->NAME always names a variable and FIELD->NAME a field.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "rt/row.h"
#include "rt/value.h"

namespace kv {

struct CompileError {
  std::string message;  // Portuguese, for the user or the log
  int position = 0;     // 1-based column of the text where the error was found
};

namespace expr_detail {
class Node;
}

class Expr {
 public:
  // Evaluates against a row (nullptr: no row; a field reference then raises RtError).
  // Type errors, missing variables and bad arguments raise RtError.
  Value eval(const RowView* row = nullptr) const;
  Value eval(const RowView& row) const { return eval(&row); }
  const std::string& text() const { return text_; }
  // The field index when the whole expression is one field reference, else -1.
  int plain_field() const;

 private:
  friend struct ExprBuilder;
  std::string text_;
  std::shared_ptr<const expr_detail::Node> root_;
};

struct Compiled {
  std::optional<Expr> expr;
  CompileError error;  // meaningful when expr is empty
  explicit operator bool() const { return expr.has_value(); }
};

// Never throws for a malformed text: the error comes back in Compiled::error.
Compiled compile(std::string_view text, const FieldBinder* fields = nullptr);
// For callers that treat a bad expression as a programming error: RtError with the
// message and position.
Expr compile_or_throw(std::string_view text, const FieldBinder* fields = nullptr);

// Functions callable from expressions, beyond the built-in ones (UPPER, LOWER, STR,
// STRZERO, DTOS, DTOC, CTOD, STOD, SUBSTR, LEFT, RIGHT, TRIM, RTRIM, LTRIM, ALLTRIM, VAL,
// EMPTY, IIF, LEN, DATE, SPACE, PADR, PADL, PADC, INT, ROUND, ABS, DELETED, RECNO, DAY,
// MONTH, YEAR, DOW, AT, REPLICATE, TRANSFORM, VALTYPE, MAX, MIN, TIME). A registered
// function lives in the current Runtime and is bound when an expression is compiled;
// names are case-insensitive; it replaces a built-in of the same name.
struct NativeFunction {
  std::function<Value(std::span<const Value>)> fn;
  int min_args = 0;
  int max_args = -1;  // -1: any number
};
void register_function(std::string_view name, NativeFunction f);

}  // namespace kv
