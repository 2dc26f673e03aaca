// What the table grid opens over its row, on the memory terminal: the detail form of an
// income line, the instalments question of a property, the cash book's two-key
// order, the folder handed to a folder form, and the mouse.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "dbf/workspace.h"
#include "grid/carne.h"
#include "grid/cl5browse.h"
#include "grid/test_support.h"
#include "lookups/lookups.h"
#include "rt/date.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/structures.h"
#include "term/keys.h"
#include "toolkit/form.h"
#include "toolkit/get.h"
#include "toolkit/test_support.h"

namespace kv {
namespace {

using grid::test::add;
using grid::test::numbers;
using grid::test::texts;

constexpr int kMarker = 5000;  // a key no one reads: the screen is kept when it arrives

class GridFormsTest : public test::ToolkitTest {
 protected:
  dbf::testing::TempDir dir;
  grid::GridContext cx;

  void SetUp() override {
    // The origins the frames and panels set (the program starts them at 0).
    for (auto name : {"ALJ", "ACJ", "ALJA", "ACJA", "ALJB", "ACJB"})
      put_value(name, Value::array(Array(23, Value(0))));
  }
  grid::GridScreen screen(int code, int variant = 0) {
    auto s = grid::grid_screen(code, variant, cx);
    EXPECT_TRUE(s);
    return *s;
  }
  GridEnd run(const grid::GridScreen& s, dbf::Table& t) {
    return CL5BROWSE(s, t, [](int) -> dbf::Table* { return nullptr; });
  }
};

// ---- the detail form of an income line (Alt+=)

TEST_F(GridFormsTest, DetailFormStartsOnTheGridsColumnAndWritesWhatIsTyped) {
  auto t = grid::test::year_table(dir, 2);
  add(*t, {{"I1_1", Value("J")},
           {"I1_2", Value("EMPRESA ALFA")},
           {"I1_4", Value(1000)},
           {"I1_43", Value(50)}});
  put_value(var::I1_1, Value("J"));
  snapshot_on(kMarker, {3, 0, 24, 79});
  device.keys({K_RIGHT, K_ALT_EQUALS});  // on "Rendimentos"
  device.type("2500");
  device.key(K_ENTER);  // on to "Previdência"
  device.type("300");
  device.keys({K_ENTER, kMarker, K_ESC, K_ESC});
  run(screen(1), *t);
  t->go_top();
  EXPECT_EQ(t->get("I1_4").as_number(), 2500);
  EXPECT_EQ(t->get("I1_6").as_number(), 300);
  EXPECT_EQ(t->get("I1_43").as_number(), 0);  // no exempt retirement: no 13th of it either
  ASSERT_EQ(snapshots.size(), 1u);
  const std::string& form = snapshots[0];
  EXPECT_NE(form.find(" Rendimentos           2.500,00 Previdência             300,00"),
            std::string::npos)
      << form;
  EXPECT_NE(form.find("RENDIMENTOS ISENTOS E NAO TRIBUTAVEIS"), std::string::npos) << form;
  EXPECT_EQ(form.find("CPF dependente"), std::string::npos) << form;  // the holder's screen
}

TEST_F(GridFormsTest, DetailFormIsReadAgainUntilEscape) {
  auto t = grid::test::year_table(dir, 2);
  add(*t, {{"I1_1", Value("D")},
           {"I1_2", Value("FONTE DO DEPENDENTE")},
           {"I1_17", Value(80)},
           {"I1_43", Value(20)}});
  put_value(var::I1_1, Value("D"));
  snapshot_on(kMarker, {3, 0, 24, 79});
  device.keys({K_RIGHT, K_ALT_EQUALS});  // on the payer: the form starts on its first input
  device.type("100");
  device.keys({K_PGDN, kMarker});  // the read ends saving; the form is read again
  device.keys({K_UP, K_ESC, K_ESC});
  run(screen(2), *t);
  t->go_top();
  EXPECT_EQ(t->get("I1_4").as_number(), 100);
  EXPECT_EQ(t->get("I1_43").as_number(), 20);  // kept beside an exempt retirement
  ASSERT_EQ(snapshots.size(), 1u);
  EXPECT_NE(snapshots[0].find(" CPF dependente"), std::string::npos) << snapshots[0];
  EXPECT_NE(snapshots[0].find("80,00"), std::string::npos) << snapshots[0];  // I1_17 shown
}

TEST_F(GridFormsTest, DetailFormNeedsThePayersName) {
  auto t = grid::test::year_table(dir, 2);
  add(*t, {{"I1_1", Value("J")}, {"I1_4", Value(10)}});
  put_value(var::I1_1, Value("J"));
  device.keys({K_ALT_EQUALS, K_ENTER, K_ESC});
  run(screen(1), *t);
  EXPECT_EQ(text_value(var::CTEXT1),
            cp1252("Preencha o nome da fonte pagadora antes de usar esse recurso!"));
  EXPECT_TRUE(device.script_done());
  EXPECT_EQ(numbers(*t, "I1_4"), (std::vector<double>{10}));
}

// ---- with the tables in their work areas: the office look-ups (Alt+F1, Alt+B) and the
// accumulated income's form, whose tax rule reads the income table

class GridAreasTest : public GridFormsTest {
 protected:
  dbf::Workspace areas;
  void SetUp() override {
    GridFormsTest::SetUp();
    RT().areas = &areas;
  }
  void TearDown() override {
    areas.close_all();
    RT().areas = nullptr;
  }
  // Opens a table of the catalogue's structure n in work area `area`, created empty.
  // The shipped tables (the banks) have the structure of their file stem.
  dbf::Table& open(int area, int n, const std::string& file) {
    const TableDef* def = n == 55 ? shipped_structure("BANCOS") : table_structure(n);
    EXPECT_NE(def, nullptr);
    dbf::Error error;
    EXPECT_TRUE(dbf::Table::create(dir.file(file), def->fields, error)) << error.message;
    EXPECT_TRUE(areas.select(area));
    EXPECT_TRUE(areas.use(dir.file(file), {}, dbf::Mode::exclusive));
    return *areas.current();
  }
};

TEST_F(GridAreasTest, PayerPickedFromTheOfficeListBecomesAnIncomeLine) {
  dbf::Table& sources = open(74, 74, "AUXFON.DBF");
  add(sources, {{"NOME", Value("CLINICA BOA SAUDE")}, {"CGCCPF", Value("11.222.333/0001-81")}});
  dbf::Table& income = open(22, 2, "TMP_0201.DBF");
  add(income, {{"I1_1", Value("J")}, {"I1_2", Value("EMPRESA ALFA")}});
  put_value(var::I1_1, Value("J"));
  put_value(var::I1_11, Value("S"));
  device.keys({K_ALT_F1, K_ENTER, K_ESC});
  run(screen(1), income);
  EXPECT_EQ(texts(income, "I1_2"), (std::vector<std::string>{"EMPRESA ALFA", "CLINICA BOA SAUDE"}));
  EXPECT_EQ(texts(income, "I1_3"), (std::vector<std::string>{"", "11.222.333/0001-81"}));
  EXPECT_EQ(areas.selected(), 22);  // back on the income table
}

TEST_F(GridAreasTest, PayeePickedFromTheOfficeListBecomesAPayment) {
  dbf::Table& payees = open(53, 53, "AUXPAG.DBF");
  add(payees, {{"NOME", Value("DR JOSE DENTISTA")},
               {"CGCCPF", Value("111.444.777-35")},
               {"CODIGO", Value(10)}});
  dbf::Table& payments = open(26, 6, "TMP_0601.DBF");
  device.keys({K_ALT_F4, K_ENTER, K_ESC});
  run(screen(4), payments);
  EXPECT_EQ(texts(payments, "I6_1"), (std::vector<std::string>{"DR JOSE DENTISTA"}));
  EXPECT_EQ(numbers(payments, "I6_3"), (std::vector<double>{10}));
  EXPECT_EQ(areas.selected(), 26);
}

// The banks of the office list in number and name order.
void add_banks(dbf::Table& banks, const dbf::testing::TempDir& dir) {
  add(banks, {{"NUMBAN", Value("001")},
              {"NOMEBAN", Value("BANCO DO BRASIL SA")},
              {"CNPJBAN", Value("00.000.000/0001-91")}});
  add(banks, {{"NUMBAN", Value("104")},
              {"NOMEBAN", Value("CAIXA ECONOMICA FEDERAL")},
              {"CNPJBAN", Value("00.360.305/0001-04")}});
  add(banks, {{"NUMBAN", Value("237")},
              {"NOMEBAN", Value("BANCO BRADESCO SA")},
              {"CNPJBAN", Value("60.746.948/0001-12")}});
  ASSERT_TRUE(banks.create_order(dir.file("BANCOS.cdx"), "NUMBAN"));
  ASSERT_TRUE(banks.create_order(dir.file("BANCOSB.cdx"), "upper(NOMEBAN)"));
}

TEST_F(GridAreasTest, BankListOpensOnThePayersNameAndFillsTheRow) {
  add_banks(open(55, 55, "BANCOS.DBF"), dir);
  dbf::Table& income = open(22, 2, "TMP_0201.DBF");
  add(income, {{"I1_1", Value("J")}, {"I1_2", Value("caixa")}});
  put_value(var::I1_1, Value("J"));
  device.keys({K_ALT_B, K_ENTER, K_ESC});
  run(screen(1), income);
  EXPECT_EQ(texts(income, "I1_2"), (std::vector<std::string>{"CAIXA ECONOMICA FEDERAL"}));
  EXPECT_EQ(texts(income, "I1_3"), (std::vector<std::string>{"00.360.305/0001-04"}));
  EXPECT_EQ(areas.selected(), 22);
}

TEST_F(GridAreasTest, BankListOfTheRuralAccountsOpensOnTheBanksNumber) {
  add_banks(open(55, 55, "BANCOS.DBF"), dir);
  dbf::Table& accounts = open(41, 21, "TMP_2101.DBF");
  add(accounts, {{"COD_CONTA", Value(1)}, {"NRO_BANCO", Value("104")}});
  device.keys({K_RIGHT, K_ALT_B, K_ENTER, K_ESC});  // on the bank number
  run(screen(39), accounts);
  // First neither by number nor by name: the list opened on the row's bank.
  EXPECT_EQ(texts(accounts, "NOM_BANCO"), (std::vector<std::string>{"CAIXA ECONOMICA FEDERAL"}));
  EXPECT_EQ(texts(accounts, "NRO_BANCO"), (std::vector<std::string>{"104"}));
  EXPECT_EQ(areas.selected(), 41);
}

TEST_F(GridAreasTest, AccumulatedIncomeFormComputesItsTotalsAndEndsTheGrid) {
  dbf::Table* t = &open(22, 2, "TMP_0201.DBF");
  add(*t, {{"I1_1", Value("A")}, {"I1_2", Value("INSS ATRASADOS")}, {"TIPOCR", Value("S")}});
  put_value(var::I1_1, Value("A"));
  snapshot_on(kMarker, {3, 0, 12, 79});
  device.keys({K_RIGHT, K_ALT_EQUALS});  // on "Rendimentos"
  device.type("5000");
  device.keys({K_ENTER, kMarker, K_ESC});  // the form's Esc also ends the grid
  EXPECT_EQ(run(screen(20, 12), *t).key, K_ESC);
  EXPECT_TRUE(device.script_done());
  EXPECT_EQ(int_value(var::ULTTECLA), K_ESC);
  t->go_top();
  EXPECT_EQ(t->get("I1_4").as_number(), 5000);
  EXPECT_EQ(t->get("I1_25").as_number(), 5000);  // taxed in the annual adjustment
  EXPECT_EQ(t->get("I1_20").as_number(), 0);
  ASSERT_EQ(snapshots.size(), 1u);
  EXPECT_NE(snapshots[0].find(" Total Tributado       5.000,00"), std::string::npos)
      << snapshots[0];
}

// ---- properties (Alt+P; Alt+Q opens the property's data, see the declaration grids)

TEST_F(GridFormsTest, InstalmentsAreOfferedOnlyForRealEstate) {
  struct Case {
    const char* group;
    const char* code;
    bool asked;
  };
  for (const Case& c : {Case{"01", "11", true}, Case{"01", "98", true}, Case{"01", "99", false},
                        Case{"06", "01", false}}) {
    auto t = grid::test::year_table(dir, 4);
    add(*t, {{"I7_2", Value("BEM")}, {"GRPO", Value(c.group)}, {"CODB", Value(c.code)}});
    put_value(var::CTEXT1, Value(""));
    device.key(K_ALT_P);
    if (c.asked) device.keys({K_RIGHT, K_ENTER});  // No
    device.key(K_ESC);
    run(screen(5), *t);
    EXPECT_TRUE(device.script_done()) << c.group << c.code;
    EXPECT_EQ(text_value(var::CTEXT1).find(cp1252("Deseja lançar parcelas nesse imóvel?")) !=
                  std::string::npos,
              c.asked)
        << c.group << c.code << " " << text_value(var::CTEXT1);
  }
}

// ---- the cash book's order (Alt+O, then Alt+= for a second key)

TEST_F(GridFormsTest, CashBookOrdersByAColumnAndThenASecondOne) {
  put_value(var::LOCTRAB, Value(dir.path() + "/"));
  put_value(var::NUSU, Value("01"));
  struct Case {
    int first_column, second_column;
    std::vector<std::string> order;
  };
  const Case cases[] = {
      {3, 0, {"C", "B", "A"}},  // by the value; the ties stay in entry order
      {3, 1, {"C", "A", "B"}},  // by the value, then the date
      {4, 3, {"B", "A", "C"}},  // by the property number (a number), then the value
  };
  for (const Case& c : cases) {
    auto t = grid::test::year_table(dir, 19);
    add(*t, {{"DT_LC", Value(make_date(2023, 5, 1))},
             {"DESCR", Value("B")},
             {"VALOR", Value(10)},
             {"NROIMO", Value(1)}});
    add(*t, {{"DT_LC", Value(make_date(2023, 3, 1))},
             {"DESCR", Value("A")},
             {"VALOR", Value(20)},
             {"NROIMO", Value(1)}});
    add(*t, {{"DT_LC", Value(make_date(2023, 4, 1))},
             {"DESCR", Value("C")},
             {"VALOR", Value(5)},
             {"NROIMO", Value(2)}});
    // Values 10 and 20 become a tie on the value for the second case.
    if (c.second_column == 1) {
      t->go_to(2);
      ASSERT_TRUE(t->lock_row() && t->put("VALOR", Value(10)));
      t->unlock();
    }
    device.key(K_CTRL_HOME);
    for (int i = 1; i < c.first_column; ++i) device.key(K_RIGHT);
    device.key(K_ALT_O);
    if (c.second_column > 0) {
      device.key(K_CTRL_HOME);
      for (int i = 1; i < c.second_column; ++i) device.key(K_RIGHT);
      device.key(K_ALT_EQUALS);
    }
    device.key(K_ESC);
    run(screen(38), *t);
    EXPECT_EQ(texts(*t, "DESCR"), c.order) << c.first_column << "/" << c.second_column;
  }
}

TEST_F(GridFormsTest, SecondKeyOnTheOrdersOwnColumnAddsNothing) {
  put_value(var::LOCTRAB, Value(dir.path() + "/"));
  put_value(var::NUSU, Value("01"));
  auto t = grid::test::year_table(dir, 19);
  add(*t, {{"DESCR", Value("X")}, {"VALOR", Value(1)}});
  device.keys({K_CTRL_HOME, K_RIGHT, K_RIGHT, K_ALT_O, K_ALT_EQUALS, K_ESC});
  run(screen(38), *t);
  EXPECT_EQ(t->order_key(), "str(VALOR)");
}

TEST_F(GridFormsTest, CashBookSubtotalRunsFromTheMarkToTheCursor) {
  struct Case {
    std::vector<int> keys;
    const char* sum;
  };
  const Case cases[] = {
      {{K_DOWN, K_DOWN, K_ALT_3}, "60,00"},           // from the row the grid opened on
      {{K_DOWN, K_ALT_2, K_DOWN, K_ALT_3}, "50,00"},  // from the marked row
      {{K_DOWN, K_ALT_2, K_ALT_3}, "20,00"},          // the marked row alone
  };
  for (const Case& c : cases) {
    auto t = grid::test::year_table(dir, 19);
    for (int v : {10, 20, 30}) add(*t, {{"DESCR", Value("E")}, {"VALOR", Value(v)}});
    snapshot_on(kMarker, {21, 0, 23, 79});
    for (int k : c.keys) device.key(k);
    device.keys({kMarker, K_ENTER, K_ESC});
    run(screen(38), *t);
    ASSERT_EQ(snapshots.size(), 1u);
    const std::size_t at = snapshots[0].find("SUBTOTAL=");
    ASSERT_NE(at, std::string::npos) << snapshots[0];
    EXPECT_EQ(ALLTRIM(snapshots[0].substr(at + 9, 14)), c.sum) << snapshots[0];
    snapshots.clear();
  }
}

// ---- Enter from a folder form

TEST_F(GridFormsTest, EnterHandsTheFolderToTheFormsActiveInput) {
  const TableDef* def = table_structure(50);
  ASSERT_NE(def, nullptr);
  dbf::Error error;
  ASSERT_TRUE(dbf::Table::create(dir.file("PASTAS.DBF"), def->fields, error)) << error.message;
  auto folders = dbf::Table::open(dir.file("PASTAS.DBF"), dbf::Mode::exclusive, error);
  ASSERT_TRUE(folders);
  add(*folders, {{"SELEC", Value("N")}, {"DIRETOR", Value("C:\\IR2024\\CLIENTES")}});
  add(*folders, {{"SELEC", Value("S")}, {"DIRETOR", Value("D:\\ESCRITORIO")}});
  folders->go_to(1);  // the grid starts on the row the table stands on
  const grid::GridScreen s = screen(40);
  term.set_key(K_F9, [&](int) { run(s, *folders); });
  put_value("ORIGEM", Value(std::string(80, ' ')));
  GetList gets;
  gets.push_back(Get::variable(22, 2, "M->ORIGEM", "@S40"));
  device.keys({K_F9, K_DOWN, K_ENTER,  // the second folder: into the form, then its cell
               K_ESC, K_ESC,           // the cell, the grid
               K_ENTER});              // the form, kept
  READ(gets);
  term.set_key(K_F9, {});
  EXPECT_EQ(text_value("ORIGEM"), PADR("D:\\ESCRITORIO", 80));
  EXPECT_NE(term.dump(22, 0, 22, 79).find("D:\\ESCRITORIO"), std::string::npos)
      << term.dump(20, 0, 23, 79);
}

// ---- keys that depend on the screen and the declaration

TEST_F(GridFormsTest, AssetAndDebtInputsBeepAtTheirEndOnlyInsideTheirGrid) {
  struct Case {
    int code;
    bool bell;
  };
  for (const Case& c : {Case{22, true}, Case{23, true}, Case{5, false}}) {
    auto t = grid::test::year_table(dir, c.code == 23 ? 5 : 4);
    add(*t, {{c.code == 23 ? "I8_2" : "I7_2", Value("BEM")}});
    // A key bound while the cell's input reads tells the input's bell.
    bool seen = !c.bell;
    term.set_key(K_F9, [&seen](int) { seen = read_settings().bell; });
    read_settings().bell = false;
    device.keys({'1', K_F9, K_ESC, K_TAB});  // a character opens the input; Esc drops it
    run(screen(c.code), *t);
    term.set_key(K_F9, {});
    EXPECT_TRUE(device.script_done()) << c.code;
    EXPECT_EQ(seen, c.bell) << c.code;
    EXPECT_FALSE(read_settings().bell) << c.code;  // the caller's mode is back
  }
}

// ---- the mouse

TEST_F(GridFormsTest, ClickMovesTheCursorOntoTheClickedCell) {
  auto t = grid::test::year_table(dir, 4);
  for (int i = 1; i <= 3; ++i) add(*t, {{"I7_1", Value(i)}, {"I7_3", Value(i * 100)}});
  device.click(6, 50);  // third row, the column "Em 31/12/2022"
  device.keys({K_ALT_M, K_CTRL_HOME, K_UP, K_UP, K_RIGHT, K_RIGHT, K_ALT_C, K_ESC});
  run(screen(5), *t);
  // The value copied on the clicked cell went into the first row.
  EXPECT_EQ(numbers(*t, "I7_3"), (std::vector<double>{300, 200, 300}));
}

TEST_F(GridFormsTest, HotSpotsOfTheCarneLeaoHeadingChooseTheFillMode) {
  auto t = grid::test::year_table(dir, 14);
  TableGrid grid(screen(13), *t, [](int) -> dbf::Table* { return nullptr; });
  struct Case {
    int screen, key, row, col;
    bool ends;
    int mode;
  };
  const Case cases[] = {
      {16, K_LBUTTONDOWN, 3, 34, true, 2}, {16, K_LBUTTONDOWN, 3, 62, true, 4},
      {16, K_LBUTTONDOWN, 3, 14, true, 1}, {16, K_LBUTTONDOWN, 3, 20, false, 1},
      {16, K_LBUTTONUP, 3, 47, false, 1},  {13, K_LBUTTONDOWN, 3, 47, false, 1},
  };
  put_value(var::CAL_AUTO, Value(1));
  for (const Case& c : cases) {
    EXPECT_EQ(HANDLEMOUSE(grid.browse(), screen(c.screen), c.key, c.row, c.col), c.ends)
        << c.screen << " " << c.row << "," << c.col;
    EXPECT_EQ(int_value(var::CAL_AUTO), c.mode) << c.screen << " " << c.row << "," << c.col;
  }
}

TEST_F(GridFormsTest, ZeradorBlanksTheMonthlyValues) {
  Array rows;
  for (int m = 1; m <= 13; ++m)
    rows.push_back(Value::array({Value("MES"), Value("   1.000,00"), Value("     200,00")}));
  put_value("CALC_MENS", Value::array(rows));
  ZERADOR();
  const ArrayRef m = array_value("CALC_MENS");
  ASSERT_TRUE(m);
  for (const Value& row : *m) {
    const Array& r = *row.as_array();
    EXPECT_EQ(r[0].as_text(), "MES");
    EXPECT_EQ(r[1].as_text(), std::string(11, ' '));
    EXPECT_EQ(r[2].as_text(), std::string(11, ' '));
  }
}

// ---- the office data of screen 52: Ctrl+Enter opens the portal for the row's taxpayer

TEST_F(GridFormsTest, CtrlEnterOnTheOfficeDataOpensThePortalLoginOnly) {
  auto t = grid::test::year_table(dir, 9);
  // The row keeps an access code and a password; with no WebDriver to fill the page the
  // login page opens as it is, and a box says that nothing was filled.
  add(*t, {{"CPF", Value("11144477735")},
           {"CODACESSO", Value("AB12CD34EF56")},
           {"SENACESSO", Value("senha-1")}});
  register_lookup_functions();  // the status column names the row's status
  ::setenv("KV_CHROMEDRIVER", "/nao/existe/chromedriver", 1);
  // A browser that writes down what it was given.
  const std::string given = dir.file("browser.txt");
  const std::string browser = dir.file("browser.sh");
  {
    std::ofstream script(browser);
    script << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << given << "'\n";
  }
  ::chmod(browser.c_str(), 0700);
  put_value(var::NAVEGADOR, Value(browser));
  ::setenv("KV_ECAC_LOGIN", "https://portal.example.com/login", 1);
  snapshot_on(kMarker);
  device.keys({K_CTRL_ENTER, K_ENTER, kMarker, K_ESC});
  EXPECT_EQ(run(screen(52), *t).key, K_ESC);
  ::unsetenv("KV_ECAC_LOGIN");
  ::unsetenv("KV_CHROMEDRIVER");
  ASSERT_EQ(snapshots.size(), 1u);
  EXPECT_NE(snapshots[0].find("Entre no e-CAC com o CPF 111.444.777-35"), std::string::npos)
      << snapshots[0];
  // The browser starts on its own: wait for it to have written its arguments.
  std::string args;
  for (int i = 0; i < 200 && args.empty(); ++i) {
    std::ifstream in(given);
    std::getline(in, args, '\0');
    if (args.empty()) ::usleep(10000);
  }
  EXPECT_EQ(args, "https://portal.example.com/login\n");
}

}  // namespace
}  // namespace kv
