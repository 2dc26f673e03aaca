// The reads in progress and their settings, below the inputs (get.h) and the read over
// them (form.h), which both consult them: the session of each read (nested reads from
// hot keys each have their own), the settings of every read and the hot keys a read runs.
#pragma once

#include <vector>

#include "toolkit/uistate.h"

namespace kv {

// How an input was left.
inline constexpr int GE_NOEXIT = 0;
inline constexpr int GE_UP = 1;
inline constexpr int GE_DOWN = 2;
inline constexpr int GE_TOP = 3;
inline constexpr int GE_BOTTOM = 4;
inline constexpr int GE_ENTER = 5;
inline constexpr int GE_WRITE = 6;
inline constexpr int GE_ESCAPE = 7;
inline constexpr int GE_WHEN = 8;
inline constexpr int GE_MOUSEHIT = 9;  // a click on another input of the form

class Get;
using GetList = std::vector<Get>;  // the inputs of a form (get.h)

struct ReadSession {
  GetList* gets = nullptr;
  Get* active = nullptr;
  bool updated = false;
  bool kill = false;
  int last_pos = 0;
  int last_exit = GE_NOEXIT;
  bool bump_top = false;
  bool bump_bottom = false;
  int hot_keys_running = 0;  // > 0 while a hot key of this read runs
  int pushed_exit_key = 0;   // the key GETWRITE or GETLISTKILL pushed from such a hot key
  int clicked_pos = 0;       // the input a click chose (GE_MOUSEHIT)
};

// The innermost read in progress, nullptr outside a read.
ReadSession* current_read();

// Runs the hot key bound to the key, if any; unless keep_bound, the key counts as unbound
// while its action runs (so the action may read a form of its own). True when one ran.
bool SETKEYEVAL(int key, bool keep_bound = false);
// Whether the action of the key is running now (SETKEYEVAL without keep_bound).
bool hot_key_running(int key);

ReadSettings& read_settings();
bool READEXIT(bool on);  // sets whether Up/Down leave the read at its edges; previous
bool READEXIT();
bool READINSERT(bool on);  // sets insert mode; returns the previous mode
bool READINSERT();

}  // namespace kv
