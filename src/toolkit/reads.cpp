// The reads in progress and their settings: the innermost session, the hot keys whose
// action runs (as if unbound), and the settings of every read.
#include "toolkit/reads.h"

#include <algorithm>

#include "term/terminal.h"

namespace kv {

ReadSession* current_read() {
  auto& reads = ui_state().reads;
  return reads.empty() ? nullptr : reads.back();
}

bool hot_key_running(int key) {
  const auto& running = ui_state().running_hot_keys;
  return std::find(running.begin(), running.end(), key) != running.end();
}

bool SETKEYEVAL(int key, bool keep_bound) {
  term::Terminal& t = ui_terminal();
  if (!keep_bound && hot_key_running(key)) return false;
  term::HotKey action = t.hot_key(key);
  if (!action) return false;
  // While the action runs its key counts as unbound, so the action may wait for keys or
  // read a form of its own; the binding itself stays as the action leaves it.
  struct Running {
    std::vector<int>& keys;
    bool marked;
    ~Running() {
      if (marked) keys.pop_back();
    }
  } running{ui_state().running_hot_keys, !keep_bound};
  if (running.marked) running.keys.push_back(key);
  action(key);
  return true;
}

ReadSettings& read_settings() { return ui_state().read; }

bool READEXIT(bool on) {
  const bool previous = read_settings().exit;
  read_settings().exit = on;
  return previous;
}

bool READEXIT() { return read_settings().exit; }

bool READINSERT(bool on) {
  const bool previous = read_settings().insert;
  read_settings().insert = on;
  return previous;
}

bool READINSERT() { return read_settings().insert; }

}  // namespace kv
