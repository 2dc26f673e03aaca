// Keyboard helpers: pushed keys, the emptied keyboard, the hot-key stack and grid moves.
#include "toolkit/keyboard.h"

#include <gtest/gtest.h>

#include <string>

#include "rt/runtime.h"
#include "term/keys.h"
#include "toolkit/form.h"
#include "toolkit/test_support.h"

namespace kv {
namespace {

using test::ToolkitTest;

class KeyboardTest : public ToolkitTest {};

// The pushed letters fill the field before the device's Enter ends the READ. A starts as three
// blanks, so the two letters come back padded as "ok ".
TEST_F(KeyboardTest, PushedKeysAreReadFirst) {
  RT().vars.assign("A", Value("   "));
  GetList gets{Get::variable(1, 0, "A")};
  term.push_key('o');
  term.push_key('k');
  device.key(K_ENTER);
  EXPECT_TRUE(READ(gets));
  EXPECT_EQ(RT().vars.get("A").as_text(), "ok ");
}

// FORCEKEY clears after pushing, so neither its own three keys nor the Enter that was already
// waiting can be read afterwards.
TEST_F(KeyboardTest, ForceKeyEmptiesTheKeyboard) {
  term.push_key(K_ENTER);
  FORCEKEY({'a', 'b', K_ESC});
  EXPECT_EQ(term.next_key(), 0);
  EXPECT_EQ(term.inkey(), 0);
}

// Each action adds a different amount to ran (1, 10 or 100), so the total tells which bindings
// fired.
TEST_F(KeyboardTest, HotKeyStackSavesAndGivesBack) {
  int ran = 0;
  term.set_key(K_F2, [&](int) { ++ran; });
  term.set_key(K_ALT_O, [&](int) { ran += 10; });
  SETKEYOFF();
  EXPECT_FALSE(term.hot_key(K_F2));
  EXPECT_FALSE(term.hot_key(K_ALT_O));
  // Bound while the saved set is put away, so SETKEYON has to remove it again.
  term.set_key(K_F3, [&](int) { ran += 100; });
  SETKEYON();
  EXPECT_TRUE(term.hot_key(K_F2));
  EXPECT_TRUE(term.hot_key(K_ALT_O));
  EXPECT_FALSE(term.hot_key(K_F3));  // the set saved last, exactly

  // HOTKEY runs the F2 action and still returns the key; the direct SETKEYEVAL of Alt+O then
  // brings ran from 1 to 11.
  device.key(K_F2);
  EXPECT_EQ(HOTKEY(), K_F2);
  EXPECT_EQ(ran, 1);
  EXPECT_TRUE(SETKEYEVAL(K_ALT_O, true));
  EXPECT_EQ(ran, 11);
  // F9 was never bound, so there is no action to run and the result is false.
  EXPECT_FALSE(SETKEYEVAL(K_F9));
}

TEST_F(KeyboardTest, KeyMoveDrivesTheGrid) {
  // Each override appends its own word, so one string shows both which move a key reached and the
  // order of the calls.
  struct Recorder : GridMoves {
    std::string moves;
    void down() override { moves += "down "; }
    void up() override { moves += "up "; }
    void page_down() override { moves += "pgdn "; }
    void page_up() override { moves += "pgup "; }
    void go_top() override { moves += "top "; }
    void go_bottom() override { moves += "bottom "; }
    void right() override { moves += "right "; }
    void left() override { moves += "left "; }
    void home() override { moves += "home "; }
    void end() override { moves += "end "; }
    void pan_left() override { moves += "panleft "; }
    void pan_right() override { moves += "panright "; }
    void pan_home() override { moves += "panhome "; }
    void pan_end() override { moves += "panend "; }
  } grid;
  // The order matches the expected string below; 1014 and 1015 come last and give the second "up
  // down".
  for (int key : {K_DOWN, K_UP, K_PGDN, K_PGUP, K_CTRL_PGUP, K_CTRL_PGDN, K_RIGHT, K_LEFT, K_HOME,
                  K_END, K_CTRL_LEFT, K_CTRL_RIGHT, K_CTRL_HOME, K_CTRL_END, 1014, 1015})
    EXPECT_TRUE(KEYMOVE(grid, key)) << key;
  EXPECT_EQ(
      grid.moves,
      "down up pgdn pgup top bottom right left home end panleft panright panhome panend up down ");
  // Enter moves nothing, so KEYMOVE reports it as not handled.
  EXPECT_FALSE(KEYMOVE(grid, K_ENTER));
}

}  // namespace
}  // namespace kv
