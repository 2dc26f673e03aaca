// Keyboard helpers of the library: waiting for a key and running its hot key, saving and
// giving back the hot-key bindings, pushing keys, and the keys that move a grid.
#pragma once

#include <initializer_list>

namespace kv {

int HOTKEY(double wait = 0);  // waits for a key and runs its hot key (see SETKEYEVAL)
void SETKEYOFF();             // saves and clears the bindings of key codes -1000 to 1000
void SETKEYON();              // gives back the bindings saved last
void FORCEKEY(std::initializer_list<int> keys);  // pushes the keys, then empties the buffer

// The moves of a grid that KEYMOVE drives.
class GridMoves {
 public:
  virtual ~GridMoves() = default;
  virtual void down() = 0;
  virtual void up() = 0;
  virtual void page_down() = 0;
  virtual void page_up() = 0;
  virtual void go_top() = 0;
  virtual void go_bottom() = 0;
  virtual void right() = 0;
  virtual void left() = 0;
  virtual void home() = 0;
  virtual void end() = 0;
  virtual void pan_left() = 0;
  virtual void pan_right() = 0;
  virtual void pan_home() = 0;
  virtual void pan_end() = 0;
};
bool KEYMOVE(GridMoves& grid, int key);
bool KEYMOVE(GridMoves& grid);  // with the last key

}  // namespace kv
