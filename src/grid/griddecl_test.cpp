// Grid screens inside an open declaration: the carnê-leão totals painted on the page after
// their grids, the rural assets' lists published again for the rural rules, and what the
// grids over the declaration's rows do with the user's keys: help lines, the person number
// of a payment, a property's data, the totals after a delete, the months dialog, the
// descriptions list and the persons lists' filter.
#include <gtest/gtest.h>

#include "grid/catalogue.h"
#include "grid/grid.h"
#include "grid/test_support.h"
#include "rt/date.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "screens/repaint.h"
#include "storage/catalogue.h"
#include "storage/tables.h"
#include "tax/calc.h"
#include "tax/rural.h"
#include "tax/tax_test_support.h"
#include "term/keys.h"
#include "toolkit/form.h"
#include "toolkit/get.h"
#include "toolkit/messages.h"
#include "workspace/deskhooks.h"
#include "workspace/yearconst.h"

namespace kv {
namespace {

struct GridDeclarationTest : testing::TaxFixture, ::testing::Test {
  GridDeclarationTest() {
    for (auto name : {"ALJ", "ACJ", "ALJA", "ACJA"})
      put_value(name, Value::array(Array(23, Value(0))));
    put_item(var::ALJ, 2, Value(1));  // the carnê-leão page's origin
    put_item(var::ACJ, 2, Value(0));
    put_value(var::NT, Value(2));
  }
  std::string row21() { return term.dump(22, 0, 22, 79); }
};

TEST_F(GridDeclarationTest, CarneLeaoTotalsArePaintedOnThePageAfterTheGrid) {
  struct Case {
    const char* holder;
    std::vector<std::string> shown;
    std::vector<std::string> absent;
  };
  const Case cases[] = {
      {"S", {"             123,45", "     50,00", "     189,59"}, {"77,00"}},
      {"N", {"             77,00"}, {"123,45", "189,59"}},
  };
  for (const Case& c : cases) {
    term.scroll({22, 0, 22, 79});
    put_value(var::I1_11, Value(c.holder));
    put_value(var::CPFDEPEN, Value(c.holder[0] == 'N' ? "11144477735" : ""));
    // The social security paid in the month grid's column: the holder's or the dependant's.
    const bool dependant = c.holder[0] == 'N';
    row(2, {{"I1_1", Value("P")},
            {"I1_11", Value(c.holder)},
            {"I1_8", Value(dependant ? "11144477735" : "")},
            {"I1_2", Value("INSS - Grps")},
            {"I1_4", Value(dependant ? 77.0 : 123.45)},
            {"I1_401", Value(dependant ? 77.0 : 123.45)}});
    set("PENSAOM", Value(50.0));
    set("NTOTDEP", Value(189.59));
    device.key(K_ESC);
    EDITA(24, 5);
    const std::string line = row21();
    for (const std::string& s : c.shown) EXPECT_NE(line.find(s), std::string::npos) << line;
    for (const std::string& s : c.absent) EXPECT_EQ(line.find(s), std::string::npos) << line;
  }
}

TEST_F(GridDeclarationTest, RuralAssetListsArePublishedWithTheirTotals) {
  set("NTOTANT", Value(1500.0));
  set("NTOTBASE", Value(2500.5));
  put_value(var::OPC, Value(5));
  MASCBENS();
  EXPECT_EQ(areas.selected(), 37);
  EXPECT_EQ(int_value(var::OPC), 35);
  EXPECT_EQ(int_value("N_CAM"), 8);
  EXPECT_EQ(int_value("ULT_POS"), 5);
  const ArrayRef totals = array_value("ARURB");
  ASSERT_TRUE(totals);
  ASSERT_EQ(totals->size(), 8u);
  EXPECT_EQ((*totals)[3].as_text(), "       1.500,00");
  EXPECT_EQ((*totals)[4].as_text(), "       2.500,50");
  EXPECT_EQ((*totals)[0].as_text(), "");
}

// Back from a month's postings the rural month grid shows that month's new totals in the
// very matrix it edits, and the month that spends more than it receives is marked.
TEST_F(GridDeclarationTest, RuralMonthsTakeThePostingsTypedBehindThem) {
  set("CATVATUAL", Value("S"));
  set("TIPO_LANCA", Value(0));
  row(19, {{"ATV_BRASIL", Value("S")},
           {"DT_LC", Value(make_date(2023, 3, 10))},
           {"TIPOCR", Value("D")},
           {"VALOR", Value(500.0)}});
  row(19, {{"ATV_BRASIL", Value("S")},
           {"DT_LC", Value(make_date(2023, 4, 2))},
           {"TIPOCR", Value("C")},
           {"VALOR", Value(800.0)}});
  SOMA_RUR(2);
  const ArrayRef months = array_value("REND_RURAL");
  ASSERT_TRUE(months);
  ASSERT_EQ(months->size(), 12u);
  // The March expense is typed again behind the grid: the postings grid is left at once.
  decl->copy(table::rural_cash_book)->go_to(1);
  ASSERT_TRUE(decl->copy(table::rural_cash_book)->put("VALOR", Value(650.0)));
  device.keys({K_DOWN, K_DOWN, K_ENTER, K_ESC, K_ESC});
  EDITA(37);
  EXPECT_EQ(array_value("REND_RURAL"), months);  // the same matrix, edited in place
  const auto cell = [&](int month, int column) {
    return ALLTRIM((*(*months)[std::size_t(month - 1)].as_array())[std::size_t(column)].as_text());
  };
  EXPECT_EQ(cell(3, 1), "650,00");
  EXPECT_EQ(cell(4, 0), "800,00");
  const ArrayRef marks = array_value(var::MES_NEG);
  ASSERT_TRUE(marks);
  EXPECT_TRUE((*marks)[2].as_logical());
  EXPECT_FALSE((*marks)[3].as_logical());
}

// A grid opened by a field's rule ends by the page protocol, but its Esc closes only the
// grid: the form goes on, and its end does not read as an Esc on the page. A page key
// pressed in the grid ends the form at once and stays for the page loop.
TEST_F(GridDeclarationTest, GridOpenedFromAFormLeavesThePageToTheForm) {
  struct Case {
    int key_in_grid;
    int ulttecla;    // what the page loop finds afterwards
    bool teclamuda;  // whether a page key is pending
    int form_keys;   // keys the form still takes after the grid
  };
  const Case cases[] = {{K_ESC, 0, false, 1}, {K_TAB, K_TAB, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key_in_grid);
    put_value(var::ULTTECLA, Value(0));
    put_value(var::TECLAMUDA, Value(false));
    put_value("FIRST", Value(" "));
    put_value("SECOND", Value(" "));
    GetList gets{Get::variable(3, 3, "FIRST", "@!"), Get::variable(4, 3, "SECOND", "@!")};
    gets[0].valid = [](Get&) {
      EDITA(5);  // the assets of the declaration
      return true;
    };
    std::vector<int> keys{K_ENTER, c.key_in_grid};
    for (int i = 0; i < c.form_keys; ++i) keys.push_back(K_ENTER);
    for (int k : keys) device.key(k);
    READ(gets);
    EXPECT_TRUE(device.script_done());
    EXPECT_EQ(int_value(var::ULTTECLA), c.ulttecla);
    EXPECT_EQ(flag_value(var::TECLAMUDA), c.teclamuda);
  }
}

// The months typed behind a payment go back into its monthly fields, and their total into
// the paid column through the payment's rule.
TEST_F(GridDeclarationTest, MonthlyValuesOfAPaymentGoBackIntoTheRow) {
  row(6, {{"I6_1", Value("CLINICA")},
          {"I6_3", Value(10)},
          {"I6_4", Value(30)},
          {"I6_403", Value(30)}});
  device.keys({K_RIGHT, K_RIGHT, K_RIGHT, K_RIGHT, K_ALT_U});  // on "Total Pago"
  device.type("100");
  device.keys({K_ENTER, K_DOWN});
  device.type("50");
  device.keys({K_ENTER, K_ESC, K_ESC});
  EDITA(4);
  dbf::Table& t = *decl->copy(table::payments);
  t.go_top();
  EXPECT_EQ(t.get("I6_401").as_number(), 100);
  EXPECT_EQ(t.get("I6_402").as_number(), 50);
  EXPECT_EQ(t.get("I6_403").as_number(), 30);  // shown in the grid and kept
  EXPECT_EQ(t.get("I6_4").as_number(), 180);
  // Education above the year's cap: the excess goes to the not-deductible column.
  ASSERT_TRUE(t.put("I6_3", Value(1)));
  ASSERT_TRUE(t.commit());
  device.keys({K_RIGHT, K_RIGHT, K_RIGHT, K_RIGHT, K_ALT_U});
  device.type("5000");
  device.keys({K_ENTER, K_ESC, K_ESC});
  EDITA(4);
  t.go_top();
  EXPECT_EQ(t.get("I6_4").as_number(), 5080);  // 5,000.00 in January, the rest kept
  EXPECT_DOUBLE_EQ(t.get("I6_5").as_number(), 1518.50);
}

// In a final estate declaration the months after the sharing month count no more.
TEST_F(GridDeclarationTest, MonthlyValuesStopAtTheEstateSharingMonth) {
  row(2, {{"I1_1", Value("J")},
          {"I1_11", Value("S")},
          {"I1_2", Value("FONTE")},
          {"I1_4", Value(700)},
          {"I1_406", Value(600)},
          {"I1_407", Value(100)}});
  set("DECFINAL", Value("S"));
  set("DECJUDI", Value("S"));
  set("DATAPARTI", Value(make_date(2023, 6, 20)));
  device.keys({K_RIGHT, K_ALT_U, K_ENTER});  // the warning about June first
  device.keys({K_ESC, K_ESC});
  EDITA(1);
  EXPECT_NE(text_value(var::CTEXT1).find("6 - Junho"), std::string::npos)
      << text_value(var::CTEXT1);
  dbf::Table& t = *decl->copy(table::income);
  t.go_top();
  EXPECT_EQ(t.get("I1_4").as_number(), 600);  // July no longer counts
  EXPECT_EQ(t.get("I1_407").as_number(), 0);
}

TEST_F(GridDeclarationTest, InstalmentsOfAPropertyAreTypedUnderItsLink) {
  {
    dbf::Error error;
    const std::string file = native_path(copy_file(20) + ".DBF");
    ASSERT_TRUE(dbf::Table::create(file, table_structure(20)->fields, error)) << error.message;
    ASSERT_TRUE(decl->open_copy(table::heir_shares));
  }
  row(4, {{"I7_0", Value(10)},
          {"I7_1", Value(1)},
          {"I7_2", Value("CASA")},
          {"I7_6", Value(3)},
          {"GRPO", Value("01")},
          {"CODB", Value("11")}});
  row(4, {{"I7_0", Value(20)},
          {"I7_1", Value(2)},
          {"I7_2", Value("TERRENO")},
          {"GRPO", Value("01")},
          {"CODB", Value("02")}});
  put_value(var::TELA, Value(5));
  device.keys({K_DOWN, K_ALT_P, K_ENTER});  // the land: yes, its instalments
  device.key(K_RIGHT);
  device.type("100");                    // the value of a first instalment
  device.keys({K_ENTER, K_ESC, K_ESC});  // the instalments, the assets
  ASSERT_TRUE(areas.select(copy_area(table::assets)));
  EDITA(5);
  dbf::Table& assets = *decl->copy(table::assets);
  assets.go_to(2);
  const double link = assets.get("I7_6").as_number();
  EXPECT_EQ(link, 4);  // the land took the next link number
  dbf::Table& instalments = *decl->copy(table::heir_shares);
  instalments.clear_filter();
  instalments.go_top();
  ASSERT_FALSE(instalments.eof());
  EXPECT_EQ(instalments.get("REFEREN").as_number(), link);
  EXPECT_EQ(instalments.get("VALPARCE").as_number(), 100);
  EXPECT_EQ(int_value(var::OPC), 5);  // the asset screen's lists are back
  EXPECT_TRUE(device.script_done());
}

TEST_F(GridDeclarationTest, CtrlEnterOnTheLaterValueAsksForTheIncomeOfTheAsset) {
  // A savings account with no paying institution yet: its income cannot be made.
  row(4, {{"I7_0", Value(10)},
          {"I7_1", Value(1)},
          {"I7_2", Value("POUPANCA")},
          {"GRPO", Value("04")},
          {"CODB", Value("01")},
          {"I7_4", Value(900)}});
  put_value(var::TELA, Value(5));
  put_value(var::CTEXT1, Value(""));
  device.keys({K_RIGHT, K_RIGHT, K_RIGHT, K_CTRL_ENTER, K_ENTER, K_ESC});
  ASSERT_TRUE(areas.select(copy_area(table::assets)));
  EDITA(5);
  EXPECT_TRUE(device.script_done());
  EXPECT_NE(text_value(var::CTEXT1).find(cp1252("Para lançar o valor do rendimento preencha")),
            std::string::npos)
      << text_value(var::CTEXT1);
}

// The calculator's result goes into the cell as a typed value does: the asset totals the
// column feeds follow it; an education payment's amount passes the payment rule, which
// puts what is over the yearly cap into the non-deductible column.
TEST_F(GridDeclarationTest, CalculatorResultInAValueCellFeedsTheTotals) {
  // Grid `screen` over the working copy of year table `table`: `rights` steps right, the
  // calculator with the expression, Ctrl+Enter, Esc; the grid's first row afterwards.
  auto calculate = [this](int screen, int table, int rights, const std::string& expression) {
    put_value(var::TELA, Value(screen));
    for (int i = 0; i < rights; ++i) device.key(K_RIGHT);
    device.key(K_ALT_S);
    for (char c : expression) device.key(c);
    device.keys({K_CTRL_ENTER, K_ESC});
    EXPECT_TRUE(areas.select(20 + table));
    EDITA(screen);
    EXPECT_TRUE(device.script_done()) << screen;
    dbf::Table* rows = decl->copy(table);
    EXPECT_TRUE(rows->go_top()) << screen;
    return rows;
  };
  row(4, {{"I7_0", Value(10)},
          {"I7_1", Value(1)},
          {"I7_2", Value("APARTAMENTO")},
          {"GRPO", Value("01")},
          {"CODB", Value("11")},
          {"I7_3", Value(85000.50)},
          {"I7_4", Value(85000.50)}});
  dbf::Table* assets = calculate(5, 4, 2, "1000*3=");  // on "Em 31/12/2022" (I7_3)
  EXPECT_EQ(assets->get("I7_3").as_number(), 3000);
  EXPECT_EQ(number_value(var::I13_39), 3000);  // was 85.000,50 when the grid opened

  row(6, {{"I6_1", Value("ESCOLA")}, {"I6_3", Value(1)}, {"I6_2", Value("11144477735")}});
  dbf::Table* payments = calculate(4, 6, 4, "5000=");  // on "Total Pago" (I6_4)
  EXPECT_EQ(payments->get("I6_4").as_number(), 5000);
  EXPECT_NEAR(payments->get("I6_5").as_number(), 5000 - yearconst::NVALESCOL, 0.001);
}

// The persons page shows the list its option names: a beneficiary typed in the alimony
// list is stored with the beneficiaries' code, and an alimony payment to him by his
// number is taken; an heir typed in the heirs' list is stored as an heir.
TEST_F(GridDeclarationTest, EachPersonsListStoresItsOwnPeople) {
  put_value(var::OPCIR_1, Value(42));
  device.type("JOAO PENSIONISTA");
  device.keys({K_ENTER, K_ESC});
  EDITA(3);
  NRODP();
  dbf::Table& people = *decl->copy(table::dependants);
  people.go_top();
  ASSERT_FALSE(people.eof());
  EXPECT_EQ(RTRIM(people.get("NOMEDEPEN").as_text()), "JOAO PENSIONISTA");
  EXPECT_EQ(people.get("CODIDEPEN").as_number(), 99);
  EXPECT_EQ(people.get("NRODEPEN").as_number(), 1);

  // The payment to him by his number, code 30 (a beneficiary in Brazil):
  // taken, and his name comes into the row.
  put_value(var::OPCIR_1, Value(43));
  row(6, {{"I6_3", Value(30)}, {"I6_6", Value(1)}});
  device.keys({K_RIGHT, K_RIGHT, K_ENTER, K_ESC, K_ESC});  // on "Nr", taken as it is
  EDITA(4);
  dbf::Table& payments = *decl->copy(table::payments);
  payments.go_top();
  EXPECT_EQ(payments.get("I6_6").as_number(), 1);
  EXPECT_EQ(RTRIM(payments.get("I6_1").as_text()), "JOAO PENSIONISTA");

  set("DECFINAL", Value("S"));
  put_value(var::OPCIR_1, Value(45));
  device.type("MARIA HERDEIRA");
  device.keys({K_ENTER, K_ESC});
  EDITA(3);
  people.clear_filter();
  std::vector<std::pair<std::string, double>> stored;
  for (people.go_top(); !people.eof(); people.skip())
    stored.emplace_back(RTRIM(people.get("NOMEDEPEN").as_text()),
                        people.get("CODIDEPEN").as_number());
  EXPECT_EQ(stored, (std::vector<std::pair<std::string, double>>{{"JOAO PENSIONISTA", 99},
                                                                 {"MARIA HERDEIRA", 100}}));
}

// A digit typed on the person number of a payment opens its input with that digit: the
// list of people shown beside the input takes no key, and the number typed is the one
// kept; the list is gone once the input ends.
TEST_F(GridDeclarationTest, ADigitTypedOnThePersonNumberIsThatNumber) {
  row(3, {{"NOMEDEPEN", Value("ANA DEPENDENTE")}, {"CODIDEPEN", Value(21)}});
  row(3, {{"NOMEDEPEN", Value("JOSE DEPENDENTE")}, {"CODIDEPEN", Value(21)}});
  NRODP();
  put_value(var::OPCIR_1, Value(43));
  row(6, {{"I6_1", Value("CLINICA")}, {"I6_3", Value(10)}, {"I6_6", Value(0)}});
  std::string shown;
  const auto previous = term.set_after_key_hook([&](int key) {
    if (key != K_F12) return NAFTERINKEY(key);
    shown = term.dump(0, 0, 24, 79);
    return 0;
  });
  device.keys({K_RIGHT, K_RIGHT, '2', K_F12, K_ENTER, K_ESC});
  put_value(var::CTEXT1, Value(""));
  EDITA(4);
  term.set_after_key_hook(previous);
  dbf::Table& payments = *decl->copy(table::payments);
  payments.go_top();
  EXPECT_EQ(payments.get("I6_6").as_number(), 2);
  EXPECT_NE(shown.find("2 - JOSE DEPENDENTE"), std::string::npos) << shown;
  EXPECT_EQ(text_value(var::CTEXT1), "");  // no box took a key
  EXPECT_EQ(term.dump(0, 0, 24, 79).find("JOSE DEPENDENTE"), std::string::npos);
  EXPECT_TRUE(device.script_done());
}

// A grid tells its keys on the status bar while it runs, with its numbered help line (the
// table grids and the carnê-leão month grid alike), and gives back what the bar said
// before it when it ends.
TEST_F(GridDeclarationTest, AGridShowsItsHelpLineOnTheStatusBarWhileItRuns) {
  struct Case {
    int screen;
    int option;
    const char* help;  // how its help line starts
  };
  auto months = std::make_shared<Array>();  // the carnê-leão month grid's matrix
  for (int m = 1; m <= 13; ++m) {
    Array cells(8, Value(std::string(11, ' ')));
    cells[0] = Value(m == 13 ? std::string("Totais") : cp850(grid::month_name(m)));
    months->push_back(Value::array(cells));
  }
  put_value(var::REC_MENSAL, Value(months));
  for (const Case& c : {Case{1, 11, "Alt F1=Tela Aux."}, Case{3, 41, "Tab=Pagamentos efetuados"},
                        Case{4, 43, "Alt F4=Tela Aux."}, Case{5, 51, "Alt F5=Tela Aux."},
                        Case{20, 12, "Alt F1=Tela Aux."}, Case{16, 21, "Alt A ou mouse"}}) {
    put_value(var::OPCIR_1, Value(c.option));
    MENS(0, cp1252("Teclas da página"));
    std::string shown;
    term.set_after_key_hook([&](int key) {
      if (key == K_ESC) shown = term.dump(25, 0, 25, 79);
      return key;
    });
    device.key(K_ESC);
    EDITA(c.screen, c.option == 12 ? 12 : 0);
    EXPECT_EQ(shown.find(c.help), 1u) << c.screen << shown;
    EXPECT_EQ(term.dump(25, 0, 25, 79).find("Teclas da página"), 1u)
        << c.screen << term.dump(25, 0, 25, 79);
  }
}

// Alt+Q on a property opens its data in the side panel for input: the panel shows what is
// kept, what is typed there goes into the asset's row, and no key reaches the grid behind
// the panel. On an asset that is no property it only says what the key is for.
TEST_F(GridDeclarationTest, AltQTakesThePropertysDataInItsPanel) {
  for (auto name : {"ALJB", "ACJB"}) put_value(name, Value::array(Array(23, Value(0))));
  row(4, {{"I7_0", Value(10)},
          {"I7_1", Value(1)},
          {"I7_2", Value("APARTAMENTO")},
          {"GRPO", Value("01")},
          {"CODB", Value("11")},
          {"CEPIMO", Value("01310100")},
          {"ENDEIMO", Value("AV PAULISTA")},
          {"NUMIMO", Value("1000")},
          {"COMPIMO", Value("AP 12")},
          {"BAIRIMO", Value("BELA VISTA")},
          {"UFIMO", Value("SP")},
          {"MUNICIMO", Value("SAO PAULO")},
          {"REG_IPTU", Value("0001234")},
          {"DATA_IMO", Value(make_date(2015, 3, 10))},
          {"AREAIMO", Value(80)},
          {"UNIDADE", Value("M")},
          {"REGISTRO", Value("S")},
          {"CARTORIO", Value("5 OFICIO")},
          {"MATRICU", Value("44556")}});
  row(4, {{"I7_0", Value(20)},
          {"I7_1", Value(2)},
          {"I7_2", Value("CONTA")},
          {"GRPO", Value("06")},
          {"CODB", Value("01")}});
  put_value(var::OPCIR_1, Value(51));
  constexpr int kMarker = 5000;  // a key no one reads: the panel is kept when it arrives
  std::string panel;
  term.set_after_key_hook([&](int key) {
    if (key != kMarker) return key;
    panel = term.dump(5, 40, 18, 78);
    return 0;
  });
  device.keys({K_ALT_Q, kMarker, K_ENTER, K_ENTER});  // past the CEP and the street
  device.type("2000");                                // the number
  device.keys({K_PGDN, K_DOWN, K_ALT_Q, K_ENTER, K_ESC});
  EDITA(5);
  EXPECT_TRUE(device.script_done());
  EXPECT_EQ(panel, R"(
┌─────────────────────────────────────┐
│Dados sobre o imóvel    CEP 01310-100│
│Ender.AV PAULISTA                    │
│Nro.1000   Compl. AP 12              │
│Bairro BELA VISTA                    │
│UF SP Município:SAO PAULO            │
│IPTU 0001234                         │
│Data de aquisição: 10/03/2015        │
│Area do imóvel     80,0 M2(M)ou Ha( )│
│Registrado no cartório de imóveis? S │
├─────────────────────────────────────┤
│Nome cartório 5 OFICIO               │
│Matricula 44556                      │
└─────────────────────────────────────┘)");
  EXPECT_NE(text_value(var::CTEXT1).find("bem do grupo 01"), std::string::npos)
      << text_value(var::CTEXT1);
  dbf::Table& assets = *decl->copy(table::assets);
  EXPECT_EQ(grid::test::numbers(assets, "I7_1"), (std::vector<double>{1, 2}));
  assets.go_top();
  EXPECT_EQ(RTRIM(assets.get("NUMIMO").as_text()), "2000");
}

// Alt+T in the carnê-leão month grid saves and leaves the declaration, as it does in every
// table grid: the grid ends with the key for the page loop.
TEST_F(GridDeclarationTest, AltTInTheCarneLeaoMonthGridLeavesTheDeclaration) {
  static int requested = 0;
  requested = 0;
  DeskHooks hooks;
  hooks.leave = [](int request) { requested = request; };
  set_desk_hooks(hooks);
  auto months = std::make_shared<Array>();
  for (int m = 1; m <= 13; ++m) {
    Array cells(8, Value(std::string(11, ' ')));
    cells[0] = Value(m == 13 ? std::string("Totais") : cp850(grid::month_name(m)));
    months->push_back(Value::array(cells));
  }
  put_value(var::REC_MENSAL, Value(months));
  put_value(var::TELA, Value(2));
  device.keys({K_RIGHT, K_ALT_T});
  EDITA(16);
  set_desk_hooks({});
  EXPECT_TRUE(device.script_done());
  EXPECT_EQ(requested, 111);
  EXPECT_EQ(int_value(var::ULTTECLA), K_ALT_T);
  EXPECT_TRUE(flag_value(var::TECLAMUDA));
}

// The twelve months behind a payer's amount open in a framed, titled dialog over the payer
// window, with the real and the dollar columns side by side.
TEST_F(GridDeclarationTest, TheMonthsOfAPayerOpenInAFramedDialog) {
  row(2, {{"I1_1", Value("F")},
          {"I1_11", Value("S")},
          {"I1_2", Value("JOSE")},
          {"I1_4", Value(1000.0)},
          {"I1_401", Value(1000.0)}});
  put_value(var::I1_1, Value("F"));
  constexpr int kMarker = 5000;
  std::string shown;
  term.set_after_key_hook([&](int key) {
    if (key != kMarker) return key;
    shown = term.dump(-1, 0, 25, 79);
    return 0;
  });
  device.keys({K_ENTER, kMarker, K_ESC, K_ESC});  // Enter on the amount: its months
  EDITA(17, 2);
  EXPECT_TRUE(device.script_done());
  EXPECT_NE(shown.find("Valores Mensais"), std::string::npos) << shown;
  EXPECT_NE(shown.find("││ Mês        REAL        DOLAR    ││"), std::string::npos) << shown;
  EXPECT_NE(shown.find("││Janeiro  │   1.000,00│"), std::string::npos) << shown;
  EXPECT_NE(shown.find("│└─────────────────────────────────┘│"), std::string::npos) << shown;
}

// The descriptions list (Alt+F5 on the assets) takes no empty description: an Enter on its
// new row passes on and a blank typed there is refused, so no blank row reaches the
// office's shared list, and Ctrl+J on a description left blank there brings no blank line
// into the declaration.
TEST_F(GridDeclarationTest, TheDescriptionsListRefusesAnEmptyDescription) {
  {
    CatalogueTable list(table::asset_descriptions);
    ASSERT_TRUE(list);
    ASSERT_TRUE(list->append_blank());  // a blank description kept from before
    list->unlock();
    ASSERT_TRUE(list->commit());
  }
  put_value(var::OPCIR_1, Value(51));
  device.keys({K_ALT_F5, K_DOWN});       // the list's new row
  device.keys({K_ENTER, K_LEFT});        // Enter passes the empty cell on: no row
  device.keys({' ', K_ENTER});           // a blank description: refused
  device.keys({K_ENTER, K_ESC});         // the notice; the input left
  device.keys({K_CTRL_ENTER, K_UP});     // nothing to pick on the new row
  device.keys({K_CTRL_ENTER, K_ENTER});  // the blank one: refused, with its notice
  device.keys({K_ESC, K_ESC});           // out of the list and of the assets
  EDITA(5);
  EXPECT_TRUE(device.script_done());
  CatalogueTable list(table::asset_descriptions);
  ASSERT_TRUE(list);
  int rows = 0;
  for (list->go_top(); !list->eof(); list->skip()) ++rows;
  EXPECT_EQ(rows, 1);
  dbf::Table& assets = *decl->copy(table::assets);
  assets.go_top();
  EXPECT_TRUE(assets.eof());
}

// A deleted row leaves the totals painted under its grid at once: they are computed
// again without it and repainted while the grid stays open.
TEST_F(GridDeclarationTest, DeletingARowRepaintsTheTotalsWithoutIt) {
  struct Painted {
    Repaint what;
    int layout;
    double total;
  };
  struct Case {
    int screen;
    int table;
    const char* amount;  // the row's amount field
    const char* total;   // the total it feeds
    Repaint what;
    int layout;
  };
  for (const Case& c : {Case{1, 2, "I1_4", "I13_01", Repaint::income, 1},
                        Case{5, 4, "I7_4", "I13_40", Repaint::assets, 5},
                        Case{6, 5, "I8_4", "I13_42", Repaint::debts, 6}}) {
    std::vector<Painted> painted;
    set_repaint_hook([&](Repaint what, int layout) {
      painted.push_back({what, layout, number_value(c.total)});
    });
    for (double amount : {1000.0, 250.0}) {
      if (c.table == 2)
        row(2, {{"I1_1", Value("J")}, {"I1_11", Value("S")}, {c.amount, Value(amount)}});
      else
        row(c.table, {{c.amount, Value(amount)}});
    }
    put_value(var::I1_1, Value("J"));
    device.keys({K_DOWN, K_DEL});
    device.pause(200);    // the answer typed once the question shows
    device.key(K_ENTER);  // the second row, deleted
    device.key(K_ESC);
    EDITA(c.screen);
    set_repaint_hook({});
    ASSERT_FALSE(painted.empty()) << c.screen;
    EXPECT_EQ(painted.front().total, 1250) << c.screen;  // before the grid opened
    EXPECT_EQ(painted.back().what, c.what) << c.screen;
    EXPECT_EQ(painted.back().layout, c.layout) << c.screen;
    EXPECT_EQ(painted.back().total, 1000) << c.screen;
  }
}

// Each persons list shows only its own people while it runs, and leaves the persons'
// table unfiltered for whoever reads it next.
TEST_F(GridDeclarationTest, PersonsListsLeaveThePersonsTableUnfiltered) {
  set("DECFINAL", Value("S"));
  row(3, {{"NOMEDEPEN", Value("ANA DEPENDENTE")}, {"CODIDEPEN", Value(21)}});
  row(3, {{"NOMEDEPEN", Value("JOAO PENSIONISTA")}, {"CODIDEPEN", Value(99)}});
  row(3, {{"NOMEDEPEN", Value("MARIA HERDEIRA")}, {"CODIDEPEN", Value(100)}});
  struct Case {
    int option;
    const char* shown;
    const char* hidden;
  };
  for (const Case& c : {Case{41, "ANA DEPENDENTE", "JOAO PENSIONISTA"},
                        Case{42, "JOAO PENSIONISTA", "MARIA HERDEIRA"},
                        Case{45, "MARIA HERDEIRA", "ANA DEPENDENTE"}}) {
    put_value(var::OPCIR_1, Value(c.option));
    std::string screen;  // what the list shows when it is left (the last Esc)
    term.set_after_key_hook([&](int key) {
      if (key == K_ESC) screen = term.dump(0, 0, 24, 79);
      return key;
    });
    // The heirs' list first offers to make the dependants heirs: No.
    if (c.option == 45) device.keys({K_RIGHT, K_ENTER});
    device.key(K_ESC);
    EDITA(3);
    EXPECT_NE(screen.find(c.shown), std::string::npos) << c.option << screen;
    EXPECT_EQ(screen.find(c.hidden), std::string::npos) << c.option << screen;
    dbf::Table& people = *decl->copy(table::dependants);
    EXPECT_EQ(people.filter(), "") << c.option;
    int count = 0;
    for (people.go_top(); !people.eof(); people.skip()) ++count;
    EXPECT_EQ(count, 3) << c.option;
  }
}

}  // namespace
}  // namespace kv
