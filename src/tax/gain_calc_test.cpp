// Worked capital gains to the cent, the date helpers, the tax bands and the instalments.
#include "tax/gain_calc.h"

#include <gtest/gtest.h>

#include <array>

#include "tax/gain_instalments.h"

namespace kv::capgain {
namespace {

// Takes day, month, year, the order in which the tables below are written, and reorders them for
// make_date, which wants the year first.
Date d(int day, int month, int year) { return make_date(year, month, day); }
const GainContext kCx{.base_year = 2023};

// Days play no part in the count: 20/01/2023 to 15/03/2024 is 12 + 3 - 1 + 1 = 15 although the
// 15th comes before the 20th. The first row is 9 x 12 + 11 = 119, and a missing cost date takes
// the same January 1996 start as an old one.
TEST(GainDates, MonthsBetweenDates) {
  struct Case {
    Date sale, cost;
    int months;
  } cases[] = {
      {d(30, 11, 2005), d(1, 1, 1996), 119},  // both end months count
      {d(30, 11, 2005), d(5, 7, 1990), 119},  // before 1996 counts from January 1996
      {d(15, 3, 2024), d(10, 3, 2024), 1},   {d(15, 3, 2024), d(20, 1, 2023), 15},
      {d(15, 3, 2024), Date{}, 12 * 28 + 3},  // no date: from January 1996
  };
  for (const Case& c : cases) EXPECT_EQ(DIF_MESES(c.sale, c.cost), c.months) << DTOC(c.sale);
}

// Only the first row overflows its target month; the other two land on a day that exists, so 60
// months just move the year by five.
TEST(GainDates, MonthAddition) {
  struct Case {
    Date from, to;
  } cases[] = {
      {d(29, 2, 2024), d(1, 3, 2029)},  // a day the month lacks runs into the next month
      {d(15, 8, 2019), d(15, 8, 2024)},
      {d(31, 12, 2018), d(31, 12, 2023)},
  };
  for (const Case& c : cases) EXPECT_EQ(ADDMES(c.from, 60), c.to) << DTOC(c.from);
}

// The percentage is 5 for each year from the acquisition year up to 1988, or (1989 - year) x 5:
// 1970 gives 19 x 5 = 95 and 1969 reaches the full 100. Year 0 would also fall below 1970, so it
// needs its own rule.
TEST(GainDates, ReductionByAcquisitionYear) {
  struct Case {
    int year, percent;
  } cases[] = {{1988, 5}, {1970, 95}, {1969, 100}, {1989, 0}, {1950, 100}, {0, 0}};
  for (const Case& c : cases) EXPECT_EQ(reduction_by_year(c.year), c.percent) << c.year;
  // An undated cost is no reduction, never the 100 % of the years before 1970.
  GainRecord g;
  g.data_ali = d(10, 6, 2023);
  EXPECT_EQ(FPER_RED(g, Date{}, kCx), 0);
  EXPECT_EQ(FPER_RED(g, d(1, 1, 1960), kCx), 100);
  // The same 1960 cost that has just given 100 gives 0 here, so residence abroad overrides the
  // year table.
  EXPECT_EQ(FPER_RED(g, d(1, 1, 1960), GainContext{.base_year = 2023, .resident_abroad = true}), 0);
}

// A factor is 1 - 1 / (1 + rate)^months. January to October 2005 is 10 months, so 0.35 % gives
// 0.0343356, cut to 0.034335. In the third row the first factor runs from March 2003 to November
// 2005 (33 months) and the second takes December 2005 alone: 1 - 1/1.0035 = 0.00348779.
TEST(GainReductions, MonthlyFactorsByTheSaleDate) {
  struct Case {
    Date sale, cost;
    double first, second;
  } cases[] = {
      {d(13, 10, 2005), d(1, 1, 2005), 0, 0.034335},             // only the 0.35 % factor
      {d(14, 10, 2005), d(1, 1, 2005), 0.058066, 0},             // only the 0.60 % factor
      {d(1, 12, 2005), d(15, 3, 2003), 0.17914464, 0.00348779},  // both
  };
  for (const Case& c : cases) {
    GainRecord g;
    g.data_ali = c.sale;
    const Fractions f = CALC_RED(g, c.cost, kCx);
    // The tolerance is finer than the last decimal kept, so it also fixes where the fraction is
    // cut: six decimals when one factor applies, eight when both do. Rounding instead of cutting
    // would fail the first two rows.
    EXPECT_NEAR(f.first, c.first, 1e-9) << DTOC(c.sale);
    EXPECT_NEAR(f.second, c.second, 1e-9) << DTOC(c.sale);
  }
  GainRecord g;
  g.data_ali = d(10, 3, 2010);
  Warnings w;
  // The cost falls eight months after the sale, which would make the month count negative; both
  // fractions must then be 0 and the caller gets one warning.
  const Fractions late = CALC_RED(g, d(20, 11, 2010), kCx, &w);  // a cost after the sale
  EXPECT_EQ(late.first + late.second, 0);
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(w[0], "Data invalida. Posterior ao mes da venda");
}

// 25 million after 4 million pays 1 million at 15 % (150,000), 5 million at 17.5 % (875,000) and
// 19 million at 20 % (3,800,000), in all 4,825,000. The row of 4,999,999.99 shows the cut:
// 749,999.9985 becomes 749,999.99, where rounding would give 750,000.
TEST(GainTax, BandsWalkedOneByOne) {
  struct Case {
    double gain;
    int year;
    double earlier;
    bool fund;
    double tax, rate;
  } cases[] = {
      {6'000'000, 2016, 0, false, 900'000, 15},
      {6'000'000, 2023, 0, false, 925'000, 15.416667},
      {4'999'999.99, 2023, 0, false, 749'999.99, 15},
      {5'000'000, 2023, 0, false, 750'000, 15},
      {40'000'000, 2023, 0, false, 7'875'000, 19.6875},
      {2'000'000, 2023, 4'000'000, false, 325'000, 16.25},    // after an earlier gain
      {25'000'000, 2023, 4'000'000, false, 4'825'000, 19.3},  // crosses three bands
      {1'000, 2023, 35'000'000, false, 225, 22.5},
      {1'000, 2015, 0, true, 200, 20},  // real-estate fund quotas before 2017
      {0, 2023, 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    const Tax t = VALIMP(c.gain, c.year, c.earlier, c.fund);
    EXPECT_DOUBLE_EQ(t.tax, c.tax) << c.gain << " after " << c.earlier;
    // The rate is the effective one, tax over gain, not the rate of the highest band reached:
    // 925,000 / 6,000,000 is 15.416667 %. It has no exact decimal form, hence the tolerance.
    EXPECT_NEAR(t.rate, c.rate, 1e-6) << c.gain << " after " << c.earlier;
  }
}

// The band spread: the earlier gains fill the bands from the bottom and the current gain
// goes on from where they end, through every band it reaches.
TEST(GainTax, BandSpreadCascadesAfterEarlierGains) {
  using Parts = std::array<double, 4>;
  // The four current parts add up to the gain in every row, and the earlier parts to the earlier
  // gain unless that is negative. A change to the bands must keep both sums, or part of a gain
  // would go untaxed or be taxed twice.
  struct Case {
    double earlier, gain;
    Parts earlier_parts, current_parts;
  } cases[] = {
      {0, 6'000'000, {0, 0, 0, 0}, {5'000'000, 1'000'000, 0, 0}},
      {0, 5'000'000, {0, 0, 0, 0}, {5'000'000, 0, 0, 0}},
      {0, 40'000'000, {0, 0, 0, 0}, {5'000'000, 5'000'000, 20'000'000, 10'000'000}},
      {4'000'000, 2'000'000, {4'000'000, 0, 0, 0}, {1'000'000, 1'000'000, 0, 0}},
      // from the first band through the third: never only the band it starts in and the next
      {4'000'000, 25'000'000, {4'000'000, 0, 0, 0}, {1'000'000, 5'000'000, 19'000'000, 0}},
      {4'000'000, 40'000'000, {4'000'000, 0, 0, 0}, {1'000'000, 5'000'000, 20'000'000, 14'000'000}},
      {12'000'000, 1'000, {5'000'000, 5'000'000, 2'000'000, 0}, {0, 0, 1'000, 0}},
      {35'000'000, 1'000, {5'000'000, 5'000'000, 20'000'000, 5'000'000}, {0, 0, 0, 1'000}},
      {-10, 100, {0, 0, 0, 0}, {100, 0, 0, 0}},  // a negative earlier gain counts as none
      {1'000, 0, {1'000, 0, 0, 0}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const BandSpread s = FAIXAIMP(c.earlier, c.gain);
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_DOUBLE_EQ(s.earlier[i], c.earlier_parts[i])
          << c.earlier << "+" << c.gain << " band " << i;
      EXPECT_DOUBLE_EQ(s.current[i], c.current_parts[i])
          << c.earlier << "+" << c.gain << " band " << i;
    }
  }
}

// A real-estate gain bought in one payment.
GainRecord property(Date bought, Date sold, double sale, double cost, double brokerage = 0) {
  // The baseline that the tests below alter field by field. With parcompra "N" the cost comes from
  // cus_atual and data_adq, and FCALGAN makes the cost row from them.
  GainRecord g;
  g.tipo_bem = kRealEstate;
  g.bem_nro = 1;
  g.data_adq = bought;
  g.data_ali = sold;
  g.val_ali = sale;
  g.cus_atual = cost;
  g.val_corr = brokerage;
  g.parcompra = "N";
  g.ven_prazo = "N";
  g.vendaant = "N";
  g.peq_valor = "N";
  g.unic_imov = "N";
  // "S" closes the exemption of the only property, as does unic_imov "N" above; a test that wants
  // the exemption must change both fields.
  g.usu_440 = "S";
  return g;
}

// The fields follow the order of the calculation: the reduction by year, the two factor
// reductions, then what is left to tax, its tax and the untaxed part. In the real-estate cases
// below gan_triv and val_naotri add up to the result before reductions.
struct Expected {
  double reducao, fator1, fator2, gan_triv, val_imposv, val_naotri;
};

// The tolerance is a tenth of a cent, so a difference of one cent in any figure fails; it absorbs
// nothing but floating-point noise.
void expect_gain(const GainRecord& g, const Expected& e, const char* what) {
  EXPECT_NEAR(g.reducao, e.reducao, 0.001) << what;
  EXPECT_NEAR(g.fator1, e.fator1, 0.001) << what;
  EXPECT_NEAR(g.fator2, e.fator2, 0.001) << what;
  EXPECT_NEAR(g.gan_triv, e.gan_triv, 0.001) << what;
  EXPECT_NEAR(g.val_imposv, e.val_imposv, 0.001) << what;
  EXPECT_NEAR(g.val_naotri, e.val_naotri, 0.001) << what;
}

// First case: the result is 400,000 and 45 % takes 180,000. The first factor takes 112,039.97 of
// the remaining 220,000 over 119 months, and the second 56,306.91 of the remaining 107,960.03 over
// 211 months. Each reduction applies to what the one before it left, so their order matters.
TEST(GainRealEstate, WorkedToTheCent) {
  struct Case {
    const char* what;
    GainRecord g;
    Expected e;
  } cases[] = {
      // Bought in 1980: 45 % by the year, then both monthly factors on what is left.
      {"before the reduction dates",
       property(d(1, 3, 1980), d(10, 6, 2023), 500'000, 100'000),
       {180'000, 112'039.97, 56'306.91, 51'653.12, 7'747.96, 348'346.88}},
      // Bought in 2010: only the 0.35 % factor, over 160 months.
      {"after the reduction dates",
       property(d(15, 3, 2010), d(10, 6, 2023), 800'000, 300'000, 20'000),
       {0, 0, 205'551.44, 274'448.56, 41'167.28, 205'551.44}},
  };
  // The loop variable is a plain reference because FCALGAN writes its results into the case's own
  // record.
  for (Case& c : cases) {
    std::vector<CostRow> rows;
    FCALGAN(c.g, rows, kCx);
    expect_gain(c.g, c.e, c.what);
    ASSERT_EQ(rows.size(), 1u) << c.what;  // the cost row the form gives a one-payment cost
    EXPECT_EQ(rows[0].data_cust, c.g.data_adq);
  }
}

TEST(GainRealEstate, Exemptions) {
  // The only property up to 440000: the whole result is exempt.
  GainRecord only = property(d(15, 3, 2010), d(10, 6, 2023), 400'000, 200'000);
  only.unic_imov = "S";
  only.usu_440 = "N";
  std::vector<CostRow> rows;
  const GainFigures f = FCALGAN(only, rows, kCx);
  EXPECT_EQ(f.exemption, Exemption::only_property);
  // The record's own fator2 is passed as its expected value, so this call pins the other five
  // figures and leaves that one open.
  expect_gain(only, {0, 0, only.fator2, 0, 0, 200'000}, "only property");
  // Above 440000 the same property is taxed.
  GainRecord dear = only;
  // One cent above the limit, with unic_imov and usu_440 still giving the exempt answers, so the
  // sale value alone decides. The copy carries the results of the first run, which the new
  // calculation replaces.
  dear.val_ali = 440'000.01;
  // Drops the row that the previous run added, so that this run again starts from a gain without
  // cost rows.
  rows.clear();
  EXPECT_EQ(FCALGAN(dear, rows, kCx).exemption, Exemption::none);
  EXPECT_GT(dear.val_imposv, 0);

  // Half of the net sale reinvested within the deadline: half of what is left is exempt.
  GainRecord reinvested = property(d(15, 3, 2010), d(10, 6, 2023), 800'000, 300'000, 20'000);
  reinvested.usa_art31 = "S";
  // The net sale is 800,000 - 20,000 = 780,000, of which 390,000 is the 50 % in perart31. The
  // share applies after the factor reduction: half of 274,448.56 is 137,224.28, which leaves the
  // taxable gain and joins the untaxed part.
  reinvested.val_parte = 390'000;
  reinvested.perart31 = 50;
  rows.clear();
  FCALGAN(reinvested, rows, kCx);
  expect_gain(reinvested, {0, 0, 205'551.44, 137'224.28, 20'583.64, 342'775.72}, "reinvested");

  // Small value: the result goes to the non-taxable part.
  GainRecord small = property(d(15, 3, 2010), d(10, 6, 2023), 30'000, 10'000);
  small.peq_valor = "S";
  rows.clear();
  FCALGAN(small, rows, kCx);
  EXPECT_EQ(small.gan_triv, 0);
  EXPECT_EQ(small.val_imposv, 0);
  EXPECT_EQ(small.val_naotri, 20'000);
}

TEST(GainRealEstate, UndatedCostRowIsNoReduction) {
  GainRecord g = property(d(1, 1, 1980), d(10, 6, 2023), 300'000, 0);
  // With purchase instalments the cost comes from the rows: cus_atual starts at 0 and ends as
  // their sum, 100,000.
  g.parcompra = "S";
  std::vector<CostRow> rows(2);
  rows[0].valor_cust = 50'000;
  rows[0].data_cust = d(1, 1, 1980);
  rows[1].valor_cust = 50'000;  // no date
  FCALGAN(g, rows, kCx);
  EXPECT_EQ(rows[0].per_red, 45);
  EXPECT_EQ(rows[1].per_red, 0);
  // The sale is in 2023, so treating the missing date as January 1996 here would give large
  // factors; the row must get none.
  EXPECT_EQ(rows[1].per_red1 + rows[1].per_red2, 0);
  // Each row carries half of the cost and so half of the 200,000 result. The reduction is
  // therefore 45 % of 100,000, not of the whole.
  EXPECT_DOUBLE_EQ(rows[0].per_cust, 50);
  EXPECT_DOUBLE_EQ(g.cus_atual, 100'000);
  EXPECT_DOUBLE_EQ(g.reducao, 45'000);  // 45 % of the dated half of the 200000 result
  EXPECT_GT(g.gan_triv, 0);
}

TEST(GainOtherKinds, WorkedToTheCent) {
  // Movable asset in Brazil.
  GainRecord car;
  car.tipo_bem = kMovable;
  car.bembrasil = "S";
  car.data_adq = d(1, 2, 2020);
  car.data_ali = d(5, 5, 2023);
  car.val_ali = 50'000;
  car.cus_atual = 30'000;
  car.val_corr = 1'000;
  car.peq_valor = "N";
  std::vector<CostRow> rows;
  FCALGAN(car, rows, kCx);
  EXPECT_DOUBLE_EQ(car.gan_triv, 19'000);
  EXPECT_DOUBLE_EQ(car.val_imposv, 2'850);
  EXPECT_DOUBLE_EQ(car.perimp, 15);
  // The taxable percentage is measured against the sale net of brokerage, 50,000 - 1,000, and not
  // against the gross sale.
  EXPECT_NEAR(car.per_tri, 19'000.0 / 49'000 * 100, 1e-8);
  GainRecord small = car;
  // The copy keeps the brokerage of 1,000, so the result is again 19,000; now it goes whole to the
  // untaxed part.
  small.val_ali = 30'000;
  small.cus_atual = 10'000;
  small.peq_valor = "S";
  rows.clear();
  FCALGAN(small, rows, kCx);
  EXPECT_EQ(small.gan_triv, 0);
  EXPECT_EQ(small.val_imposv, 0);
  EXPECT_DOUBLE_EQ(small.val_naotri, 19'000);

  // A later gain of the same asset continues the bands.
  GainRecord big = car;
  big.val_ali = 2'000'000 + 31'000;
  // Here ganhoan is an input, the earlier gain that has used 4 million of the first band. Of the 2
  // million gained now, half is taxed at 15 % and half at 17.5 %: 150,000 + 175,000.
  big.ganhoan = 4'000'000;
  rows.clear();
  FCALGAN(big, rows, kCx);
  EXPECT_DOUBLE_EQ(big.gan_triv, 2'000'000);
  EXPECT_DOUBLE_EQ(big.val_imposv, 325'000);
  EXPECT_DOUBLE_EQ(big.perimp, 16.25);
}

TEST(GainOtherKinds, EarlierYearSaleOfAMovableAsset) {
  // Sold in 2021 for 100000, 60000 still to receive at the start of the year, 20 % taxable.
  GainRecord g;
  g.tipo_bem = kMovable;
  g.bembrasil = "S";
  g.data_adq = d(1, 2, 2015);
  g.data_ali = d(10, 8, 2021);
  g.vendaant = "S";
  g.ven_prazo = "S";
  g.peq_valor = "N";
  g.val_ante = 100'000;
  g.val_dife = 60'000;
  // The figures agree with each other: a cost of 80,000 on a sale of 100,000 is also a 20 % gain.
  // Changing one of them alone makes the expected values depend on which one the calculation uses.
  g.per_tri = 20;
  g.cus_atual = 80'000;
  std::vector<CostRow> rows;
  FCALGAN(g, rows, kCx);
  // The test leaves val_ali unset; for a sale of an earlier year the calculation fills it from
  // val_ante.
  EXPECT_DOUBLE_EQ(g.val_ali, 100'000);
  // In contrast to the test above, ganhoan is a result here: (100,000 - 60,000) x 20 %.
  EXPECT_DOUBLE_EQ(g.ganhoan, 8'000);  // 20 % of the 40000 received before
  EXPECT_DOUBLE_EQ(g.gan_triv, 20'000);
  EXPECT_DOUBLE_EQ(g.val_imposv, 3'000);
  EXPECT_DOUBLE_EQ(g.per_tri, 20);      // the percentage of the sale year stays
  EXPECT_DOUBLE_EQ(g.imp_dife, 1'800);  // 20 % of 60000 at 15 %
  EXPECT_EQ(g.val_naotri, 0);
}

// Both limits are inclusive, so each is tried at the exact value and one cent above. An "S" in
// peq_valor does not suffice: the sale value is tested again, with 20,000 for participation 1 and
// 35,000 for participation 2. Foreign cash gets no exemption even at 100.
TEST(GainExemptions, OneTestForEveryKind) {
  struct Case {
    int kind, participation;
    const char *small, *only, *usu440;
    double sale;
    Exemption expected;
  } cases[] = {
      {kRealEstate, 0, "S", "N", "S", 35'000, Exemption::small_value},
      {kRealEstate, 0, "S", "N", "S", 35'000.01, Exemption::none},  // a stale answer
      {kRealEstate, 0, "N", "S", "N", 440'000, Exemption::only_property},
      {kRealEstate, 0, "N", "S", "N", 440'000.01, Exemption::none},
      {kRealEstate, 0, "N", "S", "S", 300'000, Exemption::none},  // another sale in 5 years
      {kMovable, 0, "S", "", "", 35'000, Exemption::small_value},
      {kMovable, 0, "N", "S", "N", 100'000, Exemption::none},  // only property is real estate
      {kParticipation, 1, "S", "", "", 20'000, Exemption::small_value},
      {kParticipation, 1, "S", "", "", 20'000.01, Exemption::none},
      {kParticipation, 2, "S", "", "", 35'000, Exemption::small_value},
      {kForeignCash, 0, "S", "", "", 100, Exemption::none},
  };
  for (const Case& c : cases) {
    GainRecord g;
    g.tipo_bem = c.kind;
    g.tipopart = c.participation;
    g.peq_valor = c.small;
    g.unic_imov = c.only;
    g.usu_440 = c.usu440;
    g.val_ali = c.sale;
    EXPECT_EQ(exemption_of(g), c.expected) << c.kind << " " << c.sale;
  }
}

TEST(GainOtherKinds, SharesFromTheirLots) {
  GainRecord g;
  g.tipo_bem = kParticipation;
  g.tipopart = 1;
  g.parcompra = "S";
  g.peq_valor = "N";
  g.val_ali = 5'000;
  g.lei_11083 = 10;
  // The rows are in date order because balance and average cost run from one to the next: (1,000 +
  // 3,000) / 200 shares gives 20. The sale row has no value of its own; its cost is 50 x 20 =
  // 1,000.
  std::vector<CostRow> rows(3);
  rows[0] = {
      .tipo_oper = kBalance, .data_cust = d(31, 12, 2022), .valor_cust = 1'000, .mov_acao = 100};
  rows[1] = {
      .tipo_oper = kPurchase, .data_cust = d(10, 2, 2023), .valor_cust = 3'000, .mov_acao = 100};
  rows[2] = {.tipo_oper = kSale, .data_cust = d(20, 4, 2023), .mov_acao = 50};
  Warnings w;
  const GainFigures f = FCALGAN(g, rows, kCx, &w);
  EXPECT_TRUE(w.empty());
  EXPECT_DOUBLE_EQ(rows[1].cm_ponder, 20);
  EXPECT_DOUBLE_EQ(rows[2].cm_ponder, 20);
  EXPECT_DOUBLE_EQ(rows[1].saldo_acao, 200);
  EXPECT_DOUBLE_EQ(g.cus_atual, 1'000);
  EXPECT_EQ(g.data_ali, d(20, 4, 2023));  // the sale date is the sale row's
  EXPECT_DOUBLE_EQ(g.gan_triv, 4'000);
  EXPECT_DOUBLE_EQ(g.val_imposv, 600);
  // lei_11083 comes off the tax to pay and leaves val_imposv whole: 600 - 10.
  EXPECT_DOUBLE_EQ(f.tax_to_pay, 590);
  // Selling more than is held warns and still computes.
  rows[2].mov_acao = 300;
  // Warnings are appended to the caller's list, so it is emptied before a run whose messages are
  // counted.
  w.clear();
  FCALGAN(g, rows, kCx, &w);
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(w[0], "Atenção! Venda maior que a quantidade de Ações existentes.");
  // The cost is not capped at the 200 shares held: 300 x 20 = 6,000.
  EXPECT_DOUBLE_EQ(g.cus_atual, 6'000);
  // Under the small-value limit: the result is not taxable.
  rows[2].mov_acao = 50;
  g.peq_valor = "S";
  FCALGAN(g, rows, kCx);
  EXPECT_EQ(g.gan_triv, 0);
  EXPECT_EQ(g.val_imposv, 0);
  EXPECT_DOUBLE_EQ(g.val_naotri, 4'000);
}

// The dollar cost of 80,000 is 37.5 % from aqui_br and 62.5 % from aqui_us, and the sale is split
// alike. The first part is converted at each date's rate: 37,500 x 5 - 30,000 x 2 = 127,500. The
// second takes its gain in dollars first, (62,500 - 50,000) x 5 = 62,500, so the rise of the
// dollar on that cost is not taxed.
TEST(GainOtherKinds, AbroadSplitByTheOriginOfTheMoney) {
  GainRecord g;
  g.tipo_bem = kMovable;
  g.bembrasil = "N";
  g.data_ali = d(5, 5, 2023);
  g.valalius = 100'000;
  g.aqui_br = 30'000;
  g.aqui_us = 50'000;
  g.dolaraqu = 2;
  g.dolarven = 5;
  g.peq_valor = "N";
  g.codexte = "249";
  g.imp_pagex = 5'000;
  std::vector<CostRow> rows;
  const GainFigures f = FCALGAN(g, rows, kCx);
  EXPECT_DOUBLE_EQ(f.cpor_br, 37.5);
  EXPECT_DOUBLE_EQ(f.cpor_us, 62.5);
  EXPECT_DOUBLE_EQ(g.gcap_us, 62'500);
  EXPECT_DOUBLE_EQ(g.gcap_br, 127'500);
  EXPECT_DOUBLE_EQ(g.gan_triv, 190'000);
  EXPECT_DOUBLE_EQ(g.val_ali, 500'000);
  // The cost in reais uses the acquisition rate for the whole 80,000 dollars, so sale less cost
  // gives 340,000 and not the taxable 190,000.
  EXPECT_DOUBLE_EQ(g.cus_atual, 160'000);
  EXPECT_DOUBLE_EQ(g.val_imposv, 28'500);
  EXPECT_DOUBLE_EQ(f.tax_to_pay, 23'500);
  g.codexte.clear();  // without a country no tax paid abroad counts
  EXPECT_DOUBLE_EQ(FCALGAN(g, rows, kCx).tax_to_pay, 28'500);
}

// The average cost works as for shares: 11,000 / 2,000 units is 5.5, and 1,500 units cost 8,250.
// The 750 gained is taxed from the first cent.
TEST(GainOtherKinds, ForeignCash) {
  GainRecord g;
  g.tipo_bem = kForeignCash;
  g.parcompra = "S";
  g.val_ali = 9'000;
  std::vector<CostRow> rows(3);
  rows[0] = {
      .tipo_oper = kBalance, .data_cust = d(31, 12, 2022), .valor_cust = 5'000, .mov_acao = 1'000};
  rows[1] = {
      .tipo_oper = kPurchase, .data_cust = d(2, 2, 2023), .valor_cust = 6'000, .mov_acao = 1'000};
  rows[2] = {.tipo_oper = kSale, .data_cust = d(10, 5, 2023), .mov_acao = 1'500};
  FCALGAN(g, rows, kCx);
  EXPECT_DOUBLE_EQ(g.cus_atual, 8'250);
  EXPECT_DOUBLE_EQ(g.gan_triv, 750);
  EXPECT_DOUBLE_EQ(g.val_imposv, 112.5);
  EXPECT_EQ(g.data_ali, d(10, 5, 2023));
  EXPECT_EQ(g.val_naotri, 0);
}

TEST(GainSinglePayment, TheSaleMonthHoldsTheReceipt) {
  GainRecord g = property(d(15, 3, 2010), d(10, 6, 2023), 800'000, 300'000, 20'000);
  g.imppago = 41'167.28;
  std::vector<CostRow> rows;
  // The gain must be computed first, since single_payment_months takes the taxable value and the
  // tax from the record.
  FCALGAN(g, rows, kCx);
  g.months[0].rec_mes = 5;  // a stale month is cleared
  single_payment_months(g);
  EXPECT_EQ(g.months[0].rec_mes, 0);
  // The months array starts at 0, so index 5 is June, the month of data_ali.
  const GainMonth& june = g.months[5];
  EXPECT_DOUBLE_EQ(june.rec_mes, 800'000);
  EXPECT_DOUBLE_EQ(june.val_tri, 274'448.56);
  EXPECT_DOUBLE_EQ(june.imp_dev, 41'167.28);
  EXPECT_DOUBLE_EQ(june.imp_pag, 41'167.28);
  EXPECT_DOUBLE_EQ(g.val_tribu, 274'448.56);
  EXPECT_DOUBLE_EQ(g.val_recol, 800'000);
}

TEST(GainRecordChecks, RefusesBadInput) {
  GainRecord g = property(d(15, 3, 2010), d(10, 6, 2023), 800'000, 300'000);
  // An empty text means accepted. The baseline is checked first, so that each refusal below comes
  // from the one field changed in its copy.
  EXPECT_EQ(refusal(g), "");
  GainRecord early = g;
  early.data_ali = d(1, 1, 2009);
  EXPECT_NE(refusal(early).find("anterior à da aquisição"), std::string::npos);
  GainRecord dear = g;
  dear.cus_atual = 5e15;
  EXPECT_NE(refusal(dear), "");
  GainRecord percent = g;
  percent.perart31 = 100.5;
  EXPECT_NE(refusal(percent).find("100%"), std::string::npos);
  CostRow row;
  row.valor_cust = 1e13;
  EXPECT_NE(refusal(row), "");
}

// ---- instalments

TEST(GainInstalments, DayOfTheReceipt) {
  // CONF_DIA gets no year, so 29 February passes whatever the year of the sale.
  struct Case {
    int day, month;
    bool ok;
  } cases[] = {{31, 4, false}, {29, 2, true}, {30, 2, false}, {0, 5, true},
               {31, 12, true}, {30, 4, true}, {32, 1, false}, {28, 2, true}};
  for (const Case& c : cases) EXPECT_EQ(CONF_DIA(c.day, c.month), c.ok) << c.day << "/" << c.month;
}

// per_tri and perimp are set by hand because the instalment tests do not run FCALGAN. A full
// receipt of 100,000 thus gives 20,000 taxable and 3,000 of tax.
GainRecord movable_in_instalments() {
  GainRecord g;
  g.tipo_bem = kMovable;
  g.bembrasil = "S";
  g.data_ali = d(10, 3, 2023);
  g.val_ali = 100'000;
  g.per_tri = 20;
  g.perimp = 15;
  g.ven_prazo = "S";
  g.peq_valor = "N";
  return g;
}

// Matrix rows 1 to 12 are the months and row 13 holds the totals; column 5 is the receipt, 1 its
// taxable part and 2 the tax. The caller writes the receipt and then calls FX_GANHO for that
// month, which also brings the totals up to date: 30,000 x 20 % = 6,000.
TEST(GainInstalments, TaxableShareOfEachReceipt) {
  GainRecord g = movable_in_instalments();
  InstalmentMatrix m = open_matrix(g, kCx);
  m.at(4, 5) = 10'000;
  FX_GANHO(g, m, 4, kCx);
  EXPECT_DOUBLE_EQ(m.at(4, 1), 2'000);
  EXPECT_DOUBLE_EQ(m.at(4, 2), 300);
  m.at(5, 5) = 20'000;
  FX_GANHO(g, m, 5, kCx);
  EXPECT_DOUBLE_EQ(m.at(13, 1), 6'000);
  EXPECT_DOUBLE_EQ(m.at(13, 2), 900);
  EXPECT_DOUBLE_EQ(m.at(13, 5), 30'000);
  // A receipt before the sale month is told.
  Warnings w;
  m.at(1, 5) = 1'000;
  FX_GANHO(g, m, 1, kCx, &w);
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(w[0], "Atenção! Valor lançando em mês anterior a venda");
}

TEST(GainInstalments, BrokerageSuggestedUpToWhatIsLeft) {
  GainRecord g = movable_in_instalments();
  g.val_corr = 3'000;
  InstalmentMatrix m = open_matrix(g, kCx);
  // Column 7 changes its meaning with the kind of gain: brokerage here, reinvestment or withheld
  // tax in the tests below. Code should ask layout_of for the column, where 0 means that the gain
  // has none.
  ASSERT_EQ(layout_of(g).brokerage, 7);
  m.at(4, 5) = 2'000;
  ReceiptWindow first = PEGA_VALOR(g, m, 4, kCx);
  EXPECT_TRUE(first.ask_brokerage);
  // The suggestion is limited by both the receipt and the brokerage still open: 2,000 of the 3,000
  // here, then 1,000 against a receipt of 5,000.
  EXPECT_DOUBLE_EQ(first.brokerage, 2'000);
  // Books the first 2,000 in the matrix; the next window works out what is left from the amounts
  // already taken.
  take_receipt(g, m, 4, first.brokerage, 0, 0);
  m.at(5, 5) = 5'000;
  const ReceiptWindow second = PEGA_VALOR(g, m, 5, kCx);
  EXPECT_DOUBLE_EQ(second.brokerage, 1'000);
  EXPECT_EQ(CONF_LIM(second, 1'500, 1),
            "O valor máximo a ser lançado como corretagem é R$ 1000.00");
  EXPECT_EQ(CONF_LIM(second, 1'000, 1), "");
  take_receipt(g, m, 5, 1'000, 0, 0);
  FX_GANHO(g, m, 5, kCx);
  EXPECT_DOUBLE_EQ(m.at(5, 1), 800);  // (5000 - 1000) x 20 %
  // Receipts above the sale value stop the window.
  m.at(6, 5) = 95'000;
  // The receipts now add up to 2,000 + 5,000 + 95,000 = 102,000, above the sale of 100,000.
  EXPECT_TRUE(PEGA_VALOR(g, m, 6, kCx).stop);
}

TEST(GainInstalments, ReinvestmentOnlyWithin180Days) {
  GainRecord g = property(d(15, 3, 2010), d(10, 1, 2023), 800'000, 300'000);
  g.ven_prazo = "S";
  g.val_parte = 100'000;
  g.perart31 = 12.5;
  InstalmentMatrix m = open_matrix(g, kCx);
  ASSERT_EQ(layout_of(g).reinvested, 7);
  // Column 4 is the day of the receipt. Together with the row's month it gives the date measured
  // against the deadline, so it has to be set before the window is asked for.
  m.at(2, 4) = 15;  // 15/02: within the deadline
  m.at(2, 5) = 50'000;
  ReceiptWindow in_time = PEGA_VALOR(g, m, 2, kCx);
  EXPECT_TRUE(in_time.ask_reinvestment);
  EXPECT_DOUBLE_EQ(in_time.reinvestment, 50'000);
  m.at(8, 4) = 1;  // 01/08: 203 days after the sale
  m.at(8, 5) = 50'000;
  Warnings w;
  const ReceiptWindow late = PEGA_VALOR(g, m, 8, kCx, &w);
  EXPECT_FALSE(late.ask_reinvestment);
  ASSERT_EQ(w.size(), 1u);
  // rfind with position 0 tests that the text begins with these words, so the rest of the message
  // may change freely.
  EXPECT_EQ(w[0].rfind("Parcela recebida depois de 180 dias", 0), 0u);
}

TEST(GainInstalments, SharesWithheldTaxReducesTheMonth) {
  GainRecord g;
  g.tipo_bem = kParticipation;
  g.tipopart = 1;
  g.data_ali = d(10, 3, 2023);
  g.val_ali = 100'000;
  g.per_tri = 20;
  g.perimp = 15;
  g.ven_prazo = "S";
  g.peq_valor = "N";
  InstalmentMatrix m = open_matrix(g, kCx);
  ASSERT_EQ(layout_of(g).withheld, 7);
  ASSERT_EQ(layout_of(g).brokerage, 0);
  m.at(4, 5) = 10'000;
  m.at(4, 7) = 50;
  FX_GANHO(g, m, 4, kCx);
  // Withheld tax comes off the tax, not off the base: 10,000 x 20 % stays 2,000, and 2,000 x 15 %
  // - 50 = 250. Read as brokerage, the 50 would have lowered the base to 9,950.
  EXPECT_DOUBLE_EQ(m.at(4, 1), 2'000);  // the withheld tax is no brokerage
  EXPECT_DOUBLE_EQ(m.at(4, 2), 250);
}

TEST(GainInstalments, ReadBackSetsTheLastInstalment) {
  GainRecord g = movable_in_instalments();
  InstalmentMatrix m = open_matrix(g, kCx);
  m.at(3, 5) = 40'000;
  m.at(3, 4) = 10;
  m.at(9, 5) = 60'000;
  // FX_GANHO runs for each month with a receipt before read_back, so the taxable values and taxes
  // are in the matrix when the record takes them.
  FX_GANHO(g, m, 3, kCx);
  FX_GANHO(g, m, 9, kCx);
  Warnings errors;
  read_back(m, g, kCx, &errors);
  EXPECT_EQ(errors.size(), 1u);  // the last month has no day
  EXPECT_EQ(errors[0], "Falta colocar o dia da última parcela");
  // The date of the last instalment stays empty while its day is missing.
  EXPECT_TRUE(g.data_par.empty());
  m.at(9, 4) = 20;
  errors.clear();
  read_back(m, g, kCx, &errors);
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(g.data_par, d(20, 9, 2023));
  EXPECT_DOUBLE_EQ(g.val_recol, 100'000);
  EXPECT_DOUBLE_EQ(g.val_tribu, 20'000);
  EXPECT_DOUBLE_EQ(g.val_imposp, 3'000);
  // Matrix row 9 becomes index 8, since the record counts its months from 0.
  EXPECT_DOUBLE_EQ(g.months[8].rec_mes, 60'000);
  EXPECT_EQ(g.months[8].dia_rec, 20);
  // The record's months give the same matrix back.
  const InstalmentMatrix again = open_matrix(g, kCx);
  // The total row is not stored among the record's months; open_matrix rebuilds it, with no call
  // to FX_GANHO here.
  EXPECT_DOUBLE_EQ(again.at(13, 1), 20'000);
  EXPECT_DOUBLE_EQ(again.at(9, 5), 60'000);
  // More than the sale value is an error, kept as typed.
  m.at(10, 5) = 1'000;
  errors.clear();
  read_back(m, g, kCx, &errors);
  // The test looks at the first message and leaves the number open: October is now the last month
  // with a receipt and has no day.
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors[0].rfind("R$ 101.000,00 recebido nas parcelas é maior", 0), 0u);
}

}  // namespace
}  // namespace kv::capgain
