// Process state of the window toolkit: the text-window slots and their saved cells, the
// window stack with the class data every window shares, the last menu and toolbar made,
// the current status bar (OSB) and the hooks other subsystems register. It lives inside
// the current Runtime, so a test's fresh Runtime starts with a fresh toolkit.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rt/value.h"
#include "term/terminal.h"

namespace kv {

class LDialog;
class LMenu;
class LToolBar;
class LStatusBar;
class WindowFrame;

// One numbered text-window slot (see slots.h).
struct Slot {
  int number = 0;
  std::string color1, color2, color3;  // colour strings
  int top = 0, left = 0, bottom = 0, right = 0;
  int type = 0;             // 0 plain, 1 box outside the text, 2 box on the edges, 7 shadow
  std::string stored_text;  // last text written, runs expanded, colour markers removed
};

// The cells under an open slot, put back when it closes.
struct SlotSave {
  int number = 0;
  term::Saved saved;
};

// Class data shared by every window object (LDialog).
struct DialogClassData {
  std::string csColorWin = "N/W";
  std::string csColorGet = "N/W*";
  std::string csColorGetActive = "W*/B";
  int nsValidRead = 0;
  int nsFontDecrease = 85;
  int nsParentWin = -2;
  int nsFontHeight = 0;
  int nsFontWidth = 0;
  std::string csFontName;
  bool font_taken = false;  // the terminal's font was copied when the first window was made
};

// Plain files opened through LF_FOPEN / LF_FCREATE; a handle is the index + 1.
struct OpenFiles {
  std::vector<std::FILE*> files;
  OpenFiles() = default;
  OpenFiles(const OpenFiles&) = delete;
  OpenFiles& operator=(const OpenFiles&) = delete;
  ~OpenFiles();
};

struct ToolkitState {
  ToolkitState();

  std::vector<Slot> slots;
  std::vector<SlotSave> saved;

  DialogClassData dialog;
  std::vector<std::shared_ptr<LDialog>> windows;  // the stack, in order of creation
  std::weak_ptr<WindowFrame> last_window;         // an LDialog (dialog.h)
  term::Font largest_font{"", 0, 0};              // of the main window, once found

  std::weak_ptr<LMenu> last_menu;
  std::weak_ptr<LToolBar> last_toolbar;
  std::shared_ptr<LStatusBar> osb;  // OSB: where MENS writes hints

  bool debug = false;  // ALTD switch
  int file_error = 0;  // LF_FERROR: errno of the last LF_ file operation
  OpenFiles files;

  // OMOUSE with mode 1 hands a received key to the declaration's page switch; the
  // declaration workspace registers it while a declaration is open.
  std::function<void(int key)> page_switch;
  // Alt-A in a light-bar choice opens the desk calculator; registered by its owner.
  std::function<void()> calculator;
};

// The toolkit state of the current Runtime (created on first use).
ToolkitState& toolkit();

// The terminal of the current Runtime; RtError when none is installed.
term::Terminal& toolkit_terminal();

}  // namespace kv
