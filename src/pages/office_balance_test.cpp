// The keys of the balance page (detail lists by Alt+F(n) and by their second keys Alt+(n),
// the living expenses by Ctrl+Enter) and of the office page (the findings drawn under the
// form, which takes the very first key; Ctrl+Enter on the portal password), run on the
// memory terminal over a loaded taxpayer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "pages/pages.h"
#include "pages/pages_test_support.h"
#include "rt/names.h"
#include "rt/text.h"
#include "storage/tables.h"
#include "term/keys.h"
#include "term/memory.h"

namespace kv {
namespace {

using test::PageRows;

class PageKeys : public PageRows {
 protected:
  // Runs the page with the keys, keeping the screen as it is when each key is read.
  void run_page(int page, int option, std::vector<int> keys) {
    put_value(var::OPCIR_1, Value(option));
    seen.clear();
    status.clear();
    term.set_after_key_hook([this](int key) {
      seen.push_back(term.dump(0, 0, term::kRows - 1, term::kCols - 1));
      status.push_back(utf8_from_cp1252(term.status_text(term.current_window(), 1)));
      return key;
    });
    for (int key : keys) device.key(key);
    MTELA(page);
    GTELA(page);
    term.set_after_key_hook({});
    EXPECT_TRUE(device.script_done());
  }
  void company_income(Declaration& d, double amount) {
    dbf::Table* income = d.copy(table::income);
    ASSERT_TRUE(income && income->append_blank());
    ASSERT_TRUE(income->put("CPF", Value(test::kCpf)) && income->put("I1_1", Value("J")) &&
                income->put("I1_11", Value("S")) && income->put("I1_4", Value(amount)) &&
                income->put("I1_5", Value(amount / 20)) && income->put("I1_6", Value(amount / 10)));
    income->unlock();
  }
  std::vector<std::string> seen;    // the screen at each key read
  std::vector<std::string> status;  // and the help on the status line
};

bool shows(const std::string& screen, const char* text) {
  return screen.find(text) != std::string::npos;
}

// Each detail list opens by its function key and by its second key, shows its rows in the
// detail grid, and Esc gives the balance form back.
TEST_F(PageKeys, DetailListsOpenByBothKeys) {
  struct Case {
    int key;
    const char* row;     // a row of the list
    const char* header;  // the share column of the grid's layout
  };
  const Case cases[] = {
      {K_ALT_F1, "Recebido de P.Jurídica pelo Titular", "% REC."},
      {K_ALT_1, "Recebido de P.Jurídica pelo Titular", "% REC."},
      {K_ALT_F7, " Variação Patrimonial total", "% REC."},
      {K_ALT_F8, "Imposto retido do Titular", "% DESP"},
      {K_ALT_9, "Contribuição previdenciária Oficial", "% DESP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    Declaration d(11);
    load(d);
    d.put("USAPADRAO", Value("N"));
    company_income(d, 60000.0);
    // The declaration window's own binding of a key stands again once the page ends.
    bool window_key = false;
    term.set_key(K_ALT_F2, [&](int) { window_key = true; });
    // The list's key in the first field, Esc in the grid, Esc on the page.
    run_page(10, 72, {c.key, K_ESC, K_ESC});
    term.run_hot_key(K_ALT_F2);
    EXPECT_TRUE(window_key);
    term.set_key(K_ALT_F2, {});
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_TRUE(shows(seen[1], c.row)) << seen[1];
    EXPECT_TRUE(shows(seen[1], c.header)) << seen[1];
    // Back on the page the grid is gone and the page ends by the last Esc.
    EXPECT_FALSE(shows(seen[2], c.row)) << seen[2];
    EXPECT_TRUE(shows(seen[2], "R E C E I T A S")) << seen[2];
    EXPECT_EQ(int_value(var::ULTTECLA), K_ESC);
    d.close_copies();
  }
}

// The declaration window's keys stand again also when the page is left by an error (here
// the keys run out while the form is read).
TEST_F(PageKeys, DeclarationKeysStandAgainAfterAnError) {
  Declaration d(11);
  load(d);
  bool window_key = false;
  term.set_key(K_ALT_F2, [&](int) { window_key = true; });
  put_value(var::OPCIR_1, Value(72));
  MTELA(10);
  EXPECT_THROW(GTELA(10), term::ScriptExhausted);
  EXPECT_NO_THROW(term.run_hot_key(K_ALT_F2));
  EXPECT_TRUE(window_key);
  term.set_key(K_ALT_F2, {});
  d.close_copies();
}

// The second keys are named on the page itself, since the status line belongs to the
// help of the field being read.
TEST_F(PageKeys, BalancePageNamesTheSecondKeys) {
  Declaration d(11);
  load(d);
  run_page(10, 72, {K_ESC});
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(shows(seen[0], "AltF(nro) ou Alt(nro)=Detalhes")) << seen[0];
  EXPECT_TRUE(shows(seen[0], "Ctrl Enter (ou Ctrl J)")) << seen[0];
  d.close_copies();
}

// The answer whether the balance counts only the simplified discount stands in the blank
// of the label "Despesas lançadas AltF9"; in the complete form there is no such answer and
// the label reads whole.
TEST_F(PageKeys, SimplifiedDiscountAnswerOnlyInTheSimplifiedForm) {
  for (const char* form : {"S", "N"}) {
    SCOPED_TRACE(form);
    Declaration d(11);
    load(d);
    d.put("USAPADRAO", Value(form));
    d.put("SO_SIMPLES", Value("S"));
    run_page(10, 72, {K_ESC});
    ASSERT_EQ(seen.size(), 1u);
    const std::string label = *form == 'S' ? "Despesas lançadasSAltF9" : "Despesas lançadas AltF9";
    EXPECT_TRUE(shows(seen[0], label.c_str())) << seen[0];
    d.close_copies();
  }
}

// Ctrl+Enter on the living expenses opens their grid; what is typed there becomes the
// year's living expenses (twelve months) and stays when the field is left.
TEST_F(PageKeys, LivingExpensesAreEditedFromTheirField) {
  Declaration d(11);
  load(d);
  d.put("USAPADRAO", Value("N"));
  std::vector<int> keys = {K_ENTER, K_ENTER, K_CTRL_ENTER};  // OUTREC, IMPOANTER, DESPNAO
  for (char c : std::string("CASA")) keys.push_back(c);
  keys.push_back(K_ENTER);
  for (char c : std::string("CONDOMINIO")) keys.push_back(c);
  keys.push_back(K_ENTER);
  for (char c : std::string("500")) keys.push_back(c);
  keys.insert(keys.end(), {K_ENTER, K_ESC, K_ENTER, K_ESC});
  run_page(10, 72, keys);
  EXPECT_DOUBLE_EQ(d.number("DESPNAO"), 6000.0);
  dbf::Table* expenses = d.copy(table::living_expenses);
  ASSERT_NE(expenses, nullptr);
  expenses->go_top();
  ASSERT_FALSE(expenses->eof());
  EXPECT_EQ(TRIM(expenses->get("DESCRITEM").as_text()), "CASA");
  EXPECT_DOUBLE_EQ(expenses->get("VALODESP").as_number(), 500.0);
  // The grid stood inside the frame that says what the list is for.
  bool framed = false;
  for (const std::string& s : seen) framed = framed || shows(s, "Anote o valor MENSAL");
  EXPECT_TRUE(framed);
  d.close_copies();
}

// A page key pressed in the living-expenses grid ends the grid and the balance page at
// once, and the page loop goes where the key leads.
TEST_F(PageKeys, PageKeyInTheLivingExpensesGridEndsThePage) {
  Declaration d(11);
  load(d);
  d.put("USAPADRAO", Value("N"));
  // OUTREC, IMPOANTER, then Ctrl+Enter on DESPNAO; Alt+F1 (the notes page) in the grid.
  run_page(10, 72, {K_ENTER, K_ENTER, K_CTRL_ENTER, K_ALT_F1});
  EXPECT_EQ(int_value(var::ULTTECLA), K_ALT_F1);
  EXPECT_TRUE(named_value(var::TECLAMUDA).as_logical());
  d.close_copies();
}

// Esc in the living-expenses grid gives the balance form back, and a later end of the
// form (PgDn) repeats the page's pass instead of being taken for an Esc on the page.
TEST_F(PageKeys, EscInTheLivingExpensesGridKeepsThePage) {
  Declaration d(11);
  load(d);
  d.put("USAPADRAO", Value("N"));
  run_page(10, 72, {K_ENTER, K_ENTER, K_CTRL_ENTER, K_ESC, K_PGDN, K_ESC});
  ASSERT_EQ(seen.size(), 6u);
  EXPECT_TRUE(shows(seen[5], "R E C E I T A S")) << seen[5];
  EXPECT_EQ(int_value(var::ULTTECLA), K_ESC);
  d.close_copies();
}

// The office page draws the findings under its form and gives the form the very first key.
TEST_F(PageKeys, OfficePageShowsFindingsAndTakesTheFirstKey) {
  Declaration d(11);
  load(d);
  dbf::Table* findings = d.copy(table::findings);
  ASSERT_TRUE(findings && findings->append_blank());
  ASSERT_TRUE(findings->put("CPF", Value(test::kCpf)) &&
              findings->put("OBSERV", Value("Falta o CPF do dependente")) &&
              findings->put("CODERR", Value(12)));
  findings->unlock();
  std::vector<int> keys = {K_DOWN};  // from the status to the company
  for (char c : std::string("ACME")) keys.push_back(c);
  keys.insert(keys.end(), {K_ENTER, K_ESC});
  run_page(11, 62, keys);
  EXPECT_EQ(TRIM(d.text("EMPRESA")), "ACME");
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(shows(seen[0], "Falta o CPF do dependente")) << seen[0];
  EXPECT_TRUE(shows(seen[0], "Estatus:")) << seen[0];
  EXPECT_EQ(int_value(var::TELA), 0);
  d.close_copies();
}

// Ctrl+Enter on the portal password opens the login page in the browser, whose address
// must be https; the password itself goes nowhere.
TEST_F(PageKeys, PortalPasswordOpensTheLoginPage) {
  struct Case {
    const char* address;
    const char* message;  // what the status line or the box says
  };
  const Case cases[] = {
      {"https://portal.example.com/autenticacao/login/", "Entre no e-CAC com o CPF 111.444.777-35"},
      {"http://portal.example.com/login", "O endereço do portal e-CAC deve começar com https://"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    Declaration d(11);
    load(d);
    ::setenv("KV_ECAC_LOGIN", c.address, 1);
    put_value(var::NAVEGADOR, Value("true"));  // a program that takes the address and ends
    put_value(var::CTEXT1, Value(""));
    // The taxpayer's access code and password are kept; with no WebDriver to fill the
    // page the login page opens as it is, and a box says that nothing was filled.
    put_value("CODACESSO", Value("AB12CD34EF56"));
    put_value("SENACESSO", Value("senha-1"));
    ::setenv("KV_CHROMEDRIVER", "/nao/existe/chromedriver", 1);
    std::vector<int> keys(12, K_DOWN);  // down to the password, the last field
    keys.push_back(K_CTRL_ENTER);
    keys.push_back(K_ENTER);  // the box: nothing filled, or the refused address
    keys.push_back(K_ESC);
    run_page(11, 62, keys);
    ::unsetenv("KV_ECAC_LOGIN");
    ::unsetenv("KV_CHROMEDRIVER");
    const std::string told = utf8_from_cp1252(text_value(var::CTEXT1));
    bool on_status = false;
    for (const std::string& s : status) on_status = on_status || shows(s, c.message);
    EXPECT_TRUE(on_status || told.find(c.message) != std::string::npos) << told;
    d.close_copies();
  }
}

}  // namespace
}  // namespace kv
