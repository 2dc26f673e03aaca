// Process state of the form layer and the UI start-up utilities: the command-line
// parameters, the hot-key and screen stacks, the reads in progress and their settings,
// the call-context stack for error.log and the hook that closes the tables on the way out.
// It lives inside the current Runtime, so a test's fresh Runtime starts with a fresh one.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "sys/process.h"
#include "term/terminal.h"

namespace kv {

class Get;
struct ReadSession;

// One command-line argument: "--NAME=value" gives prefix "--", name "NAME", value "value".
struct MainParam {
  std::string prefix;
  std::string name;  // upper case, trimmed
  std::string value;
};

// Settings of every read (SET BELL, SET ESCAPE, READEXIT, READINSERT).
struct ReadSettings {
  bool bell = false;    // beep when a key is typed past the end of an input or refused
  bool escape = true;   // Esc abandons the read
  bool exit = false;    // Up on the first input and Down on the last one leave the read
  bool insert = false;  // typed characters are inserted instead of overwriting
};

// A screen area pushed by SCREENS with what SCREENR gives back.
struct SavedScreen {
  term::Saved cells;
  int cursor_row = 0;
  int cursor_col = 0;
  std::string colors;
  bool bright_background = true;
  int cursor_shape = 0;
  bool insert = false;
};

// A procedure entered by an important routine (see CallContext in errorlog.h).
struct CallFrame {
  std::string procedure;
  int line = 0;
  std::string file;
};

struct UiState {
  std::vector<MainParam> params;
  bool setup_done = false;
  std::vector<std::map<int, term::HotKey>> hot_key_stack;
  std::vector<int> running_hot_keys;  // hot keys whose action is running, as if unbound
  std::vector<SavedScreen> screen_stack;

  ReadSettings read;
  std::vector<ReadSession*> reads;  // innermost last
  bool last_updated = false;        // UPDATED(): the last read changed a value

  std::vector<CallFrame> calls;  // innermost last
  // Frames left while an exception unwound them, innermost first: what the top-level
  // error handler needs after the markers themselves are gone.
  std::vector<CallFrame> unwound;
  std::size_t unwound_depth = 0;  // depth of the last frame added to `unwound`

  std::function<void()> close_tables;  // registered by the storage layer
  sys::ForegroundHook foreground;      // registered by the program's main
};

// The state of the current Runtime (created on first use).
UiState& ui_state();

// The terminal of the current Runtime; RtError when none is installed.
term::Terminal& ui_terminal();

}  // namespace kv
