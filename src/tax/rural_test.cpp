// Rural result: loss compensation, the 20% option, the rural loss against advances, the
// cash book's month totals with property shares, both activities combined, and a taxpayer
// without rural activity.
#include "tax/rural.h"

#include "storage/tables.h"
#include "tax/calc.h"
#include "tax/tax_test_support.h"

namespace kv {
namespace {

using testing::TaxFixture;

// Builds the twelve-month grid as text cells, revenue in column 0 and expense in column 1. All the
// revenue falls in January and all the expense in February, so the year's totals equal the two
// arguments; the Z in the picture leaves zero months blank.
Value months(double revenue, double expense) {
  Array rows;
  for (int m = 1; m <= 12; ++m) {
    const double r = m == 1 ? revenue : 0, e = m == 2 ? expense : 0;
    rows.push_back(Value::array(Array{Value(TRANSFORM(Value(r), "@EZ 9999,999,999.99")),
                                      Value(TRANSFORM(Value(e), "@EZ 9999,999,999.99"))}));
  }
  return Value::array(std::move(rows));
}

// Starts with the Brazilian activity shown and typed months; a test that needs the cash book or
// the activity abroad overrides these values before it calls rural_result.
struct RuralFixture : TaxFixture {
  RuralFixture() {
    set("TEMRURAL", Value("S"));
    set("CATVATUAL", Value("S"));
    set("TIPO_LANCA", Value(1));  // month totals typed
  }
};

TEST(Rural, ResultsAndLossesCarriedForward) {
  struct Case {
    double revenue, expense, earlier, advances;
    const char* option;
    double result, compensated, taxable, carried, loss, rural_loss;
  };
  // The option taxes 20% of the revenue whatever the result: 80,000 gives 16,000 although the
  // result is 10,000, and 10,000 gives 2,000 although the result is -20,000.
  const Case kCases[] = {
      // result 10,000 against 25,000 of earlier losses
      {30000, 20000, 25000, 0, "N", 10000, 10000, 0, 15000, 0, 0},
      // the same with the 20% option: 20% of the revenue, no compensation, nothing carried
      {80000, 70000, 25000, 0, "S", 10000, 0, 16000, 0, 0, 0},
      // a negative result with the option is a rural loss, less the advances received
      {10000, 30000, 0, 5000, "S", -20000, 0, 2000, 0, 20000, 15000},
      // advances above the loss leave none
      {10000, 30000, 0, 30000, "S", -20000, 0, 2000, 0, 20000, 0},
      // a new loss without the option is carried forward and counted
      {10000, 15000, 1000, 0, "N", -5000, 0, 0, 6000, 5000, 5000},
  };
  for (const auto& c : kCases) {
    // A fresh fixture for each case keeps the losses carried by one case out of the next.
    RuralFixture f;
    f.set("REND_RURAL", months(c.revenue, c.expense));
    f.set("I4R_04", Value(c.earlier));
    f.set("I5_09", Value(c.advances));
    f.set("OPT_20", Value(c.option));
    rural_result();
    EXPECT_CENTS(f.num("I4R_03"), c.result) << c.revenue;
    EXPECT_CENTS(f.num("I4R_05"), c.compensated) << c.revenue;
    EXPECT_CENTS(f.num("I4R_07"), c.taxable) << c.revenue;
    EXPECT_CENTS(f.num("I5_08"), c.carried) << c.revenue;
    // PREJU_BR stays the gross loss, 20,000 in the third case; PREJRUR is what the advances leave
    // of it, 20,000 - 5,000 = 15,000.
    EXPECT_CENTS(f.num("PREJU_BR"), c.loss) << c.revenue;
    EXPECT_CENTS(f.num("PREJRUR"), c.rural_loss) << c.revenue;
    EXPECT_CENTS(f.num("I13_07"), c.taxable) << c.revenue;
  }
}

TEST(Rural, CashBookMonthsWithPropertyShares) {
  RuralFixture f;
  f.set("TIPO_LANCA", Value(0));
  // A share of 50 percent, applied to the entry that names this property through NROIMO: 1,000
  // counts as 500.
  f.row(16, {{"ATV_BRASIL", Value("S")}, {"I2R_04", Value(50)}});
  f.row(19, {{"ATV_BRASIL", Value("S")},
             {"DT_LC", Value(make_date(2023, 3, 10))},
             {"VALOR", Value(1000)},
             {"NROIMO", Value(1)},
             {"TIPOCR", Value("C")}});
  // NROIMO 5 matches no property row of this test, so no share applies and the 200 counts whole.
  f.row(19, {{"ATV_BRASIL", Value("S")},
             {"DT_LC", Value(make_date(2023, 3, 20))},
             {"VALOR", Value(200)},
             {"NROIMO", Value(5)},
             {"TIPOCR", Value("C")}});
  f.row(19, {{"ATV_BRASIL", Value("S")},
             {"DT_LC", Value(make_date(2023, 3, 25))},
             {"VALOR", Value(800)},
             {"TIPOCR", Value("D")}});
  // Without a date the entry belongs to no month, and its 5,000 must stay out of the year's 700 as
  // well.
  f.row(19,
        {{"ATV_BRASIL", Value("S")}, {"VALOR", Value(5000)}, {"TIPOCR", Value("C")}});  // no date
  f.row(19, {{"ATV_BRASIL", Value("N")},
             {"DT_LC", Value(make_date(2023, 4, 1))},
             {"VALOR", Value(999)},
             {"TIPOCR", Value("C")}});  // the other activity
  rural_result();
  EXPECT_CENTS(f.num("I4R_01"), 700);  // 500 of the property's half + 200 in full
  EXPECT_CENTS(f.num("I4R_02"), 800);
  EXPECT_CENTS(f.num("I4R_03"), -100);
  // rural_result also writes the months back into the grid as text; row 2 is March and column 0
  // the revenue.
  const Value grid = f.decl->get("REND_RURAL");
  EXPECT_EQ(ALLTRIM(grid.as_array()->at(2).as_array()->at(0).as_text()), "700,00");
  EXPECT_TRUE(VE_DESPESAS());  // March spends more than it receives
  EXPECT_EQ(f.decl->get("MES_NEG").as_array()->at(2).as_logical(), true);
  EXPECT_EQ(f.decl->get("MES_NEG").as_array()->at(0).as_logical(), false);
  // The digital cash book counts every entry in full.
  f.set("TIPO_LANCA", Value(2));
  SOMA_RUR(2);
  EXPECT_CENTS(f.decl->get("TRECRUR").as_array()->at(2).as_number(), 1200);
  // Index 12 is the year; it equals March because no other month has a dated Brazilian entry.
  EXPECT_CENTS(f.decl->get("TRECRUR").as_array()->at(12).as_number(), 1200);
}

TEST(Rural, BothActivitiesCombinedWithTheirDebts) {
  RuralFixture f;
  f.set("ZUT_EXTER", Value("S"));
  f.set("REND_RURAL", months(30000, 20000));
  // Brazil is the activity shown, so abroad's figures have to come from its stored row.
  f.row(15, {{"ATV_BRASIL", Value("N")},
             {"I4R_03", Value(5000)},
             {"I4R_07", Value(5000)},
             {"I6_10", Value(700)}});
  // The debts of both activities are added before they are compared: 10,000 against 4,000 + 3,000.
  // The fall of 3,000 goes to AMORUR and EMPRUR stays zero.
  f.row(18, {{"ATV_BRASIL", Value("S")}, {"I9R_2", Value(10000)}, {"I9R_3", Value(4000)}});
  f.row(18, {{"ATV_BRASIL", Value("N")}, {"I9R_3", Value(3000)}});
  rural_result();
  EXPECT_CENTS(f.num("TRIB_BR"), 10000);
  EXPECT_CENTS(f.num("TRIB_EX"), 5000);
  EXPECT_CENTS(f.num("I13_07"), 15000);
  EXPECT_CENTS(f.num("I3_11"), 700);
  EXPECT_CENTS(f.num("DIVAN"), 10000);
  EXPECT_CENTS(f.num("DIVAD"), 7000);
  EXPECT_CENTS(f.num("AMORUR"), 3000);
  EXPECT_CENTS(f.num("EMPRUR"), 0);
}

TEST(Rural, ActivityAbroadInDollars) {
  RuralFixture f;
  f.set("CATVATUAL", Value("N"));
  f.set("ZUT_EXTER", Value("S"));
  f.row(16, {{"ATV_BRASIL", Value("N")},
             {"RESUS", Value(1000)},
             {"OPC20US", Value(150)},
             {"OPC20RS", Value(726.10)}});
  f.set("OPT_20E", Value("S"));
  // I4R_01E stays in dollars while I4R_03E is in reais, 1,000 x 4.8407 = 4,840.70. With the option
  // on, the taxable result is the row's 726.10 instead.
  rural_result();
  EXPECT_CENTS(f.num("I4R_01E"), 1000);
  EXPECT_CENTS(f.num("I4R_03E"), 4840.70);  // at the office's dollar rate 4.8407
  EXPECT_CENTS(f.num("I4R_07E"), 726.10);
  EXPECT_CENTS(f.num("TRIB_EX"), 726.10);
}

TEST(Rural, NoActivityLeavesNothingInTheTax) {
  TaxFixture f;
  f.set("TEMRURAL", Value("N"));
  // Figures left from a time with rural activity; the recomputation must clear them, or the 16,000
  // could still be taxed beside the company income.
  f.set("I13_07", Value(16000));
  f.set("I3_11", Value(500));
  f.set("AMORUR", Value(3000));
  f.company_income(30000);
  recompute(Change::whole);
  EXPECT_CENTS(f.num("I13_07"), 0);
  EXPECT_CENTS(f.num("I3_11"), 0);
  EXPECT_CENTS(f.num("I13_08"), 30000);
}

TEST(Rural, HerdStockNeverBelowZero) {
  RuralFixture f;
  f.set("I7_1B", Value(10));
  f.set("I7_4B", Value(12));
  // Ten in and twelve out would leave a stock of -2, so the outgoing field is refused. The next
  // two calls pass although that stock is unchanged: 4S belongs to a kind with no movements, and a
  // number names no field to validate.
  EXPECT_FALSE(CALCRUR(15, Value("4B")));
  EXPECT_TRUE(CALCRUR(15, Value("4S")));
  EXPECT_TRUE(CALCRUR(15, Value(0)));
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

TEST(Rural, RevenueKeptWithoutTheMonthGrid) {
  testing::TaxFixture f;
  f.set("TEMRURAL", Value("S"));
  f.set("TIPO_LANCA", Value(1));
  // REND_RURAL is not set here, so the totals given directly must survive rather than be replaced
  // by the sums of an absent grid: 9,000 - 4,000 = 5,000.
  f.set("I4R_01", Value(9000));
  f.set("I4R_02", Value(4000));
  rural_result();
  EXPECT_CENTS(f.num("I4R_03"), 5000);
  EXPECT_CENTS(f.num("I13_07"), 5000);
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

TEST(Rural, SwitchingTheActivityShown) {
  testing::TaxFixture f;
  f.row(15, {{"ATV_BRASIL", Value("S")}, {"I4R_07", Value(100)}});
  f.row(15, {{"ATV_BRASIL", Value("N")}, {"I4R_07", Value(200)}});
  ASSERT_TRUE(MUDA_ATV("N").ok());
  EXPECT_EQ(f.decl->text("CATVATUAL"), "N");
  dbf::Table* main = f.decl->copy(table::rural_result);
  EXPECT_EQ(TRIM(main->get("ATV_BRASIL").as_text()), "N");
  // The combination still reads the other activity's stored row through the filter.
  f.set("TEMRURAL", Value("S"));
  f.set("ZUT_EXTER", Value("S"));
  f.set("I4R_07E", Value(200));
  // Runs the combination alone: abroad, now shown, supplies its 200 from the current values, and
  // Brazil its 100 from the row the filter hides.
  CALC_PREJU();
  EXPECT_CENTS(f.num("TRIB_BR"), 100);
  EXPECT_CENTS(f.num("TRIB_EX"), 200);
  EXPECT_EQ(main->filter().empty(), false);
  // The Brazilian row was added first, so landing on N shows that the filter is still in force
  // after the combination read past it.
  main->go_top();
  EXPECT_EQ(TRIM(main->get("ATV_BRASIL").as_text()), "N");
}

}  // namespace
}  // namespace kv
