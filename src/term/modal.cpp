// Terminal model, input: turns the device's keys and clicks into what the program sees
// (keys, mouse events, menu events 1024, button clicks), and runs the two modal loops of the
// native parts: walking an open menu and answering a message box. Timers keep firing in both.
#include <algorithm>
#include <utility>

#include "rt/text.h"
#include "term/keys.h"
#include "term/state.h"

namespace kv::term {
namespace {

bool selectable(const MenuEntry& e) { return e.kind != MenuEntry::Kind::Separator; }

// Next selectable entry from `from` in direction `step`, wrapping; `from` itself when none.
int step_entry(const Menu& m, int from, int step) {
  int n = int(m.entries.size());
  for (int i = 1; i <= n; ++i) {
    int k = ((from + step * i) % n + n) % n;
    if (selectable(m.entries[std::size_t(k)])) return k;
  }
  return from;
}

int first_entry(const Menu& m) {
  for (std::size_t i = 0; i < m.entries.size(); ++i)
    if (selectable(m.entries[i])) return int(i);
  return -1;
}

// Upper-case CP1252 letter of a typed key (keys carry CP850 bytes).
unsigned char key_letter(int key) {
  if (key < 32 || key > 255) return 0;
  return cp850_to_cp1252(upper_cp850(static_cast<unsigned char>(key)));
}

// Wraps a text line at blanks so that it fits `width` cells.
void wrap_into(std::vector<std::string>& out, const std::string& line, std::size_t width) {
  std::string rest = line;
  while (rest.size() > width) {
    std::size_t cut = rest.rfind(' ', width);
    if (cut == std::string::npos || cut == 0) cut = width;
    out.push_back(rest.substr(0, cut));
    rest = rest.substr(cut < rest.size() && rest[cut] == ' ' ? cut + 1 : cut);
  }
  out.push_back(rest);
}

}  // namespace

int Terminal::State::translate(const Input& in, int mask) {
  switch (in.kind) {
    case Input::Kind::Key:
      if (in.key == K_MENU_ACTIVATE) {
        int w = menu_window();
        if (w < 0) return in.key;
        int id = track_menu(w, -1);
        if (id == 0) return 0;
        last_menu_event = id;
        last_menu_window = w;
        return K_MENU_EVENT;
      }
      return in.key;

    case Input::Kind::Menu: {
      for (int n = current(); n >= 0; --n) {
        const Window& w = windows[std::size_t(n)];
        const MenuEntry* e = w.menu ? find_item(w.menu, in.key) : nullptr;
        bool found = e && e->enabled;
        if (!found && w.toolbar)
          for (const ToolButton& b : w.toolbar->buttons)
            found = found || (b.command == in.key && b.enabled);
        if (found) {
          last_menu_event = in.key;
          last_menu_window = n;
          return K_MENU_EVENT;
        }
      }
      return 0;
    }

    case Input::Kind::Resize: present(); return 0;

    case Input::Kind::LeftDown: {
      mouse_row = in.row;
      mouse_col = in.col;
      for (int n = current(); n >= 0; --n) {
        if (bar_row(n) != in.row) continue;
        int entry = bar_hit(n, in.col);
        if (entry < 0) continue;
        int id = track_menu(n, entry);
        if (id == 0) return 0;
        last_menu_event = id;
        last_menu_window = n;
        return K_MENU_EVENT;
      }
      bool enabled = false;
      if (int command = toolbar_hit(in.row, in.col, enabled)) {
        if (!enabled) return 0;
        last_menu_event = command;
        for (int n = current(); n >= 0; --n)
          if (bar_row(n) == in.row) {
            last_menu_window = n;
            break;
          }
        return K_MENU_EVENT;
      }
      if (in.row >= 0 && in.row < kRows)
        if (int id = button_at(in.row, in.col)) {
          pressed_button = id;
          return 0;
        }
      return (mask & INKEY_LDOWN) ? K_LBUTTONDOWN : 0;
    }

    case Input::Kind::LeftUp: {
      mouse_row = in.row;
      mouse_col = in.col;
      if (int id = std::exchange(pressed_button, 0)) {
        // A button acts when the press and the release are both on it, as native ones do.
        auto it = buttons.find(id);
        if (it != buttons.end() && it->second.enabled && button_at(in.row, in.col) == id) {
          ButtonAction action = it->second.action;
          touch();
          if (action) action(id);
        }
        return 0;
      }
      return (mask & INKEY_LUP) ? K_LBUTTONUP : 0;
    }

    case Input::Kind::DoubleClick:
      mouse_row = in.row;
      mouse_col = in.col;
      return (mask & INKEY_LDOWN) ? K_LDBLCLK : 0;

    case Input::Kind::RightDown:
      mouse_row = in.row;
      mouse_col = in.col;
      return (mask & INKEY_RDOWN) ? K_RBUTTONDOWN : 0;

    case Input::Kind::RightUp:
      mouse_row = in.row;
      mouse_col = in.col;
      return (mask & INKEY_RUP) ? K_RBUTTONUP : 0;
  }
  return 0;
}

// ---- Walking an open menu ----------------------------------------------------------------

// One walk through the open menu of a window: the bar and the pop-ups opened from it,
// level 0 being the bar. Each input the user gives is one step; the walk is over when
// `done`, with the command id `chosen` (0 when the menu was left).
class Terminal::State::MenuWalk {
 public:
  MenuWalk(State& s, int window, const Menu& bar, int entry) : s_(s), window_(window), bar_(bar) {
    t_.window = window;
    t_.selected = {entry >= 0 ? entry : first_entry(bar)};
  }

  MenuTrack& track() { return t_; }
  bool done() const { return done_; }
  int chosen() const { return chosen_; }

  // The menu a level shows: level i is the pop-up of the entry chosen at level i - 1;
  // nullptr when that entry opens none.
  const Menu* menu_at(std::size_t level) const {
    const Menu* m = &bar_;
    for (std::size_t i = 0; i < level; ++i) {
      const MenuEntry& e = m->entries[std::size_t(t_.selected[i])];
      if (e.kind != MenuEntry::Kind::Popup || !s_.menus.count(e.popup)) return nullptr;
      m = &s_.menus.at(e.popup);
    }
    return m;
  }

  void open_level() {
    if (const Menu* m = menu_at(t_.selected.size())) t_.selected.push_back(first_entry(*m));
  }

  // The deepest level offers nothing to select (an empty pop-up): it closes, and the walk
  // ends with the bar's. False when that happened.
  bool level_usable() {
    const std::size_t level = t_.selected.size() - 1;
    const Menu* m = menu_at(level);
    if (m && !m->entries.empty() && t_.selected[level] >= 0) return true;
    t_.selected.pop_back();
    if (t_.selected.empty()) done_ = true;
    return false;
  }

  void key(int key) {
    const std::size_t level = t_.selected.size() - 1;
    const Menu& m = *menu_at(level);
    int& sel = t_.selected[level];
    switch (key) {
      case K_ESC:
        if (t_.selected.size() > 2)
          t_.selected.pop_back();
        else
          done_ = true;
        break;
      case K_MENU_ACTIVATE: done_ = true; break;
      case K_UP:
      case K_DOWN:
        if (level == 0)
          open_level();
        else
          sel = step_entry(m, sel, key == K_UP ? -1 : +1);
        break;
      case K_HOME:
        if (level > 0) sel = first_entry(m);
        break;
      case K_END:
        if (level > 0) sel = step_entry(m, first_entry(m), -1);
        break;
      case K_LEFT:
        if (t_.selected.size() > 2)
          t_.selected.pop_back();
        else
          drop_bar(step_entry(bar_, t_.selected[0], -1));
        break;
      case K_RIGHT:
        if (level > 0 && m.entries[std::size_t(sel)].kind == MenuEntry::Kind::Popup)
          open_level();
        else
          drop_bar(step_entry(bar_, t_.selected[0], +1));
        break;
      case K_ENTER: act(); break;
      default:
        if (unsigned char letter = key_letter(key)) hot_letter_key(m, level, letter);
    }
  }

  void click(int row, int col) {
    if (row == s_.bar_row(window_) && click_on_bar(col)) return;
    auto places = s_.popup_places();
    for (std::size_t p = places.size(); p-- > 0;) {
      const Rect& r = places[p].box;
      if (!r.contains(row, col)) continue;
      const int i = row - r.top - 1;
      const Menu& pm = s_.menus.at(places[p].menu);
      if (i < 0 || i >= int(pm.entries.size()) || !selectable(pm.entries[std::size_t(i)])) return;
      t_.selected.resize(p + 2);
      t_.selected[p + 1] = i;
      act();
      return;
    }
    done_ = true;  // a click outside the menu closes it
  }

  // A choice that arrives while the menu is open closes it and counts as made.
  void menu_event(int id) {
    const MenuEntry* e = s_.find_item(s_.window(window_)->menu, id);
    if (e && e->enabled) chosen_ = id;
    done_ = true;
  }

 private:
  void drop_bar(int index) {
    t_.selected.assign(1, index);
    open_level();
  }

  // Enter on the selected entry of the deepest level: opens a pop-up or chooses an item.
  void act() {
    const std::size_t level = t_.selected.size() - 1;
    const Menu* m = menu_at(level);
    const int sel = t_.selected[level];
    if (!m || sel < 0) return;
    const MenuEntry& e = m->entries[std::size_t(sel)];
    if (e.kind == MenuEntry::Kind::Popup) {
      open_level();
    } else if (e.kind == MenuEntry::Kind::Item && e.enabled) {
      chosen_ = e.id;
      done_ = true;
    }
  }

  // The first entry of the level with that hot letter: on the bar its pop-up drops (a
  // command of the bar is chosen at once), in a pop-up it acts as Enter would.
  void hot_letter_key(const Menu& m, std::size_t level, unsigned char letter) {
    for (std::size_t i = 0; i < m.entries.size(); ++i) {
      if (hot_letter(m.entries[i].text) != letter) continue;
      t_.selected[level] = int(i);
      if (level > 0) {
        act();
      } else {
        drop_bar(int(i));
        const MenuEntry& e = bar_.entries[i];
        if (e.kind == MenuEntry::Kind::Item && e.enabled) {
          chosen_ = e.id;
          done_ = true;
        }
      }
      return;
    }
  }

  // A press on the bar line: a command is chosen, the open title closes on a second
  // press, another title drops its pop-up. False when no entry is under the press.
  bool click_on_bar(int col) {
    const int entry = s_.bar_hit(window_, col);
    if (entry < 0 || !selectable(bar_.entries[std::size_t(entry)])) return false;
    const MenuEntry& e = bar_.entries[std::size_t(entry)];
    if (e.kind == MenuEntry::Kind::Item) {
      chosen_ = e.enabled ? e.id : 0;
      done_ = true;
    } else if (t_.selected[0] == entry && t_.selected.size() > 1) {
      done_ = true;
    } else {
      drop_bar(entry);
    }
    return true;
  }

  State& s_;
  int window_;
  const Menu& bar_;
  MenuTrack t_;
  int chosen_ = 0;
  bool done_ = false;
};

int Terminal::State::track_menu(int window_number, int entry) {
  const Window* w = window(window_number);
  if (!w || !menus.count(w->menu)) return 0;
  const Menu& bar = menus.at(w->menu);
  if (first_entry(bar) < 0) return 0;

  MenuWalk walk(*this, window_number, bar, entry);
  const MenuEntry& first = bar.entries[std::size_t(walk.track().selected[0])];
  if (first.kind == MenuEntry::Kind::Item && entry >= 0) {
    // A click on a command of the bar itself chooses it at once.
    return first.enabled ? first.id : 0;
  }
  if (first.kind == MenuEntry::Kind::Popup) walk.open_level();

  // The menu closes however the loop is left (a timer hook may throw).
  struct Closer {
    State& s;
    ~Closer() {
      s.track.reset();
      s.touch();
    }
  } closer{*this};
  while (!walk.done()) {
    track = walk.track();
    touch();
    std::optional<Input> in = next_input(std::nullopt);
    if (!in || !walk.level_usable()) continue;
    switch (in->kind) {
      case Input::Kind::Key: walk.key(in->key); break;
      case Input::Kind::LeftDown:
      case Input::Kind::DoubleClick:
        mouse_row = in->row;
        mouse_col = in->col;
        walk.click(in->row, in->col);
        break;
      case Input::Kind::Menu: walk.menu_event(in->key); break;
      case Input::Kind::Resize: present(); break;
      default: break;
    }
  }
  return walk.chosen();
}

// ---- Message boxes -----------------------------------------------------------------------

int Terminal::State::run_box() {
  for (;;) {
    touch();
    std::optional<Input> in = next_input(std::nullopt);
    if (!in) continue;
    BoxView& v = *box;
    int count = int(v.answers.size());
    // A text longer than the box scrolls: Up and Down by a line, PgUp and PgDn by a box,
    // Home and End to its ends (Left, Right and Tab still move between the buttons).
    const int rows = box_text_rows(box_layout(v));
    const int last_first = std::max(0, int(v.lines.size()) - rows);
    if (in->kind == Input::Kind::Key && last_first > 0) {
      int first = v.first;
      bool scrolled = true;
      switch (in->key) {
        case K_UP: first -= 1; break;
        case K_DOWN: first += 1; break;
        case K_PGUP: first -= rows; break;
        case K_PGDN: first += rows; break;
        case K_HOME: first = 0; break;
        case K_END: first = last_first; break;
        default: scrolled = false; break;
      }
      if (scrolled) {
        v.first = std::clamp(first, 0, last_first);
        continue;
      }
    }
    if (in->kind == Input::Kind::Key) {
      switch (in->key) {
        case K_LEFT:
        case K_UP:
        case K_SH_TAB: v.focus = (v.focus + count - 1) % count; break;
        case K_RIGHT:
        case K_DOWN:
        case K_TAB: v.focus = (v.focus + 1) % count; break;
        case K_ENTER:
        case K_SPACE: return v.answers[std::size_t(v.focus)];
        case K_ESC:
          // As native boxes do: Esc is Cancel when there is one, OK when OK is alone.
          if (std::find(v.answers.begin(), v.answers.end(), IDCANCEL) != v.answers.end())
            return IDCANCEL;
          if (count == 1 && v.answers[0] == IDOK) return IDOK;
          break;
        default:
          // A box that only informs takes a character typed while it is open as its OK
          // and hands the character on to what comes after it, so typing that ran into
          // the box is not lost.
          if (count == 1 && v.answers[0] == IDOK && in->key > 32 && in->key <= 255) {
            keys.push_front(in->key);
            return IDOK;
          }
          if (unsigned char letter = key_letter(in->key))
            for (int a : v.answers)
              if (static_cast<unsigned char>(answer_caption(a)[0]) == letter) return a;
      }
    } else if (in->kind == Input::Kind::LeftDown) {
      mouse_row = in->row;
      mouse_col = in->col;
      BoxLayout l = box_layout(v);
      for (std::size_t i = 0; i < l.buttons.size(); ++i)
        if (in->row == l.button_row && in->col >= l.buttons[i].first &&
            in->col < l.buttons[i].first + l.buttons[i].second)
          return v.answers[i];
    } else if (in->kind == Input::Kind::Resize) {
      present();
    }
  }
}

int Terminal::message_box(std::string_view text, std::string_view title, int flags) {
  BoxView v;
  v.title = std::string(title);
  v.icon = flags & 0xF0;
  const auto width = std::size_t(box_text_width(v.icon));
  for (const std::string& line : split_lines(text)) wrap_into(v.lines, line, width);
  switch (flags & 0x0F) {
    case MB_OKCANCEL: v.answers = {IDOK, IDCANCEL}; break;
    case MB_ABORTRETRYIGNORE: v.answers = {IDABORT, IDRETRY, IDIGNORE}; break;
    case MB_YESNOCANCEL: v.answers = {IDYES, IDNO, IDCANCEL}; break;
    case MB_YESNO: v.answers = {IDYES, IDNO}; break;
    case MB_RETRYCANCEL: v.answers = {IDRETRY, IDCANCEL}; break;
    default: v.answers = {IDOK}; break;
  }
  v.focus = std::min(int(v.answers.size()) - 1, (flags >> 8) & 0x0F);
  // A box inside a box (a timer hook may show one) keeps the outer one to put back.
  struct Restore {
    State& s;
    std::optional<BoxView> outer;
    ~Restore() {
      s.box = std::move(outer);
      s.touch();
    }
  } restore{*s_, std::exchange(s_->box, v)};
  return s_->run_box();
}

}  // namespace kv::term
