// Lists and stacks over run-time arrays: stacks, extremes and comparisons, dimensions,
// blocks over a named list, and lists searched with appending.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "rt/value.h"

namespace kv {

Value NOVAPILHA();
Value POEPILHA(const Value& stack, Value value);
Value TIRAPILHA(const Value& stack);
Value PILHATOP(const Value& stack);
Value AMAX(const Value& list);
Value AMIN(const Value& list);
using CompareRule = std::function<bool(const Value& element, const Value& winner)>;
Value ACOMP(const Value& list, const CompareRule& rule, int start = 1, int count = -1);
Value DIMENSIONS(const Value& list);
Value ABLOCK(std::string_view list_name, int n);
int ASCANADD(const Value& list, const Value& value, std::optional<bool> upper = std::nullopt);

}  // namespace kv
