// Tests of the carnê-leão months: the monthly tax with the simplified monthly discount
// standing in for the deductions (never on top of them), the inverse search agreeing
// with it, the month matrix's due column and total, the corrected column matching a
// late payment of the same month, the reais/dollars conversion of the monthly values, and
// the months of every row taxed by the recomputation.
#include "tax/calc.h"

#include <string>

#include "dbf/table.h"
#include "rt/named.h"
#include "rt/picture.h"
#include "rt/text.h"
#include "storage/tables.h"
#include "tax/due.h"
#include "tax/tax_test_support.h"

namespace kv {
namespace {

using testing::TaxFixture;

TEST(CarneLeao, MonthTax) {
  TaxFixture f;
  struct Case {
    int month;
    double individuals, abroad, book, deductions, tax;
  } cases[] = {
      {5, 5000, 0, 0, 0, 354.47},      // the 528.00 discount, 22.5 % band
      {5, 5000, 0, 0, 300, 354.47},    // deductions below the discount: the discount
      {5, 5000, 0, 0, 1000, 248.27},   // deductions above it: the deductions alone
      {3, 5000, 0, 0, 1000, 263.87},   // before May: no discount, the first table
      {5, 3000, 1000, 500, 0, 75.40},  // abroad adds, the cash book subtracts
      {3, 1000, 0, 2000, 0, 0},        // a negative base is taxed 0
      {12, 2000, 0, 0, 0, 0},          // under the exempt band after the discount
  };
  for (const Case& c : cases)
    EXPECT_CENTS(tax::leao_month_tax(c.month, c.individuals, c.abroad, c.book, c.deductions), c.tax)
        << c.month << " " << c.individuals << " " << c.deductions;
}

TEST(CarneLeao, InverseSearchMatchesTheForwardRule) {
  TaxFixture f;
  // A target of 0 in May: the 7.5 % band's base (158.40 / 0.075 = 2112.00) with the
  // discount, less abroad, plus the cash book; deductions above the discount replace it.
  EXPECT_CENTS(tax::leao_income_for_tax(5, 0, 100, 50, 0), 2590);
  EXPECT_CENTS(tax::leao_income_for_tax(5, 0, 100, 50, 700), 2762);
  struct Case {
    int month;
    double target, abroad, book, deductions;
  } cases[] = {{5, 354.47, 0, 0, 0},
               {5, 248.27, 0, 0, 1000},
               {2, 263.87, 0, 0, 1000},
               {9, 75.40, 1000, 500, 0},
               {11, 1500, 200, 300, 900}};
  for (const Case& c : cases) {
    const double income =
        tax::leao_income_for_tax(c.month, c.target, c.abroad, c.book, c.deductions);
    EXPECT_NEAR(tax::leao_month_tax(c.month, income, c.abroad, c.book, c.deductions), c.target, 0.5)
        << c.month << " " << c.target;
  }
}

// A matrix as the page builds it: 13 rows of 9 texts.
void put_matrix(TaxFixture& f) {
  Array rows;
  for (int m = 1; m <= 13; ++m) {
    Array row;
    row.emplace_back(m == 13 ? std::string("Totais") : std::to_string(m));
    for (int c = 2; c <= 9; ++c) row.emplace_back(std::string(11, ' '));
    rows.push_back(Value::array(std::move(row)));
  }
  f.set("REC_MENSAL", Value::array(std::move(rows)));
}
void put_cell(int row, int column, double amount) {
  const ArrayRef m = array_value("REC_MENSAL");
  (*(*m)[std::size_t(row - 1)].as_array())[std::size_t(column - 1)] =
      Value(TRANSFORM(Value(amount), "@Ez 9999,999.99"));
}
double cell(int row, int column) {
  const ArrayRef m = array_value("REC_MENSAL");
  return CAR_TO_VAL((*(*m)[std::size_t(row - 1)].as_array())[std::size_t(column - 1)]);
}

TEST(CarneLeao, MonthsOfTheMatrixAndTheCorrectedColumn) {
  TaxFixture f;
  f.set("NANOANTER", Value(2023));
  f.set("DF_PAGTO", Value(make_date(2023, 6, 30)));
  put_matrix(f);
  put_cell(5, 2, 5000);  // May: 354.47 due, 100 paid
  put_cell(5, 6, 100);
  put_cell(6, 2, 3000);  // June: paid in full
  put_cell(6, 6, 500);
  for (int m = 1; m <= 12; ++m) VE_LEAO(m, 1);
  EXPECT_CENTS(cell(5, 7), 354.47);
  EXPECT_CENTS(cell(6, 7), tax::leao_month_tax(6, 3000, 0, 0, 0));
  EXPECT_CENTS(cell(13, 7), cell(5, 7) + cell(6, 7));
  EXPECT_CENTS(f.num("LEAO_DEV"), 0);  // December's
  // Paid on May's due date (30/06/2023): the bare difference; June paid in full: 0.
  EXPECT_CENTS(cell(5, 8), 254.47);
  EXPECT_CENTS(cell(6, 8), 0);
  // Paid late: the column is what a DARF of that month and payment date computes.
  const Date late = make_date(2023, 8, 15);
  f.set("DF_PAGTO", Value(late));
  VE_LEAO(12);
  const due::Late darf = due::late_payment(254.47, due::ULT_DIA(5, 2023), late);
  EXPECT_GT(darf.fine, 0);
  EXPECT_CENTS(cell(5, 8), darf.total);
  EXPECT_CENTS(cell(13, 8), darf.total);
}

TEST(CarneLeao, InverseOnTheMatrix) {
  TaxFixture f;
  put_matrix(f);
  put_cell(5, 6, 354.47);
  VE_LEAO(5, 1, true);
  EXPECT_CENTS(cell(5, 2), 5000);
  EXPECT_CENTS(cell(13, 2), 5000);
  EXPECT_CENTS(cell(5, 7), 354.47);
}

TEST(CarneLeao, MonthlyValuesInReaisAndDollars) {
  TaxFixture f;
  Array rows;
  for (int m = 1; m <= 13; ++m)
    rows.push_back(Value::array(
        Array{Value(std::string("m")), Value(std::string(11, ' ')), Value(std::string(11, ' '))}));
  f.set("CALC_MENS", Value::array(std::move(rows)));
  auto at = [](int r, int c) {
    return CAR_TO_VAL(
        (*(*array_value("CALC_MENS"))[std::size_t(r - 1)].as_array())[std::size_t(c - 1)]);
  };
  auto set = [](int r, int c, double v) {
    (*(*array_value("CALC_MENS"))[std::size_t(r - 1)].as_array())[std::size_t(c - 1)] =
        Value(TRANSFORM(Value(v), "@Ez 9999,999.99"));
  };
  set(1, 2, 1000);  // January, rate 5.3177
  set(2, 2, 511.40);
  FX_RT("CALC_MENS", 1, 2);
  EXPECT_CENTS(at(1, 3), 188.05);
  EXPECT_CENTS(at(2, 3), 100);
  EXPECT_CENTS(at(13, 2), 1511.40);
  EXPECT_CENTS(f.num("QUF"), 288.05);
  set(3, 3, 10);  // March in dollars, rate 5.2237
  FX_RT("CALC_MENS", 3, 3);
  EXPECT_CENTS(at(3, 2), 52.23);
  // Every month is converted from its dollars: January's 188.05 gives back 999.99.
  EXPECT_CENTS(at(1, 2), 999.99);
  EXPECT_CENTS(f.num("QCR"), 1563.62);
  // Any other name only totals the column.
  set(4, 2, 7);
  FX_RT("calc_mens", 4, 2);
  EXPECT_CENTS(at(4, 3), 0);
  EXPECT_CENTS(at(13, 2), 1570.62);
}

// A row of table 12 written by another program (an import, a conversion): income of
// 4,000.00 a month, the tax paid typed for every month but March, and a due column that
// says 1,00 in January, nothing elsewhere and a total that is not the sum of its months.
// The recomputation taxes every month of every row, corrects the unpaid one, totals each
// column, gives the page the months of the person it shows, and counts the carnê-leão
// by the count of the day: from 1 February of the exercise year the tax paid alone.
TEST(CarneLeao, TheRecomputationTaxesEveryMonthOfEveryRow) {
  TaxFixture f;
  f.set("NANOANTER", Value(2023));
  f.set("DF_PAGTO", Value(make_date(2024, 4, 30)));
  f.set("I1_11", Value("S"));
  const auto name = [](int column, int month) {
    return family_name("I2_" + std::to_string(column), month);
  };
  double due[13] = {}, paid = 0;
  for (int m = 1; m <= 12; ++m) {
    due[m] = tax::leao_month_tax(m, 4000, 0, 0, 0);
    due[0] += due[m];
    if (m != 3) paid += due[m];
  }
  ASSERT_GT(due[3], 0);
  const auto holder_row = [&] {
    dbf::Table* t = f.decl->copy(table::carne_leao_months);
    ASSERT_TRUE(t->append_blank());
    ASSERT_TRUE(t->put("CPF", Value(testing::kTaxpayer)));
    for (int m = 1; m <= 12; ++m) {
      ASSERT_TRUE(t->put(name(1, m), Value(4000.0)));
      if (m != 3) {
        ASSERT_TRUE(t->put(name(5, m), Value(due[m])));
      }
    }
    ASSERT_TRUE(t->put(name(6, 1), Value(1.0)));
    ASSERT_TRUE(t->put(name(6, 13), Value(7.2)));
    ASSERT_TRUE(t->commit());
  };
  holder_row();
  f.row(12, {{"CPFDEPEN", Value("52998224725")}, {"I2_105", Value(5000.0)}});

  struct Case {
    Date today;
    bool stored_paid_only;
    bool paid_only;  // SO_REC afterwards
    double counted;  // I13_29
  } cases[] = {
      {make_date(2024, 3, 15), false, true, paid},     // the paid value is the only choice
      {make_date(2024, 1, 20), false, false, due[0]},  // the greater of paid and due
      {make_date(2024, 1, 20), true, true, paid},
  };
  for (const Case& c : cases) {
    f.scoped.clock().set(c.today, 10 * 3600 * 1000);
    f.set("SO_REC", Value(c.stored_paid_only));
    recompute(Change::whole);
    const std::string label = utf8_from_cp850(DTOC(c.today));
    EXPECT_EQ(flag_value("SO_REC"), c.paid_only) << label;
    EXPECT_CENTS(f.num("I13_29"), c.counted) << label;
    // The dependant paid nothing of his May.
    EXPECT_CENTS(f.num("I13_30"), c.paid_only ? 0 : tax::leao_month_tax(5, 5000, 0, 0, 0)) << label;
  }

  dbf::Table* t = f.decl->copy(table::carne_leao_months);
  t->go_top();
  for (int m = 1; m <= 12; ++m) EXPECT_CENTS(t->get(name(6, m)).as_number(), due[m]) << m;
  EXPECT_CENTS(t->get(name(6, 13)).as_number(), due[0]);
  EXPECT_CENTS(t->get(name(1, 13)).as_number(), 48000);
  EXPECT_CENTS(t->get(name(5, 13)).as_number(), paid);
  // March unpaid, paid on 30/04/2024: its difference with fine and interest; the other
  // months paid in full.
  EXPECT_GT(t->get(name(7, 3)).as_number(), due[3]);
  EXPECT_CENTS(t->get(name(7, 4)).as_number(), 0);
  EXPECT_CENTS(t->get(name(7, 13)).as_number(), t->get(name(7, 3)).as_number());
  // The page shows the holder's months.
  EXPECT_CENTS(f.num("I2_601"), due[1]);
  EXPECT_CENTS(f.num("I2_613"), due[0]);
  t->skip(1);
  EXPECT_CENTS(t->get(name(6, 5)).as_number(), tax::leao_month_tax(5, 5000, 0, 0, 0));
  EXPECT_CENTS(t->get(name(6, 13)).as_number(), tax::leao_month_tax(5, 5000, 0, 0, 0));
}

}  // namespace
}  // namespace kv
