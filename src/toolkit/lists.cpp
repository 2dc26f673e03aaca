// Lists and stacks over run-time arrays (see lists.h).
#include "toolkit/lists.h"

#include <algorithm>
#include <optional>
#include <string>

#include "rt/runtime.h"
#include "rt/text.h"

namespace kv {

// Works on run-time arrays through the handle that as_array() gives, so a push, pop or append made
// through a const Value reaches the caller's array. Positions passed in or returned are 1-based,
// with 0 meaning no position, and become 0-based indexes at the access. An empty list gives nil, 0
// or an error, depending on the function.
Value NOVAPILHA() { return Value::array(); }

Value POEPILHA(const Value& stack, Value value) {
  stack.as_array()->push_back(value);
  return value;
}

Value TIRAPILHA(const Value& stack) {
  auto& items = *stack.as_array();
  if (items.empty()) return Value();
  Value top = items.back();
  items.pop_back();
  return top;
}

Value PILHATOP(const Value& stack) {
  const auto& items = *stack.as_array();
  if (items.empty()) throw RtError("PILHATOP: pilha vazia");
  return items.back();
}

namespace {

// wanted_sign flips the comparison, so one scan serves the maximum (1) and the minimum (-1). best
// stays 0 until the first element is taken, and the strict > 0 keeps the earliest of equal
// elements: 3, 9, 1, 9 gives 2 for the maximum.
Value extreme_position(const Value& list, int wanted_sign) {
  if (!list.is_array()) return Value();
  const auto& items = *list.as_array();
  int best = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (best == 0 ||
        compare_values(items[i], items[static_cast<std::size_t>(best - 1)], true) * wanted_sign > 0)
      best = static_cast<int>(i) + 1;
  }
  return Value(best);
}

}  // namespace

Value AMAX(const Value& list) { return extreme_position(list, 1); }

Value AMIN(const Value& list) { return extreme_position(list, -1); }

Value ACOMP(const Value& list, const CompareRule& rule, int start, int count) {
  const auto& items = *list.as_array();
  if (items.empty()) return Value();
  Value winner = items.front();
  const int size = static_cast<int>(items.size());
  const int first = std::max(start, 1);
  const int last = count < 0 ? size : std::min(size, first + count - 1);
  for (int i = first; i <= last; ++i)
    if (rule(items[static_cast<std::size_t>(i - 1)], winner))
      winner = items[static_cast<std::size_t>(i - 1)];
  return winner;
}

Value DIMENSIONS(const Value& list) {
  Value out = Value::array();
  const Value* level = &list;
  // Follows the first element of each level: rows of 3 and 0 elements give 2, 3. An empty level is
  // recorded as 0 and ends the walk.
  while (level->is_array()) {
    const auto& items = *level->as_array();
    out.as_array()->emplace_back(static_cast<double>(items.size()));
    if (items.empty()) break;
    level = &items.front();
  }
  return out;
}

Value ABLOCK(std::string_view list_name, int n) {
  const std::string name(list_name);
  // The block captures the name, not the array, so each call looks the variable up again and
  // checks the bounds against the list it then holds.
  return Value(Callable([name, n](std::span<const Value> args) -> Value {
    const auto& items = RT().vars.get(name).as_array();
    if (n < 1 || static_cast<std::size_t>(n) > items->size())
      throw RtError("ABLOCK: elemento " + std::to_string(n) + " fora de " + name);
    Value& element = (*items)[static_cast<std::size_t>(n - 1)];
    if (!args.empty()) element = args.front();
    return element;
  }));
}

int ASCANADD(const Value& list, const Value& value, std::optional<bool> upper) {
  auto& items = *list.as_array();
  // Without an explicit choice, a text is searched in upper case and other types exactly.
  const bool fold = upper.value_or(value.is_text());
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Value& e = items[i];
    if (e.type() != value.type()) continue;
    const bool same =
        fold && e.is_text() ? UPPER(e.as_text()) == UPPER(value.as_text()) : values_exact(e, value);
    if (same) return static_cast<int>(i) + 1;
  }
  items.push_back(value);
  return 0;
}

}  // namespace kv
