// The character-cell menu bar on the memory terminal: titles and pull-downs with hot
// letters and shortcut names, walking by arrows, hot letters, Alt letters, shortcut keys
// and clicks, separators skipped, Esc, and the cells under a pull-down given back.
#include "toolkit/topbar.h"

#include <gtest/gtest.h>

#include "rt/text.h"
#include "term/keys.h"
#include "toolkit/slots.h"
#include "toolkit/test_support.h"

namespace kv {
namespace {

class TopBarTest : public test::ToolkitTest {
 protected:
  void SetUp() override {
    ENCHETELA('.', "W/N");
    CREATESUBMENU(bar, "p.&Jur", record(),
                  {{"rendimento do &Titular", K_F1, "Titular", 11},
                   {"&Acumulado", 0, "Acumulado", 12},
                   {},
                   {cp850("&Fim da declaração"), K_ALT_T, "Fim", 17}});
    CREATESUBMENU(bar, "p.&Fis", record(), {{"rendimento do &Titular", K_F2, "", 21}});
    CREATESUBMENU(
        bar, "&Bem", record(),
        {{"&Decl. Bens", K_F5, "", 51}, {cp850("Informação do Cônjugue"), K_ALT_F3, "", 56}});
  }
  TopBarAction record() {
    return [this](const TopBarRow& item) { ran.push_back(item.id); };
  }
  // Colours: unselected, selected, hot letter, selected hot letter, disabled, frame.
  TopBarMenu bar{0, 0, 79, "GR+/B,W+/R,W+/B,GR+/R,W+/B,W+/B"};
  std::vector<int> ran;
};

TEST_F(TopBarTest, PullDownShowsHotLettersShortcutsAndSeparator) {
  snapshot_on(K_F12, {0, 0, 5, 30});
  device.keys({K_F12, K_ESC, K_ESC});
  EXPECT_EQ(bar.modal(1), 0);
  ASSERT_EQ(snapshots.size(), 1u);
  EXPECT_EQ(snapshots[0], R"(
 p.Jur  p.Fis  Bem
┌────────────────────────────┐.
│rendimento do Titular     F1│.
│Acumulado                   │.
├────────────────────────────┤.
│Fim da declaração      Alt-T│.)");
  // Left, the bar shows every title unselected with its hot letter in its own colour.
  EXPECT_EQ(term.dump_attributes(0, 0, 0, 7), "\n1E1E1E1F1E1E1E1E");
  EXPECT_TRUE(ran.empty());
  // Esc gave back the cells under the pull-down.
  EXPECT_EQ(term.dump(1, 0, 2, 5), "\n......\n......");
}

TEST_F(TopBarTest, ChosenByKeysLettersShortcutsAndClicks) {
  struct Case {
    int open;
    std::vector<int> keys;
    int id;
  };
  const Case cases[] = {
      {1, {K_ENTER}, 11},
      {1, {K_DOWN, K_DOWN, K_ENTER}, 17},  // the separator is skipped
      {1, {K_UP, K_ENTER}, 17},            // up from the first wraps to the last
      {1, {K_RIGHT, K_ENTER}, 21},
      {1, {K_LEFT, K_DOWN, K_ENTER}, 56},  // left from the first goes to the last
      {1, {'a'}, 12},                      // hot letter of an item
      {0, {'b', K_ENTER}, 51},             // on the bar: a title's letter opens it
      {1, {K_ALT_B, 'd'}, 51},             // Alt letter of a title
      {0, {K_F2}, 21},                     // shortcut keys work everywhere
      {3, {K_ALT_T}, 17},
      {1, {K_ESC, K_ESC}, 0},
  };
  for (const auto& c : cases) {
    ran.clear();
    for (int k : c.keys) device.key(k);
    EXPECT_EQ(bar.modal(c.open), c.id) << c.id;
    if (c.id != 0) {
      EXPECT_EQ(ran, std::vector<int>{c.id});
    } else {
      EXPECT_TRUE(ran.empty());
    }
  }
  EXPECT_TRUE(device.script_done());
  // Clicks: the title "Bem" (columns 14-18), then its second item (row 3).
  device.click(0, 15);
  device.click(3, 16);
  EXPECT_EQ(bar.modal(0), 56);
}

TEST_F(TopBarTest, ShortcutNames) {
  EXPECT_EQ(shortcut_name(K_F1), "F1");
  EXPECT_EQ(shortcut_name(K_F12), "F12");
  EXPECT_EQ(shortcut_name(K_ALT_F7), "Alt-F7");
  EXPECT_EQ(shortcut_name(K_ALT_T), "Alt-T");
  EXPECT_EQ(shortcut_name('x'), "");
}

TEST_F(TopBarTest, HelpLineOfTheItemGoesToTheStatusBar) {
  snapshot_on(K_F12, {25, 0, 25, 20});
  device.keys({K_DOWN, K_F12, K_ESC, K_ESC});
  bar.modal(1);
  ASSERT_EQ(snapshots.size(), 1u);
  EXPECT_NE(snapshots[0].find("Acumulado"), std::string::npos);
}

}  // namespace
}  // namespace kv
