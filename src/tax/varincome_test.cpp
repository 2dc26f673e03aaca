// Tests of the variable-income statements: fixture operations stored as variable-income
// lines, filled into the statement of one person and kind and computed to the cent (a
// loss carried into a gain, withheld tax carried, day trade, a fund), and the matrices
// the array grid edits.
#include "tax/varincome.h"

#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "rt/named.h"
#include "rt/number.h"
#include "rt/text.h"
#include "storage/tables.h"
#include "tax/calc.h"
#include "tax/tax_test_support.h"

namespace kv::tax {
namespace {

using testing::TaxFixture;

constexpr const char* kDependant = "98765432100";

// A stored line: its statement line, kind, person and months (January first).
void line(TaxFixture& f, int number, const char* kind, std::vector<double> months,
          const char* person = "") {
  dbf::Table* t = f.decl->copy(table::gains);
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(t->append_blank());
  ASSERT_TRUE(t->put("CPF", Value(testing::kTaxpayer)));
  ASSERT_TRUE(t->put("TIPO_BEM", Value(4)));
  ASSERT_TRUE(t->put("RVAR_NRO", Value(number)));
  ASSERT_TRUE(t->put("DAY_TRADE", Value(kind)));
  ASSERT_TRUE(t->put("CPF_DEPE", Value(person)));
  for (std::size_t m = 0; m < months.size(); ++m)
    ASSERT_TRUE(t->put("REC_MES" + STRZERO(double(m + 1), 2), Value(months[m])));
  ASSERT_TRUE(t->commit());
}

// (line, month, value) of a computed statement.
using Cell = std::tuple<int, int, double>;
void expect_cells(const Statement& s, const std::vector<Cell>& cells, const char* what) {
  for (const auto& [l, m, value] : cells)
    EXPECT_EQ(STR(s.at(l, m), 15, 2), STR(value, 15, 2))
        << what << ": line " << l << ", month " << m;
}

TEST(VariableIncome, OrdinaryOperationsCarryLossesAndWithheldTax) {
  TaxFixture f;
  //                 Jan     Feb  Mar      Apr   May  Jun  Jul  Aug Sep Oct Nov  Dec
  line(f, 1, "1", {-1000.00, 600, 2500.00, 100.33, 0, 0, 200, 0, 0, 0, 0, -300});
  line(f, 9, "1", {0, 0, 0, 0, 50.00});
  line(f, 21, "2", {0, 0, 5.00, 0, 0, 30.00});
  line(f, 19, "2", {0, 0, 40.00, 0, 0, 10.00});
  line(f, 24, "1", {0, 0, 1.25, 20.00});
  // Not of this statement: day-trade operations, a fund, withheld tax of the day-trade
  // kind, and the dependant's operations.
  line(f, 1, "2", {777});
  line(f, 1, "3", {888});
  line(f, 24, "2", {99});
  line(f, 1, "1", {5000}, kDependant);
  Statement s = stored_statement(kOrdinary, "");
  compute_statement(s);
  expect_cells(s,
               {
                   // January's loss and February's smaller gain: base 0, 400 still to offset.
                   {14, 1, -1000},
                   {17, 1, -1000},
                   {15, 2, -1000},
                   {16, 2, 0},
                   {17, 2, -400},
                   {15, 3, -400},
                   // March: 2100 taxed at 15 %, the day-trade tax added, its withholding
                   // and the 1.25 withheld on sales taken off.
                   {16, 3, 2100},
                   {17, 3, 0},
                   {18, 3, 315},
                   {19, 3, 40},
                   {20, 3, 355},
                   {23, 3, 0},
                   {26, 3, 0},
                   {27, 3, 348.75},
                   // April: 15.04 (truncated) due, 20 withheld: 4.96 carried into May.
                   {18, 4, 15.04},
                   {26, 4, 4.96},
                   {27, 4, 0},
                   {25, 5, 4.96},
                   // May: a futures gain, 7.50 due less the 4.96 carried.
                   {14, 5, 50},
                   {18, 5, 7.50},
                   {27, 5, 2.54},
                   {25, 6, 0},
                   // June: day-trade withholding above its tax: 20 carried into July.
                   {20, 6, 10},
                   {23, 6, 20},
                   {27, 6, 0},
                   {22, 7, 20},
                   {18, 7, 30},
                   {23, 7, 0},
                   {27, 7, 10},
                   {22, 8, 0},
                   // December's loss stays in December.
                   {17, 12, -300},
                   {16, 12, 0},
               },
               "ordinary");
  // The dependant's statement holds his own operations only.
  Statement dependant = stored_statement(kOrdinary, kDependant);
  compute_statement(dependant);
  expect_cells(dependant, {{1, 1, 5000}, {18, 1, 750}, {27, 1, 750}, {19, 3, 0}}, "dependant");
}

TEST(VariableIncome, DayTradeTaxesItsOwnLinesAndKeepsTheOrdinaryTax) {
  TaxFixture f;
  line(f, 1, "2", {1000, -500, 800});
  line(f, 21, "2", {10});
  line(f, 18, "1", {45});  // the ordinary tax, shared by both kinds
  line(f, 24, "1", {7});   // withheld on ordinary sales: not the day trade's
  line(f, 1, "1", {999});
  Statement s = stored_statement(kDayTrade, "");
  compute_statement(s);
  expect_cells(s,
               {{1, 1, 1000},
                {19, 1, 200},
                {18, 1, 45},
                {20, 1, 245},
                {24, 1, 0},
                {27, 1, 235},
                {17, 2, -500},
                {19, 2, 0},
                {15, 3, -500},
                {16, 3, 300},
                {19, 3, 60},
                {27, 3, 60}},
               "day trade");
}

TEST(VariableIncome, FundsCarryTheirLossAndTheWithheldTaxLeftOver) {
  TaxFixture f;
  line(f, 1, "3", {500, -200, 1000.55});
  line(f, 7, "3", {150});
  line(f, 15, "3", {100});  // an older statement's carried loss: line 2, made negative
  line(f, 22, "3", {5});    // an older statement's withheld balance: line 6
  line(f, 1, "1", {12345});
  Statement s = stored_statement(kFunds, "");
  compute_statement(s);
  expect_cells(s,
               {// January: 400 taxed at 20 %, 155 withheld: 75 to offset.
                {2, 1, -100},
                {3, 1, 400},
                {5, 1, 80},
                {8, 1, 75},
                {9, 1, 0},
                // February: a loss, the 75 carried and carried again.
                {6, 2, 75},
                {3, 2, 0},
                {4, 2, -200},
                {8, 2, 75},
                {2, 3, -200},
                {6, 3, 75},
                // March: 800.55 taxed, 160.11 due less 75.
                {3, 3, 800.55},
                {5, 3, 160.11},
                {8, 3, 0},
                {9, 3, 85.11},
                {6, 4, 0}},
               "funds");
}

TEST(VariableIncome, MatricesHoldCaptionsAndTextsAndAreComputedAfterAnEdit) {
  TaxFixture f;
  line(f, 1, "1", {-1000, 600});
  PRENCHE_MAT(kOrdinary, "");
  ArrayRef matrix = array_value("MRENVAR");
  ASSERT_TRUE(matrix);
  ASSERT_EQ(matrix->size(), 28u);
  auto cell = [&](int l, int column) {
    return (*(*matrix)[std::size_t(l - 1)].as_array())[std::size_t(column - 1)].as_text();
  };
  const std::vector<std::string> captions = {"01.Mercado à Vista - Açoes     ",
                                             "17.PREJUIZO A COMPENSAR        ",
                                             "28.Imposto Pago                "};
  EXPECT_EQ(cell(1, 1), cp850(captions[0]));
  EXPECT_EQ(cell(17, 1), cp850(captions[1]));
  EXPECT_EQ(cell(28, 1), cp850(captions[2]));
  EXPECT_EQ(cell(1, 2), "     -1.000,00");
  EXPECT_EQ(cell(17, 3), "       -400,00");
  EXPECT_EQ(cell(16, 3), std::string(14, ' '));  // an empty cell is blank
  for (std::string_view kind : {kOrdinary, kFunds})
    for (std::string_view c : statement_captions(kind)) EXPECT_EQ(cp850(c).size(), 31u) << c;

  // An edit of February, as the grid leaves it, and the statement computed again.
  (*(*matrix)[0].as_array())[2] = Value(TRANSFORM(Value(1600.0), "@Ez 999,999,999.99"));
  f.set("DAY_TRADE", Value("1"));
  EXPECT_TRUE(SOMA_RENVAR());
  EXPECT_EQ(cell(16, 3), "        600,00");
  EXPECT_EQ(cell(18, 3), "         90,00");
  EXPECT_EQ(cell(15, 4), std::string(14, ' '));

  // The fund matrix gets its own ten captions.
  ZER_RENVAR(kFunds);
  ArrayRef funds = array_value("MRENFIN");
  ASSERT_EQ(funds->size(), 10u);
  EXPECT_EQ((*(*funds)[4].as_array())[0].as_text(), cp850("05.Imposto Devido      (20%)   "));
}

TEST(VariableIncome, TotalsOfEveryPersonsLinesReachTheDeclaration) {
  TaxFixture f;
  // The holder's ordinary statement: last year's loss of 1000, 400 of it still to offset
  // in December; tax bases of 5000 and 750 paid.
  line(f, 14, "1", {-1000, 3000, 0, 2000, 0, 0, 0, 0, 0, 0, 0, 0});
  line(f, 15, "1", {-1000});
  line(f, 17, "1", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -400});
  line(f, 16, "1", {0, 3000, 0, 2000});
  line(f, 28, "1", {0, 450, 0, 300});
  line(f, 24, "1", {0, 1.5});
  // Day trade: withheld at source counts, line 24 of day trade does not.
  line(f, 21, "2", {2.25});
  line(f, 24, "2", {99});
  // The dependant's fund: a loss, a base, tax withheld and paid; a negative base is not
  // a base.
  line(f, 1, "3", {-50, 400}, kDependant);
  line(f, 3, "3", {-7, 400}, kDependant);
  line(f, 7, "3", {0, 3}, kDependant);
  line(f, 10, "3", {0, 77}, kDependant);
  recompute(Change::gains);
  EXPECT_CENTS(f.num("LUCRRVA"), 3000 + 2000 + 400);
  EXPECT_CENTS(f.num("PREJRVA"), 1000 + 50);
  EXPECT_CENTS(f.num("I3_20"), 600);
  EXPECT_CENTS(f.num("I13_47"), 450 + 300 + 77);
  EXPECT_CENTS(f.num("I13_48"), 1.5 + 2.25 + 3);
  EXPECT_CENTS(f.num("I4_03"), 5000 + 400 - 827);
  // The exempt and exclusive totals of the summary take them.
  EXPECT_CENTS(f.num("I13_44"), 600);
  EXPECT_CENTS(f.num("I13_45"), 5000 + 400 - 827);

  // Tax paid above the bases leaves no net gain.
  line(f, 28, "1", {0, 0, 0, 0, 0, 5000});
  recompute(Change::gains);
  EXPECT_CENTS(f.num("I4_03"), 0);
}

}  // namespace
}  // namespace kv::tax
