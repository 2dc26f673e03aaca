// The modal read over a list of inputs: which input comes next after one is left
// (Settle), and the helpers that end, check or undo a read from outside its loop.
#include "toolkit/form.h"

#include <utility>

#include "rt/text.h"
#include "term/keys.h"
#include "term/terminal.h"

namespace kv {

namespace {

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

// Typing goes where the cursor stands, so a read shows it when the screen keeps it
// hidden (the program starts with it hidden, and plain forms do not show it themselves),
// in the shape of the insert mode, and hides it again when the read ends.
class CursorShown {
 public:
  CursorShown() : t_(ui_terminal()), shape_(t_.cursor_shape()) {
    if (shape_ == term::SC_NONE)
      t_.set_cursor_shape(READINSERT() ? term::SC_INSERT : term::SC_NORMAL);
  }
  ~CursorShown() { t_.set_cursor_shape(shape_); }
  CursorShown(const CursorShown&) = delete;
  CursorShown& operator=(const CursorShown&) = delete;

 private:
  term::Terminal& t_;
  int shape_;
};

}  // namespace

bool READMODAL(GetList& gets, int pos) {
  ReadSession session;
  session.gets = &gets;
  {
    SessionFrame frame(session);
    CursorShown cursor;
    if (pos <= 0 || pos > static_cast<int>(gets.size())) pos = settle(gets, 0, session);
    while (pos != 0) {
      Get& get = gets[static_cast<std::size_t>(pos - 1)];
      session.active = &get;
      if (get.reader)
        get.reader(get);
      else
        GETREADER(get);
      pos = settle(gets, pos, session);
    }
    session.active = nullptr;
  }
  ui_state().last_updated = session.updated;
  return session.updated;
}

bool READ(GetList& gets) { return READMODAL(gets, 0); }

bool UPDATED() {
  if (ReadSession* s = current_read()) return s->updated;
  return ui_state().last_updated;
}

int LASTKEY() { return ui_terminal().last_key(); }

std::string READVAR() {
  ReadSession* s = current_read();
  return s != nullptr && s->active != nullptr ? UPPER(s->active->name) : std::string();
}

Get* GETACTIVE() {
  ReadSession* s = current_read();
  return s != nullptr ? s->active : nullptr;
}

void READKILL() {
  if (ReadSession* s = current_read()) s->kill = true;
}

void display_gets(GetList& gets) {
  for (auto& get : gets) get.display();
}

namespace {

GetList* inputs_or_current(GetList* inputs) {
  if (inputs != nullptr) return inputs;
  auto& reads = ui_state().reads;
  return reads.empty() ? nullptr : reads.back()->gets;
}

void leave_all(GetList* inputs, int exit_state, int key) {
  GetList* gets = inputs_or_current(inputs);
  if (gets == nullptr) return;
  for (auto& g : *gets) g.exit_state = exit_state;
  // The key wakes a read that waits for one (a button's action runs inside the wait).
  // From a hot key of the read itself the reader takes it at once when the hot key
  // returns, so that it is the last key and reaches no later wait.
  if (gets->empty()) return;
  ui_terminal().push_key(key);
  auto& reads = ui_state().reads;
  if (!reads.empty() && reads.back()->gets == gets && reads.back()->hot_keys_running > 0)
    reads.back()->pushed_exit_key = key;
}

}  // namespace

void GETWRITE(GetList* inputs) { leave_all(inputs, GE_WRITE, K_CTRL_W); }

void GETLISTKILL(GetList* inputs) { leave_all(inputs, GE_ESCAPE, K_ESC); }

int READPERFORM(GetList& inputs) {
  term::Terminal& t = ui_terminal();
  Get* active = GETACTIVE();
  if (active != nullptr && active->changed()) active->assign();
  const int row = t.cursor_row(), col = t.cursor_col();
  const std::string colors = t.colors();

  // The rules run with each input as the active one, as they would during the read; a
  // read session of its own serves when no read is in progress.
  ReadSession own;
  own.gets = &inputs;
  auto& reads = ui_state().reads;
  struct ActiveGuard {
    std::vector<ReadSession*>& reads;
    bool own_session;
    ReadSession* session;
    Get* previous;
    ~ActiveGuard() {
      session->active = previous;
      if (own_session) reads.pop_back();
    }
  };
  const bool outside_read = reads.empty();
  if (outside_read) reads.push_back(&own);
  ActiveGuard guard{reads, outside_read, reads.back(), reads.back()->active};
  int failing = 0;
  for (std::size_t i = 0; i < inputs.size() && failing == 0; ++i) {
    Get& g = inputs[i];
    guard.session->active = &g;
    if (g.when && !g.when(g)) continue;
    if (g.valid && !g.valid(g)) failing = static_cast<int>(i) + 1;
  }
  t.set_colors(colors);
  t.set_cursor(row, col);
  return failing;
}

bool READMODALPERFORM(GetList& inputs, int start) {
  bool updated = false;
  int pos = start;
  while (!inputs.empty()) {
    updated = READMODAL(inputs, pos) || updated;
    if (LASTKEY() == K_ESC) break;
    pos = READPERFORM(inputs);
    if (pos == 0) break;
  }
  return updated;
}

void GETUNDO() {
  if (Get* g = GETACTIVE()) g->undo();
}

bool GETEMPTY() {
  Get* g = GETACTIVE();
  if (g == nullptr) return true;
  return EMPTY(g->has_focus() ? g->edited_value() : g->var_get());
}

}  // namespace kv
