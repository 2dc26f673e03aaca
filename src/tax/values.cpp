// Declaration values and working-copy walks of the tax engine.
#include "tax/values.h"

#include <vector>

#include "rt/named.h"
#include "rt/number.h"
#include "rt/text.h"

namespace kv::tax {

double num(std::string_view name) { return number_value(name); }

int integer(std::string_view name) { return int_value(name); }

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
  return i < 0 ? 0 : table_.number(i);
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

namespace {

// The open working copy of year table n, nullptr when it is not open.
dbf::Table* open_copy(int table) {
  const Declaration* open = open_declaration();
  return open ? open->copy(table) : nullptr;
}

// Calls visit on every visible row of the copy, with its filter lifted, in its active
// order; the filter and the row position are put back afterwards.
template <class Visit>
void walk(dbf::Table& copy, Visit visit) {
  const std::int64_t row = copy.recno();
  const std::string filter = copy.filter();
  if (!filter.empty()) copy.clear_filter();
  for (copy.go_top(); !copy.eof(); copy.skip()) visit();
  // The filter compiled when the caller set it, so putting it back cannot fail.
  if (!filter.empty()) static_cast<void>(copy.set_filter(filter));
  copy.go_to(row);
}

// A field of the copy's current row as CopyRows keeps it: nil when the copy lacks the
// field or the field is blank, texts without their blanks around them.
Value kept_value(const dbf::Table& copy, int index) {
  if (index < 0) return {};
  if (copy.raw(index).find_first_not_of(' ') == std::string_view::npos) return {};
  const char type = copy.field_info(index).type;
  if (type == 'N' || type == 'F') return Value(copy.number(index));
  Value v = copy.field(index);
  if (v.is_text()) return Value(ALLTRIM(v.as_text()));
  return v;
}

}  // namespace

CopyRows::CopyRows(int table, std::span<const std::string_view> fields) : table_(open_copy(table)) {
  index_.reserve(fields.size());
  for (std::string_view name : fields) index_.push_back(table_ ? table_->field_index(name) : -1);
  if (!table_) return;
  walk(*table_, [&] {
    recnos_.push_back(table_->recno());
    for (int index : index_) cells_.push_back(kept_value(*table_, index));
  });
}

double CopyRows::Row::num(std::size_t field) const {
  const Value& v = rows_->cell(row_, field);
  return v.is_number() ? v.as_number() : 0;
}

const std::string& CopyRows::Row::txt(std::size_t field) const {
  static const std::string kNone;
  const Value& v = rows_->cell(row_, field);
  return v.is_text() ? v.as_text() : kNone;
}

void CopyRows::put(std::size_t row, std::size_t field, double value) {
  Value& held = cells_[row * index_.size() + field];
  const int index = index_[field];
  if (index < 0 || (held.is_number() && held.as_number() == value)) return;
  const std::int64_t current = table_->recno();
  const bool elsewhere = current != recnos_[row];
  if (elsewhere) table_->go_to(recnos_[row]);
  // The copies are held exclusively and the engine writes number fields with amounts
  // they hold, which a current row cannot refuse.
  static_cast<void>(table_->put(index, Value(value)));
  held = kept_value(*table_, index);
  if (elsewhere) table_->go_to(current);
}

void each_row(int table, const std::function<void(const CopyRow&)>& f) {
  dbf::Table* copy = open_copy(table);
  if (!copy) return;
  const CopyRow view(*copy);
  walk(*copy, [&] { f(view); });
}

void total_columns(int table, std::initializer_list<ColumnTotal> columns,
                   const std::function<bool(const CopyRow&)>& keep) {
  std::vector<double> sums(columns.size(), 0.0);
  if (dbf::Table* copy = open_copy(table)) {
    std::vector<int> index;  // each column's field, found once for the whole walk
    for (const ColumnTotal& c : columns) index.push_back(copy->field_index(c.field));
    const CopyRow view(*copy);
    walk(*copy, [&] {
      if (keep && !keep(view)) return;
      for (std::size_t i = 0; i < index.size(); ++i)
        if (index[i] >= 0) sums[i] += copy->number(index[i]);
    });
  }
  std::size_t i = 0;
  for (const ColumnTotal& c : columns) put(c.value, cents(sums[i++]));
}

}  // namespace kv::tax
