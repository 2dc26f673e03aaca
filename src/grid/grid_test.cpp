// EDITA over tables in their work areas: the screen's filter and kind, the lists it
// publishes, what it clears afterwards, and its refusals.
#include "grid/grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include "dbf/workspace.h"
#include "grid/cl5browse.h"
#include "grid/test_support.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "screens/gridopener.h"
#include "term/keys.h"
#include "toolkit/test_support.h"
#include "workspace/declaration.h"

namespace kv {
namespace {

using grid::test::add;

class EditaTest : public test::ToolkitTest {
 protected:
  dbf::testing::TempDir dir;
  dbf::Workspace areas;
  std::vector<std::unique_ptr<dbf::Table>> keep;
  void SetUp() override { RT().areas = &areas; }
  void TearDown() override {
    areas.close_all();
    RT().areas = nullptr;
  }
  // Year table n as the working copy in area n + 20.
  dbf::Table& copy(int n) {
    keep.push_back(grid::test::year_table(dir, n));
    const std::string path = keep.back()->path();
    keep.pop_back();
    EXPECT_TRUE(areas.select(n + 20));
    EXPECT_TRUE(areas.use(path, "COPY" + std::to_string(n), dbf::Mode::exclusive));
    return *areas.current();
  }
};

TEST_F(EditaTest, IncomeScreenShowsItsKindAndClearsItsFilter) {
  dbf::Table& income = copy(2);
  add(income, {{"I1_1", Value("J")}, {"I1_2", Value("EMPRESA JOTA")}});
  add(income, {{"I1_1", Value("F")}, {"I1_2", Value("PESSOA EFE")}});
  std::string seen;
  term.set_after_key_hook([&](int key) {
    if (key == K_ESC) seen = term.dump(0, 0, 15, 79);
    return key;
  });
  device.key(K_ESC);
  EDITA(1);
  EXPECT_NE(seen.find("EMPRESA JOTA"), std::string::npos) << seen;
  EXPECT_EQ(seen.find("PESSOA EFE"), std::string::npos) << seen;
  EXPECT_EQ(income.filter(), "");  // cleared when the grid ends
  EXPECT_EQ(text_value(var::I1_1), "J");
  EXPECT_EQ(int_value(var::OPC), 1);
  EXPECT_EQ(int_value("N_CAM"), 31);
  EXPECT_EQ(list_item(var::TABCPOIN, 2), "I1_4");
  EXPECT_EQ(list_item("TABCAMPO", 1), "substr(I1_2,1,34)");
  EXPECT_EQ(list_item("MATINDI", 31), "Coluna 31");
}

TEST_F(EditaTest, HeirsOnlyInAFinalEstateDeclaration) {
  copy(3);
  put_value(var::DECFINAL, Value("N"));
  device.key(K_ENTER);
  EDITA(3, 45);
  EXPECT_EQ(text_value(var::CTEXT1), cp1252("Preenchimento de Herdeiros só em declaracao Final"));
  EXPECT_EQ(int_value(var::ULTTECLA), K_ESC);
}

TEST_F(EditaTest, DependantsBecomeHeirsOnRequest) {
  dbf::Table& persons = copy(3);
  add(persons,
      {{"NOMEDEPEN", Value("ANA")}, {"CODIDEPEN", Value(21)}, {"CPFDEPEN", Value("11122233396")}});
  add(persons, {{"NOMEDEPEN", Value("ALI")}, {"CODIDEPEN", Value(99)}});
  put_value(var::DECFINAL, Value("S"));
  device.keys({K_ENTER, K_ESC});  // yes, then out of the heirs' grid
  EDITA(3, 45);
  persons.clear_filter();
  EXPECT_EQ(grid::test::numbers(persons, "CODIDEPEN"), (std::vector<double>{100, 99}));
  EXPECT_EQ(grid::test::texts(persons, "CPFHERDE"),
            (std::vector<std::string>{"111.222.333-96", ""}));
}

TEST_F(EditaTest, ScreenWithoutItsTableSaysSo) {
  device.key(K_ENTER);
  EDITA(4);
  EXPECT_NE(text_value(var::CTEXT1).find("26"), std::string::npos) << text_value(var::CTEXT1);
  EXPECT_EQ(int_value(var::ULTTECLA), K_ESC);
}

// The field rules' opener registered at start-up runs EDITA: the heirs' grid it opens
// refuses outside a final estate declaration exactly as EDITA does.
TEST_F(EditaTest, RegisteredOpenerRunsTheGridScreen) {
  copy(3);
  put_value(var::DECFINAL, Value("N"));
  set_grid_opener(EDITA);
  device.key(K_ENTER);
  EXPECT_EQ(open_grid(3, 45).key, K_ESC);
  set_grid_opener({});
  EXPECT_EQ(text_value(var::CTEXT1), cp1252("Preenchimento de Herdeiros só em declaracao Final"));
  EXPECT_EQ(int_value(var::ULTTECLA), K_ESC);
}

// EDITA hands back how the grid ended, and leaves the same in the page protocol for the
// forms and rules of the page it runs in: the grid's own key, or Esc (with the protocol's
// page state as it stood) for a screen that refuses to open.
TEST_F(EditaTest, HandsBackHowTheGridEnded) {
  struct Case {
    int key;  // 0: the heirs' grid, refused outside a final estate declaration
    GridEnd end;
  };
  const Case cases[] = {
      {K_ESC, {K_ESC, true}}, {K_TAB, {K_TAB, true}}, {K_F5, {K_F5, true}}, {0, {K_ESC, false}}};
  copy(14);
  copy(3);
  put_value(var::DECFINAL, Value("N"));
  for (const Case& c : cases) {
    put_value(var::ULTTECLA, Value(0));
    put_value(var::TECLAMUDA, Value(false));
    device.key(c.key == 0 ? K_ENTER : c.key);
    const GridEnd end = c.key == 0 ? EDITA(3, 45) : EDITA(13);
    EXPECT_TRUE(device.script_done()) << c.key;
    EXPECT_EQ(end.key, c.end.key) << c.key;
    EXPECT_EQ(end.page_chosen, c.end.page_chosen) << c.key;
    EXPECT_EQ(int_value(var::ULTTECLA), c.end.key) << c.key;
    EXPECT_EQ(flag_value(var::TECLAMUDA), c.end.page_chosen) << c.key;
  }
}

TEST_F(EditaTest, UsageClockBooksTheTimeRun) {
  Declaration d(11);
  const double now = std::floor(SECONDS());  // 10:00 on the test clock
  struct Case {
    double started, used, expected;
  };
  const Case cases[] = {{now - 100, 50, 150}, {86000, 0, now - 86000 + 86399}};  // past midnight
  for (const Case& c : cases) {
    d.put("INI_DECLA", Value(c.started));
    d.put("TEM_USO", Value(c.used));
    PARA_REL();
    EXPECT_EQ(d.number("TEM_USO"), c.expected);
    EXPECT_EQ(d.number("INI_DECLA"), now);
  }
  d.put("SEMHORA", Value(false));
  d.put("INI_DECLA", Value(now - 30));
  d.put("TEM_USO", Value(0));
  DESLIG_RELG();  // stops and books
  EXPECT_TRUE(flag_value(var::SEMHORA));
  EXPECT_EQ(d.number("TEM_USO"), 30);
}

}  // namespace
}  // namespace kv
