// Keyboard helpers (see keyboard.h): the hot-key wait, the stack of hot-key bindings,
// pushed keys and the keys that move a grid.
#include "toolkit/keyboard.h"

#include <utility>

#include "term/keys.h"
#include "term/terminal.h"
#include "toolkit/form.h"

namespace kv {

// Returns 0 when the wait ends without a key. Otherwise the key is returned whether or not a
// binding ran for it, so the caller still sees a key its hot key has already handled.
int HOTKEY(double wait) {
  const int key = ui_terminal().inkey(wait);
  if (key != 0) SETKEYEVAL(key);
  return key;
}

void SETKEYOFF() {
  term::Terminal& t = ui_terminal();
  std::map<int, term::HotKey> saved;
  // Bindings on codes outside this range are neither saved nor cleared; SETKEYON scans the same
  // range, so keep the two loops alike.
  for (int key = -1000; key <= 1000; ++key) {
    if (term::HotKey h = t.hot_key(key)) {
      saved.emplace(key, std::move(h));
      t.set_key(key, {});
    }
  }
  // Pushed even when nothing was bound, so that nested calls stay paired: each SETKEYON takes off
  // exactly one set.
  ui_state().hot_key_stack.push_back(std::move(saved));
}

void SETKEYON() {
  auto& stack = ui_state().hot_key_stack;
  // Without a saved set the current bindings stay as they are.
  if (stack.empty()) return;
  term::Terminal& t = ui_terminal();
  // Keys bound since SETKEYOFF are cleared first; otherwise they would survive beside the saved
  // set.
  for (int key = -1000; key <= 1000; ++key)
    if (t.hot_key(key)) t.set_key(key, {});
  for (auto& [key, action] : stack.back()) t.set_key(key, action);
  // Popped last, because key and action in the loop above refer into this entry.
  stack.pop_back();
}

void FORCEKEY(std::initializer_list<int> keys) {
  term::Terminal& t = ui_terminal();
  for (int k : keys) t.push_key(k);
  t.clear_keys();
}

// Looks the key up in a table and calls the matching move on the grid. False means that no move
// ran, which leaves the key for the caller to handle.
bool KEYMOVE(GridMoves& grid, int key) {
  struct Move {
    int key;
    void (GridMoves::*move)();
  };
  static constexpr Move kMoves[] = {
      {K_DOWN, &GridMoves::down},
      {K_UP, &GridMoves::up},
      {K_PGDN, &GridMoves::page_down},
      {K_PGUP, &GridMoves::page_up},
      {K_CTRL_PGUP, &GridMoves::go_top},
      {K_CTRL_PGDN, &GridMoves::go_bottom},
      {K_RIGHT, &GridMoves::right},
      {K_LEFT, &GridMoves::left},
      {K_HOME, &GridMoves::home},
      {K_END, &GridMoves::end},
      {K_CTRL_LEFT, &GridMoves::pan_left},
      {K_CTRL_RIGHT, &GridMoves::pan_right},
      {K_CTRL_HOME, &GridMoves::pan_home},
      {K_CTRL_END, &GridMoves::pan_end},
      {1014, &GridMoves::up},
      {1015, &GridMoves::down},  // mouse wheel
  };
  for (const auto& m : kMoves) {
    if (m.key == key) {
      (grid.*m.move)();
      return true;
    }
  }
  return false;
}

bool KEYMOVE(GridMoves& grid) { return KEYMOVE(grid, LASTKEY()); }

}  // namespace kv
