// Typed readers and the writer of named variables over the current Runtime's scopes.
#include "rt/named.h"

#include <climits>
#include <cmath>
#include <utility>

#include "rt/names.h"
#include "rt/runtime.h"
#include "rt/text.h"

namespace kv {
namespace {

// Converting a double outside int's range is undefined behaviour, so both bounds are tested before
// the cast: 1e12 gives INT_MAX, while -7.99 reaches the cast and becomes -7.
int whole(double n) {
  // NaN must be caught first: it fails both comparisons below and would otherwise reach the cast.
  if (std::isnan(n)) return 0;
  if (n >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (n <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(n);
}

// The pointer aims into the variable's own array, so the callers copy the item out at once. Index
// 1 is slot 0; null stands for no array and for an index out of range alike.
const Value* list_element(std::string_view name, int index) {
  const ArrayRef items = array_value(name);
  if (!items || index < 1 || index > static_cast<int>(items->size())) return nullptr;
  return &(*items)[static_cast<std::size_t>(index - 1)];
}

}  // namespace

std::string text_value(std::string_view name, std::string_view fallback) {
  const Value* v = RT().vars.find(name);
  return v && v->is_text() ? v->as_text() : std::string(fallback);
}

double number_value(std::string_view name, double fallback) {
  const Value* v = RT().vars.find(name);
  return v && v->is_number() ? v->as_number() : fallback;
}

int int_value(std::string_view name, int fallback) {
  const Value* v = RT().vars.find(name);
  return v && v->is_number() ? whole(v->as_number()) : fallback;
}

bool flag_value(std::string_view name, bool fallback) {
  const Value* v = RT().vars.find(name);
  return v && v->is_logical() ? v->as_logical() : fallback;
}

Date date_value(std::string_view name, Date fallback) {
  const Value* v = RT().vars.find(name);
  return v && v->is_date() ? v->as_date() : fallback;
}

// TRIM drops trailing blanks only, so "S " is a yes but " S" is not, unlike the form readers
// below, which use ALLTRIM.
bool yes_value(std::string_view name) { return TRIM(text_value(name)) == "S"; }

bool simplified_form(std::string_view answer) { return ALLTRIM(answer) == "S"; }
bool complete_form(std::string_view answer) { return ALLTRIM(answer) == "N"; }
bool simplified_form() { return simplified_form(text_value(var::USAPADRAO)); }
bool complete_form() { return complete_form(text_value(var::USAPADRAO)); }
// An unset or non-text USAPADRAO reads as "" and so counts as not chosen too.
bool form_not_chosen() { return ALLTRIM(text_value(var::USAPADRAO)).empty(); }

ArrayRef array_value(std::string_view name) {
  const Value* v = RT().vars.find(name);
  return v && v->is_array() ? v->as_array() : nullptr;
}

// The test is whether the name exists, not its content: a variable that holds nil gives nil, not
// the fallback.
Value named_value(std::string_view name, const Value& fallback) {
  const Value* v = RT().vars.find(name);
  return v ? *v : fallback;
}

std::string list_item(std::string_view name, int index) {
  const Value* item = list_element(name, index);
  return item && item->is_text() ? item->as_text() : std::string();
}

int list_number(std::string_view name, int index) {
  const Value* item = list_element(name, index);
  return item && item->is_number() ? whole(item->as_number()) : 0;
}

Value text_list(const std::vector<std::string>& items) {
  Array values;
  values.reserve(items.size());
  for (const std::string& s : items) values.emplace_back(s);
  return Value::array(std::move(values));
}

void put_value(std::string_view name, Value v) {
  RT().vars.assign(name, std::move(v), Where::program);
}

// The write goes through the shared array, so other holders of it see the new element. It never
// grows the array: with three elements, index 4 returns false.
bool put_item(std::string_view name, int index, Value v) {
  const ArrayRef items = array_value(name);
  if (!items || index < 1 || index > static_cast<int>(items->size())) return false;
  (*items)[static_cast<std::size_t>(index - 1)] = std::move(v);
  return true;
}

}  // namespace kv
