// The character-cell menu bar: drawing the titles and the pull-down boxes with hot letters
// and shortcut names in the menu colours, and the modal wait that walks them by keys or
// clicks and runs the chosen item's action.
#include "toolkit/topbar.h"

#include <algorithm>

#include "rt/text.h"
#include "term/keys.h"
#include "toolkit/messages.h"
#include "toolkit/slots.h"
#include "toolkit/tkstate.h"

namespace kv {

namespace {

// Draws a row of titles with pull-downs in terminal cells and runs a modal loop that returns the
// chosen row's id, or 0 when the user leaves. The loop keeps its position in a local Walk: each
// turn redraws from it, reads one key, and lets the input steps change the Walk or return an id.
// Choosing goes through choose, which clears the pull-down before the action runs. Drawing and
// mouse hits share title_places and popup_box, so a layout change there moves both. The cells
// under an open pull-down are kept in under_popup_ while popup_open_ is true.
struct KeyName {
  int key;
  const char* name;
};
// These names are for display. A key missing here still works as a shortcut, since shortcut()
// compares codes, but no name appears beside its item.
constexpr KeyName kKeyNames[] = {
    {K_F1, "F1"},         {K_F2, "F2"},           {K_F3, "F3"},         {K_F4, "F4"},
    {K_F5, "F5"},         {K_F6, "F6"},           {K_F7, "F7"},         {K_F8, "F8"},
    {K_F9, "F9"},         {K_F10, "F10"},         {K_F11, "F11"},       {K_F12, "F12"},
    {K_ALT_F1, "Alt-F1"}, {K_ALT_F2, "Alt-F2"},   {K_ALT_F3, "Alt-F3"}, {K_ALT_F4, "Alt-F4"},
    {K_ALT_F5, "Alt-F5"}, {K_ALT_F6, "Alt-F6"},   {K_ALT_F7, "Alt-F7"}, {K_ALT_F8, "Alt-F8"},
    {K_ALT_F9, "Alt-F9"}, {K_ALT_F10, "Alt-F10"}, {K_ALT_T, "Alt-T"},
};

// Alt+letter codes by letter, to open a title from the keyboard.
struct AltLetter {
  char letter;
  int key;
};
constexpr AltLetter kAltLetters[] = {
    {'Q', K_ALT_Q}, {'W', K_ALT_W}, {'E', K_ALT_E}, {'R', K_ALT_R}, {'T', K_ALT_T}, {'Y', K_ALT_Y},
    {'U', K_ALT_U}, {'I', K_ALT_I}, {'O', K_ALT_O}, {'P', K_ALT_P}, {'A', K_ALT_A}, {'S', K_ALT_S},
    {'D', K_ALT_D}, {'F', K_ALT_F}, {'G', K_ALT_G}, {'H', K_ALT_H}, {'J', K_ALT_J}, {'K', K_ALT_K},
    {'L', K_ALT_L}, {'Z', K_ALT_Z}, {'X', K_ALT_X}, {'C', K_ALT_C}, {'V', K_ALT_V}, {'B', K_ALT_B},
    {'N', K_ALT_N}, {'M', K_ALT_M},
};

// CP850 line glyphs that join a separator row to the single-line frame on both sides.
constexpr char kSeparatorLeft = '\xC3';
constexpr char kSeparatorRight = '\xB4';
constexpr char kLine = '\xC4';

std::string without_amp(std::string_view caption) {
  std::string out;
  for (char c : caption) {
    if (c != '&') out += c;
  }
  return out;
}

// The hot letter (upper case) and its position in the caption without "&"; -1 when none.
std::pair<char, int> hot_letter(std::string_view caption) {
  // The index of the "&" is also the letter's column once the "&" is dropped: in "p.&Jur" it is 2,
  // where J stands in "p.Jur". A trailing "&" marks no letter.
  const std::size_t amp = caption.find('&');
  if (amp == std::string_view::npos || amp + 1 >= caption.size()) return {0, -1};
  return {static_cast<char>(upper_cp850(static_cast<unsigned char>(caption[amp + 1]))),
          static_cast<int>(amp)};
}

bool is_separator(const TopBarRow& r) { return r.id == 0 && without_amp(r.caption).empty(); }

int attribute(const std::vector<std::string>& colors, std::size_t index) {
  // A colour list shorter than the index falls back to its last entry. The constructor stores at
  // least one entry, so size() - 1 cannot wrap.
  const std::string& c = colors[std::min(index, colors.size() - 1)];
  const int a = term::color_attribute(c);
  // A colour text the terminal cannot parse becomes light grey on black instead of a negative
  // attribute.
  return a < 0 ? 0x07 : a;
}

// Writes a caption with its hot letter in another colour.
void write_caption(term::Terminal& t, int row, int col, std::string_view caption, int normal,
                   int hot) {
  const std::string text = without_amp(caption);
  t.write(row, col, text, normal);
  const auto [letter, at] = hot_letter(caption);
  if (at >= 0) t.write(row, col + at, std::string(1, text[static_cast<std::size_t>(at)]), hot);
}

// Walks from `from` in the given direction, wrapping at both ends and passing over separators.
// With 4 rows and row 2 a separator, going down from 1 gives 3, and going up from 0 also gives 3.
// The result is -1 when there are no rows or just separators; with no rows the loop body never
// runs, so nothing is divided by zero.
int next_item(const TopBarPopup& p, int from, int step) {
  const int n = static_cast<int>(p.rows.size());
  for (int i = 1; i <= n; ++i) {
    // The second "+ n) % n" is needed because % keeps the sign in C++: (0 - 1) % 4 is -1, which
    // becomes 3.
    const int k = ((from + step * i) % n + n) % n;
    if (!is_separator(p.rows[static_cast<std::size_t>(k)])) return k;
  }
  return -1;
}

// Starting from -1 makes row 0 the first one tried.
int first_item(const TopBarPopup& p) { return next_item(p, -1, 1); }

}  // namespace

std::string shortcut_name(int key) {
  for (const auto& k : kKeyNames) {
    if (k.key == key) return k.name;
  }
  return "";
}

TopBarMenu::TopBarMenu(int row, int left, int right, std::string colors)
    : row_(row), left_(left), right_(right) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = colors.find(',', start);
    // On the last entry comma is npos, so the length is larger than what remains and substr takes
    // the rest. An empty list still stores one empty entry, which attribute() relies on.
    colors_.push_back(colors.substr(start, comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
}

void TopBarMenu::add(TopBarPopup popup) { popups_.push_back(std::move(popup)); }

// Each title takes its visible length plus one blank on either side, packed from left_. "p.&Jur",
// "p.&Fis" and "&Bem" from column 0 give columns 0, 7 and 14 with widths 7, 7 and 5.
std::vector<TopBarMenu::Place> TopBarMenu::title_places() const {
  std::vector<Place> places;
  int col = left_;
  for (const auto& p : popups_) {
    const int width = static_cast<int>(without_amp(p.caption).size()) + 2;
    places.push_back({col, width});
    col += width;
  }
  return places;
}

term::Rect TopBarMenu::popup_box(int popup) const {
  const TopBarPopup& p = popups_[static_cast<std::size_t>(popup)];
  int text = 0;
  int keys = 0;
  for (const auto& r : p.rows) {
    text = std::max(text, static_cast<int>(without_amp(r.caption).size()));
    keys = std::max(keys, static_cast<int>(shortcut_name(r.key).size()));
  }
  // Widest caption plus, when some row has a named shortcut, two blanks and the widest name. A
  // 21-character caption with "Alt-T" gives 21 + 5 + 2 = 28 cells between the frame sides.
  const int inner = text + (keys > 0 ? keys + 2 : 0);
  term::Rect box;
  box.top = row_ + 1;
  box.left = title_places()[static_cast<std::size_t>(popup)].col;
  box.right = box.left + inner + 1;
  // A box that would pass the last screen column slides left by the excess and keeps its width.
  if (box.right > term::kCols - 1) {
    box.left -= box.right - (term::kCols - 1);
    box.right = term::kCols - 1;
  }
  box.bottom = box.top + static_cast<int>(p.rows.size()) + 1;
  return box;
}

void TopBarMenu::display() { draw_bar(-1); }

void TopBarMenu::draw_bar(int selected) {
  term::Terminal& t = toolkit_terminal();
  t.fill({row_, left_, row_, right_}, ' ', attribute(colors_, 0));
  const auto places = title_places();
  for (std::size_t i = 0; i < popups_.size(); ++i) {
    const bool chosen = static_cast<int>(i) == selected;
    const int normal = attribute(colors_, chosen ? 1 : 0);
    const int hot = attribute(colors_, chosen ? 3 : 2);
    t.write(row_, places[i].col, std::string(static_cast<std::size_t>(places[i].width), ' '),
            normal);
    write_caption(t, row_, places[i].col + 1, popups_[i].caption, normal, hot);
  }
}

void TopBarMenu::draw_popup(int popup, int item) {
  term::Terminal& t = toolkit_terminal();
  // The previous pull-down must come off first. Otherwise save() would take its cells as the
  // background, and closing would put them back on the screen.
  close_popup();
  const TopBarPopup& p = popups_[static_cast<std::size_t>(popup)];
  const term::Rect box = popup_box(popup);
  under_popup_ = t.save(box);
  popup_open_ = true;
  const int frame = attribute(colors_, 5);
  t.box(box, BOX_SINGLE, frame);
  const int inner = box.right - box.left - 1;
  for (std::size_t i = 0; i < p.rows.size(); ++i) {
    const TopBarRow& r = p.rows[i];
    const int row = box.top + 1 + static_cast<int>(i);
    if (is_separator(r)) {
      t.write(row, box.left,
              std::string(1, kSeparatorLeft) + std::string(static_cast<std::size_t>(inner), kLine) +
                  std::string(1, kSeparatorRight),
              frame);
      continue;
    }
    const bool chosen = static_cast<int>(i) == item;
    const int normal = attribute(colors_, chosen ? 1 : 0);
    const int hot = attribute(colors_, chosen ? 3 : 2);
    const std::string key = shortcut_name(r.key);
    // Caption and shortcut name together fill the inner width exactly, so the name ends at the
    // right frame and the selection colour covers the whole row. The caption is then written again
    // to colour its hot letter.
    t.write(row, box.left + 1,
            PADR(without_amp(r.caption), inner - static_cast<int>(key.size())) + key, normal);
    write_caption(t, row, box.left + 1, r.caption, normal, hot);
  }
  if (item >= 0) MENS(0, p.rows[static_cast<std::size_t>(item)].message);
}

void TopBarMenu::close_popup() {
  // Makes the call harmless when nothing is open, so callers need not check, and keeps an old
  // image from being restored twice.
  if (!popup_open_) return;
  toolkit_terminal().restore(under_popup_);
  popup_open_ = false;
}

// Screen first, action second: the action starts with the pull-down gone and no title highlighted,
// and may draw or open windows of its own. The row is copied, so the id returned does not depend
// on what the action does to the menu.
int TopBarMenu::choose(int popup, int item) {
  close_popup();
  draw_bar(-1);
  const TopBarPopup& p = popups_[static_cast<std::size_t>(popup)];
  const TopBarRow row = p.rows[static_cast<std::size_t>(item)];
  if (p.action) p.action(row);
  return row.id;
}

void TopBarMenu::select(Walk& walk, int popup) const {
  const int count = static_cast<int>(popups_.size());
  // Wraps in both directions: with 3 titles, -1 becomes 2 and 3 becomes 0. There must be at least
  // one title, which modal() checks before it walks.
  walk.selected = (popup % count + count) % count;
  walk.item = first_item(popups_[static_cast<std::size_t>(walk.selected)]);
}

std::optional<int> TopBarMenu::shortcut(int key) {
  // Rows without a shortcut carry key 0, so a zero key would otherwise choose the first of them.
  if (key == 0) return std::nullopt;
  for (std::size_t p = 0; p < popups_.size(); ++p) {
    const auto& rows = popups_[p].rows;
    for (std::size_t r = 0; r < rows.size(); ++r)
      if (rows[r].key == key) return choose(static_cast<int>(p), static_cast<int>(r));
  }
  return std::nullopt;
}

std::optional<int> TopBarMenu::navigate(Walk& walk, int key) {
  const TopBarPopup& current = popups_[static_cast<std::size_t>(walk.selected)];
  switch (key) {
    case K_LEFT: select(walk, walk.selected - 1); break;
    case K_RIGHT: select(walk, walk.selected + 1); break;
    case K_DOWN:
    case K_UP:
      // With the pull-down closed, Up and Down just open it and leave the first item selected;
      // they move from the next press on.
      if (!walk.open) {
        walk.open = true;
      } else if (walk.item >= 0) {
        walk.item = next_item(current, walk.item, key == K_DOWN ? 1 : -1);
      }
      break;
    case K_HOME:
      if (walk.open) walk.item = first_item(current);
      break;
    case K_END:
      // One step back from row 0 wraps to the last row, and further back if that one is a
      // separator.
      if (walk.open) walk.item = next_item(current, 0, -1);
      break;
    case K_ENTER:
      if (!walk.open) {
        walk.open = true;
      } else if (walk.item >= 0) {
        return choose(walk.selected, walk.item);
      }
      break;
    case K_ESC:
      // Esc closes the open pull-down first; on the bar alone it leaves.
      if (walk.open) {
        // The box itself is taken off the screen by modal() on its next turn, when it finds the
        // walk closed.
        walk.open = false;
        break;
      }
      close_popup();
      draw_bar(-1);
      return 0;
  }
  return std::nullopt;
}

std::optional<int> TopBarMenu::click(Walk& walk) {
  term::Terminal& t = toolkit_terminal();
  const int r = t.mouse_row();
  const int c = t.mouse_col();
  if (r == row_) {
    const auto places = title_places();
    for (std::size_t p = 0; p < places.size(); ++p) {
      if (c >= places[p].col && c < places[p].col + places[p].width) {
        select(walk, static_cast<int>(p));
        walk.open = true;
      }
    }
    return std::nullopt;
  }
  if (!walk.open) return std::nullopt;
  const TopBarPopup& current = popups_[static_cast<std::size_t>(walk.selected)];
  const term::Rect box = popup_box(walk.selected);
  // The first item lies one row below the top frame. With the bar on row 0 the box starts at row
  // 1, so a click on row 3 gives item 1. The frame rows give -1 and rows.size(), which the test
  // below rejects.
  const int i = r - box.top - 1;
  if (box.contains(r, c) && i >= 0 && i < static_cast<int>(current.rows.size()) &&
      !is_separator(current.rows[static_cast<std::size_t>(i)]))
    return choose(walk.selected, i);
  return std::nullopt;
}

// The search does not stop at a match, so when two titles share a hot letter the last one is
// opened.
void TopBarMenu::open_title(Walk& walk, char letter) const {
  for (std::size_t p = 0; p < popups_.size(); ++p) {
    if (hot_letter(popups_[p].caption).first == letter) {
      select(walk, static_cast<int>(p));
      walk.open = true;
    }
  }
}

std::optional<int> TopBarMenu::letter(Walk& walk, int key) {
  // Alt and a title's hot letter open that title from anywhere.
  for (const auto& alt : kAltLetters)
    if (alt.key == key) open_title(walk, alt.letter);
  if (key < 32 || key > 255) return std::nullopt;
  const char letter = static_cast<char>(upper_cp850(static_cast<unsigned char>(key)));
  // A plain letter means a title while the pull-down is closed and an item of the current
  // pull-down once it is open.
  if (!walk.open) {
    open_title(walk, letter);
    return std::nullopt;
  }
  const TopBarPopup& current = popups_[static_cast<std::size_t>(walk.selected)];
  for (std::size_t r = 0; r < current.rows.size(); ++r)
    if (!is_separator(current.rows[r]) && hot_letter(current.rows[r].caption).first == letter)
      return choose(walk.selected, static_cast<int>(r));
  return std::nullopt;
}

int TopBarMenu::modal(int open) {
  if (popups_.empty()) return 0;
  term::Terminal& t = toolkit_terminal();
  Walk walk;
  // `open` counts from 1, and a number beyond the last title selects the last one. With 0 the
  // first title is selected and its pull-down stays closed.
  select(walk, std::clamp(open > 0 ? open - 1 : 0, 0, static_cast<int>(popups_.size()) - 1));
  walk.open = open > 0;
  for (;;) {
    draw_bar(walk.selected);
    if (walk.open) {
      draw_popup(walk.selected, walk.item);
    } else {
      close_popup();
    }
    const int key = t.inkey(0, INKEY_KEYBOARD | INKEY_LDOWN);
    // Item shortcuts are tried before anything else, so an item bound to a key such as Home or
    // Enter takes it away from navigation.
    std::optional<int> chosen = shortcut(key);
    if (!chosen) {
      switch (key) {
        case K_LEFT:
        case K_RIGHT:
        case K_DOWN:
        case K_UP:
        case K_HOME:
        case K_END:
        case K_ENTER:
        case K_ESC: chosen = navigate(walk, key); break;
        case K_LBUTTONDOWN: chosen = click(walk); break;
        default: chosen = letter(walk, key); break;
      }
    }
    // Tests whether there is an id, not its value: 0 also ends the wait.
    if (chosen) return *chosen;
  }
}

void CREATESUBMENU(TopBarMenu& bar, std::string_view caption, TopBarAction action,
                   std::vector<TopBarRow> rows) {
  bar.add(TopBarPopup{std::string(caption), std::move(action), std::move(rows)});
}

}  // namespace kv
