// The array grid over the monthly-values matrix: which cells take input, what typing
// stores and the total row that follows; over the variable-income statement, the
// dependent lines computed again after each typed month.
#include "grid/mbrowse.h"

#include <gtest/gtest.h>

#include "rt/named.h"
#include "rt/names.h"
#include "rt/text.h"
#include "tax/varincome.h"
#include "term/keys.h"
#include "toolkit/test_support.h"

namespace kv {
namespace {

const char* const kMonths[] = {"Janeiro",  "Fevereiro", "Março",  "Abril",    "Maio",
                               "Junho",    "Julho",     "Agosto", "Setembro", "Outubro",
                               "Novembro", "Dezembro",  "Total"};

ArrayRef monthly_matrix() {
  auto m = std::make_shared<Array>();
  for (const char* month : kMonths)
    m->push_back(Value::array(
        {Value(cp850(month)), Value(std::string(11, ' ')), Value(std::string(11, ' '))}));
  return m;
}

std::string cell(const ArrayRef& m, int row, int col) {
  return (*(*m)[std::size_t(row - 1)].as_array())[std::size_t(col - 1)].as_text();
}

class ArrayGridTest : public test::ToolkitTest {
 protected:
  grid::GridScreen screen = *grid::grid_screen(7, 0, {});
};

TEST_F(ArrayGridTest, CellsThatTakeInput) {
  struct Case {
    int code, row, column;
    bool unlocked, open;
  };
  const Case cases[] = {
      {7, 1, 2, false, true},   {7, 13, 2, false, false},  // the total row
      {7, 1, 3, false, false},  {7, 1, 3, true, true},     // dollar column once unlocked
      {7, 1, 1, true, false},                              // the month caption
      {16, 12, 6, false, true}, {16, 12, 7, false, false}, {16, 13, 2, false, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(matrix_cell_open(*grid::grid_screen(c.code, 0, {}), c.row, c.column, c.unlocked),
              c.open)
        << c.code << " " << c.row << "," << c.column;
}

TEST_F(ArrayGridTest, StatementCellsByKindAndRow) {
  using C = StatementCell;
  struct Case {
    const char* kind;
    int row, column;
    C expected;
  };
  const Case cases[] = {
      {"3", 7, 5, C::open},    {"3", 2, 2, C::open},           {"3", 2, 3, C::refused},
      {"3", 3, 2, C::refused}, {"1", 24, 3, C::open},          {"2", 24, 3, C::tax_elsewhere},
      {"2", 21, 4, C::open},   {"1", 19, 2, C::refused},       {"2", 26, 2, C::refused},
      {"1", 16, 6, C::open},   {"2", 28, 2, C::tax_elsewhere}, {"1", 28, 2, C::open},
      {"1", 13, 2, C::open},   {"1", 27, 2, C::refused},       {"1", 30, 2, C::refused},
  };
  for (const Case& c : cases)
    EXPECT_EQ(statement_cell(c.kind, c.row, c.column), c.expected)
        << c.kind << " " << c.row << "," << c.column;
}

TEST_F(ArrayGridTest, TypedMonthsAreStoredFormattedAndTotalled) {
  ArrayRef m = monthly_matrix();
  device.type("1500");  // the grid starts right of the frozen month column
  device.key(K_ENTER);
  device.key(K_DOWN);
  device.type("250,5");
  device.key(K_ENTER);
  device.keys({K_CTRL_PGDN, K_ENTER});  // the total row takes no input
  device.type("9");
  device.keys({K_CTRL_PGUP, K_ESC});
  MBROWSE(m, screen);
  EXPECT_EQ(cell(m, 1, 2), "   1.500,00");
  EXPECT_EQ(cell(m, 2, 2), "     250,50");
  EXPECT_EQ(cell(m, 13, 2), "   1.750,50");
  EXPECT_EQ(cell(m, 13, 3), std::string(11, ' '));
  EXPECT_EQ(int_value(var::ULTTECLA), K_ESC);
  // The real and the dollar columns side by side.
  EXPECT_EQ(term.dump(8, 10, 9, 42), R"(
Janeiro  │   1.500,00│
Fevereiro│     250,50│)");
}

TEST_F(ArrayGridTest, DollarColumnOpensAfterAltL) {
  ArrayRef m = monthly_matrix();
  device.keys({K_RIGHT, K_ENTER});  // refused while locked
  device.keys({K_ALT_L, K_ENTER});
  device.type("12");
  device.keys({K_ENTER, K_TAB});
  MBROWSE(m, screen);
  EXPECT_EQ(cell(m, 1, 3), "      12,00");
  EXPECT_EQ(int_value(var::ULTTECLA), K_TAB);
}

TEST_F(ArrayGridTest, CopyBufferPastesAMonthIntoAnother) {
  ArrayRef m = monthly_matrix();
  device.type("321");
  device.keys({K_ENTER, K_ALT_M, K_DOWN, K_ALT_C, K_CTRL_PGDN, K_ALT_C, K_ESC});  // not the total
  MBROWSE(m, screen);
  EXPECT_EQ(cell(m, 2, 2), "     321,00");
  EXPECT_EQ(cell(m, 13, 2), "     321,00");  // the total row takes no paste
}

TEST_F(ArrayGridTest, ClickChoosesTheMonthToType) {
  ArrayRef m = monthly_matrix();
  device.click(10, 25);  // March, the value column
  device.type("77");
  device.keys({K_ENTER, K_ESC});
  MBROWSE(m, screen);
  EXPECT_EQ(cell(m, 3, 2), "      77,00");
  EXPECT_EQ(cell(m, 1, 2), std::string(11, ' '));
}

// A month typed on the statement recomputes its dependent lines at once: the net result,
// the base, the tax and the tax to pay follow, the thirteenth line (a market) keeps what
// was typed in it instead of a column total, and a loss carried into the next month is
// offset there.
TEST_F(ArrayGridTest, StatementLinesFollowEachTypedMonth) {
  put_value(var::DAY_TRADE, Value("1"));
  tax::PRENCHE_MAT(tax::kOrdinary, "");
  const ArrayRef m = array_value(var::MRENVAR);
  grid::GridContext cx;
  cx.day_trade = "1";
  const grid::GridScreen statement = *grid::grid_screen(14, 0, cx);
  device.type("1000");  // January of line 1
  device.key(K_ENTER);
  for (int i = 0; i < 12; ++i) device.key(K_DOWN);
  device.key(K_RIGHT);
  device.type("-1500");  // February of line 13
  device.key(K_ENTER);
  device.key(K_RIGHT);
  device.type("800");  // March of line 13
  device.keys({K_ENTER, K_ESC});
  MBROWSE(m, statement);
  struct Case {
    int line, month;
    const char* text;
  };
  const char* const kBlank = "              ";
  const Case cases[] = {
      {1, 1, "      1.000,00"},  {13, 1, kBlank},           {14, 1, "      1.000,00"},
      {16, 1, "      1.000,00"}, {18, 1, "        150,00"}, {27, 1, "        150,00"},
      {13, 2, "     -1.500,00"}, {17, 2, "     -1.500,00"}, {15, 3, "     -1.500,00"},
      {16, 3, kBlank},           {17, 3, "       -700,00"}, {15, 4, "       -700,00"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(cell(m, c.line, c.month + 1), c.text) << "line " << c.line << ", month " << c.month;
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

// A screen's rule after a typed cell: what it refuses goes back to what the cell held,
// what it accepts can fill the cells that depend on it.
bool doubled_into_next_column(const ArrayRef& m, int row, int column) {
  auto& cells = *(*m)[std::size_t(row - 1)].as_array();
  if (ALLTRIM(cells[std::size_t(column - 1)].as_text()) == "7,00") return false;
  cells[std::size_t(column)] = Value("dependent");
  return true;
}

TEST_F(ArrayGridTest, TypedCellRuleRefusesOrFillsDependentCells) {
  ArrayRef m = monthly_matrix();
  screen.typed_cell = doubled_into_next_column;
  device.type("5");
  device.keys({K_ENTER, K_DOWN});
  device.type("7");
  device.keys({K_ENTER, K_ESC});
  MBROWSE(m, screen);
  EXPECT_EQ(cell(m, 1, 2), "       5,00");
  EXPECT_EQ(cell(m, 1, 3), "dependent");
  EXPECT_EQ(cell(m, 2, 2), std::string(11, ' '));  // refused: as it was
  EXPECT_EQ(cell(m, 2, 3), std::string(11, ' '));
}

}  // namespace
}  // namespace kv
