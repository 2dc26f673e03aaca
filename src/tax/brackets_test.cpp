// Tax tables, part-of-year tax, quotas with the automatic-debit deadline, donation room,
// the exempt retirement limit from 65 and the simulations of the summary page.
#include "tax/brackets.h"

#include <string>

#include "storage/tables.h"
#include "tax/calc.h"
#include "tax/tax_test_support.h"
#include "tax/values.h"
#include "term/keys.h"

namespace kv {
namespace {

using testing::TaxFixture;

TEST(TaxTables, AnnualBandsAndTheirEdges) {
  TaxFixture f;
  struct Case {
    double base, tax;
  };
  const Case kCases[] = {
      {0, 0},
      {-100, 0},
      {24511.92, 0},     // the limit belongs to the exempt band
      {24511.93, 0.00},  // 0.00475 cut, not rounded
      {30000, 411.61},
      {33919.80, 705.59},  // 705.595 is cut to 705.59
      {33919.81, 705.59},  // first cent of the 15% band
      {50000, 3491.68},    // 3491.679999... in binary
      {55976.16, 4836.31},
      {100000, 16942.87},
  };
  for (const auto& c : kCases) {
    EXPECT_CENTS(CALC_IMPOS(1, c.base), c.tax) << c.base;
    EXPECT_CENTS(tax::annual_table_tax(c.base), c.tax) << c.base;
  }
}

TEST(TaxTables, MonthlyTableChangesInMay) {
  TaxFixture f;
  struct Case {
    double base;
    int month;
    double tax;
  };
  const Case kCases[] = {
      {1903.99, 4, 0},      {2640, 4, 55.20},  // April: no reduction
      {2640, 5, 0},                            // May: 2640 - 528 = 2112, the new exempt limit
      {3000, 4, 95.20},     {3000, 5, 27.00},
      {10000, 12, 1719.84}, {500, 6, 0},  // the reduction never leaves a negative base
  };
  for (const auto& c : kCases)
    EXPECT_CENTS(CALC_IMPOS(2, c.base, {}, c.month), c.tax) << c.base << " " << c.month;
}

TEST(TaxTables, TaxIsStoredIntoTheNamedValue) {
  TaxFixture f;
  CALC_IMPOS(12, 3000, "M->LEAO_DEV", 5);
  EXPECT_CENTS(f.num("LEAO_DEV"), 27.00);
  CALC_PARCIAL(30000, 6, "NPARC");
  EXPECT_CENTS(f.num("NPARC"), 3002.64);
}

TEST(TaxTables, PartOfTheYear) {
  TaxFixture f;
  // Six months: limits and deductions summed over four months of the first table and
  // two of the second.
  EXPECT_CENTS(CALC_PARCIAL(30000, 6), 3002.64);
  EXPECT_CENTS(CALC_PARCIAL(11839.96, 6), 0);
  // The first cent of a band cut before the summed deduction is taken would be -0.01.
  EXPECT_CENTS(CALC_PARCIAL(7615.97, 4), 0);
}

TEST(TaxTables, FinalEstateAndDepartureAreTaxedOverTheirMonths) {
  TaxFixture f;
  f.set("DECFINAL", Value("S"));
  f.set("INDSOBRE", Value("N"));
  f.set("DATAPARTI", Value(make_date(2023, 6, 15)));
  EXPECT_CENTS(CALC_IMPOS(1, 30000), 3002.64);
  f.set("DATAPARTI", Value(Date{}));
  f.set("DATALAVRA", Value(make_date(2023, 6, 1)));
  EXPECT_CENTS(CALC_IMPOS(1, 30000), 3002.64);
  // No date: the whole year, and the notice that says why.
  EXPECT_TRUE(tax::missing_date_notice().empty());
  f.set("DATALAVRA", Value(Date{}));
  EXPECT_CENTS(CALC_IMPOS(1, 30000), 411.60);
  const std::vector<std::string> missing = tax::missing_date_notice();
  ASSERT_EQ(missing.size(), 3u);
  EXPECT_EQ(missing[1], "depende da data Partilha ou Lavratura");

  f.set("DECFINAL", Value("N"));
  f.set("DECSAIDA", Value("S"));
  f.set("DATASAIDA", Value(make_date(2023, 8, 15)));
  f.set("DATADECIS", Value(make_date(2023, 3, 10)));
  EXPECT_CENTS(CALC_IMPOS(1, 30000), 3002.64);  // August - March + 1 = 6 months
}

TEST(Quotas, CountAndValue) {
  TaxFixture f;
  struct Case {
    double to_pay;
    int asked, quotas;
    double quota;
  };
  const Case kCases[] = {
      {99.99, 0, 1, 99.99},    {100.00, 0, 2, 50.00},
      {1000.00, 0, 8, 125.00}, {250.00, 3, 3, 83.33},  // asked 3 of at most 5: kept, value cut
      {250.00, 7, 5, 50.00},                           // more than the maximum: the maximum
      {1000.01, 8, 8, 125.00}, {0, 4, 0, 0},
  };
  for (const auto& c : kCases) {
    f.set("I13_36", Value(c.to_pay));
    f.set("QTD_QUOTA", Value(c.asked));
    Told told;
    FQTD_QUOTA(told);
    EXPECT_TRUE(told.empty()) << c.to_pay;
    EXPECT_EQ(f.num("QTD_QUOTA"), c.quotas) << c.to_pay;
    EXPECT_CENTS(f.num("I13_37"), c.quota) << c.to_pay;
  }
}

TEST(Quotas, DatedFinalEstatePaysInOne) {
  TaxFixture f;
  f.set("DECFINAL", Value("S"));
  f.set("DECJUDI", Value("S"));
  f.set("DATAPARTI", Value(make_date(2023, 9, 1)));
  f.set("I13_36", Value(3002.64));
  f.set("QTD_QUOTA", Value(3));
  Told told;
  FQTD_QUOTA(told);
  EXPECT_EQ(f.num("QTD_QUOTA"), 1);
  EXPECT_CENTS(f.num("I13_37"), 3002.64);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].lines.back(), "parcelamento em declaração final");
  EXPECT_FALSE(told[0].error);
  // Asked for one quota, nothing is told.
  told.clear();
  FQTD_QUOTA(told);
  EXPECT_TRUE(told.empty());
  // The simplified form's own quota rule has no such limit.
  f.set("QTD_QUOTA", Value(3));
  FPARCELA(told);
  EXPECT_EQ(f.num("QTD_QUOTA"), 3);
  EXPECT_TRUE(told.empty());
}

TEST(Quotas, SingleQuotaDebitDeadline) {
  TaxFixture f;
  f.set("DENTREGA", Value(Date{}));
  f.set("QTD_QUOTA", Value(1));
  f.scoped.clock().set(make_date(2024, 5, 10), 0);
  Told told;
  EXPECT_TRUE(VEJA_UMA_QUOTA("S", told));
  f.scoped.clock().set(make_date(2024, 5, 11), 0);
  EXPECT_TRUE(VEJA_UMA_QUOTA("N", told));
  f.set("DEBITAUT", Value("S"));
  EXPECT_TRUE(told.empty());
  EXPECT_FALSE(VEJA_UMA_QUOTA("S", told));
  EXPECT_EQ(f.decl->text("DEBITAUT"), "N");
  ASSERT_EQ(told.size(), 1u);
  EXPECT_TRUE(told[0].error);
  EXPECT_EQ(told[0].lines, std::vector<std::string>{
                               "Não é permitido débito automático com uma quota após 10/05/2024"});
  told.clear();
  // Delivered by the deadline, the debit may stay.
  f.set("DENTREGA", Value(make_date(2024, 5, 3)));
  EXPECT_TRUE(VEJA_UMA_QUOTA("S", told));
  // More than one quota: always.
  f.set("QTD_QUOTA", Value(2));
  EXPECT_TRUE(VEJA_UMA_QUOTA("S", told));
  f.set("QTD_QUOTA", Value(0));
  EXPECT_FALSE(VE_DEBIT("S", told));
  EXPECT_TRUE(told.empty());
}

TEST(DonationRoom, ThreeAndSixPercentPools) {
  TaxFixture f;
  f.set("I13_21", Value(10000));
  f.payment(39, 200);
  EXPECT_CENTS(LIMDOA(1), 100.00);  // 3% = 300.00 - 200.00
  EXPECT_CENTS(LIMDOA(2), 300.00);  // 3%, within the 6% rest of 400.00
  f.payment(44, 100);
  LIMDOA(1);
  EXPECT_CENTS(f.num("NSOBRA6"), 500.00);  // a donation of the year counted once
  EXPECT_CENTS(f.num("NSOBRATOT"), 300.00);
  f.set("VALLIMDOA", Value(100.004));
  Told told;
  EXPECT_TRUE(VELIMD(100.00, told));
  EXPECT_TRUE(told.empty());
  EXPECT_FALSE(VELIMD(100.01, told));
  ASSERT_EQ(told.size(), 1u);
  EXPECT_TRUE(told[0].error);
  EXPECT_EQ(told[0].lines, std::vector<std::string>{"Valor acima do limite da doação! Confira."});
}

TEST(ExemptRetirement, LimitOfTheYearFollowsTheTables) {
  TaxFixture f;
  f.set("CODAT", Value("61"));
  f.set("NASCIMENTO", Value(make_date(1950, 6, 1)));
  // Over 65 all year: the year's limit is the annual table's exempt band; a pension of
  // 26,000.00 has 24,511.92 exempt and 1,488.08 taxable.
  tax::RetirementLimit r = tax::retirement_limit(26000, testing::kTaxpayer);
  EXPECT_TRUE(r.refusal.empty());
  EXPECT_CENTS(r.limit, 24511.92);
  EXPECT_CENTS(r.excess, 1488.08);
  EXPECT_TRUE(r.note.empty());
  // Another row of the holder's exempt pension counts against the same limit.
  f.row(2, {{"I1_1", Value("J")}, {"I1_11", Value("S")}, {"I1_17", Value(1000)}});
  f.decl->copy(table::income)->go_to(2);
  r = tax::retirement_limit(24000, testing::kTaxpayer);
  EXPECT_CENTS(r.excess, 488.08);
  EXPECT_CENTS(tax::retirement_limit(23511.92, testing::kTaxpayer).excess, 0);
  // 65 during the base year: the monthly limits from the birthday's month to December,
  // 1,903.98 up to April and 2,112.00 from May.
  struct Case {
    int month;
    double limit;
  };
  for (const Case c : {Case{1, 24511.92}, Case{3, 20703.96}, Case{4, 18799.98}, Case{5, 16896.00},
                       Case{10, 6336.00}, Case{12, 2112.00}}) {
    f.set("NASCIMENTO", Value(make_date(1958, c.month, 15)));
    r = tax::retirement_limit(30000, testing::kTaxpayer);
    EXPECT_CENTS(r.limit, c.limit) << c.month;
    EXPECT_CENTS(r.excess, 30000 + 1000 - c.limit) << c.month;  // with the other row
    EXPECT_EQ(r.note, "Obs. O limite é menor pois o contribuinte fez 65 anos no mês " +
                          std::to_string(c.month))
        << c.month;
  }
  // A parent dependant above the limit cannot stay a dependant; the figure shown is the
  // year's limit.
  f.row(3, {{"CPFDEPEN", Value("98765432100")},
            {"CODIDEPEN", Value(31)},
            {"DATADEPEN", Value(make_date(1940, 2, 2))}});
  r = tax::retirement_limit(25000, "98765432100");
  EXPECT_CENTS(r.limit, 24511.92);
  EXPECT_CENTS(r.excess, 488.08);
  ASSERT_EQ(r.not_a_dependant.size(), 3u);
  EXPECT_EQ(r.not_a_dependant[1], "o limite R$ 24.511,92 permitido para ser dependente.");
}

TEST(Simulation, SimplifiedIncomeForATargetTax) {
  TaxFixture f;
  Told told;
  // The discount is at its cap from this tax on; it follows from the year's constants.
  EXPECT_CENTS(tax::simplified_cap_tax(), 7872.64);
  f.set("I13_35", Value(1000));
  for (double target : {0.0, 500.0, 3000.0, 7872.64, 7972.64, 8127.06, 20000.0}) {
    f.set("NSIMPOSTO", Value(target - 1000));
    ASSERT_TRUE(SIMUL(2, told)) << target;
    const double income = f.num("NSRECEITA");
    const double discount = std::min(tax::cut(income * 0.2), 16754.34);
    if (target > 0)
      EXPECT_CENTS(tax::annual_table_tax(income - discount), target) << target;
    else
      EXPECT_CENTS(tax::annual_table_tax(income - discount), 0);
  }
  f.set("NSIMPOSTO", Value(-1000.01));
  EXPECT_TRUE(told.empty());
  EXPECT_FALSE(SIMUL(2, told));
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].lines,
            std::vector<std::string>{"O valor máximo de restituição de imposto é R$     1.000,00"});
}

TEST(Simulation, CompleteIncomeForATargetTaxWithPrivatePension) {
  TaxFixture f;
  Told told;
  f.set("I13_35", Value(2000));
  f.set("I13_19", Value(10000));
  f.set("NSIMPOSTO", Value(1000));
  ASSERT_TRUE(SIMUL(3, told));
  EXPECT_CENTS(tax::annual_table_tax(f.num("NSRECEITA") - 10000), 3000);
  // A pension deduction follows the income found: 12% of it, up to what was paid.
  f.set("I13_11T", Value(8000));
  f.set("I13_11", Value(5000));
  f.set("I13_19", Value(15000));
  ASSERT_TRUE(SIMUL(3, told));
  const double income = f.num("NSRECEITA");
  const double pension = std::min(8000.0, income * 0.12);
  EXPECT_CENTS(tax::annual_table_tax(income - 10000 - pension), 3000);
  EXPECT_NEAR(income, 65698.59, 0.02);
}

// Where the pension deduction is capped by 12% of the income found, a cent more of income
// is less than a cent more of base: the income is taken to the cent whose tax is the target.
TEST(Simulation, CompleteInverseWithTheCappedPensionToTheCent) {
  TaxFixture f;
  Told told;
  f.set("I13_35", Value(12000));
  f.set("I13_19", Value(26000));
  f.set("I13_11", Value(8000));
  f.set("I13_11T", Value(8000));
  for (double target : {1006.74, 1080.88, 1117.95, 1192.09, 5000.00}) {
    f.set("NSIMPOSTO", Value(target - 12000));
    ASSERT_TRUE(SIMUL(3, told)) << target;
    const double income = f.num("NSRECEITA");
    const double pension = std::min(8000.0, tax::cents(income * 0.12));
    EXPECT_CENTS(tax::annual_table_tax(income - 18000 - pension), target) << target;
    // and a cent less of income is not enough
    const double less = tax::cents(income - 0.01);
    EXPECT_LT(tax::annual_table_tax(less - 18000 - std::min(8000.0, tax::cents(less * 0.12))),
              target)
        << target;
  }
}

TEST(Simulation, ExtraDeduction) {
  TaxFixture f;
  Told told;
  f.set("I13_20", Value(60000));
  f.set("NSDEDUCAO", Value(10000));
  f.set("I13_22T", Value(100));
  f.set("I13_35", Value(2000));
  SIMUL(1, told);
  // tax of 50000 = 3491.68; incentive min(100, 209.50)
  EXPECT_CENTS(f.num("NSIMPOSTO"), 1391.68);
}

}  // namespace
}  // namespace kv
