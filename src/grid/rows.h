// Row operations of the table grids, over the table as it is shown (its active order and
// filter): inserting after a line with the following lines renumbered, inserting before a
// row by moving the following rows down, renumbering items and lines, the asset order
// with its renumbering, deleting a person with everything in his name, and subtotals.
// Each works on whole tables so the grid and its tests share one implementation. They show
// nothing: a refused write stops the operation and is left in the table's error() for the
// grid to show.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dbf/row_write.h"
#include "dbf/types.h"
#include "rt/value.h"

namespace kv {
namespace dbf {
class Table;
}

namespace grid {

// Person codes of the dependants' table: below 98 a dependant, 98 and 99 alimony
// beneficiaries, 100 an heir. Every list and count of dependants uses this one limit.
inline constexpr int kFirstAlimonyCode = 98;
inline constexpr int kHeirCode = 100;

// The values written into new rows are one dbf::RowWrite; the grids build theirs with
// Absent::pass_over where one set serves tables of several structures.

// What a row operation reports: every write done (true), or the refusal that stopped it,
// kept as the refusing table's error() was at that moment (the operation lets its locks
// go afterwards, and a release clears the table's own error()).
class [[nodiscard]] Written {
 public:
  Written() = default;
  explicit Written(const dbf::Table& refused);
  explicit operator bool() const { return !refused_; }
  const dbf::Error& error() const { return error_; }

 private:
  bool refused_ = false;
  dbf::Error error_;
};

// Record numbers of the rows shown, in the active order.
std::vector<std::int64_t> visible_rows(dbf::Table& t);

// Ins on the asset, debt and rural lists: appends a row with `defaults` and line :=
// the current row's line + 1; every row whose line follows the current one (in line
// order) gets the new line + 10, + 20 ... The new row is current afterwards.
Written insert_after(dbf::Table& t, std::string_view line_field, const dbf::RowWrite& defaults);

// Alt+L: appends n rows with `defaults` and, when line_field is given, lines current + 1
// ... current + n. The first new row is current afterwards and its record number goes to
// `first` when given (0: none added); a refused write stops the appending (the rows
// already added stay).
Written insert_rows(dbf::Table& t, int n, std::string_view line_field,
                    const dbf::RowWrite& defaults, std::int64_t* first = nullptr);

// Ins on the income and notes lists: appends a row, moves every row not deleted from the
// current one down one place in record order (each takes every field of the row before it
// that is not deleted; deleted rows stay where they are, deleted) and leaves the current
// row blank but for `keep` (CPF, kind, holder flag). The filter must be lifted
// by the caller; the current row stays current.
Written insert_before(dbf::Table& t, const dbf::RowWrite& keep);

enum class Renumber { items, lines };
// Alt+R from the current row: every following row (in the current order) whose number is
// not 0 gets the current number + 1, + 2 ... (items) or + 10, + 20 ... (lines). The
// current row stays current.
Written renumber_following(dbf::Table& t, std::string_view field, Renumber how);

// After the asset order by a column: lines 10, 20, 30 ... in that order, and items 1, 2,
// 3 ... for the rows whose item is not 0.
Written renumber_assets(dbf::Table& t);

// The item number a new row of the list takes: one above the highest item number of the
// rows shown (1 on an empty list). The current row stays current.
int next_item_number(dbf::Table& t, std::string_view item_field);

// Amount fields of a legal-entity income row that are above 0 (I1_4 to I1_39).
int income_entries(const dbf::Table& t);

// Sum of `field` from the row `start` (0: the first row) to the row `end` inclusive, in
// the current order; `end_met` tells whether the end row was reached after the start.
double subtotal(dbf::Table& t, std::string_view field, std::int64_t start, std::int64_t end,
                bool* end_met = nullptr);

// ---- deleting a person of the dependants' list, with what is in his name
struct PersonTables {
  dbf::Table* persons = nullptr;   // copy of table 3 (area 23)
  dbf::Table* income = nullptr;    // table 2 (22)
  dbf::Table* assets = nullptr;    // table 4 (24)
  dbf::Table* payments = nullptr;  // table 6 (26)
  dbf::Table* gains = nullptr;     // table 7 (27): capital gains and variable income
  dbf::Table* costs = nullptr;     // table 8 (28): cost rows of the gains
  dbf::Table* monthly = nullptr;   // table 12 (32): carnê-leão months
};

// What a person has in his name.
struct Belongings {
  int assets = 0;
  int legal_income = 0;   // income rows of kind D or A with an amount
  int exempt_income = 0;  // the same rows without an amount
  int gains = 0;
  int variable_income = 0;
  int months = 0;
  bool anything_but_assets() const {
    return legal_income + exempt_income + gains + variable_income + months > 0;
  }
};
Belongings find_belongings(const PersonTables& t, std::string_view cpf);
// The deletions and renumberings stop at the first refused write.
Written delete_assets_of(const PersonTables& t, std::string_view cpf);
Written delete_belongings(const PersonTables& t, std::string_view cpf);
// Payments of person `number` are deleted and those of higher numbers moved down by one.
Written renumber_payments(dbf::Table& payments, int number);
// Every row's NRODEPEN := its place in the table (all rows, in order); how many rows are
// dependants (code below kFirstAlimonyCode) goes to `dependants` when given.
Written renumber_persons(dbf::Table& persons, int* dependants = nullptr);

}  // namespace grid
}  // namespace kv
