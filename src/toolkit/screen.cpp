// Screen helpers (see screen.h): the saved-screen stack, screen rows as text, colour
// boxes with their shadow, colour strings by position and the mouse area.
#include "toolkit/screen.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "rt/text.h"
#include "term/terminal.h"
#include "toolkit/form.h"
#include "toolkit/textutil.h"
#include "toolkit/values.h"
#include "toolkit/window.h"

namespace kv {

void SCREENS(int top, int left, int bottom, int right) {
  term::Terminal& t = ui_terminal();
  SavedScreen s;
  s.cells = t.save(term::Rect{top, left, bottom, right});
  s.cursor_row = t.cursor_row();
  s.cursor_col = t.cursor_col();
  s.colors = t.colors();
  // The setter returns the previous state, so it is switched on only to read that state and put
  // back on the next line.
  s.bright_background = t.set_bright_background(true);
  t.set_bright_background(s.bright_background);
  s.cursor_shape = t.cursor_shape();
  s.insert = READINSERT();
  ui_state().screen_stack.push_back(std::move(s));
}

// Undoes the latest SCREENS, so calls must nest in pairs; with an empty stack it changes nothing.
void SCREENR() {
  auto& stack = ui_state().screen_stack;
  if (stack.empty()) return;
  term::Terminal& t = ui_terminal();
  const SavedScreen s = std::move(stack.back());
  stack.pop_back();
  t.restore(s.cells);
  t.set_colors(s.colors);
  t.set_bright_background(s.bright_background);
  t.set_cursor_shape(s.cursor_shape);
  t.set_cursor(s.cursor_row, s.cursor_col);
  READINSERT(s.insert);
}

std::vector<std::string> SCREENARRAY() { return SCREENARRAY(ui_terminal().save(term::Rect{})); }

// Cuts the flat list of cells into strings of the rectangle's width: columns 10 to 12 over two
// rows give six cells, hence two strings of three.
std::vector<std::string> SCREENARRAY(const term::Saved& image) {
  std::vector<std::string> rows;
  const int width = image.rect.cols();
  if (width <= 0) return rows;
  std::string row;
  for (const auto& cell : image.cells) {
    row += static_cast<char>(cell.ch);
    if (static_cast<int>(row.size()) == width) rows.push_back(std::exchange(row, {}));
  }
  if (!row.empty()) rows.push_back(row);
  return rows;
}

void COLORBOX(int top, int left, int bottom, int right, std::string_view color) {
  term::Terminal& t = ui_terminal();
  // A colour string that yields a negative attribute counts as 0. For "W/B" the attribute is 0x17,
  // so the background is 0x10, the lit edges 0x1F and the shaded ones 0x18.
  const int attr = std::max(term::color_attribute(color), 0);
  const int background = attr & 0xF0;
  const int light = background | 0x0F;  // W+ on the background: the lit edges
  const int dark = background | 0x08;   // N+ on the background: the shaded edges
  t.fill(term::Rect{top, left, bottom, right}, ' ', attr);
  // Columns 5 to 12 need six line characters between the corners. The clamp matters because a
  // negative width cast to size_t would ask for a huge string.
  const std::string across(static_cast<std::size_t>(std::max(right - left - 1, 0)), '\xC4');
  t.write(top, left, "\xDA" + across + "\xBF", light);
  for (int r = top + 1; r < bottom; ++r) {
    t.write(r, left, "\xB3", light);
    t.write(r, right, "\xB3", dark);
  }
  t.write(bottom, left, "\xC0" + across + "\xD9", dark);
}

std::string COLORINDEX(int n, int part) { return COLORINDEX(n, part, ui_terminal().colors()); }

// Positions count from 1 and empty pairs keep their place: in "W/N,N/W,,,GR+/B" pair 5 is "GR+/B",
// part 1 "GR+" and part 2 "B". A pair without a slash is all part 1.
std::string COLORINDEX(int n, int part, std::string_view colors) {
  const auto pairs = STRINGARRAY(colors, ",");
  if (n < 1 || n > static_cast<int>(pairs.size())) return {};
  const std::string pair = ALLTRIM(pairs[static_cast<std::size_t>(n - 1)]);
  const auto slash = pair.find('/');
  if (part == 1) return pair.substr(0, slash);
  if (part == 2) return slash == std::string::npos ? std::string() : pair.substr(slash + 1);
  return pair;
}

// Red takes the low byte: (1, 2, 3) gives 1 + 512 + 196608 = 197121. Nothing is clamped, so a
// component above 255 spills into the next one.
long RGB(int red, int green, int blue) { return red + green * 256L + blue * 65536L; }

bool MOUSEAREA(int top, int left, std::optional<int> bottom, std::optional<int> right,
               const Value& value) {
  const term::Terminal& t = ui_terminal();
  const int b = bottom.value_or(top);
  // The edge is inclusive, so a three-character value at column 8 covers 8 to 11, and no value
  // covers left to left + 2.
  const int r = right ? *right : left + (value.is_nil() ? 2 : LEN(VALUES(value)));
  return t.mouse_row() >= top && t.mouse_row() <= b && t.mouse_col() >= left && t.mouse_col() <= r;
}

}  // namespace kv
