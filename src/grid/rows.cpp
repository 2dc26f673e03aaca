// Row operations of the table grids (see rows.h).
#include "grid/rows.h"

#include <algorithm>

#include "dbf/table.h"
#include "rt/text.h"

namespace kv::grid {
namespace {

double num(const dbf::Table& t, std::string_view field) {
  const Value v = t.get(field);
  return v.is_number() ? v.as_number() : 0;
}

std::string text(const dbf::Table& t, std::string_view field) {
  const Value v = t.get(field);
  return v.is_text() ? v.as_text() : std::string();
}

bool put(dbf::Table& t, std::string_view field, const Value& v) {
  return t.lock_row() && t.put(field, v);
}

// Record numbers of the rows meeting the test, in natural order, unfiltered.
template <class F>
std::vector<std::int64_t> rows_where(dbf::Table& t, F test) {
  std::vector<std::int64_t> found;
  const std::int64_t here = t.recno();
  const int order = t.order();
  const std::string filter = t.filter();
  t.set_order(0);
  t.clear_filter();
  for (t.go_top(); !t.eof(); t.skip(1))
    if (test(t)) found.push_back(t.recno());
  t.set_order(order);
  // The filter compiled when it was first set, so its own text cannot be refused now.
  if (!filter.empty()) static_cast<void>(t.set_filter(filter));
  t.go_to(here);
  return found;
}

// Marks the rows deleted; stops at the first refusal.
Written delete_rows(dbf::Table& t, const std::vector<std::int64_t>& rows) {
  const std::int64_t here = t.recno();
  Written done;
  for (std::int64_t r : rows) {
    t.go_to(r);
    if (!t.lock_row() || !t.delete_row()) {
      done = Written(t);
      break;
    }
  }
  t.unlock();
  t.go_to(here);
  return done;
}

// One field of each of the rows, given values in turn; stops at the first refusal.
template <class F>
Written put_each(dbf::Table& t, const std::vector<std::int64_t>& rows, std::string_view field,
                 F value_of) {
  const std::int64_t here = t.recno();
  Written done;
  for (std::int64_t r : rows) {
    t.go_to(r);
    if (!put(t, field, value_of(t))) {
      done = Written(t);
      break;
    }
  }
  t.unlock();
  t.go_to(here);
  return done;
}

// The refusal of the table's last write, its locks let go afterwards.
Written refused(dbf::Table& t) {
  Written done(t);
  t.unlock();
  return done;
}

}  // namespace

Written::Written(const dbf::Table& refused) : refused_(true), error_(refused.error()) {}

std::vector<std::int64_t> visible_rows(dbf::Table& t) {
  std::vector<std::int64_t> rows;
  const std::int64_t here = t.recno();
  for (t.go_top(); !t.eof(); t.skip(1)) rows.push_back(t.recno());
  t.go_to(here);
  return rows;
}

Written insert_after(dbf::Table& t, std::string_view line_field, const dbf::RowWrite& defaults) {
  const double line = t.eof() ? 0 : num(t, line_field);
  // The rows after the current line, in line order, taken before the new row exists.
  struct Later {
    double line;
    std::int64_t recno;
  };
  std::vector<Later> later;
  const std::int64_t here = t.recno();
  for (std::int64_t r : visible_rows(t)) {
    t.go_to(r);
    if (r != here && num(t, line_field) > line) later.push_back({num(t, line_field), r});
  }
  std::stable_sort(later.begin(), later.end(),
                   [](const Later& a, const Later& b) { return a.line < b.line; });
  // The new row goes in with its defaults and its line at once: a refused write leaves none.
  if (!t.append([&] { return t.write(defaults) && t.put(line_field, Value(line + 1)); }))
    return Written(t);
  const std::int64_t added = t.recno();
  double next = line + 1;
  for (const Later& l : later) {
    next += 10;
    t.go_to(l.recno);
    if (!put(t, line_field, Value(next))) {
      const Written done = refused(t);
      t.go_to(added);
      return done;
    }
  }
  t.unlock();
  t.go_to(added);
  return {};
}

Written insert_rows(dbf::Table& t, int n, std::string_view line_field,
                    const dbf::RowWrite& defaults, std::int64_t* first) {
  const double line = line_field.empty() || t.eof() ? 0 : num(t, line_field);
  std::int64_t added = 0;
  Written done;
  for (int i = 1; i <= n; ++i) {
    if (!t.append([&] {
          return t.write(defaults) && (line_field.empty() || t.put(line_field, Value(line + i)));
        })) {
      done = Written(t);
      break;
    }
    if (added == 0) added = t.recno();
  }
  t.unlock();
  if (added) t.go_to(added);
  if (first) *first = added;
  return done;
}

Written insert_before(dbf::Table& t, const dbf::RowWrite& keep) {
  if (t.eof()) return {};
  const std::int64_t here = t.recno();
  // The rows that move are the ones not deleted from the current row on, in record order,
  // and the new row at the end: each takes the row before it in that chain. A deleted row
  // is not in the chain, so it keeps its mark and its values and no row is lost to it.
  std::vector<std::int64_t> chain;
  const std::int64_t count = t.record_count();
  for (std::int64_t r = here; r <= count; ++r) {
    t.go_to(r);
    if (r == here || !t.deleted()) chain.push_back(r);
  }
  const int fields = t.field_count();
  auto values_of = [&](std::int64_t r) {
    t.go_to(r);
    dbf::RowWrite row;
    for (int f = 0; f < fields; ++f) row.set(t.field_name(f), t.field(f));
    return row;
  };
  // The new row at the end takes the chain's last row in the append itself.
  const dbf::RowWrite last = values_of(chain.back());
  if (!t.append([&] { return t.write(last); })) return Written(t);
  chain.push_back(t.recno());
  for (std::size_t i = chain.size() - 2; i > 0; --i) {
    const dbf::RowWrite row = values_of(chain[i - 1]);
    t.go_to(chain[i]);
    if (!t.lock_row() || !t.write(row)) return refused(t);
  }
  // The current row is left blank: every field, then the ones the screen keeps. Blanking
  // them all (not only the amounts) keeps the moved row's monthly values and dates from
  // staying behind on the new row.
  t.go_to(here);
  if (!t.lock_row()) return refused(t);
  dbf::RowWrite blank;
  for (int i = 0; i < fields; ++i) {
    const Value v = t.field(i);
    blank.set(t.field_name(i), v.is_number()    ? Value(0)
                               : v.is_text()    ? Value(std::string())
                               : v.is_logical() ? Value(false)
                               : v.is_date()    ? Value(Date())
                                                : v);
  }
  const Written done = t.write(blank) && t.write(keep) ? Written() : Written(t);
  t.unlock();
  t.go_to(here);
  return done;
}

Written renumber_following(dbf::Table& t, std::string_view field, Renumber how) {
  const std::int64_t here = t.recno();
  const double start = num(t, field);
  std::vector<std::int64_t> following;
  bool after = false;
  for (std::int64_t r : visible_rows(t)) {
    if (!after) {
      after = r == here;
      continue;
    }
    t.go_to(r);
    if (num(t, field) != 0) following.push_back(r);
  }
  t.go_to(here);
  const double step = how == Renumber::items ? 1 : 10;
  double next = start;
  return put_each(t, following, field, [&](dbf::Table&) { return Value(next += step); });
}

Written renumber_assets(dbf::Table& t) {
  const std::int64_t here = t.recno();
  double line = 0, item = 0;
  Written done;
  for (std::int64_t r : visible_rows(t)) {
    t.go_to(r);
    line += 10;
    // Items stay 0 where they are 0.
    const bool numbered = num(t, "I7_1") != 0;
    if (numbered) ++item;
    const dbf::RowWrite numbers = numbered
                                      ? dbf::RowWrite{{"I7_0", Value(line)}, {"I7_1", Value(item)}}
                                      : dbf::RowWrite{{"I7_0", Value(line)}};
    if (!t.lock_row() || !t.write(numbers)) {
      done = Written(t);
      break;
    }
  }
  t.unlock();
  t.go_to(here);
  return done;
}

int next_item_number(dbf::Table& t, std::string_view item_field) {
  const std::int64_t here = t.recno();
  double highest = 0;
  for (std::int64_t r : visible_rows(t)) {
    t.go_to(r);
    highest = std::max(highest, num(t, item_field));
  }
  t.go_to(here);
  return static_cast<int>(highest) + 1;
}

int income_entries(const dbf::Table& t) {
  int n = 0;
  for (int i = 4; i <= 39; ++i) {
    const std::string name = "I1_" + std::to_string(i);
    const int at = t.field_index(name);
    if (at < 0) continue;
    const Value v = t.field(at);
    if (v.is_number() && v.as_number() > 0) ++n;
  }
  return n;
}

double subtotal(dbf::Table& t, std::string_view field, std::int64_t start, std::int64_t end,
                bool* end_met) {
  const std::int64_t here = t.recno();
  double sum = 0;
  bool summing = start == 0, met = false;
  for (std::int64_t r : visible_rows(t)) {
    if (r == start) summing = true;
    if (!summing) continue;
    t.go_to(r);
    sum += num(t, field);
    if (r == end) {
      met = true;
      break;
    }
  }
  if (end_met) *end_met = met;
  t.go_to(here);
  return sum;
}

Belongings find_belongings(const PersonTables& t, std::string_view cpf) {
  Belongings b;
  const std::string key(cpf);
  if (t.assets)
    b.assets =
        int(rows_where(*t.assets, [&](dbf::Table& x) { return text(x, "CPFDEP") == key; }).size());
  if (t.gains) {
    b.gains =
        int(rows_where(*t.gains, [&](dbf::Table& x) { return text(x, "CPFALIEN") == key; }).size());
    b.variable_income =
        int(rows_where(*t.gains, [&](dbf::Table& x) { return text(x, "CPF_DEPE") == key; }).size());
  }
  if (t.income) {
    rows_where(*t.income, [&](dbf::Table& x) {
      const std::string kind = text(x, "I1_1");
      if (text(x, "I1_8") == key && (kind == "D" || kind == "A"))
        ++(num(x, "I1_4") > 0 ? b.legal_income : b.exempt_income);
      return false;
    });
  }
  if (t.monthly && rows_where(*t.monthly, [](dbf::Table&) { return true; }).size() > 1)
    b.months = int(
        rows_where(*t.monthly, [&](dbf::Table& x) { return text(x, "CPFDEPEN") == key; }).size());
  return b;
}

Written delete_assets_of(const PersonTables& t, std::string_view cpf) {
  const std::string key(cpf);
  if (!t.assets) return {};
  return delete_rows(
      *t.assets, rows_where(*t.assets, [&](dbf::Table& x) { return text(x, "CPFDEP") == key; }));
}

Written delete_belongings(const PersonTables& t, std::string_view cpf) {
  const std::string key(cpf);
  if (t.gains) {
    std::vector<double> gain_numbers;
    const auto gains = rows_where(*t.gains, [&](dbf::Table& x) {
      if (text(x, "CPFALIEN") != key) return false;
      gain_numbers.push_back(num(x, "BEM_NRO"));
      return true;
    });
    if (Written done = delete_rows(*t.gains, gains); !done) return done;
    if (t.costs) {
      Written done = delete_rows(*t.costs, rows_where(*t.costs, [&](dbf::Table& x) {
        return std::find(gain_numbers.begin(), gain_numbers.end(), num(x, "BEM_NRO")) !=
               gain_numbers.end();
      }));
      if (!done) return done;
    }
    Written done = delete_rows(
        *t.gains, rows_where(*t.gains, [&](dbf::Table& x) { return text(x, "CPF_DEPE") == key; }));
    if (!done) return done;
  }
  if (t.income) {
    Written done = delete_rows(
        *t.income, rows_where(*t.income, [&](dbf::Table& x) { return text(x, "I1_8") == key; }));
    if (!done) return done;
  }
  if (t.monthly)
    return delete_rows(*t.monthly, rows_where(*t.monthly, [&](dbf::Table& x) {
      return text(x, "CPFDEPEN") == key;
    }));
  return {};
}

Written renumber_payments(dbf::Table& payments, int number) {
  Written done = delete_rows(
      payments, rows_where(payments, [&](dbf::Table& x) { return int(num(x, "I6_6")) == number; }));
  if (!done) return done;
  const auto higher =
      rows_where(payments, [&](dbf::Table& x) { return int(num(x, "I6_6")) > number; });
  return put_each(payments, higher, "I6_6",
                  [](dbf::Table& x) { return Value(num(x, "I6_6") - 1); });
}

Written renumber_persons(dbf::Table& persons, int* dependants) {
  int count = 0, below = 0;
  const auto all = rows_where(persons, [](dbf::Table&) { return true; });
  Written done = put_each(persons, all, "NRODEPEN", [&](dbf::Table& x) {
    if (num(x, "CODIDEPEN") < kFirstAlimonyCode) ++below;
    return Value(++count);
  });
  if (dependants) *dependants = below;
  return done;
}

}  // namespace kv::grid
