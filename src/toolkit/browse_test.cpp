// The browse engine over a matrix of rows: moves clamp at the edges, a page keeps its
// place, the window shows the rows around the current one, and the drawing options of the
// lists (separated headings, blank empty rows, the whole current row highlighted).
#include "toolkit/browse.h"

#include <gtest/gtest.h>

#include "toolkit/test_support.h"

namespace kv {
namespace {

TEST(ArraySource, SkipsAreClampedToTheRows) {
  struct Case {
    int count, from, rows, moved, lands;
  };
  const Case cases[] = {
      {13, 11, 5, 2, 13},
      {13, 3, -20, -2, 1},
      {13, 5, 3, 3, 8},
      {0, 1, 4, 0, 1},
  };
  for (const Case& c : cases) {
    ArraySource s([&] { return c.count; });
    s.go_to(c.from);
    EXPECT_EQ(s.skip(c.rows, true), c.moved);
    EXPECT_EQ(s.row(), c.lands);
    EXPECT_FALSE(s.on_new_row());
  }
}

class BrowseTest : public test::ToolkitTest {
 protected:
  int count = 100;
  ArraySource source{[this] { return count; }};
  // Rows 1..count, one column showing the row number; the grid at rows 0-7 (6 data rows).
  Browse make() {
    Browse b(source, 0, 0, 7, 20);
    b.add_column({"Linha", [this] { return std::to_string(source.row()); }, 5, {}});
    return b;
  }
  std::string shown() { return term.dump(2, 0, 7, 20); }
};

TEST_F(BrowseTest, PageDownKeepsTheCurrentRowsPlace) {
  Browse b = make();
  b.stabilize();
  b.down();
  b.page_down();
  b.stabilize();
  EXPECT_EQ(source.row(), 8);
  EXPECT_EQ(b.row_pos(), 2);
  EXPECT_EQ(shown(), "\n7\n8\n9\n10\n11\n12");
}

TEST_F(BrowseTest, EdgesRaiseHitTopAndHitBottom) {
  Browse b = make();
  b.stabilize();
  b.up();
  EXPECT_TRUE(b.hit_top());
  b.go_bottom();
  b.stabilize();
  EXPECT_EQ(shown(), "\n95\n96\n97\n98\n99\n100");
  b.down();
  EXPECT_TRUE(b.hit_bottom());
  b.page_down();
  EXPECT_TRUE(b.hit_bottom());
  EXPECT_EQ(source.row(), 100);
}

TEST_F(BrowseTest, FewerRowsThanTheWindowLeaveBlankRows) {
  count = 2;
  Browse b = make();
  b.go_bottom();
  b.stabilize();
  EXPECT_EQ(b.row_pos(), 2);
  EXPECT_EQ(shown(), "\n1\n2\n\n\n\n");
}

// A browse opened on its last row (a list opened again on the row just added) fills its
// window with the rows before it; on another row that row is at the top, the rows after
// it below; once open, moves keep the window where it is.
TEST_F(BrowseTest, OpenedOnTheLastRowShowsTheRowsBeforeIt) {
  struct Case {
    int count, current, row_pos;
    const char* shown;
  };
  const Case cases[] = {
      {2, 2, 2, "\n1\n2\n\n\n\n"},
      {9, 9, 6, "\n4\n5\n6\n7\n8\n9"},
      {9, 8, 1, "\n8\n9\n\n\n\n"},
      {9, 2, 1, "\n2\n3\n4\n5\n6\n7"},  // the window full from the current row
      {100, 50, 1, "\n50\n51\n52\n53\n54\n55"},
  };
  for (const Case& c : cases) {
    count = c.count;
    source.go_to(c.current);
    Browse b = make();
    b.stabilize();
    EXPECT_EQ(source.row(), c.current) << c.count << "/" << c.current;
    EXPECT_EQ(b.row_pos(), c.row_pos) << c.count << "/" << c.current;
    EXPECT_EQ(shown(), c.shown) << c.count << "/" << c.current;
  }
  // After the first drawing the window stays put: Up from its last row.
  count = 9;
  source.go_to(9);
  Browse b = make();
  b.stabilize();
  b.up();
  b.stabilize();
  EXPECT_EQ(b.row_pos(), 5);
  EXPECT_EQ(shown(), "\n4\n5\n6\n7\n8\n9");
}

// Two columns over three rows in a window of six data rows with footings: the grid
// editor's drawing and the lists' drawing of the same rows.
class BrowseOptionsTest : public test::ToolkitTest {
 protected:
  int count = 3;
  ArraySource source{[this] { return count; }};
  Browse make() {
    Browse b(source, 0, 0, 9, 12);
    b.add_column({"Nro", [this] { return std::to_string(source.row()); }, 3, "T"});
    b.add_column(
        {"Nome", [this] { return std::string("N") + std::to_string(source.row()); }, 5, "3"});
    b.colors = "W/B,N/W";
    b.foot_sep = "\xC1\xC4";
    return b;
  }
};

TEST_F(BrowseOptionsTest, ListsSeparateTheHeadingsAndLeaveEmptyRowsBlank) {
  struct Case {
    bool lists;
    const char* shown;
  };
  const Case cases[] = {
      {false, R"(
Nro Nome
───┬─────
1  │N1
2  │N2
3  │N3
   │
   │
   │
───┴─────
T   3)"},
      {true, R"(
Nro│Nome
═════════
1  │N1
2  │N2
3  │N3



───┴─────
T  │3)"},
  };
  for (const Case& c : cases) {
    Browse b = make();
    if (c.lists) {
      b.head_sep = "\xCD\xCD";
      b.separate_headings = true;
      b.separate_empty_rows = false;
    }
    b.stabilize();
    EXPECT_EQ(term.dump(0, 0, 9, 8), c.shown) << c.lists;
  }
}

TEST_F(BrowseOptionsTest, HighlightRowPaintsTheWholeCurrentRow) {
  struct Case {
    bool highlight_row;
    const char* second_row;  // attributes of columns 0-8 of the current row
  };
  // W/B is 17, N/W is 70: the current cell alone, or the row with its separator.
  const Case cases[] = {{false, "\n707070171717171717"}, {true, "\n707070707070707070"}};
  for (const Case& c : cases) {
    source.go_to(1);
    Browse b = make();
    b.highlight_row = c.highlight_row;
    b.down();
    b.stabilize();
    EXPECT_EQ(term.dump_attributes(2, 0, 2, 8), "\n171717171717171717") << c.highlight_row;
    EXPECT_EQ(term.dump_attributes(3, 0, 3, 8), c.second_row) << c.highlight_row;
  }
}

TEST_F(BrowseOptionsTest, RowPositionAndClicksMoveOnlyOntoRowsShown) {
  count = 5;
  Browse b = make();
  source.go_to(4);
  b.set_row_pos(3);
  b.stabilize();
  EXPECT_EQ(b.row_pos(), 3);
  EXPECT_EQ(term.dump(2, 0, 4, 2), "\n2\n3\n4");
  b.set_row_pos(6);  // only three rows come before row 4
  b.stabilize();
  EXPECT_EQ(b.row_pos(), 4);
  EXPECT_TRUE(b.to_window_row(1));
  EXPECT_EQ(source.row(), 1);
  b.stabilize();
  EXPECT_FALSE(b.to_window_row(6));  // below the last row: nothing moves
  EXPECT_EQ(source.row(), 1);
  EXPECT_EQ(b.row_pos(), 1);
  EXPECT_TRUE(b.to_window_row(5));
  EXPECT_EQ(source.row(), 5);
  int window_row = 0;
  EXPECT_TRUE(b.data_row_at(4, window_row));
  EXPECT_EQ(window_row, 3);
  EXPECT_FALSE(b.data_row_at(8, window_row));  // the footing separator
}

}  // namespace
}  // namespace kv
