// The carnê-leão months of the fill modes that keep the income by rows: the rows behind
// the month columns summed into the grid and into the person's row, holder and dependant
// apart, and in the cash-book mode by the month of each row's date.
#include <gtest/gtest.h>

#include "grid/carne.h"
#include "rt/date.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/text.h"
#include "storage/tables.h"
#include "tax/tax_test_support.h"

namespace kv {
namespace {

constexpr const char* kDependant = "11144477735";

struct CarneRowsTest : testing::TaxFixture, ::testing::Test {
  CarneRowsTest() {
    row(12, {});                                 // the holder's months
    row(12, {{"CPFDEPEN", Value(kDependant)}});  // the dependant's
    put_value(var::CAL_AUTO, Value(1));
    put_value(var::I1_11, Value("S"));
    put_value(var::CPFDEPEN, Value(kDependant));  // left by an earlier visit of his page
  }
  static ArrayRef blank_grid() {
    auto m = std::make_shared<Array>();
    for (int r = 0; r < 13; ++r) m->push_back(Value::array(Array(9, Value(std::string(11, ' ')))));
    return m;
  }
  void income(const char* kind, bool dependant, int month, double amount, Date dated = {}) {
    row(2, {{"I1_1", Value(kind)},
            {"I1_11", Value(dependant ? "N" : "S")},
            {"I1_8", Value(dependant ? kDependant : "")},
            {"I1_4", Value(amount)},
            {"DT_LC", Value(dated)},
            {family_name("I1_4", month).c_str(), Value(amount)}});
  }
  // The month field of the person's carnê-leão row (holder: blank CPFDEPEN).
  double stored(bool dependant, const std::string& field) {
    dbf::Table* t = decl->copy(table::carne_leao_months);
    for (t->go_top(); !t->eof(); t->skip(1))
      if (!ALLTRIM(t->get("CPFDEPEN").as_text()).empty() == dependant)
        return t->get(field).as_number();
    return -1;
  }
  static std::string cell(const ArrayRef& grid, int month, int column) {
    return (*(*grid)[std::size_t(month - 1)].as_array())[std::size_t(column - 1)].as_text();
  }
};

TEST_F(CarneRowsTest, PayersOfTheHolderReachHisRowTheGridAndLine03) {
  income("F", false, 1, 1000);
  income("F", false, 1, 250.5);
  income("E", false, 2, 300);
  income("I", false, 1, 40);
  income("F", true, 1, 999);  // the dependant's payer stays out of the holder's months
  const ArrayRef grid = blank_grid();
  ASSERT_TRUE(sum_rows_behind(grid));
  EXPECT_DOUBLE_EQ(stored(false, "I2_101"), 1250.5);
  EXPECT_DOUBLE_EQ(stored(false, "I2_113"), 1250.5);
  EXPECT_DOUBLE_EQ(stored(false, "I2_202"), 300);
  EXPECT_DOUBLE_EQ(stored(false, "I2_501"), 40);
  EXPECT_DOUBLE_EQ(stored(true, "I2_101"), 0);
  EXPECT_EQ(cell(grid, 1, 2), "   1.250,50");
  EXPECT_EQ(cell(grid, 13, 2), "   1.250,50");
  EXPECT_EQ(cell(grid, 2, 3), "     300,00");
  EXPECT_EQ(cell(grid, 1, 6), "      40,00");
  EXPECT_NEAR(num("I13_03"), 1250.5, 0.001);
  EXPECT_NEAR(num("I13_49"), 300, 0.001);
}

// The holder's deductions of a month: social security, alimony and the dependants'
// deduction of a month whose income reaches it; each month is then taxed with them.
TEST_F(CarneRowsTest, DeductionsOfTheMonthAndItsDueTax) {
  dependant(21, "ANA");
  put_value(var::SO_REC, Value(false));  // the larger of paid and due counts
  income("F", false, 5, 3000);
  income("P", false, 5, 200);
  income("F", false, 6, 100);  // below the 189.59 of one dependant: no deduction
  row(6, {{"I6_3", Value(30)}, {"I6_4", Value(100)}, {"I6_405", Value(100)}});
  const ArrayRef grid = blank_grid();
  ASSERT_TRUE(sum_rows_behind(grid));
  EXPECT_EQ(cell(grid, 5, 5), "     489,59");
  EXPECT_EQ(ALLTRIM(cell(grid, 6, 5)), "");
  EXPECT_EQ(cell(grid, 13, 5), "     489,59");
  // 3000 less the 528.00 discount (larger than the 489.59): 2472.00 at 7.5 %.
  EXPECT_EQ(cell(grid, 5, 7), "      27,00");
  EXPECT_DOUBLE_EQ(stored(false, "I2_405"), 489.59);
  EXPECT_DOUBLE_EQ(stored(false, "I2_605"), 27);
  EXPECT_NEAR(num("NTOTDEP"), 189.59, 0.001);
  EXPECT_NEAR(num("PENSAOM"), 100, 0.001);
  EXPECT_NEAR(num("CARNEINSS"), 200, 0.001);
  // Nothing paid: the year's carnê-leão is the due tax.
  EXPECT_NEAR(num("I13_29"), 27, 0.001);
}

TEST_F(CarneRowsTest, TheDependantsGridSumsOnlyHisRows) {
  put_value(var::I1_11, Value("N"));
  income("F", true, 3, 700);
  income("F", false, 3, 1000);
  ASSERT_TRUE(sum_rows_behind(blank_grid()));
  EXPECT_DOUBLE_EQ(stored(true, "I2_103"), 700);
  EXPECT_DOUBLE_EQ(stored(false, "I2_103"), 0);
  EXPECT_NEAR(num("I13_04"), 700, 0.001);
}

TEST_F(CarneRowsTest, CashBookRowsCountInTheMonthOfTheirDate) {
  put_value(var::CAL_AUTO, Value(3));
  income("F", false, 1, 1000, make_date(2023, 3, 15));  // its January field is not its month
  income("L", false, 1, 200, make_date(2023, 3, 20));
  income("F", false, 1, 500);  // undated: not counted
  const ArrayRef grid = blank_grid();
  ASSERT_TRUE(sum_rows_behind(grid));
  EXPECT_DOUBLE_EQ(stored(false, "I2_103"), 1000);
  EXPECT_DOUBLE_EQ(stored(false, "I2_101"), 0);
  EXPECT_DOUBLE_EQ(stored(false, "I2_303"), 200);
  EXPECT_EQ(cell(grid, 3, 2), "   1.000,00");
}

TEST_F(CarneRowsTest, ATypedMonthIsKeptInThePersonsRow) {
  put_value(var::CAL_AUTO, Value(2));
  const ArrayRef grid = blank_grid();
  (*(*grid)[1].as_array())[1] = Value("   2.500,00");
  (*(*grid)[12].as_array())[1] = Value("   2.500,00");
  ASSERT_TRUE(store_person_months(grid));
  EXPECT_DOUBLE_EQ(stored(false, "I2_102"), 2500);
  EXPECT_DOUBLE_EQ(stored(false, "I2_113"), 2500);
  EXPECT_DOUBLE_EQ(number_value("I2_102"), 2500);
}

}  // namespace
}  // namespace kv
