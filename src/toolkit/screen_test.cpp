// Screen helpers: the saved-screen stack, screen rows as text, colour boxes, colour
// strings, RGB numbers and the mouse area.
#include "toolkit/screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "term/keys.h"
#include "toolkit/form.h"
#include "toolkit/test_support.h"

namespace kv {
namespace {

using test::ToolkitTest;

class ScreenTest : public ToolkitTest {};

TEST_F(ScreenTest, ScreenStackGivesBackCellsAndState) {
  term.write(0, 0, "original", "W/N");
  term.set_cursor(3, 4);
  SCREENS(0, 0, 1, 20);
  READINSERT(true);
  term.write(0, 0, "changed!", "GR+/B");
  term.set_colors("GR+/B");
  term.set_cursor(9, 9);
  SCREENR();
  EXPECT_EQ(term.dump(0, 0, 0, 20), "\noriginal");
  EXPECT_EQ(term.cell(0, 0).attr, 0x07);
  EXPECT_EQ(term.cursor_row(), 3);
  EXPECT_EQ(term.cursor_col(), 4);
  EXPECT_EQ(term.colors(), "N/W");
  EXPECT_FALSE(READINSERT());
  SCREENR();  // nothing left: nothing happens
}

TEST_F(ScreenTest, ScreenArrayAndColourBox) {
  term.write(2, 10, "abc");
  term.write(3, 10, "def");
  EXPECT_EQ(SCREENARRAY(term.save({2, 10, 3, 12})), (std::vector<std::string>{"abc", "def"}));
  EXPECT_EQ(SCREENARRAY().size(), 25u);

  COLORBOX(5, 5, 8, 12, "W/B");
  EXPECT_EQ(term.dump(5, 5, 8, 12), R"(
┌──────┐
│      │
│      │
└──────┘)");
  EXPECT_EQ(term.cell(5, 5).attr, 0x1F);  // top and left lit
  EXPECT_EQ(term.cell(6, 5).attr, 0x1F);
  EXPECT_EQ(term.cell(6, 12).attr, 0x18);  // right and bottom shaded
  EXPECT_EQ(term.cell(8, 8).attr, 0x18);
  EXPECT_EQ(term.cell(6, 8).attr, 0x17);  // the inside in the box's colour
}

TEST_F(ScreenTest, ColourIndexAndMouseArea) {
  EXPECT_EQ(COLORINDEX(2, 0, "W/N,N/W,,,GR+/B"), "N/W");
  EXPECT_EQ(COLORINDEX(5, 1, "W/N,N/W,,,GR+/B"), "GR+");
  EXPECT_EQ(COLORINDEX(5, 2, "W/N,N/W,,,GR+/B"), "B");
  EXPECT_EQ(COLORINDEX(9, 0, "W/N,N/W"), "");
  term.set_colors("W+/R,N/W");
  EXPECT_EQ(COLORINDEX(1), "W+/R");

  term.set_event_mask(INKEY_ALL);
  device.click(5, 10);
  while (term.inkey() != 0) {}
  EXPECT_TRUE(MOUSEAREA(5, 8, std::nullopt, std::nullopt, Value("abc")));  // 8 to 11
  EXPECT_FALSE(MOUSEAREA(5, 11));                                          // 11 to 13
  EXPECT_TRUE(MOUSEAREA(4, 10, 6, 10));
}

TEST(Colours, RgbNumbers) { EXPECT_EQ(RGB(1, 2, 3), 1 + 2 * 256 + 3 * 65536); }

}  // namespace
}  // namespace kv
