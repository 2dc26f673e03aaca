// The table grid on the memory terminal: what a user sees over fixture rows, and the
// keys that type, append, insert, delete, sort and pan.
#include "grid/cl5browse.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "dbf/workspace.h"
#include "grid/grid.h"
#include "grid/test_support.h"
#include "lookups/lookups.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/secretstore.h"
#include "storage/structures.h"
#include "storage/tables.h"
#include "sys/secrets.h"
#include "sys/test_support.h"
#include "term/keys.h"
#include "toolkit/test_support.h"

namespace kv {
namespace {

using grid::test::add;
using grid::test::numbers;
using grid::test::texts;

class TableGridTest : public test::ToolkitTest {
 protected:
  dbf::testing::TempDir dir;
  dbf::Workspace areas;
  grid::GridContext cx;

  void SetUp() override { RT().areas = &areas; }
  void TearDown() override {
    areas.close_all();
    RT().areas = nullptr;
  }
  // Year table n as the working copy the program keeps in work area n + 20 (whatever was
  // there before is closed), where the field rules of its cells find it.
  dbf::Table* copy(int n, const dbf::testing::TempDir& folder) {
    areas.close(n + 20);
    EXPECT_TRUE(areas.select(n + 20));
    EXPECT_TRUE(areas.adopt(grid::test::year_table(folder, n)));
    return areas.current();
  }
  dbf::Table* copy(int n) { return copy(n, dir); }

  grid::GridScreen screen(int code, int variant = 0) {
    auto s = grid::grid_screen(code, variant, cx);
    EXPECT_TRUE(s);
    return *s;
  }
  // Runs the grid with the keys scripted; the tables other than its own come from `areas`,
  // the grid screens it opens over itself from the grid dispatcher.
  GridEnd run(const grid::GridScreen& s, dbf::Table& t, std::map<int, dbf::Table*> areas = {}) {
    return CL5BROWSE(
        s, t,
        [areas](int area) -> dbf::Table* {
          auto it = areas.find(area);
          return it == areas.end() ? nullptr : it->second;
        },
        EDITA);
  }
  std::string rows(int top, int bottom) { return term.dump(top, 0, bottom, 79); }
};

TEST_F(TableGridTest, AssetsScreenOverFixtureRows) {
  auto t = copy(4);
  add(*t, {{"I7_0", Value(10)},
           {"I7_1", Value(1)},
           {"I7_2", Value("APARTAMENTO RUA DAS FLORES 100")},
           {"I7_3", Value(250000)},
           {"I7_4", Value(250000)},
           {"GRPO", Value("01")},
           {"CODB", Value("11")}});
  add(*t, {{"I7_0", Value(20)},
           {"I7_1", Value(2)},
           {"I7_2", Value("SALDO CONTA CORRENTE BANCO X")},
           {"I7_3", Value(1234.5)},
           {"I7_4", Value(0)},
           {"GRPO", Value("06")},
           {"CODB", Value("01")}});
  device.key(K_ESC);
  EXPECT_EQ(run(screen(5), *t).key, K_ESC);
  EXPECT_EQ(rows(2, 11), R"(
 Item Discriminação, data aquisição ou venda  Em 31/12/2022   Em 31/12/2023
 ────┬───────────────────────────────────────┬───────────────┬─────────────────
   1 │APARTAMENTO RUA DAS FLORES 100         │     250.000,00│     250.000,00
   2 │SALDO CONTA CORRENTE BANCO X           │       1.234,50│
     │                                       │               │
     │                                       │               │
     │                                       │               │
     │                                       │               │
     │                                       │               │
 ────┴───────────────────────────────────────┴───────────────┴─────────────────)");
  EXPECT_EQ(int_value(var::ULTTECLA), K_ESC);
  EXPECT_TRUE(flag_value(var::TECLAMUDA));
}

TEST_F(TableGridTest, TypingIntoAnEmptyGridCreatesRowsWithTheScreensDefaults) {
  put_value(var::CPF, Value("11122233396"));
  auto t = copy(14);  // losses carried over: two columns, wrap on 2
  device.type("ORIGEM A");
  device.key(K_ENTER);
  device.type("150");
  device.key(K_ENTER);  // wraps onto the new-row position of the next row
  device.type("ORIGEM B");
  device.key(K_ENTER);
  device.type("25,5");
  device.key(K_ENTER);
  device.key(K_ESC);
  run(screen(13), *t);
  EXPECT_EQ(texts(*t, "DESCRICAO"), (std::vector<std::string>{"ORIGEM A", "ORIGEM B"}));
  EXPECT_EQ(numbers(*t, "PREJUIZO"), (std::vector<double>{150, 25.5}));
  EXPECT_EQ(texts(*t, "CPF"), (std::vector<std::string>{"11122233396", "11122233396"}));
  EXPECT_EQ(rows(2, 9), R"(
    Origem do Prejuizo             Prejuizo
    ──────────────────────────────┬─────────────
    ORIGEM A                      │       150,00
    ORIGEM B                      │        25,50
                                  │
                                  │
    ──────────────────────────────┴─────────────
    Total.....                            175,50)");
}

// An arrow key on an empty grid has no row to move to: the grid stays on its new-row
// position, and what is typed next still goes into a new row.
TEST_F(TableGridTest, AnEmptyGridKeepsTakingKeysAfterAnArrowKey) {
  put_value(var::CPF, Value("11122233396"));
  const std::vector<std::vector<int>> moves = {
      {K_UP}, {K_PGUP}, {K_CTRL_PGUP}, {K_CTRL_PGDN}, {K_DOWN, K_UP, K_PGDN}, {K_UP, K_UP}};
  for (const std::vector<int>& keys : moves) {
    dbf::testing::TempDir own;
    auto t = copy(14, own);
    for (int key : keys) device.key(key);
    device.type("ORIGEM A");
    device.key(K_ENTER);
    device.type("150");
    device.keys({K_ENTER, K_ESC});
    run(screen(13), *t);
    EXPECT_TRUE(device.script_done()) << keys[0];
    EXPECT_EQ(texts(*t, "DESCRICAO"), (std::vector<std::string>{"ORIGEM A"})) << keys[0];
    EXPECT_EQ(numbers(*t, "PREJUIZO"), (std::vector<double>{150})) << keys[0];
  }
}

TEST_F(TableGridTest, AnAppointmentTypedInTheAgendaBelongsToItsUserAndDay) {
  const TableDef* def = table_structure(72);
  ASSERT_NE(def, nullptr);
  dbf::Error error;
  ASSERT_TRUE(dbf::Table::create(dir.file("AGENDA.DBF"), def->fields, error)) << error.message;
  // In its own work area, as the agenda opens it.
  ASSERT_TRUE(areas.select(72));
  ASSERT_TRUE(areas.use(dir.file("AGENDA.DBF"), "AGENDA", dbf::Mode::exclusive));
  dbf::Table* t = areas.current();
  put_value(var::NOMEAG, Value("MARIA"));
  put_value(var::DATCALEN, Value(make_date(2024, 3, 15)));
  device.type("REUNIAO");
  device.keys({K_ENTER, K_ESC});
  run(screen(48), *t);
  ASSERT_TRUE(t->go_top() && !t->eof());
  EXPECT_EQ(TRIM(t->get("ANOTAG").as_text()), "REUNIAO");
  EXPECT_EQ(TRIM(t->get("NOMEAG").as_text()), "MARIA");
  EXPECT_EQ(t->get("DATAG").as_date(), make_date(2024, 3, 15));
}

// The keys of a screen's own behaviour come before the grid's: F1 taken by it does not end
// the grid for the page loop, and a key it ends the grid with is the grid's last key.
TEST_F(TableGridTest, AScreensOwnKeysComeBeforeTheGrids) {
  auto t = copy(14);
  std::vector<int> seen;
  register_screen_keys("counting", [&seen](TableGrid&, int key) {
    seen.push_back(key);
    if (key == K_F1) return OwnKey::handled;
    if (key == K_F2) return OwnKey::ends_grid;
    return OwnKey::not_handled;
  });
  grid::GridScreen s = screen(13);
  s.behaviour = "counting";
  device.keys({K_F1, K_F2});
  const GridEnd end = run(s, *t);
  EXPECT_EQ(end.key, K_F2);
  EXPECT_TRUE(end.page_chosen);
  register_screen_keys("counting", [](TableGrid&, int) { return OwnKey::not_handled; });
  EXPECT_EQ(seen, (std::vector<int>{K_F1, K_F2}));
  EXPECT_EQ(int_value(var::ULTTECLA), K_F2);
  EXPECT_TRUE(flag_value(var::TECLAMUDA));
}

TEST_F(TableGridTest, EscapeInACellOnTheNewRowCreatesNoRow) {
  auto t = copy(14);
  device.type("X");
  device.keys({K_ESC, K_ESC});
  run(screen(13), *t);
  EXPECT_TRUE(t->go_top() && t->eof())
      << t->recno() << " [" << t->get("DESCRICAO").as_text() << "] " << t->record_count();
}

// A grid left after a cell input, or without one, gives back the cursor its caller had:
// the hidden cursor of a menu stays hidden, a normal one stays normal.
TEST_F(TableGridTest, LeavingTheGridPutsBackTheCallersCursor) {
  auto t = copy(14);
  for (int outer : {term::SC_NONE, term::SC_NORMAL}) {
    for (bool typed : {true, false}) {
      term.set_cursor_shape(outer);
      if (typed) device.type("X"), device.key(K_ENTER);
      device.key(K_ESC);
      run(screen(13), *t);
      EXPECT_EQ(term.cursor_shape(), outer) << typed;
    }
  }
}

TEST_F(TableGridTest, DeletingTheOnlyRowLeavesTheGridOnTheNewRow) {
  auto t = copy(14);
  add(*t, {{"DESCRICAO", Value("UNICA")}, {"PREJUIZO", Value(10)}});
  put_value(var::PREJVEN1, Value(10));
  // Each answer typed once its question shows: keys typed before it are dropped.
  device.key(K_DEL);
  device.pause(200);
  device.key(K_ENTER);  // confirmed
  device.type("NOVA");  // the next typing goes into a new row
  device.keys({K_ENTER, K_ESC});
  run(screen(13), *t);
  EXPECT_EQ(texts(*t, "DESCRICAO"), (std::vector<std::string>{"NOVA"}));
  EXPECT_EQ(number_value(var::PREJVEN1), 0);  // the loss follows the rows left
}

TEST_F(TableGridTest, DeleteAsksWithTheCountOfEntriesOnIncomeRows) {
  auto t = copy(2);
  add(*t,
      {{"I1_1", Value("J")}, {"I1_2", Value("EMPRESA")}, {"I1_4", Value(10)}, {"I1_5", Value(2)}});
  put_value(var::I1_1, Value("J"));
  ASSERT_TRUE(t->set_filter("I1_1 == M->I1_1"));
  term.set_after_key_hook([this](int key) {
    if (key == K_ENTER && device.script_done() == false) {}
    return key;
  });
  device.key(K_DEL);
  device.pause(200);
  device.keys({K_RIGHT, K_ENTER, K_ESC});  // answered No
  run(screen(1), *t);
  EXPECT_EQ(texts(*t, "I1_2"), (std::vector<std::string>{"EMPRESA"}));
  EXPECT_NE(text_value(var::CTEXT1).find("Essa linha contem  2 lan"), std::string::npos)
      << text_value(var::CTEXT1);
}

TEST_F(TableGridTest, InsertAfterALineFromTheKeyboard) {
  auto t = copy(4);
  for (double line : {10, 40, 50}) add(*t, {{"I7_0", Value(line)}, {"I7_2", Value("BEM")}});
  device.keys({K_DOWN, K_INS, K_ENTER, K_ESC});
  run(screen(5), *t);
  EXPECT_EQ(numbers(*t, "I7_0"), (std::vector<double>{10, 40, 51, 41}));
}

// The last income row deleted, then a row inserted before the first: the rows shown are
// the new one and the two left, and the table holds them so.
TEST_F(TableGridTest, InsertBeforeAfterADeleteKeepsTheRowsLeft) {
  auto t = copy(2);
  for (const char* payer : {"A", "B", "C"})
    add(*t, {{"I1_1", Value("J")}, {"I1_2", Value(payer)}, {"I1_4", Value(100)}});
  put_value(var::I1_1, Value("J"));
  ASSERT_TRUE(t->set_filter("I1_1 == M->I1_1"));
  device.keys({K_CTRL_PGDN, K_DEL});
  device.pause(200);
  device.type("s");
  device.key(K_UP);
  device.key(K_INS);
  device.type("s");
  device.key(K_ESC);
  run(screen(1), *t);
  EXPECT_EQ(texts(*t, "I1_2"), (std::vector<std::string>{"", "A", "B"}));
  EXPECT_EQ(numbers(*t, "I1_4"), (std::vector<double>{0, 100, 100}));
  EXPECT_NE(rows(4, 6).find("A"), std::string::npos) << rows(4, 6);
}

TEST_F(TableGridTest, InsertSeveralLinesAfterALine) {
  struct Case {
    int answer;  // the key typed into the question
    std::vector<double> lines;
  };
  const Case cases[] = {
      {'3', {10, 40, 50, 41, 42, 43}},
      {K_ESC, {10, 40, 50}},
  };
  for (const Case& c : cases) {
    put_value(var::CPF, Value("11122233396"));
    dbf::testing::TempDir case_dir;
    auto t = copy(4, case_dir);
    for (double line : {10, 40, 50}) add(*t, {{"I7_0", Value(line)}, {"I7_2", Value("BEM")}});
    device.keys({K_DOWN, K_ALT_L, c.answer});
    if (c.answer != K_ESC) device.key(K_ENTER);
    device.key(K_ESC);
    run(screen(5), *t);
    EXPECT_TRUE(device.script_done()) << c.answer;
    EXPECT_EQ(numbers(*t, "I7_0"), c.lines);
    // The lines added are the taxpayer's.
    const std::vector<std::string> cpfs = texts(*t, "CPF");
    for (std::size_t i = 3; i < cpfs.size(); ++i) EXPECT_EQ(cpfs[i], "11122233396") << i;
  }
}

TEST_F(TableGridTest, OrderByGroupRenumbersTheAssets) {
  auto t = copy(4);
  add(*t, {{"I7_0", Value(10)}, {"I7_1", Value(1)}, {"GRPO", Value("06")}, {"CODB", Value("01")}});
  add(*t, {{"I7_0", Value(20)}, {"I7_1", Value(2)}, {"GRPO", Value("01")}, {"CODB", Value("11")}});
  put_value(var::LOCTRAB, Value(dir.path() + "/"));
  put_value(var::NUSU, Value("01"));
  // Column 5 is the group.
  device.keys({K_RIGHT, K_RIGHT, K_RIGHT, K_RIGHT, K_ALT_O, K_ESC});
  run(screen(5), *t);
  EXPECT_EQ(texts(*t, "GRPO"), (std::vector<std::string>{"01", "06"}));
  EXPECT_EQ(numbers(*t, "I7_0"), (std::vector<double>{10, 20}));
  EXPECT_EQ(numbers(*t, "I7_1"), (std::vector<double>{1, 2}));
}

TEST_F(TableGridTest, OrderFileNeedsAValidTerminalNumber) {
  put_value(var::LOCTRAB, Value(dir.path() + "/"));
  struct Case {
    const char* terminal;
    bool named;
  };
  for (const Case& c :
       {Case{"07", true}, Case{"7", false}, Case{"../", false}, Case{"1a", false}}) {
    put_value(var::NUSU, Value(c.terminal));
    if (!c.named) device.key(K_ENTER);  // the error box
    const std::string bag = order_file(4);
    EXPECT_EQ(!bag.empty(), c.named) << c.terminal;
    if (c.named) {
      EXPECT_NE(bag.find("TMP_0407.cdx"), std::string::npos) << bag;
    }
  }
}

TEST_F(TableGridTest, RenumberRefusesAColumnThatIsNeitherItemNorLine) {
  auto t = copy(4);
  add(*t, {{"I7_0", Value(10)}, {"I7_1", Value(0)}});
  add(*t, {{"I7_0", Value(30)}, {"I7_1", Value(4)}});
  device.keys({K_ALT_R, K_ENTER, K_ENTER});  // on the item 0: asked, then refused
  device.keys({K_RIGHT, K_ALT_R, K_ENTER});  // on the description: refused at once
  device.key(K_ESC);
  run(screen(5), *t);
  EXPECT_EQ(numbers(*t, "I7_1"), (std::vector<double>{0, 4}));
  EXPECT_NE(text_value(var::CTEXT1).find("Posicione o cursor"), std::string::npos);
}

TEST_F(TableGridTest, IncomeGridFreezesThePayerWhilePanning) {
  auto t = copy(2);
  add(*t, {{"I1_1", Value("J")},
           {"I1_2", Value("EMPRESA ALFA")},
           {"I1_4", Value(1000)},
           {"I1_20", Value(7)}});
  put_value(var::I1_1, Value("J"));
  const std::string before = [&] {
    device.key(K_ESC);
    run(screen(1), *t);
    return rows(2, 2);
  }();
  EXPECT_EQ(before, R"(
 Fonte pagadora                     Rendimentos    Previdência   Imposto Fonte)");
  for (int i = 0; i < 30; ++i) device.key(K_RIGHT);  // the payer stays in front
  device.key(K_ESC);
  run(screen(1), *t);
  EXPECT_EQ(rows(2, 4), R"(
 Fonte pagadora                     Exig. Suspensa Depo.Judicial
 ──────────────────────────────────┬──────────────┬───────────────────────────
 EMPRESA ALFA                      │              │         7,00)");
  EXPECT_EQ(int_value(var::PONTEIRO), 31);
}

TEST_F(TableGridTest, PasswordColumnIsMaskedAndNeverCopied) {
  auto t = copy(3);
  add(*t, {{"NOMEDEPEN", Value("ANA")}, {"CODIDEPEN", Value(21)}, {"SENGOVD", Value("segredo1")}});
  auto s = screen(3, 41);
  device.keys({K_CTRL_END, K_ALT_M, K_ALT_C, K_ESC});
  run(s, *t);
  EXPECT_EQ(term.dump(8, 0, 8, 79).find("segredo"), std::string::npos);
  EXPECT_NE(term.dump(8, 0, 8, 79).find("********"), std::string::npos) << term.dump(6, 0, 9, 79);
  EXPECT_EQ(texts(*t, "SENGOVD"), (std::vector<std::string>{"segredo1"}));
}

TEST_F(TableGridTest, MarkAllOnTheDarfListTakesOnlySeveralSlips) {
  auto t = copy(9);
  add(*t, {{"CPF", Value("1")}, {"NRQUOTA", Value(2)}, {"IMPRE", Value("N")}});
  add(*t, {{"CPF", Value("2")}, {"NRCLEAO", Value(1)}, {"IMPRE", Value("N")}});
  add(*t, {{"CPF", Value("3")}, {"NRRVARIV", Value(3)}, {"IMPRE", Value("N")}});
  device.keys({K_ALT_EQUALS, K_ESC});
  run(screen(54), *t);
  EXPECT_EQ(texts(*t, "IMPRE"), (std::vector<std::string>{"S", "N", "S"}));
  device.keys({KP_ALT_MINUS, K_ESC});
  run(screen(54), *t);
  EXPECT_EQ(texts(*t, "IMPRE"), (std::vector<std::string>{"N", "N", "N"}));
}

TEST_F(TableGridTest, CtrlEnterKeepsAPayerOnceInTheOfficeList) {
  auto t = copy(2);
  add(*t, {{"I1_1", Value("J")},
           {"I1_2", Value("EMPRESA BETA LTDA")},
           {"I1_3", Value("12345678000195")}});
  put_value(var::I1_1, Value("J"));
  dbf::Error error;
  const std::string path = dir.file("AUXFON.DBF");
  ASSERT_TRUE(dbf::Table::create(path, table_structure(74)->fields, error));
  auto sources = dbf::Table::open(path, dbf::Mode::exclusive, error);
  add(*sources, {{"NOME", Value("Outra Fonte")}});
  device.keys({K_CTRL_ENTER, K_CTRL_ENTER, K_ESC});  // the second finds it there
  run(screen(1), *t, {{74, sources.get()}});
  EXPECT_EQ(texts(*sources, "NOME"),
            (std::vector<std::string>{"Outra Fonte", "EMPRESA BETA LTDA"}));
  EXPECT_EQ(texts(*sources, "CGCCPF"), (std::vector<std::string>{"", "12345678000195"}));
}

TEST_F(TableGridTest, NewBankAccountsTakeTheNextCode) {
  auto t = copy(21);
  add(*t, {{"COD_CONTA", Value(0)}, {"NOM_BANCO", Value("Dinheiro")}});
  device.keys({K_DOWN, K_RIGHT, K_RIGHT});  // past the last row: a row with code 1 at once
  device.type("BANCO UM");
  device.keys({K_ENTER, K_ESC});
  run(screen(39), *t);
  EXPECT_EQ(numbers(*t, "COD_CONTA"), (std::vector<double>{0, 1}));
  EXPECT_EQ(texts(*t, "NOM_BANCO"), (std::vector<std::string>{"Dinheiro", "BANCO UM"}));
}

// Every cell is typed through the field rules, with no registration at start-up: an heir's
// CNPJ is punctuated by its rule, and one whose check digits fail is refused and leaves
// the cell as it was.
TEST_F(TableGridTest, CellsAreTypedThroughTheirFieldRules) {
  struct Case {
    const char* typed;
    std::vector<int> after;  // the keys after the Enter that confirms
    const char* stored;
  };
  const Case cases[] = {
      {"12345678000195", {}, "12.345.678/0001-95"},
      {"12345678000100", {K_ENTER, K_ESC}, ""},  // the refusal's box, then the input left
  };
  put_value(var::OPCIR_1, Value(45));  // the heirs' list of the persons screen
  for (const Case& c : cases) {
    auto t = copy(3);
    add(*t, {{"NOMEDEPEN", Value("ANA")}, {"CODIDEPEN", Value(grid::kHeirCode)}});
    device.key(K_RIGHT);  // "CPF/CNPJ"
    device.type(c.typed);
    device.key(K_ENTER);
    for (int key : c.after) device.key(key);
    device.key(K_ESC);
    run(screen(3, 45), *t);
    EXPECT_TRUE(device.script_done()) << c.typed;
    EXPECT_EQ(texts(*t, "CPFHERDE"), (std::vector<std::string>{c.stored})) << c.typed;
  }
}

// A password column takes no typing while it is masked: the cell says how to show it, and
// nothing typed reaches the field.
TEST_F(TableGridTest, AMaskedPasswordTakesNoTyping) {
  auto t = copy(3);
  add(*t, {{"NOMEDEPEN", Value("ANA")}, {"CODIDEPEN", Value(21)}, {"SENGOVD", Value("segredo1")}});
  put_value(var::CTEXT1, Value(""));
  device.keys({K_CTRL_END, K_ENTER, K_ENTER});  // Enter on the password, then the box
  device.type("x");                             // a character typed over it, then the box
  device.keys({K_ENTER, K_ESC});
  run(screen(3, 41), *t);
  EXPECT_TRUE(device.script_done());
  EXPECT_NE(text_value(var::CTEXT1).find("Senha protegida: use Alt+V para mostrar e alterar"),
            std::string::npos)
      << text_value(var::CTEXT1);
  EXPECT_EQ(texts(*t, "SENGOVD"), (std::vector<std::string>{"segredo1"}));
}

// A new password typed the way the grid asks for it (Alt+V on the column, then typed over
// the cell, longer than the one it replaces if need be) is written protected: neither the
// grid's table nor the secrets side table holds it in the clear, the secret store gives
// back what was typed, and the cell shows the typed text while revealed and the mask
// afterwards, never what the field holds.
TEST_F(TableGridTest, APasswordTypedInTheGridIsStoredProtected) {
  const std::string program = dir.file("prog");
  std::filesystem::create_directories(program);
  put_value(var::ARQDEF, Value(program + "/"));  // where the secrets side table lives
  sys::testing::EnvGuard key_file("KV_KEYFILE", dir.file("chave.key").c_str());
  struct Case {
    const char* what;
    int code, variant, table;
    const char* field;
    const grid::test::Fields* row;  // the row's other fields
    int lefts;                      // from the last column to the password's
    std::string before;  // what the field held: nothing, a protected password, an old clear one
    bool opens_by_enter;
    const char* typed;
  };
  auto stored = store_secret(40, "segredo1");
  ASSERT_TRUE(stored.ok()) << stored.message();
  const grid::test::Fields dependant{{"NOMEDEPEN", Value("ANA")}, {"CODIDEPEN", Value(21)}};
  const grid::test::Fields taxpayer{{"CPF", Value("11144477735")}, {"NOMECONTR", Value("ANA")}};
  const Case cases[] = {
      {"dependant, none before", 3, 41, 3, "SENGOVD", &dependant, 0, "", false, "NovaSenha#2024"},
      {"dependant, longer than the protected one", 3, 41, 3, "SENGOVD", &dependant, 0, *stored,
       true, "outra-senha-longa"},
      {"office data, an old clear one", 52, 0, 9, "SENGOV", &taxpayer, 2, "antiga", false,
       "GovBr-Senha#7"},
  };
  register_lookup_functions();   // the office data's status column names the status
  constexpr int kMarker = 5000;  // a key no one reads: the screen is kept when it arrives
  snapshot_on(kMarker);
  for (const Case& c : cases) {
    const auto to_column = [&] {
      device.key(K_CTRL_END);
      for (int i = 0; i < c.lefts; ++i) device.key(K_LEFT);
    };
    SCOPED_TRACE(c.what);
    snapshots.clear();
    auto t = copy(c.table);
    grid::test::Fields row = *c.row;
    row.emplace_back(c.field, Value(c.before));
    add(*t, row);
    to_column();
    device.key(K_ALT_V);  // shown in the clear: the input opens
    if (c.opens_by_enter) device.key(K_ENTER);
    device.type(c.typed);
    device.key(K_ENTER);
    to_column();  // back on the column, still revealed
    device.keys({kMarker, K_ESC});
    run(screen(c.code, c.variant), *t);
    to_column();  // the grid opened again: masked
    device.keys({kMarker, K_ESC});
    run(screen(c.code, c.variant), *t);
    EXPECT_TRUE(device.script_done());

    t->go_top();
    const std::string field = t->get(c.field).as_text();
    EXPECT_TRUE(sys::side_marker_id(field) || sys::is_protected(field)) << field;
    auto back = load_secret(field);
    ASSERT_TRUE(back.ok()) << back.message();
    EXPECT_EQ(*back, c.typed);
    ASSERT_TRUE(t->commit());
    for (const std::string& file : {t->path(), program + "/SEGREDO.DBF"}) {
      std::ifstream in(file, std::ios::binary);
      const std::string bytes{std::istreambuf_iterator<char>(in), {}};
      EXPECT_EQ(bytes.find(c.typed), std::string::npos) << file << " holds the password";
    }
    ASSERT_EQ(snapshots.size(), 2u);
    const std::string& revealed = snapshots[0];
    const std::string& masked = snapshots[1];
    EXPECT_NE(revealed.find(c.typed), std::string::npos) << revealed;
    EXPECT_NE(masked.find("********"), std::string::npos) << masked;
    EXPECT_EQ(masked.find(c.typed), std::string::npos) << masked;
    for (const std::string& shown : {revealed, masked}) {  // never what the field holds
      EXPECT_EQ(shown.find(RTRIM(field)), std::string::npos) << shown;
      EXPECT_EQ(shown.find("@S:"), std::string::npos) << shown;
      EXPECT_EQ(shown.find("$kv1$"), std::string::npos) << shown;
    }
  }
}

TEST_F(TableGridTest, DeletingADependantTakesWhatIsInHisName) {
  const std::string ana = "11122233396";
  auto persons = copy(3);
  auto income = copy(2);
  auto assets = copy(4);
  auto payments = copy(6);
  add(*persons, {{"NRODEPEN", Value(1)},
                 {"NOMEDEPEN", Value("ANA")},
                 {"CODIDEPEN", Value(21)},
                 {"CPFDEPEN", Value(ana)}});
  add(*persons, {{"NRODEPEN", Value(2)}, {"NOMEDEPEN", Value("BIA")}, {"CODIDEPEN", Value(21)}});
  add(*assets, {{"CPFDEP", Value(ana)}, {"I7_2", Value("CARRO DA ANA")}});
  add(*income, {{"I1_1", Value("D")}, {"I1_8", Value(ana)}, {"I1_4", Value(900)}});
  add(*payments, {{"I6_6", Value(1)}});
  add(*payments, {{"I6_6", Value(2)}});
  device.key(K_DEL);
  device.pause(200);
  device.key(K_ENTER);  // the assets in her name go
  device.pause(200);
  device.keys({K_ENTER,  // and so does her income
               K_ENTER,  // "Retirado da relação dos Dependentes"
               K_ESC});
  run(screen(3, 41), *persons, {{22, income}, {24, assets}, {26, payments}});
  EXPECT_EQ(texts(*persons, "NOMEDEPEN"), (std::vector<std::string>{"BIA"}));
  EXPECT_EQ(numbers(*persons, "NRODEPEN"), (std::vector<double>{1}));
  EXPECT_EQ(texts(*assets, "CPFDEP"), (std::vector<std::string>{}));
  EXPECT_EQ(texts(*income, "I1_8"), (std::vector<std::string>{}));
  EXPECT_EQ(numbers(*payments, "I6_6"), (std::vector<double>{1}));  // BIA's payment renumbered
  EXPECT_NE(text_value(var::CTEXT1).find(cp1252("Retirado da relação dos Dependentes")),
            std::string::npos)
      << text_value(var::CTEXT1);
}

TEST_F(TableGridTest, ADependantWhoseIncomeIsKeptStays) {
  const std::string ana = "11122233396";
  auto persons = copy(3);
  auto income = copy(2);
  add(*persons, {{"NRODEPEN", Value(1)},
                 {"NOMEDEPEN", Value("ANA")},
                 {"CODIDEPEN", Value(21)},
                 {"CPFDEPEN", Value(ana)}});
  add(*income, {{"I1_1", Value("D")}, {"I1_8", Value(ana)}});
  device.key(K_DEL);
  device.pause(200);
  device.keys({K_RIGHT, K_ENTER,  // "Exclui mesmo assim?" no
               K_ENTER});         // "Não foi excluido ..." and the grid ends
  run(screen(3, 41), *persons, {{22, income}});
  EXPECT_EQ(texts(*persons, "NOMEDEPEN"), (std::vector<std::string>{"ANA"}));
  EXPECT_EQ(texts(*income, "I1_8"), (std::vector<std::string>{ana}));
  EXPECT_TRUE(device.script_done());
}

TEST_F(TableGridTest, IncomeLineTellsTheAssetItCameFrom) {
  struct Case {
    double link;
    const char* told;
  };
  const Case cases[] = {{7, "Esse rendimento veio do BEM Item 3"},
                        {0, "Esse rendimento não tem origem nos Bens"}};
  for (const Case& c : cases) {
    auto income = copy(2);
    auto assets = copy(4);
    add(*income, {{"I1_1", Value("J")}, {"I1_2", Value("ALUGUEL")}, {"REFBEM", Value(c.link)}});
    add(*assets, {{"I7_6", Value(5)}, {"I7_1", Value(1)}});
    add(*assets, {{"I7_6", Value(7)}, {"I7_1", Value(3)}});
    put_value(var::I1_1, Value("J"));
    device.keys({K_CTRL_O, K_ENTER, K_ESC});
    run(screen(1), *income, {{24, assets}});
    EXPECT_EQ(text_value(var::CTEXT1), cp1252(c.told));
  }
}

TEST_F(TableGridTest, PickedDescriptionBecomesTheNextAssetLine) {
  put_value(var::CPF, Value("11122233396"));
  auto assets = copy(4);
  add(*assets, {{"I7_0", Value(40)}, {"I7_2", Value("CASA")}});
  dbf::Error error;
  const std::string path = dir.file("AUXBENS.DBF");
  ASSERT_TRUE(dbf::Table::create(path, table_structure(52)->fields, error));
  ASSERT_TRUE(areas.select(table::asset_descriptions));
  ASSERT_TRUE(areas.use(path, "AUXBENS", dbf::Mode::exclusive));
  add(*areas.current(), {{"DESCRICAO", Value("TERRENO URBANO")}, {"CODIGO", Value(901)}});
  device.keys({K_ALT_F5, K_CTRL_ENTER, K_ESC});
  run(screen(5), *assets);
  areas.close(table::asset_descriptions);
  EXPECT_EQ(texts(*assets, "I7_2"), (std::vector<std::string>{"CASA", "TERRENO URBANO"}));
  EXPECT_EQ(numbers(*assets, "I7_0"), (std::vector<double>{40, 41}));
  EXPECT_EQ(texts(*assets, "GRPO"), (std::vector<std::string>{"", "99"}));
  EXPECT_EQ(texts(*assets, "CODB"), (std::vector<std::string>{"", "01"}));
  EXPECT_EQ(int_value(var::OPC), 5);  // the asset screen's lists are back
}

TEST_F(TableGridTest, PastedLinesBecomeNotes) {
  put_value(var::CPF, Value("11122233396"));
  auto notes = copy(11);
  add(*notes, {{"NOTAS", Value("PRIMEIRA")}});
  const std::string long_line(80, 'X');
  term.set_clipboard(cp1252("Ligar às 10h\r\n") + long_line + "\r\nFIM");
  device.keys({K_ALT_DOWN, K_ESC});
  run(screen(11, 2), *notes);
  // The last piece went into the current row; the long one continues in the next row.
  EXPECT_EQ(grid::test::texts(*notes, "NOTAS"),
            (std::vector<std::string>{"FIM", "Ligar as 10h", std::string(74, 'X'), "XXXXXX"}));
  EXPECT_EQ(grid::test::numbers(*notes, "CODERR"), (std::vector<double>{0, 0, 0, 0}));
}

TEST_F(TableGridTest, CopiedDescriptionsGoToTheClipboardAsLines) {
  auto assets = copy(4);
  add(*assets, {{"I7_2", Value("CASA NA PRAIA")}, {"I7_3", Value(100)}});
  add(*assets, {{"I7_2", Value("APARTAMENTO")}, {"I7_3", Value(50)}});
  device.keys({K_RIGHT, K_ALT_UP, K_DOWN, K_ALT_UP, K_ALT_END});    // two descriptions
  device.keys({K_RIGHT, K_ALT_M, K_UP, K_ALT_UP, K_ALT_C, K_ESC});  // 50 + 100 into row 1
  run(screen(5), *assets);
  EXPECT_EQ(term.clipboard(), "CASA NA PRAIA\r\nAPARTAMENTO\r\n");
  EXPECT_EQ(numbers(*assets, "I7_3"), (std::vector<double>{150, 50}));
}

TEST_F(TableGridTest, DisplayOnlyGridReadsNoKey) {
  auto t = copy(14);
  add(*t, {{"DESCRICAO", Value("MOSTRADA")}, {"PREJUIZO", Value(1)}});
  put_value(var::SO_MOS, Value(0));
  EXPECT_EQ(run(screen(13), *t).key, 0);  // the page protocol as it stood
  put_value(var::SO_MOS, Value(1));
  EXPECT_TRUE(device.script_done());
  EXPECT_NE(rows(4, 4).find("MOSTRADA"), std::string::npos);
}

TEST_F(TableGridTest, RefusesWhenTheListsAreShorterThanTheColumnsShown) {
  auto t = copy(14);
  auto s = screen(13);
  s.n_cam = 3;
  EXPECT_EQ(run(s, *t).key, 0);  // returns at once: no key is read
  EXPECT_TRUE(device.script_done());
}

TEST_F(TableGridTest, PageKeysEndTheGridForThePageLoop) {
  struct Case {
    int code, key;
    bool ends_for_page;
  };
  const Case cases[] = {
      {13, K_F5, true}, {13, K_TAB, false}, {13, K_SH_TAB, false}, {31, K_F1, true}};
  for (const Case& c : cases) {
    auto t = copy(c.code == 31 ? 14 : 14);
    auto s = screen(c.code == 31 ? 13 : c.code);
    s.code = c.code;
    device.key(c.key);
    TableGrid grid(s, *t, [](int) -> dbf::Table* { return nullptr; });
    EXPECT_EQ(grid.run(), c.ends_for_page) << c.key;
    EXPECT_EQ(grid.end().key, c.key);
    EXPECT_TRUE(grid.end().page_chosen);
    EXPECT_EQ(int_value(var::ULTTECLA), c.key);
    EXPECT_TRUE(flag_value(var::TECLAMUDA));
  }
}

}  // namespace
}  // namespace kv
