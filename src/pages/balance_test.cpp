// The balance page's screens: a detail list shown in its grid (or "Nada declarado"), and
// the living expenses edited in their grid from the expenses field.
#include "pages/balance.h"

#include "rt/vars.h"
#include "tax/calc.h"
#include "tax/tax_test_support.h"
#include "term/keys.h"
#include "toolkit/form.h"
#include "toolkit/get.h"

namespace kv {
namespace {

using testing::TaxFixture;

TEST(BalancePage, NothingDeclaredIsTold) {
  TaxFixture f;
  f.company_income(40000, 1000);
  recompute(Change::whole);
  f.device.keys({K_ENTER});
  EXPECT_TRUE(B_DETAL_5());
  EXPECT_EQ(f.last_box(), "Nada declarado");
}

// A detail list fills this terminal's detail table and shows it in its grid: the taxes
// list has uses, so both shares are shown.
TEST(BalancePage, DetailListInItsGrid) {
  TaxFixture f;
  f.ship_code_tables();
  f.company_income(40000, 1000);
  recompute(Change::whole);
  EXPECT_THROW(B_DETAL_8(), term::ScriptExhausted);
  // 1,000.00 of 40,000.00 received, and of 9,000.00 used (with the simplified discount).
  EXPECT_EQ(term::dump_frame(f.device.last_frame(), 4, 3, 7, 76), R"(
│Discriminação                            VALOR           % DESP % REC.  │
│────────────────────────────────────────┬───────────────┬──────┬────────│
│Imposto retido do Titular               │       1.000,00│ 11,11│  2,50  │
│Total dos Impostos pagos no Ano         │       1.000,00│ 11,11│  2,50  │)");
  f.device.keys({K_ESC});
  ASSERT_TRUE(B_DETAL_8());
  EXPECT_TRUE(f.device.script_done());
  dbf::Error error;
  auto t = dbf::Table::open(native_path(f.folder_text(f.program) + "DETALH00.DBF"),
                            dbf::Mode::shared, error);
  ASSERT_TRUE(t) << error.message;
  t->go_top();
  EXPECT_EQ(TRIM(t->get("DESCRICAO").as_text()), "Imposto retido do Titular");
  EXPECT_CENTS(t->get("VALORDOC").as_number(), 1000);
}

// Ctrl+Enter on the living-expenses field edits the monthly expense rows in their grid;
// the field and the balance then count them twelve times.
TEST(BalancePage, LivingExpensesEditedInTheirGrid) {
  TaxFixture f;
  f.ship_code_tables();
  RT().vars.assign("NT", Value(10), Where::program);
  for (const char* origins : {"ALJ", "ACJ"})
    RT().vars.assign(origins, Value::array(Array(23, Value(0))), Where::program);
  f.company_income(40000);
  f.row(10, {{"DESCRITEM", Value("APARTAMENTO")}, {"VALODESP", Value(100)}});
  f.row(10, {{"DESCRITEM", Value("CARRO")}, {"VALODESP", Value(50)}});
  recompute(Change::whole);
  f.term.set_key(K_CTRL_ENTER, [](int) { POEDESP(); });
  GetList gets{Get::variable(6, 64, "DESPNAO", "@EZ 9999,999,999.99")};
  // The first row's monthly amount becomes 200.00.
  f.device.keys({K_CTRL_ENTER, K_RIGHT, K_RIGHT});
  f.device.type("200\r");
  EXPECT_THROW(READ(gets), term::ScriptExhausted);
  EXPECT_EQ(term::dump_frame(f.device.last_frame(), 9, 11, 12, 73), R"(
Descricao bem             Tipo                      V.Mensal  │
─────────────────────────┬─────────────────────────┬──────────┤
APARTAMENTO              │                         │    200,00│
CARRO                    │                         │     50,00│)");
  // Again to the end: Esc leaves the grid, Enter the field.
  f.device.keys({K_CTRL_ENTER, K_RIGHT, K_RIGHT});
  f.device.type("200\r");
  f.device.keys({K_ESC, K_ENTER});
  READ(gets);
  EXPECT_CENTS(f.num("DESPNAO"), 250 * 12);
  EXPECT_EQ(f.term.dump(6, 64, 6, 78), "\n       3.000,00");
  // The uses count them: 3,000.00 and the simplified discount of 8,000.00.
  EXPECT_CENTS(f.num("DESPESA"), 11000);
}

}  // namespace
}  // namespace kv
