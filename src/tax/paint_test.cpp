// What the summary and balance pages show after the chain, as the user sees it.
#include "tax/paint.h"

#include "rt/vars.h"
#include "tax/calc.h"
#include "tax/tax_test_support.h"

namespace kv {
namespace {

using testing::TaxFixture;

// Runs the whole calculation on small declarations and reads the resulting pages back as text from
// the test terminal. The constructor sets up the page frame the painters take their origin from:
// NT selects element 1 of ALJ and ACJ. Each test fills in values, recomputes, and only then paints
// with CALC(7, 1) or MOS_BALAN, because painting shows what the recomputation left. Checks search
// a whole 80-column row, so they fix the row of a text but not its column.
struct PageFixture : TaxFixture {
  PageFixture() {
    // The page frame at row 1, column 0.
    RT().vars.assign("NT", Value(1), Where::program);
    RT().vars.assign("ALJ", Value::array(Array{Value(1)}), Where::program);
    RT().vars.assign("ACJ", Value::array(Array{Value(0)}), Where::program);
  }
  std::string line(int row) { return term.dump(row, 0, row, 79); }
};

TEST(SummaryPage, CompleteFormWithARefund) {
  PageFixture f;
  f.set("USAPADRAO", Value("N"));
  f.company_income(80000, 12000, 8000);
  f.payment(10, 10000);
  recompute_whole_declaration();
  CALC(7, 1);
  EXPECT_NE(f.line(2).find("80.000,00"), std::string::npos) << f.line(2);  // I13_01
  // The base is 80,000 less the 8,000 and the payment of 10,000, which gives 62,000.
  EXPECT_NE(f.line(2).find("62.000,00"), std::string::npos) << f.line(2);  // I13_20
  EXPECT_NE(f.line(21).find("Imposto a Restituir"), std::string::npos) << f.line(21);
  EXPECT_NE(f.line(21).find("5.507,13"), std::string::npos) << f.line(21);  // I13_38
  EXPECT_NE(f.line(23).find("Aliquota Efetiva"), std::string::npos) << f.line(23);
  // 12000 paid less 5507.13 back: 6492.87 of tax on 80000
  EXPECT_NE(f.line(23).find("8,11%"), std::string::npos) << f.line(23);
  // 6,492.87 / 80,000 is 8.116 %, so the expected 8,11% also shows that the rate is cut and not
  // rounded to 8,12%.
  EXPECT_NE(f.line(24).find("Essa é a melhor opção de formulário"), std::string::npos)
      << f.line(24);
}

TEST(SummaryPage, SimplifiedFormAdvisesTheCompleteOne) {
  PageFixture f;
  f.company_income(80000, 20000, 8000);
  for (int i = 0; i < 3; ++i) f.dependant(21 + i, "D");
  f.payment(10, 20000);
  recompute_whole_declaration();
  CALC(7, 1);
  // The simplified base is 80,000 less 20 %, or 64,000. The complete form would already be at
  // 52,000 after the 8,000 and the 20,000, before any dependant, hence the advice to change.
  EXPECT_NE(f.line(11).find("64.000,00"), std::string::npos) << f.line(11);  // I13_20
  EXPECT_NE(f.line(14).find("ATENÇAO!!"), std::string::npos) << f.line(14);
  EXPECT_NE(f.line(17).find("Completo"), std::string::npos) << f.line(17);
  EXPECT_NE(f.line(20).find("Devolução"), std::string::npos) << f.line(20);
  EXPECT_NE(f.line(24).find("Imposto  a  Restituir"), std::string::npos) << f.line(24);
}

TEST(SummaryPage, NoIncomeShowsRatesOfZero) {
  PageFixture f;
  f.set("USAPADRAO", Value("N"));
  recompute_whole_declaration();
  CALC(7, 1);
  // With no income there is nothing to divide the tax by, so the rate must appear as a word.
  EXPECT_NE(f.line(21).find("Sem saldo de Imposto"), std::string::npos) << f.line(21);
  EXPECT_NE(f.line(23).find("Zero"), std::string::npos) << f.line(23);
}

TEST(SummaryPage, FinalEstateIsAdvisedToStayComplete) {
  PageFixture f;
  f.set("USAPADRAO", Value("N"));
  f.set("DECFINAL", Value("S"));
  f.set("DATAPARTI", Value(make_date(2023, 12, 1)));
  // Deductions of 1,000 are far below the 12,000 of a 20 % discount, so the advice to stay
  // complete comes from the final declaration and not from the comparison.
  f.company_income(60000, 0, 1000);
  recompute_whole_declaration();
  CALC(7, 1);
  EXPECT_NE(f.line(24).find("Na declaração Final somente uma quota e completa"), std::string::npos)
      << f.line(24);
}

TEST(BalancePage, DeficitInTheWarningColour) {
  PageFixture f;
  f.company_income(30000);
  f.set("OUTRDES", Value(50000));
  recompute_whole_declaration();
  MOS_BALAN();
  // The alert in the warning colour, the ordinary figures in the normal one.
  RT().vars.assign("CORNORM", Value("W/N"), Where::program);
  // The two colours must differ for the attribute checks to tell the alert from an ordinary
  // figure, and the page is painted again to pick them up.
  RT().vars.assign("CORATEN", Value("R/W"), Where::program);
  MOS_BALAN();
  EXPECT_EQ(f.term.cell(15, 43).attr, term::color_attribute("R/W"));
  EXPECT_EQ(f.term.cell(14, 70).attr, term::color_attribute("W/N"));
  // Uses: 50000 of other expenses and the simplified discount of 6000.
  EXPECT_NE(f.line(14).find("56.000,00"), std::string::npos) << f.line(14);
  // 30,000 less 56,000 is -26,000, and 26,000 / 30,000 is 86.67 % of the income.
  EXPECT_NE(f.line(15).find("Déficit de  -86.67"), std::string::npos) << f.line(15);
  EXPECT_NE(f.line(15).find("-26.000,00"), std::string::npos) << f.line(15);
  // 30,000 / 12 = 2,500.
  EXPECT_NE(f.line(16).find("2.500,00"), std::string::npos) << f.line(16);  // receipts a month
}

}  // namespace
}  // namespace kv
