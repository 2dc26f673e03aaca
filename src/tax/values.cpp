// Declaration values and working-copy walks of the tax engine.
#include "tax/values.h"

#include <vector>

#include "rt/named.h"
#include "rt/number.h"
#include "rt/text.h"

namespace kv::tax {

double num(std::string_view name) { return number_value(name); }

std::string txt(std::string_view name) { return ALLTRIM(text_value(name)); }

bool is(std::string_view name, std::string_view answer) { return txt(name) == answer; }

bool flag(std::string_view name) { return flag_value(name); }

Date date(std::string_view name) { return date_value(name); }

void put(std::string_view name, double value) {
  declaration().put(name, Value(value == 0.0 ? 0.0 : value));
}

void put_text(std::string_view name, std::string_view value) {
  declaration().put(name, Value(value));
}

void put_flag(std::string_view name, bool value) { declaration().put(name, Value(value)); }

double cut(double value) { return DESPREZA(value, 15); }

double cents(double value) { return ROUND(value, 2); }

double max0(double value) { return value > 0 ? value : 0; }

double amount_of(const Value& typed) { return CAR_TO_VAL(typed); }

double CopyRow::num(std::string_view field) const {
  const int i = table_.field_index(field);
  if (i < 0) return 0;
  const Value v = table_.field(i);
  return v.is_number() ? v.as_number() : 0;
}

std::string CopyRow::txt(std::string_view field) const {
  const int i = table_.field_index(field);
  if (i < 0) return {};
  const Value v = table_.field(i);
  return v.is_text() ? ALLTRIM(v.as_text()) : std::string();
}

Date CopyRow::date(std::string_view field) const {
  const int i = table_.field_index(field);
  if (i < 0) return {};
  const Value v = table_.field(i);
  return v.is_date() ? v.as_date() : Date{};
}

void CopyRow::put(std::string_view field, const Value& value) const {
  // The copies are held exclusively and the field is there: the engine writes values of
  // the field's own type, which a current row cannot refuse.
  if (table_.field_index(field) >= 0) static_cast<void>(table_.put(field, value));
}

void each_row(int table, const std::function<void(const CopyRow&)>& f) {
  const Declaration* open = open_declaration();
  dbf::Table* copy = open ? open->copy(table) : nullptr;
  if (!copy) return;
  const std::int64_t row = copy->recno();
  const std::string filter = copy->filter();
  if (!filter.empty()) copy->clear_filter();
  const CopyRow view(*copy);
  for (copy->go_top(); !copy->eof(); copy->skip()) f(view);
  // The filter compiled when the caller set it, so putting it back cannot fail.
  if (!filter.empty()) static_cast<void>(copy->set_filter(filter));
  copy->go_to(row);
}

void total_columns(int table, std::initializer_list<ColumnTotal> columns,
                   const std::function<bool(const CopyRow&)>& keep) {
  std::vector<double> sums(columns.size(), 0.0);
  each_row(table, [&](const CopyRow& row) {
    if (keep && !keep(row)) return;
    std::size_t i = 0;
    for (const ColumnTotal& c : columns) sums[i++] += row.num(c.field);
  });
  std::size_t i = 0;
  for (const ColumnTotal& c : columns) put(c.value, cents(sums[i++]));
}

}  // namespace kv::tax
