// The array grid over the monthly-values matrix: which cells take input, what typing
// stores and the total row that follows.
#include "grid/mbrowse.h"

#include <gtest/gtest.h>

#include "rt/named.h"
#include "rt/names.h"
#include "rt/text.h"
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
      {"3", 7, 5, C::open},
      {"3", 2, 2, C::open},
      {"3", 2, 3, C::refused},
      {"3", 3, 2, C::refused},
      {"1", 24, 3, C::open},
      {"2", 24, 3, C::tax_elsewhere},
      {"2", 21, 4, C::open},
      {"1", 19, 2, C::refused},
      {"2", 26, 2, C::refused},
      {"1", 16, 6, C::open},
      {"2", 28, 2, C::open_with_notice},
      {"1", 28, 2, C::open},
      {"1", 13, 2, C::open},
      {"1", 27, 2, C::refused},
      {"1", 30, 2, C::refused},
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

}  // namespace
}  // namespace kv
