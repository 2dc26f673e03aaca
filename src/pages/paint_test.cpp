// What the summary and balance pages show after the chain, as the user sees it.
#include "pages/paint.h"

#include "pages/pages.h"
#include "rt/vars.h"
#include "screens/repaint.h"
#include "screens/templates.h"
#include "storage/tables.h"
#include "tax/calc.h"
#include "tax/rural.h"
#include "tax/tax_test_support.h"
#include "term/keys.h"

namespace kv {
namespace {

using testing::TaxFixture;

struct PageFixture : TaxFixture {
  PageFixture() {
    // The page frame at row 1, column 0.
    RT().vars.assign("NT", Value(1), Where::program);
    RT().vars.assign("ALJ", Value::array(Array{Value(1)}), Where::program);
    RT().vars.assign("ACJ", Value::array(Array{Value(0)}), Where::program);
  }
  std::string line(int row) { return term.dump(row, 0, row, 79); }
  // The summary page's template, drawn at its own origin, with the chain's figures on it.
  void summary_page() {
    for (const char* origins : {"ALJ", "ACJ"})
      RT().vars.assign(origins, Value::array(Array(23, Value(0))), Where::program);
    MTELA(7);
    pages::show_calc(7);
  }
  // Screen rows as a raw string starting with a line break.
  std::string rows(int top, int bottom) { return term.dump(top, 0, bottom, 79); }
};

TEST(SummaryPage, CompleteFormWithARefund) {
  PageFixture f;
  f.set("USAPADRAO", Value("N"));
  f.company_income(80000, 12000, 8000);
  f.payment(10, 10000);
  recompute(Change::whole);
  pages::show_calc(7);
  EXPECT_NE(f.line(2).find("80.000,00"), std::string::npos) << f.line(2);  // I13_01
  EXPECT_NE(f.line(2).find("62.000,00"), std::string::npos) << f.line(2);  // I13_20
  EXPECT_NE(f.line(21).find("Imposto a Restituir"), std::string::npos) << f.line(21);
  EXPECT_NE(f.line(21).find("5.507,13"), std::string::npos) << f.line(21);  // I13_38
  // 12000 paid less 5507.13 back: 6492.87 of tax on 80000, 8.116 %, rounded on line 25
  EXPECT_NE(f.line(7).find("8,12%"), std::string::npos) << f.line(7);
  EXPECT_NE(f.line(24).find("Essa é a melhor opção de formulário"), std::string::npos)
      << f.line(24);
}

TEST(SummaryPage, SimplifiedFormAdvisesTheCompleteOne) {
  PageFixture f;
  f.company_income(80000, 20000, 8000);
  for (int i = 0; i < 3; ++i) f.dependant(21 + i, "D");
  f.payment(10, 20000);
  recompute(Change::whole);
  pages::show_calc(7);
  EXPECT_NE(f.line(11).find("64.000,00"), std::string::npos) << f.line(11);  // I13_20
  EXPECT_NE(f.line(14).find("ATENÇAO!!"), std::string::npos) << f.line(14);
  EXPECT_NE(f.line(17).find("Completo"), std::string::npos) << f.line(17);
  EXPECT_NE(f.line(20).find("Devolução"), std::string::npos) << f.line(20);
  EXPECT_NE(f.line(24).find("Imposto  a  Restituir"), std::string::npos) << f.line(24);
}

TEST(SummaryPage, NoIncomeShowsRatesOfZero) {
  PageFixture f;
  f.set("USAPADRAO", Value("N"));
  recompute(Change::whole);
  pages::show_calc(7);
  EXPECT_NE(f.line(23).find("Sem saldo de Imposto"), std::string::npos) << f.line(23);
  EXPECT_NE(f.line(7).find("0,00%"), std::string::npos) << f.line(7);
}

TEST(SummaryPage, FinalEstateIsAdvisedToStayComplete) {
  PageFixture f;
  f.set("USAPADRAO", Value("N"));
  f.set("DECFINAL", Value("S"));
  f.set("DATAPARTI", Value(make_date(2023, 12, 1)));
  f.company_income(60000, 0, 1000);
  recompute(Change::whole);
  pages::show_calc(7);
  EXPECT_NE(f.line(24).find("Na declaração Final somente uma quota e completa"), std::string::npos)
      << f.line(24);
}

// The complete summary over its template, as the user sees it: each balance names itself
// in its own label cell, line 25 always carries the effective rate, the advice sits right of
// the tax-paid-abroad field, and a departure pays its tax in the one quota it announces.
TEST(SummaryPage, CompleteBoxOverItsTemplate) {
  struct Case {
    const char* name;
    double withheld;
    bool departure;
    const char* shown;  // rows 7 and 18 to 24 of the screen
  };
  const Case cases[] = {
      // 6492.87 of tax on 80000 is 8.116 %: a refund's rate is rounded, the one of a
      // balance to pay (below) cut to its cents.
      {"refund", 12000, false, R"(
│Acumulado do Depend.│06│               │Aliquota Efetiva   │25│          8,12%│
│Pensão Escritura    │16│               │TOTAL IMPOSTO PAGO │35│      12.000,00│
│Pensão Judicial(RRA)│17│               │                   │36│               │
│Livro Caixa         │18│               │Em   Quotas  de    │37│               │
│TOTAL...............│19│      18.000,00│Imposto a Restituir│38│       5.507,13│
└────────────────────┴──┴───────────────┴───────────────────┴──┴───────────────┘
Simulador                                               Mudar para Simples
IR exterior                  Essa é a melhor opção de formulário)"},
      // 80000 - 18000 of deductions: 6492.87 of tax, 100.00 paid, 6392.87 to pay in 8
      {"to pay", 100, false, R"(
│Acumulado do Depend.│06│               │Aliquota Efetiva   │25│          8,11%│
│Pensão Escritura    │16│               │TOTAL IMPOSTO PAGO │35│         100,00│
│Pensão Judicial(RRA)│17│               │    Imposto a PAGAR│36│       6.392,87│
│Livro Caixa         │18│               │Em 8 Quotas  de    │37│         799,10│
│TOTAL...............│19│      18.000,00│                   │38│               │
└────────────────────┴──┴───────────────┴───────────────────┴──┴───────────────┘
Simulador                                               Mudar para Simples
IR exterior                  Essa é a melhor opção de formulário)"},
      // Leaving in December: twelve months of the monthly tables, 9242.88 on 80000 - 8000
      // (a cent above the annual table); the simplified discount would be better, but a
      // departure is complete and pays in the single quota it announces.
      {"departure", 100, true, R"(
│Acumulado do Depend.│06│               │Aliquota Efetiva   │25│         11,55%│
│Pensão Escritura    │16│               │TOTAL IMPOSTO PAGO │35│         100,00│
│Pensão Judicial(RRA)│17│               │    Imposto a PAGAR│36│       9.142,88│
│Livro Caixa         │18│               │Em 1 Quotas  de    │37│       9.142,88│
│TOTAL...............│19│       8.000,00│                   │38│               │
└────────────────────┴──┴───────────────┴───────────────────┴──┴───────────────┘
Simulador                                               Mudar para Simples
IR exterior                  Na declaração de Saida so uma quota e completa)"},
  };
  for (const Case& c : cases) {
    PageFixture f;
    f.set("USAPADRAO", Value("N"));
    if (c.departure) {
      f.set("DECSAIDA", Value("S"));
      f.set("DATASAIDA", Value(make_date(2023, 12, 20)));
      f.set("QTD_QUOTA", Value(5));
    }
    f.company_income(80000, c.withheld, 8000);
    if (!c.departure) f.payment(10, 10000);
    recompute(Change::whole);
    f.summary_page();
    EXPECT_EQ(f.line(7) + f.rows(18, 24), c.shown) << c.name;
    if (c.departure) {
      EXPECT_EQ(f.num("QTD_QUOTA"), 1);
      EXPECT_CENTS(f.num("I13_37"), 9142.88);
    }
  }
}

// The chain repaints the summary after each typed value without drawing the template
// again: what it painted for the earlier figures must not stay beside the new ones.
TEST(SummaryPage, RepaintingLeavesNothingOfTheEarlierBalance) {
  PageFixture f;
  f.set("USAPADRAO", Value("N"));
  f.company_income(80000, 100, 8000);
  f.payment(10, 10000);
  recompute(Change::whole);
  f.summary_page();
  ASSERT_NE(f.line(19).find("Imposto a PAGAR"), std::string::npos) << f.line(19);
  // The complementary tax typed on the page pays it all back and more.
  f.set("I13_31", Value(20000));
  pages::show_calc(7);
  EXPECT_EQ(f.rows(19, 24), R"(
│Pensão Judicial(RRA)│17│               │                   │36│               │
│Livro Caixa         │18│               │Em   Quotas  de    │37│               │
│TOTAL...............│19│      18.000,00│Imposto a Restituir│38│      13.607,13│
└────────────────────┴──┴───────────────┴───────────────────┴──┴───────────────┘
Simulador                                               Mudar para Simples
IR exterior                  Essa é a melhor opção de formulário)");
  // Paid exactly the tax: no balance, said below the box.
  f.set("I13_31", Value(6392.87));
  pages::show_calc(7);
  EXPECT_EQ(f.rows(21, 23), R"(
│TOTAL...............│19│      18.000,00│                   │38│               │
└────────────────────┴──┴───────────────┴───────────────────┴──┴───────────────┘
Simulador    Sem saldo de Imposto                       Mudar para Simples)");
}

// The simplified form's advice box is repainted over the last one: a shorter advice, or
// none, leaves nothing of a longer one.
TEST(SummaryPage, SimplifiedAdviceBoxLeavesNothingOfTheLastOne) {
  PageFixture f;
  f.set("I13_08", Value(80000));
  f.set("I13_35", Value(12000));
  f.set("NSIMPL", Value(7042.87));
  f.set("NCOMPL", Value(6000));
  pages::paint_form_advice(2);
  ASSERT_NE(f.line(20).find("Devolução"), std::string::npos) << f.rows(14, 21);
  f.set("NCOMPL", Value(7042.87));  // both forms alike: a box of four rows
  pages::paint_form_advice(2);
  EXPECT_EQ(f.rows(14, 21), R"(
                                                                     Os dois
                                                                   Formulários
                                                                   tem o mesmo
                                                                   resultado



)");
  f.set("NCOMPL", Value(9000));  // the simplified form is better: no advice asked for
  pages::paint_form_advice(1);
  EXPECT_EQ(f.rows(14, 21), "\n\n\n\n\n\n\n\n");
}

// Right of the simplified summary's value column, below its simulation box, the screen
// around the page shows: what the cash alert and the advice leave empty there takes the
// screen's fill colour, not the colour of the figures.
TEST(SummaryPage, EmptyCellsBelowTheSimulationBoxTakeTheFillColour) {
  PageFixture f;
  RT().vars.assign("CORNORM", Value("N/W"), Where::program);
  RT().vars.assign("CORATEN", Value("R/W"), Where::program);
  RT().vars.assign("COR_ENCH_C", Value("W/B"), Where::program);
  f.set("I13_08", Value(80000));
  f.set("I13_35", Value(12000));
  f.set("NSIMPL", Value(7042.87));
  f.set("NCOMPL", Value(7042.87));
  f.set("SALDO", Value(-100));
  pages::paint_form_advice(2);
  pages::paint_cash_alert_box();
  ASSERT_NE(f.line(10).find("ATENÇAO!!"), std::string::npos) << f.rows(10, 21);
  // The cash is fine and the simplified form is the better one, with no advice asked for.
  f.set("SALDO", Value(5000));
  f.set("INDGAS", Value(50));
  f.set("INDALERTA", Value(10));
  f.set("NCOMPL", Value(9000));
  pages::paint_form_advice(1);
  pages::paint_cash_alert_box();
  EXPECT_EQ(f.rows(10, 21), "\n\n\n\n\n\n\n\n\n\n\n\n");
  // The alert's three rows of 13 cells and the advice's eight rows of 15.
  const struct { int top, bottom, right; } areas[] = {{10, 12, 77}, {14, 21, 79}};
  for (const auto& a : areas)
    for (int row = a.top; row <= a.bottom; ++row)
      for (int col = 65; col <= a.right; ++col)
        EXPECT_EQ(f.term.cell(row, col).attr, term::color_attribute("W/B")) << row << "," << col;
}

TEST(BalancePage, DeficitInTheWarningColour) {
  PageFixture f;
  f.company_income(30000);
  f.set("OUTRDES", Value(50000));
  recompute(Change::whole);
  MOS_BALAN();
  // The alert in the warning colour, the ordinary figures in the normal one.
  RT().vars.assign("CORNORM", Value("W/N"), Where::program);
  RT().vars.assign("CORATEN", Value("R/W"), Where::program);
  MOS_BALAN();
  EXPECT_EQ(f.term.cell(15, 43).attr, term::color_attribute("R/W"));
  EXPECT_EQ(f.term.cell(14, 70).attr, term::color_attribute("W/N"));
  // Uses: 50000 of other expenses and the simplified discount of 6000.
  EXPECT_NE(f.line(14).find("56.000,00"), std::string::npos) << f.line(14);
  EXPECT_NE(f.line(15).find("Déficit de  -86,67"), std::string::npos) << f.line(15);
  EXPECT_NE(f.line(15).find("-26.000,00"), std::string::npos) << f.line(15);
  EXPECT_NE(f.line(16).find("2.500,00"), std::string::npos) << f.line(16);  // receipts a month
}

// The rural debts' totals under their grid: the debt the grid stands on takes its balance
// (start of the year less end of the year, never below 0), and the five totals land in
// the cells of the page's totals rows; the assets' two totals likewise on their page.
TEST(RuralPages, DebtAndAssetTotalsArePaintedInTheirCells) {
  PageFixture f;
  for (const char* origins : {"ALJ", "ACJ"})
    RT().vars.assign(origins, Value::array(Array(23, Value(0))), Where::program);
  f.set("CATVATUAL", Value("S"));
  f.row(18, {{"ATV_BRASIL", Value("S")},
             {"I9R_2", Value(900)},
             {"I9R_3", Value(1000)},
             {"I9R_4", Value(100)},
             {"I9R_5", Value(55)}});  // a balance left from before: it is recomputed
  f.row(18, {{"ATV_BRASIL", Value("S")},
             {"I9R_2", Value(1000)},
             {"I9R_3", Value(400)},
             {"I9R_4", Value(700)}});
  f.row(18, {{"ATV_BRASIL", Value("N")}, {"I9R_2", Value(5000)}, {"I9R_5", Value(5000)}});
  dbf::Table* debts = f.decl->copy(table::rural_debts);
  debts->go_to(2);
  MTELA(17);
  SOMA_DIV("S");
  pages::paint_rural_debt_totals();
  EXPECT_EQ(debts->get("I9R_5").as_number(), 600);
  debts->go_to(1);
  SOMA_DIV("S");
  pages::paint_rural_debt_totals();
  EXPECT_EQ(debts->get("I9R_5").as_number(), 0);  // it grew: no balance
  // The totals sit in the cells of the template's totals rows.
  EXPECT_NE(f.rows(0, 24).find("│    Totais    │      1.900,00│      1.400,00 │"),
            std::string::npos)
      << f.rows(0, 24);
  EXPECT_NE(f.rows(0, 24).find("│        800,00│        600,00│        200,00 │"),
            std::string::npos)
      << f.rows(0, 24);
  f.row(17, {{"ATV_BRASIL", Value("S")}, {"I8R_2", Value(300)}, {"I8R_5", Value(450)}});
  f.row(17, {{"ATV_BRASIL", Value("N")}, {"I8R_2", Value(7000)}});
  MTELA(16);
  SOMA_BEM();
  pages::paint_rural_asset_totals();
  // Only the activity shown: the asset abroad is not counted.
  EXPECT_NE(f.rows(0, 24).find(
                " │        Totais                                300,00          450,00         │"),
            std::string::npos)
      << f.rows(0, 24);
}

// The grid and the field rules, below the pages, repaint their totals through the hook
// the pages register: with none registered nothing is painted; registered, the asset
// totals land under the grid of the screen named and a screen without totals gets none,
// and the income page's totals split the exempt income between holder and dependants.
TEST(RepaintHook, TotalsBelowThePagesArePaintedByThePages) {
  PageFixture f;
  f.row(4, {{"I7_3", Value(1000)}, {"I7_4", Value(2500)}});
  FI7_T();
  set_repaint_hook({});
  repaint_totals(Repaint::assets, 5);
  EXPECT_EQ(f.line(12).find("2.500,00"), std::string::npos) << f.line(12);
  set_repaint_hook(paint_page_totals);
  repaint_totals(Repaint::assets, 8);
  EXPECT_EQ(f.line(12).find("2.500,00"), std::string::npos) << f.line(12);
  repaint_totals(Repaint::assets, 5);
  EXPECT_NE(f.line(12).find("1.000,00"), std::string::npos) << f.line(12);
  EXPECT_NE(f.line(12).find("2.500,00"), std::string::npos) << f.line(12);

  f.row(2, {{"I1_1", Value("J")}, {"I1_11", Value("S")}, {"I1_29", Value(300)}});
  f.row(2, {{"I1_1", Value("D")}, {"I1_11", Value("N")}, {"I1_29", Value(500)}});
  FI1_T();
  repaint_totals(Repaint::income, 0);  // no income page: nothing
  EXPECT_EQ(f.line(20).find("500,00"), std::string::npos) << f.line(20);
  repaint_totals(Repaint::income, 1);
  // The exempt row of the panel: the holder's 300,00 (the total less the dependant's),
  // then the dependant's 500,00.
  EXPECT_EQ(f.line(20), "\n                   300,00          500,00");
  set_repaint_hook({});
}

// The tax page shows what the tax step told, after painting the summary.
TEST(SummaryPage, TheTaxStepsNoticesAreShown) {
  PageFixture f;
  f.company_income(60000);
  f.set("QTD_QUOTA", Value(1));
  f.set("DEBITAUT", Value("S"));
  f.scoped.clock().set(make_date(2024, 5, 11), 0);
  recompute(Change::income);
  f.set("DEBITAUT", Value("S"));
  f.clear_box();
  f.device.keys({K_ENTER});
  pages::show_calc(7);
  EXPECT_EQ(f.last_box(), "Não é permitido débito automático com uma quota após 10/05/2024");
  EXPECT_EQ(f.decl->text("DEBITAUT"), "N");
}

}  // namespace
}  // namespace kv
