// Row operations of the grids over tables of the real structures: inserting after a line
// and before a row, renumbering, the asset order, subtotals and deleting a person with
// what is in his name.
#include "grid/rows.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "grid/test_support.h"
#include "rt/runtime.h"

namespace kv::grid {
namespace {

using test::add;
using test::numbers;
using test::texts;

class GridRows : public ::testing::Test {
 protected:
  ScopedRuntime runtime;
  dbf::testing::TempDir dir;
};

// Assets with lines given, current row at `current` (1-based), Ins after it.
TEST_F(GridRows, InsertAfterRenumbersTheFollowingLines) {
  struct Case {
    std::vector<double> lines;
    int current;
    std::vector<double> expected;  // lines in record order after the insert (new row last)
  };
  const Case cases[] = {
      {{10, 20, 30, 40, 50, 60}, 4, {10, 20, 30, 40, 51, 61, 41}},
      {{10, 20}, 2, {10, 20, 21}},  // after the last line nothing moves
      {{10, 20, 30}, 1, {10, 21, 31, 11}},
      {{40, 10, 50}, 2, {21, 10, 31, 11}},  // line order, not record order
      {{10, 0, 20}, 1, {10, 0, 21, 11}},    // a row without a line stays so
  };
  for (const Case& c : cases) {
    auto t = test::year_table(dir, 4);
    for (double l : c.lines) add(*t, {{"CPF", Value("11122233396")}, {"I7_0", Value(l)}});
    t->go_to(c.current);
    ASSERT_TRUE(insert_after(*t, "I7_0", {{"CPF", Value("11122233396")}}));
    const std::int64_t added = t->recno();
    EXPECT_EQ(added, std::int64_t(c.lines.size() + 1));
    EXPECT_EQ(numbers(*t, "I7_0"), c.expected) << "current " << c.current;
    t->go_to(added);
    EXPECT_EQ(t->get("CPF").as_text(), "11122233396");
  }
}

// The values of a new row name a field the table lacks: refused unless the write passes
// such fields over; a refusal stops the insert and stays in error() for the grid to show.
TEST_F(GridRows, RefusedValuesStopTheInsert) {
  using Absent = dbf::RowWrite::Absent;
  for (Absent absent : {Absent::refuse, Absent::pass_over}) {
    auto t = test::year_table(dir, 4);
    add(*t, {{"I7_0", Value(10)}});
    t->go_to(1);
    const dbf::RowWrite values({{"CPF", Value("11122233396")}, {"I1_1", Value("J")}}, absent);
    const bool refused = absent == Absent::refuse;
    const Written after = insert_after(*t, "I7_0", values);
    EXPECT_EQ(!after, refused);
    EXPECT_EQ(!after.error().message.empty(), refused);
    std::int64_t first = 0;
    t->go_to(1);
    const Written rows = insert_rows(*t, 2, "I7_0", values, &first);
    EXPECT_EQ(!rows, refused);
    EXPECT_EQ(first == 0, refused);
    // A refused insert leaves no row behind, blank or half-written.
    EXPECT_EQ(t->record_count(), refused ? 1 : 4);
  }
}

TEST_F(GridRows, InsertSeveralRowsNumbersThemAfterTheCurrentLine) {
  auto t = test::year_table(dir, 5);
  add(*t, {{"I8_0", Value(40)}});
  add(*t, {{"I8_0", Value(50)}});
  t->go_to(1);
  std::int64_t first = 0;
  ASSERT_TRUE(insert_rows(*t, 3, "I8_0", {}, &first));
  EXPECT_EQ(first, 3);
  EXPECT_EQ(numbers(*t, "I8_0"), (std::vector<double>{40, 50, 41, 42, 43}));
  t->go_to(1);
  ASSERT_TRUE(insert_rows(*t, 0, "I8_0", {}, &first));
  EXPECT_EQ(first, 0);
}

TEST_F(GridRows, InsertBeforeMovesEveryFollowingRowDown) {
  auto t = test::year_table(dir, 2);
  add(*t, {{"I1_1", Value("J")}, {"I1_2", Value("A")}, {"I1_4", Value(100)}, {"I1_401", Value(8)}});
  add(*t, {{"I1_1", Value("J")},
           {"I1_2", Value("B")},
           {"I1_4", Value(200)},
           {"I1_401", Value(9)},
           {"DT_LC", Value(make_date(2023, 5, 1))}});
  add(*t, {{"I1_1", Value("J")}, {"I1_2", Value("C")}, {"I1_4", Value(300)}});
  t->go_to(2);
  ASSERT_TRUE(insert_before(*t, {{"I1_1", Value("J")}, {"I1_11", Value("S")}}));
  EXPECT_EQ(t->recno(), 2);
  EXPECT_EQ(texts(*t, "I1_2"), (std::vector<std::string>{"A", "", "B", "C"}));
  EXPECT_EQ(numbers(*t, "I1_4"), (std::vector<double>{100, 0, 200, 300}));
  // The blank row keeps nothing of the row that moved away from it.
  EXPECT_EQ(numbers(*t, "I1_401"), (std::vector<double>{8, 0, 9, 0}));
  t->go_to(2);
  EXPECT_TRUE(t->get("DT_LC").as_date().empty());
  EXPECT_EQ(t->get("I1_1").as_text(), "J");
  EXPECT_EQ(t->get("I1_11").as_text(), "S");
}

// A deleted row stays deleted where it is: the rows shown move past it, so none is lost
// and the deleted one does not come back.
TEST_F(GridRows, InsertBeforeMovesOnlyTheRowsShown) {
  struct Case {
    std::vector<std::string> rows;  // "-" marks a row deleted before the insert
    int current;
    std::vector<std::string> shown;
    std::int64_t physical;
  };
  const Case cases[] = {
      {{"A", "B", "-C"}, 1, {"", "A", "B"}, 4},
      {{"A", "-X", "B", "C"}, 1, {"", "A", "B", "C"}, 5},
      {{"A", "B", "-X", "C"}, 2, {"A", "", "B", "C"}, 5},
      {{"-X", "A", "-Y"}, 2, {"", "A"}, 4},
  };
  for (const Case& c : cases) {
    auto t = test::year_table(dir, 2);
    for (const std::string& r : c.rows) {
      const bool gone = r[0] == '-';
      add(*t, {{"I1_1", Value("J")}, {"I1_2", Value(gone ? r.substr(1) : r)}});
      if (gone) {
        ASSERT_TRUE(t->lock_row() && t->delete_row());
        t->unlock();
      }
    }
    t->go_to(c.current);
    ASSERT_TRUE(insert_before(*t, {{"I1_1", Value("J")}}));
    EXPECT_EQ(t->recno(), c.current);
    EXPECT_EQ(texts(*t, "I1_2"), c.shown) << "current " << c.current;
    EXPECT_EQ(t->record_count(), c.physical);
    // The deleted rows keep what they held.
    for (std::int64_t r = 1; r <= t->record_count(); ++r) {
      t->go_to(r);
      if (t->deleted()) {
        EXPECT_NE(t->get("I1_2").as_text().substr(0, 1), " ") << r;
      }
    }
  }
}

TEST_F(GridRows, RenumberFollowingItemsAndLines) {
  struct Case {
    Renumber how;
    std::vector<double> values;
    int current;
    std::vector<double> expected;
  };
  const Case cases[] = {
      {Renumber::items, {1, 5, 0, 9, 2}, 2, {1, 5, 0, 6, 7}},  // items of 0 are skipped
      {Renumber::items, {3, 1, 1}, 1, {3, 4, 5}},
      {Renumber::lines, {10, 40, 41, 0, 50}, 2, {10, 40, 50, 0, 60}},
      {Renumber::lines, {10, 20}, 2, {10, 20}},  // nothing follows
  };
  for (const Case& c : cases) {
    auto t = test::year_table(dir, 4);
    const char* field = c.how == Renumber::items ? "I7_1" : "I7_0";
    for (double v : c.values) add(*t, {{field, Value(v)}});
    t->go_to(c.current);
    EXPECT_TRUE(renumber_following(*t, field, c.how));
    EXPECT_EQ(t->recno(), c.current);
    EXPECT_EQ(numbers(*t, field), c.expected);
  }
}

TEST_F(GridRows, AssetOrderRenumbersLinesAndItems) {
  auto t = test::year_table(dir, 4);
  add(*t, {{"GRPO", Value("03")}, {"CODB", Value("01")}, {"I7_1", Value(7)}, {"I7_0", Value(70)}});
  add(*t, {{"GRPO", Value("01")}, {"CODB", Value("11")}, {"I7_1", Value(0)}, {"I7_0", Value(5)}});
  add(*t, {{"GRPO", Value("01")}, {"CODB", Value("02")}, {"I7_1", Value(3)}, {"I7_0", Value(99)}});
  ASSERT_TRUE(t->create_order(dir.file("ORD.cdx"), "GRPO+CODB"));
  EXPECT_TRUE(renumber_assets(*t));
  EXPECT_EQ(texts(*t, "CODB"), (std::vector<std::string>{"02", "11", "01"}));
  EXPECT_EQ(numbers(*t, "I7_0"), (std::vector<double>{10, 20, 30}));
  EXPECT_EQ(numbers(*t, "I7_1"), (std::vector<double>{1, 0, 2}));
}

TEST_F(GridRows, SubtotalBetweenMarks) {
  struct Case {
    std::int64_t start, end;
    double sum;
    bool end_met;
  };
  const Case cases[] = {
      {2, 4, 20 + 30 + 40, true},
      {3, 3, 30, true},        // a single marked row
      {0, 2, 10 + 20, true},   // no start mark: from the first row
      {4, 2, 40 + 50, false},  // the end lies before the start: to the last row
  };
  auto t = test::year_table(dir, 2);
  for (double v : {10, 20, 30, 40, 50}) add(*t, {{"I1_4", Value(v)}});
  for (const Case& c : cases) {
    t->go_to(1);
    bool met = false;
    EXPECT_DOUBLE_EQ(subtotal(*t, "I1_4", c.start, c.end, &met), c.sum) << c.start << "-" << c.end;
    EXPECT_EQ(met, c.end_met);
    EXPECT_EQ(t->recno(), 1);
  }
}

TEST_F(GridRows, IncomeEntriesCountOnlyAmountsAboveZero) {
  auto t = test::year_table(dir, 2);
  add(*t, {{"I1_4", Value(1)},
           {"I1_5", Value(-3)},
           {"I1_39", Value(2)},
           {"I1_401", Value(5)},
           {"I1_43", Value(9)},
           {"I1_8", Value("123")}});
  t->go_to(1);
  EXPECT_EQ(income_entries(*t), 2);
}

// Shared tables where another station holds a row: each operation stops at that row, says
// which table refused (its error() tells why), and leaves the rows after it untouched.
TEST_F(GridRows, ARowHeldElsewhereStopsTheRenumberingAndTheDeletion) {
  dbf::Error error;
  auto shared = [&](int n) {
    const std::string path = dir.file("SHR_" + std::to_string(n) + ".DBF");
    if (!std::filesystem::exists(path)) {
      EXPECT_TRUE(dbf::Table::create(path, table_structure(n)->fields, error)) << error.message;
    }
    auto t = dbf::Table::open(path, dbf::Mode::shared, error);
    EXPECT_TRUE(t) << error.message;
    return t;
  };
  auto persons = shared(3), other_station = shared(3);
  for (double code : {11, 12, 13, 14})
    add(*persons, {{"CODIDEPEN", Value(code)}, {"NRODEPEN", Value(9)}});
  other_station->go_to(3);
  ASSERT_TRUE(other_station->lock_row());
  const Written held = renumber_persons(*persons);
  EXPECT_FALSE(held);
  EXPECT_EQ(held.error().fault, dbf::Fault::busy);
  EXPECT_EQ(numbers(*persons, "NRODEPEN"), (std::vector<double>{1, 2, 9, 9}));

  auto assets = shared(4), assets_elsewhere = shared(4);
  for (int i = 0; i < 3; ++i) add(*assets, {{"CPFDEP", Value("11122233396")}});
  assets_elsewhere->go_to(2);
  ASSERT_TRUE(assets_elsewhere->lock_row());
  PersonTables tables;
  tables.assets = assets.get();
  const Written deleted = delete_assets_of(tables, "11122233396");
  EXPECT_FALSE(deleted);
  EXPECT_EQ(deleted.error().fault, dbf::Fault::busy);
  assets_elsewhere->unlock();
  EXPECT_EQ(texts(*assets, "CPFDEP"), (std::vector<std::string>{"11122233396", "11122233396"}));
  EXPECT_TRUE(delete_assets_of(tables, "11122233396"));
  EXPECT_EQ(texts(*assets, "CPFDEP"), (std::vector<std::string>{}));
}

class PersonDeletion : public GridRows {
 protected:
  std::unique_ptr<dbf::Table> persons = test::year_table(dir, 3);
  std::unique_ptr<dbf::Table> income = test::year_table(dir, 2);
  std::unique_ptr<dbf::Table> assets = test::year_table(dir, 4);
  std::unique_ptr<dbf::Table> payments = test::year_table(dir, 6);
  std::unique_ptr<dbf::Table> gains = test::year_table(dir, 7);
  std::unique_ptr<dbf::Table> costs = test::year_table(dir, 8);
  std::unique_ptr<dbf::Table> monthly = test::year_table(dir, 12);
  PersonTables tables() {
    return {persons.get(), income.get(), assets.get(), payments.get(),
            gains.get(),   costs.get(),  monthly.get()};
  }
};

TEST_F(PersonDeletion, FindsAndDeletesWhatIsInThePersonsName) {
  const std::string ana = "11122233396", bia = "22233344405";
  add(*assets, {{"CPFDEP", Value(ana)}});
  add(*assets, {{"CPFDEP", Value(bia)}});
  add(*income, {{"I1_1", Value("D")}, {"I1_8", Value(ana)}, {"I1_4", Value(10)}});
  add(*income, {{"I1_1", Value("D")}, {"I1_8", Value(ana)}});                       // exempt
  add(*income, {{"I1_1", Value("J")}, {"I1_8", Value(ana)}, {"I1_4", Value(10)}});  // not counted
  add(*gains, {{"CPFALIEN", Value(ana)}, {"BEM_NRO", Value(4)}});
  add(*gains, {{"CPF_DEPE", Value(ana)}, {"BEM_NRO", Value(5)}});
  add(*costs, {{"BEM_NRO", Value(4)}});
  add(*costs, {{"BEM_NRO", Value(5)}});
  add(*monthly, {{"CPFDEPEN", Value("")}});
  add(*monthly, {{"CPFDEPEN", Value(ana)}});
  const Belongings found = find_belongings(tables(), ana);
  EXPECT_EQ(found.assets, 1);
  EXPECT_EQ(found.legal_income, 1);
  EXPECT_EQ(found.exempt_income, 1);
  EXPECT_EQ(found.gains, 1);
  EXPECT_EQ(found.variable_income, 1);
  EXPECT_EQ(found.months, 1);
  EXPECT_TRUE(delete_assets_of(tables(), ana));
  EXPECT_TRUE(delete_belongings(tables(), ana));
  EXPECT_EQ(texts(*assets, "CPFDEP"), (std::vector<std::string>{bia}));
  EXPECT_EQ(texts(*income, "I1_1"), (std::vector<std::string>{}));  // every row with her CPF
  EXPECT_EQ(numbers(*gains, "BEM_NRO"), (std::vector<double>{}));
  EXPECT_EQ(numbers(*costs, "BEM_NRO"), (std::vector<double>{5}));  // only the gain's costs
  EXPECT_EQ(texts(*monthly, "CPFDEPEN"), (std::vector<std::string>{""}));
  EXPECT_FALSE(find_belongings(tables(), ana).anything_but_assets());
}

TEST_F(PersonDeletion, FilterOfAnotherScreenDoesNotHideRows) {
  const std::string ana = "11122233396";
  add(*income, {{"I1_1", Value("D")}, {"I1_8", Value(ana)}, {"I1_4", Value(10)}});
  ASSERT_TRUE(income->set_filter("I1_1 == 'J'"));
  EXPECT_EQ(find_belongings(tables(), ana).legal_income, 1);
  EXPECT_EQ(income->filter(), "I1_1 == 'J'");
}

TEST_F(PersonDeletion, OneMonthRecordIsNotCountedAsThePersons) {
  add(*monthly, {{"CPFDEPEN", Value("11122233396")}});
  EXPECT_EQ(find_belongings(tables(), "11122233396").months, 0);
}

TEST_F(PersonDeletion, PaymentsAndPersonNumbersCloseTheGap) {
  for (double n : {1, 2, 3, 2, 0}) add(*payments, {{"I6_6", Value(n)}});
  EXPECT_TRUE(renumber_payments(*payments, 2));
  EXPECT_EQ(numbers(*payments, "I6_6"), (std::vector<double>{1, 2, 0}));
  for (double code : {11, 99, 21, 100})
    add(*persons, {{"CODIDEPEN", Value(code)}, {"NRODEPEN", Value(7)}});
  int dependants = 0;
  EXPECT_TRUE(renumber_persons(*persons, &dependants));
  EXPECT_EQ(dependants, 2);
  EXPECT_EQ(numbers(*persons, "NRODEPEN"), (std::vector<double>{1, 2, 3, 4}));
}

}  // namespace
}  // namespace kv::grid
