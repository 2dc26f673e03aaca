// The tax engine's short names for the run-time's named-value readers (rt/named.h), with
// the engine's reading rules (missing values count as 0, texts without their blanks), the
// money rules and the walks over working copies: money is cut to cents with the system's
// DESPREZA, and a walk over a copy leaves the copy's filter and row where the caller had
// them.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dbf/table.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/value.h"
#include "workspace/declaration.h"
// The money rules (DESPREZA, CAR_TO_VAL), the division where zero gives 0 (DIV) and the
// program-path helper, from the headers that hold them: the run-time's money header and
// the toolkit's path helpers, or the toolkit's common helpers where a tree still keeps
// them there.
#include "rt/money.h"
#include "toolkit/paths.h"

namespace kv::tax {

// A declaration value as a number (0 when absent or not a number).
double num(std::string_view name);
// A declaration value as a whole number (0 when absent or not a number).
int integer(std::string_view name);
// A declaration value as text without the blanks around it ("" when not text).
std::string txt(std::string_view name);
// True when the value is the one-letter answer given ("S", "N"...), blanks ignored.
bool is(std::string_view name, std::string_view answer);
// True when the logical value is set.
bool flag(std::string_view name);
Date date(std::string_view name);
// Writes a number into the declaration values.
void put(std::string_view name, double value);
void put_text(std::string_view name, std::string_view value);
void put_flag(std::string_view name, bool value);

// Money cut to whole cents, never rounded up.
double cut(double value);
// Money rounded to cents, half away from zero: what a two-decimal field keeps of a value
// the rules do not say to cut.
double cents(double value);
double max0(double value);
// A typed amount in Brazilian notation ("1.234,56") as a number; a number as it is.
double amount_of(const Value& typed);

// One row of a working copy as a walk sees it. Fields that the copy lacks read as 0 or "".
class CopyRow {
 public:
  explicit CopyRow(dbf::Table& table) : table_(table) {}
  double num(std::string_view field) const;
  std::string txt(std::string_view field) const;  // trimmed
  Date date(std::string_view field) const;
  // Writes a field of the current row (the copies are held exclusively).
  void put(std::string_view field, const Value& value) const;
  dbf::Table& table() const { return table_; }

 private:
  dbf::Table& table_;
};

// The visible rows of a working copy read in one walk, as each_row walks them, with the
// fields asked for found by name once and decoded once: a count that goes over the same
// rows several times (or the steps of one recomputation) reads them here instead of
// walking the copy and decoding its fields again. Fields are addressed by their place in
// the list given at the reading. Texts are kept without the blanks around them; a field
// the copy lacks, or one left blank, reads as 0 and "".
class CopyRows {
 public:
  // Reads the copy of year table n (no rows when the copy is not open).
  CopyRows(int table, std::span<const std::string_view> fields);

  class Row {
   public:
    Row(CopyRows& rows, std::size_t row) : rows_(&rows), row_(row) {}
    double num(std::size_t field) const;
    const std::string& txt(std::size_t field) const;
    // Writes a number into the field (CopyRows::put).
    void put(std::size_t field, double value) const { rows_->put(row_, field, value); }

   private:
    CopyRows* rows_;
    std::size_t row_;
  };
  class Iterator {
   public:
    Iterator(CopyRows& rows, std::size_t row) : rows_(&rows), row_(row) {}
    Row operator*() const { return Row(*rows_, row_); }
    Iterator& operator++() {
      ++row_;
      return *this;
    }
    bool operator==(const Iterator& other) const { return row_ == other.row_; }

   private:
    CopyRows* rows_;
    std::size_t row_;
  };
  Iterator begin() { return Iterator(*this, 0); }
  Iterator end() { return Iterator(*this, recnos_.size()); }
  std::size_t size() const { return recnos_.size(); }

  // Writes a number into a field of row `row` of the copy, unless the field already holds
  // it; what was read follows the write. The copy's current row stays where it was.
  void put(std::size_t row, std::size_t field, double value);

 private:
  const Value& cell(std::size_t row, std::size_t field) const {
    return cells_[row * index_.size() + field];
  }

  dbf::Table* table_ = nullptr;
  std::vector<int> index_;            // each field's position in the copy, -1 when absent
  std::vector<std::int64_t> recnos_;  // the rows read, in walking order
  std::vector<Value> cells_;          // their fields, row after row (nil: absent or blank)
};

// Calls f on every visible row of the working copy of year table n, with the copy's
// filter lifted, in the copy's active order; the filter and the row position are put back
// afterwards. Nothing happens when the copy is not open.
void each_row(int table, const std::function<void(const CopyRow&)>& f);

// Column totals of a working copy: each field summed over the rows (those `keep` accepts,
// when given) into the declaration value named beside it, in cents.
struct ColumnTotal {
  const char* field;
  const char* value;
};
void total_columns(int table, std::initializer_list<ColumnTotal> columns,
                   const std::function<bool(const CopyRow&)>& keep = {});

// The declaration's two forms (USAPADRAO "S" simplified, the default, "N" complete): the
// run-time's one reading of the answer.
using ::kv::complete_form;
using ::kv::simplified_form;
inline bool final_estate() { return is(var::DECFINAL, "S"); }
inline bool departure() { return is(var::DECSAIDA, "S"); }

}  // namespace kv::tax
