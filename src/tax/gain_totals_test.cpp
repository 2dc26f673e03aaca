// The gains of a declaration computed in its working copies and totalled into its values.
#include "tax/gain_totals.h"

#include "storage/tables.h"
#include "tax/calc.h"
#include "tax/tax_test_support.h"

namespace kv::capgain {
namespace {

using kv::testing::TaxFixture;

// Builds gains and their cost lots as rows of a test declaration, computes them, and checks the
// figures that reach the declaration values. Gains go in as rows of table 7 and their lots as rows
// of table 8, tied by BEM_NRO. Each gain is then recomputed in the working copies, and only after
// that does a totalling have results to read. The remaining tests cover a gain that is refused and
// a declaration that holds no gain.
struct GainsDeclaration : TaxFixture {
  void gain(Fields fields) { row(7, fields); }
  void cost(int number, int movement, Date when, double value, double quantity = 0) {
    row(8, {{"BEM_NRO", Value(number)},
            {"TIPO_OPER", Value(movement)},
            {"DATA_CUST", Value(when)},
            {"VALOR_CUST", Value(value)},
            {"MOV_ACAO", Value(quantity)}});
  }
  void compute(int number) {
    Warnings w;
    std::string refused;
    EXPECT_TRUE(recompute_gain(number, w, refused)) << refused;
  }
};

Date d(int day, int month, int year) { return make_date(year, month, day); }

TEST(GainTotals, EveryKindReachesTheDeclarationLines) {
  GainsDeclaration f;
  f.company_income(40000);
  // 1: the only property, exempt.
  f.gain({{"BEM_NRO", Value(1)},
          {"TIPO_BEM", Value(1)},
          {"CPFALIEN", Value(kv::testing::kTaxpayer)},
          {"DATA_ADQ", Value(d(15, 3, 2010))},
          {"DATA_ALI", Value(d(10, 6, 2023))},
          {"VAL_ALI", Value(400000)},
          {"CUS_ATUAL", Value(200000)},
          {"PARCOMPRA", Value("N")},
          {"VEN_PRAZO", Value("N")},
          {"PEQ_VALOR", Value("N")},
          {"UNIC_IMOV", Value("S")},
          {"USU_440", Value("N")},
          {"NATUOPER", Value("Venda")}});
  // 2: a car, taxed, its tax paid.
  f.gain({{"BEM_NRO", Value(2)},
          {"TIPO_BEM", Value(2)},
          {"BEMBRASIL", Value("S")},
          {"DATA_ADQ", Value(d(1, 2, 2020))},
          {"DATA_ALI", Value(d(5, 5, 2023))},
          {"VAL_ALI", Value(50000)},
          {"CUS_ATUAL", Value(30000)},
          {"VAL_CORR", Value(1000)},
          {"PARCOMPRA", Value("N")},
          {"VEN_PRAZO", Value("N")},
          {"PEQ_VALOR", Value("N")},
          {"IMPPAGO", Value(2850)}});
  // 3: foreign cash, its tax paid counted once.
  f.gain({{"BEM_NRO", Value(3)},
          {"TIPO_BEM", Value(5)},
          {"PARCOMPRA", Value("S")},
          {"VAL_ALI", Value(9000)},
          {"VEN_PRAZO", Value("N")},
          {"IMPPAGO", Value(112.5)}});
  // The cost is an average: 1,000 units for 5,000 and 1,000 for 6,000 make 5.50 each, so the 1,500
  // sold cost 8,250 and the gain is 9,000 - 8,250 = 750. The sale row has a value of 0 because its
  // cost is derived.
  f.cost(3, 1, d(31, 12, 2022), 5000, 1000);
  f.cost(3, 2, d(2, 2, 2023), 6000, 1000);
  f.cost(3, 3, d(10, 5, 2023), 0, 1500);
  // 4: shares, with tax withheld at source.
  f.gain({{"BEM_NRO", Value(4)},
          {"TIPO_BEM", Value(3)},
          {"TIPOPART", Value(1)},
          {"PARCOMPRA", Value("S")},
          {"VAL_ALI", Value(5000)},
          {"VEN_PRAZO", Value("N")},
          {"PEQ_VALOR", Value("N")},
          {"LEI_11083", Value(10)},
          {"IMPPAGO", Value(590)}});
  // Here 200 shares cost 4,000, or 20 each; the 50 sold cost 1,000 and gain 4,000. The 600 of tax
  // is the 10 withheld plus the 590 paid.
  f.cost(4, 1, d(31, 12, 2022), 1000, 100);
  f.cost(4, 2, d(10, 2, 2023), 3000, 100);
  f.cost(4, 3, d(20, 4, 2023), 0, 50);
  // Each gain must have its results in its record before the totalling, which adds up what the
  // records hold.
  for (int n = 1; n <= 4; ++n) f.compute(n);
  recompute(Change::gains);

  EXPECT_CENTS(f.num("I3_04UNICC"), 200000);
  EXPECT_CENTS(f.num("I3_04"), 200000);
  // 19000 - 2850 (car) + 4000 - (590 + 10) (shares).
  EXPECT_CENTS(f.num("I4_02"), 19550);
  EXPECT_CENTS(f.num("I4_12"), 637.50);  // 750 - 112.50
  // Only tax paid is summed here, 3,552.50; the 10 withheld on the shares stays apart in I13_48.
  EXPECT_CENTS(f.num("I13_46"), 2850 + 112.50 + 590);
  EXPECT_CENTS(f.num("I13_48"), 10);
  EXPECT_CENTS(f.num("ENTRADGP"), 400000 + 50000 + 9000 + 5000);
  EXPECT_CENTS(f.num("CUSTOANO"), 8250 + 1000);  // the sales of the lots, dated this year
  EXPECT_CENTS(f.num("CUSTOANT"), 200000 + 30000);
  EXPECT_CENTS(f.num("TOTCORRET"), 1000);
  // The exempt and the exclusive totals of the summary take them.
  EXPECT_CENTS(f.num("I13_45"), 19550 + 637.50);

  // A totalling again over unchanged gains gives the same figures.
  SOMA_NTRIB();
  // I13_48 is added to, so a second run would give 20 if the variable-income totals did not set it
  // again first.
  SOMA_NTRIB();
  EXPECT_CENTS(f.num("I13_48"), 10);
  recompute(Change::gains);
  EXPECT_CENTS(f.num("I13_48"), 10);
  EXPECT_CENTS(f.num("I13_46"), 2850 + 112.50 + 590);
}

TEST(GainTotals, RefusedGainLeavesItsRecordAlone) {
  GainsDeclaration f;
  f.gain({{"BEM_NRO", Value(1)},
          {"TIPO_BEM", Value(2)},
          {"BEMBRASIL", Value("S")},
          {"DATA_ADQ", Value(d(1, 8, 2023))},
          {"DATA_ALI", Value(d(5, 5, 2023))},
          {"VAL_ALI", Value(50000)},
          {"CUS_ATUAL", Value(30000)}});
  Warnings w;
  std::string refused;
  // The sale of 5 May precedes the acquisition of 1 August. The call is made directly because
  // compute expects success.
  EXPECT_FALSE(recompute_gain(1, w, refused));
  EXPECT_NE(refused.find("anterior à da aquisição"), std::string::npos);
  dbf::Table* gains = f.decl->copy(table::gains);
  GainRecord g;
  ASSERT_TRUE(find_gain(*gains, 1, g));
  // The row was created without this result, so 0 shows that the refusal came before any write.
  EXPECT_EQ(g.gan_triv, 0);
  EXPECT_TRUE(
      cost_rows(*f.decl->copy(table::gain_costs), 1).empty());  // no cost row was added either
  // No gain has number 9, which is the other way to be refused.
  EXPECT_FALSE(recompute_gain(9, w, refused));
}

TEST(GainTotals, DeclarationWithoutGainsKeepsItsFigures) {
  TaxFixture f;
  f.set("I4_02", Value(800));
  // Change::gains matters: Change::gain_records would total even without a gain and replace the
  // typed 800.
  recompute(Change::gains);
  EXPECT_CENTS(f.num("I4_02"), 800);
}

}  // namespace
}  // namespace kv::capgain
