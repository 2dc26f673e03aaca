// Terminal model, native-style widgets: menus and pop-ups with command ids, status bars with
// parts, push buttons, the toolbar and read-only edit boxes, plus where each of them sits on
// the frame (the line above a window carries its menu bar and toolbar, the line below its
// status bar).
#include <algorithm>
#include <cctype>
#include <utility>

#include "rt/text.h"
#include "term/state.h"

namespace kv::term {

// Models the widgets attached to terminal windows and works out where they sit and what a click
// hits. Menus live in one map keyed by handle, and a window or a popup entry holds just the
// handle; a status bar or toolbar is an optional member of its window, while buttons and edit
// boxes sit in maps keyed by id. The row and layout helpers derive positions afresh on each call
// from the window rectangle and these contents, and the hit tests reuse the same layouts. Mutators
// look up their window or handle first, report an unknown one without changing anything, and mark
// the state touched after a visible change.
std::string strip_ampersand(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A lone ampersand at the very end has no letter to mark, so it stays as text: "Save&" comes
    // out unchanged.
    if (text[i] == '&' && i + 1 < text.size()) {
      ++i;  // "&&" shows one ampersand; "&x" shows x
    }
    out += text[i];
  }
  return out;
}

// Returns the upper-cased CP1252 letter after the first single ampersand, or 0 when there is none.
// "E&xit" gives X; in "A && &B" the doubled pair is stepped over as a unit, so its second
// ampersand cannot mark the space and the result is B.
unsigned char hot_letter(std::string_view text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    // Upper case through CP850, the page the case rules are written for.
    unsigned char c850 = cp1252_to_cp850(static_cast<unsigned char>(text[i + 1]));
    return cp850_to_cp1252(upper_cp850(c850));
  }
  return 0;
}

// Accepts CRLF, lone LF and lone CR as line ends, even mixed: "a\r\nb\rc" gives a, b and c. The
// result has at least one element, so empty text yields one empty line and a trailing line end
// adds an empty last line.
std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // The CR of a CRLF pair is dropped here and the LF ends the line on the next pass; otherwise
    // the pair would produce an extra empty line.
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (c == '\n' || c == '\r') {
      lines.push_back(line);
      line.clear();
      continue;
    }
    line += c;
  }
  lines.push_back(line);
  return lines;
}

// ---- Where things sit -----------------------------------------------------------------

namespace {
constexpr int kNoRow = -99;

// A negative style counts as captioned. Otherwise every bit of WS_CAPTION has to be set, since the
// mask combines more than one style bit and a plain nonzero test would accept a window with just a
// border.
bool has_caption(const Window& w) { return w.style < 0 || (w.style & WS_CAPTION) == WS_CAPTION; }
}  // namespace

// The menu bar and the toolbar share this one row directly above the window. The result is kNoRow
// when the window has neither, or when the row would fall above kMenuLine.
int Terminal::State::bar_row(int n) const {
  const Window* w = window(n);
  if (!w || (w->menu == 0 && !w->toolbar)) return kNoRow;
  int row = w->rect.top - 1;
  return row >= kMenuLine ? row : kNoRow;
}

// The caption sits directly above the window, or one row higher when the bar already takes that
// row: with top 5 and a menu, the bar is on row 4 and the caption on row 3. Window 0 has no
// caption row.
int Terminal::State::caption_row(int n) const {
  const Window* w = window(n);
  if (!w || n == 0 || !has_caption(*w)) return kNoRow;
  int row = w->rect.top - 1;
  if (bar_row(n) != kNoRow) --row;
  return row >= kMenuLine ? row : kNoRow;
}

int Terminal::State::status_row(int n) const {
  const Window* w = window(n);
  if (!w || !w->status) return kNoRow;
  // Window 0 keeps its status bar on the fixed status line whatever its rectangle; other windows
  // carry it just below their bottom edge, and lose it when that lies past the status line.
  int row = n == 0 ? kStatusLine : w->rect.bottom + 1;
  return row <= kStatusLine ? row : kNoRow;
}

// Walks from the current window down to window 0 and takes the first whose menu bar has a row to
// be shown on, so a window without a menu leaves the one beneath it in charge. Returns -1 when
// there is none.
int Terminal::State::menu_window() const {
  for (int n = current(); n >= 0; --n)
    if (windows[std::size_t(n)].menu != 0 && bar_row(n) != kNoRow) return n;
  return -1;
}

BarView Terminal::State::bar_view(int n) const {
  BarView v;
  const Window* w = window(n);
  if (!w || w->menu == 0) return v;
  auto it = menus.find(w->menu);
  if (it == menus.end()) return v;
  v.first_col = w->rect.left;
  v.last_col = std::min(w->rect.right, kCols - 1);
  int col = w->rect.left;
  for (const MenuEntry& e : it->second.entries) {
    // An entry is as wide as its visible text plus two cells of padding; a separator takes one
    // cell. "&File" therefore takes 6.
    int width = e.kind == MenuEntry::Kind::Separator ? 1 : int(strip_ampersand(e.text).size()) + 2;
    v.entries.emplace_back(col, width);
    col += width;
  }
  // An empty menu leaves here too, so the selected entry looked up below exists.
  if (col - 1 <= v.last_col) return v;
  // Too wide for its line: the bar scrolls so that the entry being walked is in view, with
  // a marker at each end where entries are hidden. The markers take one cell each.
  int sel = track && track->window == n ? track->selected[0] : 0;
  int total_end = col - 1;
  int end = v.entries[std::size_t(sel)].first + v.entries[std::size_t(sel)].second - 1;
  // The last entry may use the final cell because no right marker is needed then. With last_col 19
  // and four entries of width 6 from column 0, total_end is 23. Selecting the fourth gives
  // view_end 19 and offset 4, so it occupies 14 to 19 with a left marker alone. Selecting the
  // first gives offset 0 and a right marker alone.
  int view_end = end == total_end ? v.last_col : v.last_col - 1;
  v.offset = std::max(0, end - view_end);
  for (auto& entry : v.entries) entry.first -= v.offset;
  v.left_marker = v.offset > 0;
  v.right_marker = total_end - v.offset > v.last_col;
  return v;
}

std::vector<std::pair<int, int>> Terminal::State::bar_layout(int n) const {
  return bar_view(n).entries;
}

int Terminal::State::bar_hit(int n, int col) const {
  BarView v = bar_view(n);
  // Markers are tested before the entries because they cover a cell that an entry may also span.
  // The left one picks the rightmost entry starting at or before that cell, the right one the
  // first entry that reaches or passes the last cell.
  if (v.left_marker && col == v.first_col) {
    for (int i = int(v.entries.size()) - 1; i >= 0; --i)
      if (v.entries[std::size_t(i)].first < v.first_col + 1) return i;
  }
  if (v.right_marker && col == v.last_col) {
    for (std::size_t i = 0; i < v.entries.size(); ++i)
      if (v.entries[i].first + v.entries[i].second - 1 >= v.last_col) return int(i);
  }
  for (std::size_t i = 0; i < v.entries.size(); ++i)
    if (col >= v.entries[i].first && col < v.entries[i].first + v.entries[i].second) return int(i);
  return -1;
}

std::vector<std::pair<int, int>> Terminal::State::toolbar_layout(int n) const {
  std::vector<std::pair<int, int>> layout;
  const Window* w = window(n);
  if (!w || !w->toolbar) return layout;
  auto menu = bar_layout(n);
  // The toolbar follows the menu on the same row with one blank cell between; without a menu it
  // starts one cell in from the left edge. A button "&Save" at column 1 is 6 wide and ends at 6,
  // so the next one starts at 8.
  int x = (menu.empty() ? w->rect.left : menu.back().first + menu.back().second) + 1;
  for (const ToolButton& b : w->toolbar->buttons) {
    int width = b.command == 0 ? 1 : int(strip_ampersand(b.label).size()) + 2;
    layout.emplace_back(x, width);
    x += width + 1;
  }
  return layout;
}

// Searches from the current window downwards. Separators have command 0 and are passed over, which
// leaves 0 free to mean no hit. A disabled button is still returned, with enabled set to false; on
// a miss, enabled is left untouched.
int Terminal::State::toolbar_hit(int row, int col, bool& enabled) const {
  for (int n = current(); n >= 0; --n) {
    const Window& w = windows[std::size_t(n)];
    if (!w.toolbar || bar_row(n) != row) continue;
    auto layout = toolbar_layout(n);
    for (std::size_t i = 0; i < layout.size(); ++i) {
      const ToolButton& b = w.toolbar->buttons[i];
      if (b.command != 0 && col >= layout[i].first && col < layout[i].first + layout[i].second) {
        enabled = b.enabled;
        return b.command;
      }
    }
  }
  return 0;
}

int Terminal::State::button_at(int row, int col) const {
  int n = window_at(row, col);
  const Window& w = windows[std::size_t(n)];
  for (const auto& [id, b] : buttons) {
    if (b.window != n) continue;
    // Button rectangles are stored relative to their window, so the window's origin is added back
    // before comparing with screen coordinates.
    Rect r{b.rect.top + w.rect.top, b.rect.left + w.rect.left, b.rect.bottom + w.rect.top,
           b.rect.right + w.rect.left};
    if (r.contains(row, col)) return id;
  }
  return 0;
}

// ---- Menus ----------------------------------------------------------------------------

const MenuEntry* Terminal::State::find_item(int menu, int id) const {
  auto it = menus.find(menu);
  if (it == menus.end()) return nullptr;
  // Depth-first search in entry order: a popup's contents are searched before the entries that
  // follow it, and the first item with the id wins. Popups are matched by what they contain, not
  // by their own handle.
  for (const MenuEntry& e : it->second.entries) {
    if (e.kind == MenuEntry::Kind::Item && e.id == id) return &e;
    if (e.kind == MenuEntry::Kind::Popup && e.popup != menu)
      if (const MenuEntry* found = find_item(e.popup, id)) return found;
  }
  return nullptr;
}

MenuEntry* Terminal::State::find_item(int menu, int id) {
  // std::as_const selects the const overload; without it this function would call itself. Casting
  // the result back is allowed because the menus belong to this non-const object.
  return const_cast<MenuEntry*>(std::as_const(*this).find_item(menu, id));
}

// Bars and popups draw their handles from the same counter and live in the same map; the bar flag
// is what tells them apart.
int Terminal::create_menu() {
  int h = s_->next_menu++;
  s_->menus[h].bar = true;
  return h;
}

int Terminal::create_popup() {
  int h = s_->next_menu++;
  s_->menus[h].bar = false;
  return h;
}

// Ids are not checked for duplicates. When two items in a menu tree share an id, enable_item and
// item_enabled act on the one find_item reaches first.
bool Terminal::append_item(int menu, int id, std::string_view text, bool enabled) {
  auto it = s_->menus.find(menu);
  if (it == s_->menus.end()) return false;
  MenuEntry e;
  e.kind = MenuEntry::Kind::Item;
  e.id = id;
  e.text = std::string(text);
  e.enabled = enabled;
  it->second.entries.push_back(std::move(e));
  s_->touch();
  return true;
}

// The popup must already exist and may not be the menu itself. Only its handle is stored, so items
// appended to the popup later still appear under this entry.
bool Terminal::append_popup(int menu, int popup, std::string_view text) {
  auto it = s_->menus.find(menu);
  if (it == s_->menus.end() || popup == menu || !s_->menus.count(popup)) return false;
  MenuEntry e;
  e.kind = MenuEntry::Kind::Popup;
  e.popup = popup;
  e.text = std::string(text);
  it->second.entries.push_back(std::move(e));
  s_->touch();
  return true;
}

bool Terminal::append_separator(int menu) {
  auto it = s_->menus.find(menu);
  if (it == s_->menus.end()) return false;
  MenuEntry e;
  e.kind = MenuEntry::Kind::Separator;
  it->second.entries.push_back(std::move(e));
  return true;
}

bool Terminal::enable_item(int menu, int id, bool enabled) {
  MenuEntry* e = s_->find_item(menu, id);
  if (!e) return false;
  e->enabled = enabled;
  s_->touch();
  return true;
}

bool Terminal::item_enabled(int menu, int id) const {
  const MenuEntry* e = s_->find_item(menu, id);
  return e && e->enabled;
}

// Menu 0 detaches the window's menu; any other handle has to exist.
bool Terminal::set_menu(int window, int menu) {
  Window* w = s_->window(window);
  if (!w || (menu != 0 && !s_->menus.count(menu))) return false;
  w->menu = menu;
  s_->touch();
  return true;
}

int Terminal::current_menu() const { return s_->windows.back().menu; }

// Destroys the menu together with the popups it refers to, at every depth.
bool Terminal::destroy_menu(int menu) {
  auto it = s_->menus.find(menu);
  if (it == s_->menus.end()) return false;
  std::vector<int> children;
  for (const MenuEntry& e : it->second.entries)
    if (e.kind == MenuEntry::Kind::Popup) children.push_back(e.popup);
  // The child handles were copied out first because erasing destroys the entries. Erasing before
  // the recursion also means a chain of popups that leads back to this menu finds it gone and
  // stops.
  s_->menus.erase(it);
  for (int child : children) destroy_menu(child);
  // A handle left behind would still make bar_row reserve a line for a menu that no longer exists.
  for (Window& w : s_->windows)
    if (w.menu == menu) w.menu = 0;
  s_->touch();
  return true;
}

int Terminal::last_menu_event() const { return s_->last_menu_event; }
int Terminal::last_menu_window() const { return s_->last_menu_window; }

// ---- Status bars ----------------------------------------------------------------------

bool Terminal::create_status_bar(int window) {
  Window* w = s_->window(window);
  if (!w) return false;
  // Creating a bar where one exists replaces it with an empty one and drops its parts.
  w->status.emplace();
  s_->touch();
  return true;
}

void Terminal::destroy_status_bar(int window) {
  if (Window* w = s_->window(window)) {
    w->status.reset();
    s_->touch();
  }
}

bool Terminal::has_status_bar(int window) const {
  const Window* w = s_->window(window);
  return w && w->status;
}

// Returns the new part's number, counted from 1 as the other status calls expect, or 0 when the
// window has no status bar.
int Terminal::add_status_part(int window, std::string_view text, int width, int style,
                              std::string_view icon, std::string_view tooltip) {
  Window* w = s_->window(window);
  if (!w || !w->status) return 0;
  StatusPart p;
  p.text = std::string(text);
  // A width of zero or less means as wide as the initial text: "Ready" gives 5. The width stays
  // fixed when set_status_text changes the text later.
  p.width = width > 0 ? width : int(text.size());
  p.style = style;
  p.icon = std::string(icon);
  p.tooltip = std::string(tooltip);
  w->status->push_back(std::move(p));
  s_->touch();
  return int(w->status->size());
}

bool Terminal::set_status_text(int window, int part, std::string_view text) {
  Window* w = s_->window(window);
  if (!w || !w->status || part < 1 || part > int(w->status->size())) return false;
  (*w->status)[std::size_t(part - 1)].text = std::string(text);
  s_->touch();
  s_->present_if_due();
  return true;
}

std::string Terminal::status_text(int window, int part) const {
  const Window* w = s_->window(window);
  if (!w || !w->status || part < 1 || part > int(w->status->size())) return {};
  return (*w->status)[std::size_t(part - 1)].text;
}

int Terminal::status_parts(int window) const {
  const Window* w = s_->window(window);
  return w && w->status ? int(w->status->size()) : 0;
}

void Terminal::refresh_status_bar(int window) {
  if (s_->window(window)) {
    s_->touch();
    s_->present_if_due();
  }
}

// ---- Push buttons ----------------------------------------------------------------------

Window* Terminal::State::control_window(int number, Rect& rect) {
  Window* w = window(number);
  // Edges are inclusive, so a rectangle with equal top and bottom is one row high; only inverted
  // ones are refused.
  if (!w || rect.bottom < rect.top || rect.right < rect.left) return nullptr;
  // With main_coord set, the caller's coordinates count from the frame and are made
  // window-relative in place. For a window at row 5, column 10, a control at row 7, column 12
  // becomes 2, 2, the form button_at expects.
  if (main_coord) {
    rect.top -= w->rect.top;
    rect.bottom -= w->rect.top;
    rect.left -= w->rect.left;
    rect.right -= w->rect.left;
  }
  return w;
}

int Terminal::create_button(int window, Rect rect, std::string_view caption, ButtonAction action,
                            std::string_view bitmap) {
  // This may rewrite rect, so it has to run before the rectangle is stored below.
  if (!s_->control_window(window, rect)) return 0;
  Button b;
  b.window = window;
  b.rect = rect;
  b.caption = std::string(caption);
  b.action = std::move(action);
  b.bitmap = std::string(bitmap);
  int id = s_->next_button++;
  s_->buttons[id] = std::move(b);
  s_->touch();
  return id;
}

bool Terminal::enable_button(int button, bool enabled) {
  auto it = s_->buttons.find(button);
  if (it == s_->buttons.end()) return false;
  it->second.enabled = enabled;
  s_->touch();
  return true;
}

bool Terminal::button_enabled(int button) const {
  auto it = s_->buttons.find(button);
  return it != s_->buttons.end() && it->second.enabled;
}

bool Terminal::set_button_style(int button, int style) {
  auto it = s_->buttons.find(button);
  if (it == s_->buttons.end()) return false;
  it->second.style = style;
  s_->touch();
  return true;
}

bool Terminal::focus_button(int button) {
  auto it = s_->buttons.find(button);
  if (it == s_->buttons.end()) return false;
  // One pass sets the focus on this button and clears it on its siblings, so a window has at most
  // one focused button afterwards. Buttons of other windows keep their state.
  for (auto& [id, b] : s_->buttons)
    if (b.window == it->second.window) b.focused = id == button;
  s_->touch();
  return true;
}

bool Terminal::destroy_button(int button) {
  // Clears the pressed button first so that it does not go on naming an id that has been erased.
  if (s_->pressed_button == button) s_->pressed_button = 0;
  bool erased = s_->buttons.erase(button) > 0;
  if (erased) s_->touch();
  return erased;
}

// ---- Toolbar ---------------------------------------------------------------------------

bool Terminal::create_toolbar(int window, bool display_text, int style, int system_bitmap,
                              int image_width, int image_height) {
  Window* w = s_->window(window);
  if (!w) return false;
  Toolbar t;
  t.display_text = display_text;
  t.style = style;
  t.system_bitmap = system_bitmap;
  t.image_width = image_width;
  t.image_height = image_height;
  // An existing toolbar is replaced whole, including its buttons.
  w->toolbar = std::move(t);
  s_->touch();
  return true;
}

bool Terminal::add_toolbar_button(int window, int command, std::string_view label, int bitmap,
                                  bool enabled) {
  Window* w = s_->window(window);
  // Command 0 is refused because the layout and hit test read it as a separator.
  if (!w || !w->toolbar || command == 0) return false;
  w->toolbar->buttons.push_back(ToolButton{command, std::string(label), bitmap, enabled});
  s_->touch();
  return true;
}

bool Terminal::add_toolbar_separator(int window) {
  Window* w = s_->window(window);
  if (!w || !w->toolbar) return false;
  w->toolbar->buttons.push_back(ToolButton{});
  s_->touch();
  return true;
}

bool Terminal::enable_toolbar_button(int window, int command, bool enabled) {
  Window* w = s_->window(window);
  if (!w || !w->toolbar) return false;
  for (ToolButton& b : w->toolbar->buttons)
    if (b.command == command && command != 0) {
      b.enabled = enabled;
      s_->touch();
      return true;
    }
  return false;
}

bool Terminal::destroy_toolbar(int window) {
  Window* w = s_->window(window);
  if (!w || !w->toolbar) return false;
  w->toolbar.reset();
  s_->touch();
  return true;
}

bool Terminal::has_toolbar(int window) const {
  const Window* w = s_->window(window);
  return w && w->toolbar;
}

// ---- Edit boxes ------------------------------------------------------------------------

int Terminal::create_edit_box(int window, Rect rect, std::string_view text, int attr) {
  // As with buttons, the rectangle is checked and made window-relative in place before it is
  // stored.
  if (!s_->control_window(window, rect)) return 0;
  int id = s_->next_edit++;
  s_->edit_boxes[id] = EditBox{window, rect, std::string(text), attr};
  s_->touch();
  return id;
}

}  // namespace kv::term
