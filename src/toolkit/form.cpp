// The modal read over a list of inputs: which input comes next after one is left
// (Settle), the reads in progress (nested reads from hot keys each have their own), and
// the read settings.
#include "toolkit/form.h"

#include <algorithm>
#include <utility>

#include "rt/text.h"
#include "term/keys.h"
#include "term/terminal.h"

namespace kv {

namespace {

ReadSession* current_session() {
  auto& reads = ui_state().reads;
  return reads.empty() ? nullptr : reads.back();
}

// The position of the input to read next, 0 when the read ends.
int settle(GetList& gets, int pos, ReadSession& s) {
  const int count = static_cast<int>(gets.size());
  int exit = pos == 0 ? GE_DOWN : gets[static_cast<std::size_t>(pos - 1)].exit_state;
  if (exit == GE_ESCAPE || exit == GE_WRITE) return 0;
  if (exit == GE_MOUSEHIT && s.clicked_pos >= 1 && s.clicked_pos <= count) {
    // Straight to the clicked input; a closed one is passed going down.
    s.last_pos = pos;
    s.bump_top = s.bump_bottom = false;
    s.last_exit = GE_DOWN;
    pos = std::exchange(s.clicked_pos, 0);
    gets[static_cast<std::size_t>(pos - 1)].exit_state = GE_DOWN;
    return pos;
  }
  if (exit != GE_WHEN) {
    s.last_pos = pos;
    s.bump_top = false;
    s.bump_bottom = false;
  } else {
    // An input skipped by its WHEN: keep going the way the last move went.
    exit = s.last_exit;
  }
  switch (exit) {
    case GE_UP: --pos; break;
    case GE_DOWN: ++pos; break;
    case GE_TOP:
      pos = 1;
      s.bump_top = true;
      exit = GE_DOWN;
      break;
    case GE_BOTTOM:
      pos = count;
      s.bump_bottom = true;
      exit = GE_UP;
      break;
    case GE_ENTER: ++pos; break;
    default: break;
  }
  if (pos == 0) {
    // Up from the first input stays on it unless READEXIT is on.
    if (!read_settings().exit && !s.bump_bottom) {
      s.bump_top = true;
      pos = s.last_pos;
      exit = GE_DOWN;
    }
  } else if (pos == count + 1) {
    // Down from the last input stays on it; Enter there ends the read.
    if (!read_settings().exit && exit != GE_ENTER && !s.bump_top) {
      s.bump_bottom = true;
      pos = s.last_pos;
      exit = GE_UP;
    } else {
      pos = 0;
    }
  }
  s.last_exit = exit;
  if (pos != 0) gets[static_cast<std::size_t>(pos - 1)].exit_state = exit;
  return pos;
}

// Keeps the read on the stack of reads in progress for as long as it runs, also when an
// error leaves it.
class SessionFrame {
 public:
  explicit SessionFrame(ReadSession& s) { ui_state().reads.push_back(&s); }
  ~SessionFrame() { ui_state().reads.pop_back(); }
  SessionFrame(const SessionFrame&) = delete;
  SessionFrame& operator=(const SessionFrame&) = delete;
};

}  // namespace

bool READMODAL(GetList& gets, int pos) {
  ReadSession session;
  session.gets = &gets;
  {
    SessionFrame frame(session);
    if (pos <= 0 || pos > static_cast<int>(gets.size())) pos = settle(gets, 0, session);
    while (pos != 0) {
      Get& get = gets[static_cast<std::size_t>(pos - 1)];
      session.active = &get;
      if (get.reader) get.reader(get);
      else GETREADER(get);
      pos = settle(gets, pos, session);
    }
    session.active = nullptr;
  }
  ui_state().last_updated = session.updated;
  return session.updated;
}

bool READ(GetList& gets) { return READMODAL(gets, 0); }

bool UPDATED() {
  if (ReadSession* s = current_session()) return s->updated;
  return ui_state().last_updated;
}

int LASTKEY() { return ui_terminal().last_key(); }

std::string READVAR() {
  ReadSession* s = current_session();
  return s != nullptr && s->active != nullptr ? UPPER(s->active->name) : std::string();
}

Get* GETACTIVE() {
  ReadSession* s = current_session();
  return s != nullptr ? s->active : nullptr;
}

void READKILL() {
  if (ReadSession* s = current_session()) s->kill = true;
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

void display_gets(GetList& gets) {
  for (auto& get : gets) get.display();
}

}  // namespace kv
