// The simulator of the complete summary and the exempt capital gains pop-up, driven by
// the keys a user types, with the screens he sees while they are open.
#include "pages/dialogs.h"

#include "rt/vars.h"
#include "screens/pageforms.h"
#include "tax/brackets.h"
#include "tax/calc.h"
#include "tax/tax_test_support.h"
#include "term/keys.h"
#include "toolkit/form.h"
#include "toolkit/get.h"

namespace kv {
namespace {

using testing::TaxFixture;

struct DialogFixture : TaxFixture {
  DialogFixture() {
    for (const char* origins : {"ALJ", "ACJ", "ALJA", "ACJA"})
      RT().vars.assign(origins, Value::array(Array(23, Value(0))), Where::program);
    RT().vars.assign("NT", Value(7), Where::program);
    register_tax_rules();
  }
  // The worked complete declaration: 80,000.00 of income, 12,000.00 withheld, 8,000.00 of
  // social security and 10,000.00 of doctors: base 62,000.00, tax 6,492.87, refund 5,507.13.
  void complete_declaration() {
    set("USAPADRAO", Value("N"));
    company_income(80000, 12000, 8000);
    payment(10, 10000);
    recompute(Change::whole);
    for (const char* name : {"NSDEDUCAO", "NSIMPOSTO", "NSRECEITA"}) set(name, Value(0));
  }
  // What the screen showed when the script ran out (the dialog still open).
  std::string shown_when_waiting(int top, int left, int bottom, int right) {
    return term::dump_frame(device.last_frame(), top, left, bottom, right);
  }
};

TEST(Simulator, ExtraDeductionAndTheIncomeForATargetBalance) {
  DialogFixture f;
  f.complete_declaration();
  bool page_key_ran = false;
  f.term.set_key(K_F5, [&](int) { page_key_ran = true; });
  // 2,000.00 more of deductions: tax(60,000.00) = 16,500.00 - 10,557.13 = 5,942.87, and
  // 12,000.00 paid: -6,057.13. Then a refund above what was paid is refused; 1,000.00 to
  // pay needs tax(base) = 13,000.00: base 85,662.30 (85,662.29 leaves 12,999.99), income
  // 85,662.30 + 18,000.00 of deductions.
  f.device.key(K_F5);
  f.device.type("2000\r-13000\r\r1000\r");
  f.device.key(K_ESC);
  EXPECT_TRUE(FAZINVER("S"));
  EXPECT_FALSE(page_key_ran) << "a page key ran under the simulator";
  EXPECT_TRUE(f.term.hot_key(K_F5)) << "the page keys are not bound again";
  EXPECT_CENTS(f.num("NSDEDUCAO"), 2000);
  EXPECT_CENTS(f.num("NSIMPOSTO"), 1000);
  EXPECT_CENTS(f.num("NSRECEITA"), 103662.30);
  EXPECT_CENTS(tax::annual_table_tax(103662.30 - 18000), 13000);
  EXPECT_FALSE(f.decl->get("LINVER").as_logical());
  // The frame is closed: what was under it shows again.
  EXPECT_EQ(f.term.dump(0, 0, 12, 22), "\n\n\n\n\n\n\n\n\n\n\n\n\n");
}

TEST(Simulator, ShowsTheSimulatedBalanceUnderItsLabel) {
  DialogFixture f;
  f.complete_declaration();
  f.device.type("2000\r");
  EXPECT_THROW(FAZINVER("S"), term::ScriptExhausted);
  EXPECT_EQ(f.shown_when_waiting(0, 0, 12, 22), R"(
 ┌───────────────────┐
 │─── Simulador ─────│
 │ Usando desconto de│
 │          2.000,00 │
 │ o imposto será    │
 │         -6.057,13 │
 │──Cálculo inverso──│
 │Para um imposto de │
 │         -6.057,13 │
 │ A receita deve ser│
 │                   │
 │Use Esc para sair  │
 └───────────────────┘)");
}

TEST(Simulator, RefusedTargetKeepsTheField) {
  DialogFixture f;
  f.complete_declaration();
  // A refund a cent above the tax paid, the box dismissed, then 500.00 to pay.
  f.device.type("\r-12000,01\r\r500\r");
  f.device.key(K_ESC);
  EXPECT_TRUE(FAZINVER("S"));
  // The box names the most that can come back: the tax paid.
  EXPECT_EQ(f.last_box(), "O valor máximo da restituição de imposto é R$      12.000,00");
  EXPECT_CENTS(f.num("NSIMPOSTO"), 500);
  // tax(base) = 12,500.00: base (12,500.00 + 10,557.13) / 27.5% = 83,844.11
  EXPECT_CENTS(f.num("NSRECEITA"), 83844.11 + 18000);
  EXPECT_CENTS(tax::annual_table_tax(f.num("NSRECEITA") - 18000), 12500);
}

TEST(Simulator, OtherAnswersOfTheSimulateFieldAreRefused) {
  struct Case {
    const char* answer;
    bool accepted;
  };
  for (const Case c : {Case{"N", true}, Case{"X", false}}) {
    DialogFixture f;
    f.device.type("\r");  // the explanation's box
    EXPECT_EQ(FAZINVER(c.answer), c.accepted) << c.answer;
  }
}

// The target balance of the simplified page: the income whose tax after the simplified
// discount leaves it, shown in the page's simulation box.
TEST(Simulator, TargetBalanceOfTheSimplifiedForm) {
  DialogFixture f;
  f.company_income(80000, 12000, 8000);
  recompute(Change::whole);
  f.set("NSIMPOSTO", Value(1000));
  Get target = Get::variable(3, 66, "nSImposto", "@Ez 9999,999.99");
  ASSERT_TRUE((*find_field_rule("SIMUL"))(target));
  // 13,000.00 of tax: above the tax where the discount reaches its cap, so the income
  // less the whole discount is taxed: 102,416.64 - 16,754.34 = 85,662.30.
  const double income = f.num("NSRECEITA");
  EXPECT_CENTS(income, 102416.64);
  EXPECT_CENTS(tax::annual_table_tax(income - 16754.34), 13000);
  EXPECT_EQ(f.term.dump(6, 65, 6, 78), "\n 102.416,64");
  // A refund above the tax paid is refused.
  f.set("NSIMPOSTO", Value(-12000.01));
  f.device.keys({K_ENTER});
  EXPECT_FALSE((*find_field_rule("SIMUL"))(target));
  EXPECT_EQ(f.last_box(), "O valor máximo de restituição de imposto é R$    12.000,00");
}

// A form with the exempt capital gains field, as the exempt-income page has it.
struct GainsField : DialogFixture {
  GainsField() {
    set("I3_04GCPVC", Value(500));  // computed by the capital gains of the year
    set("I3_04", Value(0));
    gets.push_back(Get::variable(4, 65, "I3_04", "@Ez 999,999,999.99"));
    gets.back().valid = [](Get& g) { return (*find_field_rule("MOS_CAL_I3_04"))(g); };
  }
  GetList gets;
};

TEST(ExemptGainsPopup, TypedPartsAddToTheComputedOnes) {
  GainsField f;
  // Enter on the field opens the pop-up; two declared parts, Enter through the rest; then
  // Enter leaves the field, which shows the sum.
  f.device.type("\r1000\r2000\r\r\r\r");
  READ(f.gets);
  EXPECT_CENTS(f.num("I3_04GCPV"), 1000);
  EXPECT_CENTS(f.num("I3_04UNIC"), 2000);
  EXPECT_CENTS(f.num("I3_04D"), 3000);
  EXPECT_CENTS(f.num("I3_04C"), 500);
  EXPECT_CENTS(f.num("I3_04"), 3500);
  EXPECT_CENTS(f.num("I13_44"), 3500);  // the exempt total counts it
  EXPECT_EQ(f.term.dump(4, 65, 4, 78), "\n      3.500,00");
  EXPECT_EQ(f.term.dump(6, 0, 11, 79), "\n\n\n\n\n\n");
}

TEST(ExemptGainsPopup, ShowsBothColumnsAndTheirTotals) {
  GainsField f;
  f.device.type("\r1000\r");
  EXPECT_THROW(READ(f.gets), term::ScriptExhausted);
  EXPECT_EQ(f.shown_when_waiting(5, 13, 11, 79), R"(
┌───────────────────────────────────┬─  Informado ─┬─  Calculado ─┐
│05.Bens de pequeno valor           │      1.000,00│        500,00│
│06.Único imóvel nos últimos 5 anos │              │              │
│07.Outros bens imóveis(Val.Redução)│              │              │
│08.Moeda extrangeira em espécie    │              │              │
│                       Totais..... │      1.000,00│        500,00│
└───────────────────────────────────┴──────────────┴──────────────┘)");
}

TEST(ExemptGainsPopup, ArrowsMovePastTheLine) {
  GainsField f;
  f.gets.push_back(Get::variable(19, 65, "I3_21", "@Ez 999,999,999.99"));
  f.device.keys({K_DOWN, K_UP, K_ESC});
  READ(f.gets);
  EXPECT_TRUE(f.device.script_done());
  EXPECT_CENTS(f.num("I3_04D"), 0);
}

TEST(ExemptGainsPopup, OnlyForItsFieldInsideAForm) {
  GainsField f;
  EXPECT_TRUE(MOS_CAL("I3_04"));  // outside a form: nothing opens, no key is read
  EXPECT_TRUE(f.device.script_done());
  Get other = Get::variable(2, 65, "I3_02", "@Ez 999,999,999.99");
  other.valid = [](Get& g) { return MOS_CAL(g.name); };
  GetList gets{other};
  f.device.type("\r");
  READ(gets);
  EXPECT_TRUE(f.device.script_done());
  EXPECT_CENTS(f.num("I3_04"), 0);
}

TEST(Forms, FinalEstateAndDepartureStayComplete) {
  TaxFixture f;
  f.set("USAPADRAO", Value("N"));
  EXPECT_TRUE(MUDA());
  EXPECT_EQ(f.decl->text("USAPADRAO"), "S");
  EXPECT_TRUE(f.decl->flag("LTROCOU"));
  f.set("LTROCOU", Value(false));
  f.set("USAPADRAO", Value("N"));
  f.set("DECFINAL", Value("S"));
  f.device.keys({K_ENTER});
  EXPECT_FALSE(MUDA());
  EXPECT_EQ(f.decl->text("USAPADRAO"), "N");
  EXPECT_EQ(f.last_box(), "A declaração final de espólio só pode ser uma completa");
}

TEST(Forms, AnswersOfTheSummaryPageFields) {
  TaxFixture f;
  f.device.keys({K_ENTER});
  EXPECT_FALSE(VIRA_COMP("X"));
  EXPECT_EQ(f.last_box(), "Informe com 'S'(Sim) ou 'N'(Não) ");
  EXPECT_TRUE(VIRA_COMP("N"));
  EXPECT_EQ(f.decl->text("USAPADRAO"), "S");
  EXPECT_TRUE(VIRA_COMP("s"));
  EXPECT_EQ(f.decl->text("USAPADRAO"), "N");
  f.set("LTROCOU", Value(false));
  EXPECT_TRUE(CONF_PADR("S"));
  EXPECT_TRUE(f.decl->flag("LTROCOU"));
}

TEST(Forms, AnswersOfTheSimulateAndCheckFields) {
  TaxFixture f;
  f.device.keys({K_ENTER});
  EXPECT_FALSE(FAZINVER("?"));
  EXPECT_TRUE(FAZINVER("N"));
  f.device.keys({K_ENTER});
  EXPECT_TRUE(FAZCONF("A"));
  EXPECT_EQ(f.last_box(), "A declaração passa ser conferida automaticamente ao passar nessa tela");
  // Another letter is told and keeps the cursor in the field; passing over it blank is
  // no answer to tell.
  f.device.keys({K_ENTER});
  EXPECT_FALSE(FAZCONF("X"));
  EXPECT_TRUE(f.last_box().starts_with("Informe com 'S'(Sim) ou 'N'(Não) ou 'A'")) << f.last_box();
  EXPECT_TRUE(FAZCONF(" "));
  EXPECT_TRUE(FAZCONF("N"));
}

}  // namespace
}  // namespace kv
