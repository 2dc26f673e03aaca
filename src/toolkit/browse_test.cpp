// The browse engine over a matrix of rows: moves clamp at the edges, a page keeps its
// place, and the window shows the rows around the current one.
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

}  // namespace
}  // namespace kv
