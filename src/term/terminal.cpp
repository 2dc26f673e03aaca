// Terminal model, core: the window stack and its cells, coordinates, cursor, colours, fonts,
// palette, the key queue with its hooks, timers, mouse position and clipboard. Drawing of
// the finished frame is in render.cpp; menus, bars and buttons in widgets.cpp; the modal
// loops of menus and message boxes in modal.cpp.
#include <algorithm>
#include <utility>

#include "term/keys.h"
#include "term/state.h"

namespace kv::term {
namespace {

// The console colours a Windows terminal starts with, as RGB values (red in the low byte).
constexpr std::array<std::uint32_t, 16> kDefaultPalette = {
    rgb(0, 0, 0),       rgb(0, 0, 128),   rgb(0, 128, 0),   rgb(0, 128, 128),
    rgb(128, 0, 0),     rgb(128, 0, 128), rgb(128, 128, 0), rgb(192, 192, 192),
    rgb(128, 128, 128), rgb(0, 0, 255),   rgb(0, 255, 0),   rgb(0, 255, 255),
    rgb(255, 0, 0),     rgb(255, 0, 255), rgb(255, 255, 0), rgb(255, 255, 255),
};

// Presenting a frame while the program writes without waiting keeps progress visible; more
// often than this would only cost time.
constexpr std::int64_t kPresentIntervalMs = 100;

// The cell vector must hold exactly rows() x cols() entries, row by row, because Window::at finds
// a cell as row * cols + col. Whoever changes rect later has to rebuild the cells with it.
Window make_window(int handle, std::string title, Rect rect, int attr) {
  Window w;
  w.handle = handle;
  w.title = std::move(title);
  w.rect = rect;
  w.cells.assign(std::size_t(rect.rows()) * std::size_t(rect.cols()),
                 Cell{' ', static_cast<unsigned char>(attr)});
  return w;
}

}  // namespace

// Worked out again at each call, so a new colour list takes effect with the next write. "W/N"
// gives 0x07 and "N/W" gives 0x70; a list whose first entry is unreadable falls back to 0x07.
int Terminal::State::standard_attr() const {
  int a = color_attribute(colors, 0);
  return a < 0 ? 0x07 : a;
}

// Searches from the top of the stack down, so the first hit is the window that covers the others
// there. Window 0 is not tested: it is the answer when nothing above it matches, even for a
// position outside the screen.
int Terminal::State::window_at(int row, int col) const {
  for (int n = current(); n > 0; --n) {
    const Window& w = windows[std::size_t(n)];
    if (w.shown && w.rect.contains(row, col)) return n;
  }
  return 0;
}

// Cell reads and writes go through here, which makes the coordinate mode and the clipping the same
// for all of them. In main coordinates the position is made relative to the window found: row 7 in
// a window with top 5 is its row 2. The pointer must not be kept across opening, closing or
// resizing a window, since these can move the cells.
Cell* Terminal::State::target(int row, int col) {
  if (main_coord) {
    if (row < 0 || row >= kRows || col < 0 || col >= kCols) return nullptr;
    Window& w = windows[std::size_t(window_at(row, col))];
    return w.at(row - w.rect.top, col - w.rect.left);
  }
  return windows.back().at(row, col);
}

// Shows the frame unconditionally; the callers decide whether an open dispatch or the interval
// holds it back. Noting the time here makes any showing, forced or not, restart the interval.
void Terminal::State::present() {
  backend.present(compose());
  dirty = false;
  last_present = clock.ticks_ms();
}

void Terminal::State::present_if_due() {
  if (!dirty || dispatch_depth > 0) return;
  // A negative last_present means nothing has been shown yet, so the first write appears at once.
  // Skipping a showing loses nothing: dirty stays set and next_input shows the frame before it
  // waits.
  if (last_present >= 0 && clock.ticks_ms() - last_present < kPresentIntervalMs) return;
  present();
}

void Terminal::State::fire_timers() {
  // A hook that itself waits for a key comes back here through next_input; in_timer keeps it from
  // being started a second time inside itself.
  if (in_timer || !timer_hook) return;
  std::int64_t now = clock.ticks_ms();
  // The hook may open or close windows, so the upper bound and the window pointer are fetched anew
  // in each round and w is not used after the call.
  for (int n = 0; n <= current(); ++n) {
    Window* w = window(n);
    if (!w || w->timer_ms <= 0 || w->timer_due > now) continue;
    // The next time is set before the hook runs, so a kill_timer or set_timer made inside the hook
    // stands. Adding the period keeps the rhythm: with period 100 and due 1000, a call at 1030
    // gives 1100. When that is past as well, the missed calls are dropped: at 1250 the next one is
    // 1350.
    w->timer_due += w->timer_ms;
    if (w->timer_due <= now) w->timer_due = now + w->timer_ms;
    in_timer = true;
    TimerHook hook = timer_hook;  // the hook may replace itself
    hook(n);
    in_timer = false;
    touch();
  }
}

std::optional<Input> Terminal::State::next_input(std::optional<std::int64_t> deadline) {
  for (;;) {
    // Queued keys go out before timers are looked at, so no timer fires while the queue still has
    // keys. They leave as plain Key inputs and pass through translate in inkey like keys from the
    // device.
    if (!keys.empty()) {
      Input in;
      in.key = keys.front();
      keys.pop_front();
      return in;
    }
    fire_timers();
    std::int64_t now = clock.ticks_ms();
    // A negative wait stands for no limit. It is shortened below to the nearest timer: with 500 ms
    // left to the deadline and a timer due in 120 ms, wait becomes 120.
    std::int64_t wait = deadline ? *deadline - now : -1;
    if (deadline && wait <= 0) {
      // A last look without waiting: a key typed just in time still counts.
      if (dirty && dispatch_depth == 0) present();
      return backend.poll(0, false);
    }
    bool endless = !deadline;
    if (timer_hook) {
      for (const Window& w : windows) {
        if (w.timer_ms <= 0) continue;
        // An overdue timer counts as 0, because a negative value would be read as no limit.
        std::int64_t until = std::max<std::int64_t>(0, w.timer_due - now);
        if (wait < 0 || until < wait) wait = until;
      }
    }
    // The user must see what was written before the program sits waiting for an answer to it.
    // Inside a dispatch pair the frame stays held back even here.
    if (dirty && dispatch_depth == 0) present();
    // Endless waits without timers still poll in slices so that a resize is noticed.
    int slice = wait < 0 ? 1000 : int(std::min<std::int64_t>(wait, 1000));
    // A slice that ends without input is not the end of the wait: the loop goes round, fires the
    // timers now due and checks the deadline again.
    std::optional<Input> in = backend.poll(slice, endless);
    if (in) return in;
  }
}

// ---- Construction -------------------------------------------------------------------

Terminal::Terminal(Backend& backend, Clock& clock) : s_(std::make_unique<State>(backend, clock)) {
  s_->palette = kDefaultPalette;
  // The main window is made here and close_window refuses to remove it, so windows is never empty
  // and windows.back() can be used without a check.
  s_->windows.push_back(make_window(s_->next_handle++, {}, Rect{}, s_->standard_attr()));
}

// These are defined here and not in the header because State is an incomplete type there, and
// unique_ptr needs the full type to delete it.
Terminal::~Terminal() = default;
Terminal::GatedState::GatedState(std::unique_ptr<State> state) : state_(std::move(state)) {}
Terminal::GatedState::~GatedState() = default;

// ---- Windows --------------------------------------------------------------------------

int Terminal::open_window(std::string_view title, Rect rect, int style, int parent) {
  // Just the top left corner has to be on the screen; a window may run past the right or bottom
  // edge. It then has cells there, which main coordinates cannot reach. 0 can mean failure because
  // it is the number of the main window.
  if (rect.top < 0 || rect.left < 0 || rect.top >= kRows || rect.left >= kCols ||
      rect.bottom < rect.top || rect.right < rect.left)
    return 0;
  Window w = make_window(s_->next_handle++, std::string(title), rect, s_->standard_attr());
  w.style = style;
  w.parent = parent;
  // The font comes from the window that was on top so far, so this has to precede the push_back.
  // The push_back may move the whole vector, which makes Window pointers and references taken
  // earlier invalid.
  w.font = s_->windows.back().font;
  s_->windows.push_back(std::move(w));
  s_->touch();
  return s_->current();
}

bool Terminal::close_window() {
  int n = s_->current();
  if (n == 0) return false;
  // The number n goes to the next window opened, so controls left behind would turn up in that
  // one. Menus are kept: they belong to no window and stay until they are destroyed by handle.
  for (auto it = s_->buttons.begin(); it != s_->buttons.end();)
    it = it->second.window == n ? s_->buttons.erase(it) : std::next(it);
  for (auto it = s_->edit_boxes.begin(); it != s_->edit_boxes.end();)
    it = it->second.window == n ? s_->edit_boxes.erase(it) : std::next(it);
  s_->windows.pop_back();
  s_->touch();
  return true;
}

int Terminal::window_count() const { return int(s_->windows.size()); }
int Terminal::current_window() const { return s_->current(); }

int Terminal::handle(int window) const {
  const Window* w = s_->window(window);
  // 0 cannot be mistaken for a real handle, as the numbering starts at 0x10000 and goes up.
  return w ? w->handle : 0;
}

int Terminal::window_of_handle(int h) const {
  for (int n = 0; n <= s_->current(); ++n)
    if (s_->windows[std::size_t(n)].handle == h) return n;
  // Not 0 here, since 0 is the valid number of the main window.
  return -1;
}

Rect Terminal::window_rect(int window) const {
  const Window* w = s_->window(window);
  // For a number that is not open this is the default Rect, which is the full 25 x 80 grid and not
  // an empty rectangle.
  return w ? w->rect : Rect{};
}

std::string Terminal::title(int window) const {
  const Window* w = s_->window(window);
  return w ? w->title : std::string{};
}

void Terminal::set_title(int window, std::string_view text) {
  if (Window* w = s_->window(window)) {
    w->title = std::string(text);
    s_->touch();
  }
}

int Terminal::style(int window) const {
  const Window* w = s_->window(window);
  // -1 is also the style of a window opened without one, so the result does not tell whether the
  // window exists.
  return w ? w->style : -1;
}

void Terminal::set_style(int window, int style) {
  if (Window* w = s_->window(window)) {
    w->style = style;
    s_->touch();
  }
}

void Terminal::set_close_box(int window, bool shown) {
  if (Window* w = s_->window(window)) w->close_box = shown;
}

void Terminal::show_window(int window) {
  if (Window* w = s_->window(window)) {
    w->shown = true;
    s_->touch();
  }
}

// The top left corner stays where it is and the common part of old and new contents is kept. Going
// from 10 x 40 to 12 x 30 keeps 10 rows of 30 columns and adds two blank rows in the standard
// colour. The main window cannot grow beyond the grid; other windows can.
bool Terminal::set_window_size(int window, int rows, int cols) {
  Window* w = s_->window(window);
  if (!w || rows < 1 || cols < 1 || (window == 0 && (rows > kRows || cols > kCols))) return false;
  std::vector<Cell> cells(std::size_t(rows) * std::size_t(cols),
                          Cell{' ', static_cast<unsigned char>(s_->standard_attr())});
  for (int r = 0; r < std::min(rows, w->rect.rows()); ++r)
    for (int c = 0; c < std::min(cols, w->rect.cols()); ++c)
      cells[std::size_t(r) * std::size_t(cols) + std::size_t(c)] = *w->at(r, c);
  // The copy above reads through at(), which needs the old cells together with the old rect, so
  // both are replaced after it.
  w->cells = std::move(cells);
  w->rect.bottom = w->rect.top + rows - 1;
  w->rect.right = w->rect.left + cols - 1;
  s_->touch();
  return true;
}

bool Terminal::add_rows(int window, int rows) {
  const Window* w = s_->window(window);
  // A negative count takes rows away at the bottom. The limits are those of set_window_size, so a
  // result below one row is refused.
  return w && set_window_size(window, w->rect.rows() + rows, w->rect.cols());
}

int Terminal::max_row() const {
  return s_->main_coord ? kRows - 1 : s_->windows.back().rect.rows() - 1;
}

int Terminal::max_col() const {
  return s_->main_coord ? kCols - 1 : s_->windows.back().rect.cols() - 1;
}

bool Terminal::set_main_coord(bool on) { return std::exchange(s_->main_coord, on); }
bool Terminal::main_coord() const { return s_->main_coord; }
void Terminal::set_center_windows(bool on) { s_->center_windows = on; }
void Terminal::set_alt_f4_ignored(bool on) { s_->alt_f4_ignored = on; }

// ---- Fonts ---------------------------------------------------------------------------

bool Terminal::set_font(int window, const Font& font) {
  // With the default desktop of 1920 x 1080 the main window takes a font up to 40 high, as (25 +
  // 2) * 40 = 1080, and up to 24 wide, as 80 * 24 = 1920.
  Window* w = s_->window(window);
  if (!w || font.height <= 0 || font.width <= 0) return false;
  // The window and its menu and status lines must fit the desktop.
  if ((w->rect.rows() + 2) * font.height > s_->desktop_height ||
      w->rect.cols() * font.width > s_->desktop_width)
    return false;
  w->font = font;
  return true;
}

Font Terminal::font(int window) const {
  const Window* w = s_->window(window);
  return w ? w->font : Font{};
}

void Terminal::set_edit_font(int window, const Font& font) {
  if (Window* w = s_->window(window)) w->edit_font = font;
}
void Terminal::set_button_font(int window, const Font& font) {
  if (Window* w = s_->window(window)) w->button_font = font;
}
void Terminal::set_desktop(int width_px, int height_px) {
  s_->desktop_width = width_px;
  s_->desktop_height = height_px;
}

// ---- Cells ---------------------------------------------------------------------------

// A thread run ahead of its turn may have its plain writes kept for that turn (a
// progress line), written then as they would have been.
void Terminal::write(int row, int col, std::string_view text) {
  // This test comes before any use of s_, because going through s_ is what makes a thread wait for
  // its turn. The text is copied since a kept write runs after the caller's characters may be
  // gone. The colour is left open, so the standard colour of that later moment applies.
  if (use_gate_set() && defer_use([this, row, col, t = std::string(text)] { write(row, col, t); }))
    return;
  write(row, col, text, s_->standard_attr());
}

void Terminal::write(int row, int col, std::string_view text, std::string_view colors) {
  if (use_gate_set() && defer_use([this, row, col, t = std::string(text), c = std::string(colors)] {
        write(row, col, t, c);
      }))
    return;
  // An unreadable colour must not be handed on as -1, which the overload below takes as an order
  // to keep the colours already there.
  int attr = color_attribute(colors, 0);
  write(row, col, text, attr < 0 ? s_->standard_attr() : attr);
}

void Terminal::write_keep_colors(int row, int col, std::string_view text) {
  write(row, col, text, -1);
}

void Terminal::write(int row, int col, std::string_view text, int attr) {
  if (use_gate_set() &&
      defer_use([this, row, col, t = std::string(text), attr] { write(row, col, t, attr); }))
    return;
  // The cell is looked up anew for each character, so in main coordinates one text can run across
  // several windows. Characters outside are skipped but still counted: five characters written at
  // column 78 fill 78 and 79 and leave the cursor at column 83.
  int c = col;
  for (unsigned char ch : text) {
    if (Cell* cell = s_->target(row, c)) {
      cell->ch = ch;
      if (attr >= 0) cell->attr = static_cast<unsigned char>(attr);
    }
    ++c;
  }
  set_cursor(row, c);
  s_->touch();
  // Keeps a long run of output visible while the program never waits for a key; the interval
  // limits what this costs.
  s_->present_if_due();
}

Cell Terminal::cell(int row, int col) const {
  Cell* c = s_->target(row, col);
  // A position outside reads as a blank with attribute 0x07, so a caller cannot tell it from a
  // real blank.
  return c ? *c : Cell{};
}

// Positions outside are passed over and a negative attr changes the characters alone. Unlike
// write, this neither moves the cursor nor shows the frame; the change appears with the next
// showing.
void Terminal::fill(Rect rect, unsigned char ch, int attr) {
  for (int r = rect.top; r <= rect.bottom; ++r)
    for (int c = rect.left; c <= rect.right; ++c)
      if (Cell* cell = s_->target(r, c)) {
        cell->ch = ch;
        if (attr >= 0) cell->attr = static_cast<unsigned char>(attr);
      }
  s_->touch();
}

void Terminal::scroll(Rect rect, int rows, int attr) {
  if (attr < 0) attr = s_->standard_attr();
  int height = rect.rows();
  // No old row would remain in the rectangle in these cases, and 0 means clear by convention. Past
  // this point the shift is smaller than the height in either direction.
  if (rows == 0 || rows >= height || -rows >= height) {
    fill(rect, ' ', attr);
    return;
  }
  // Reading from a copy makes the order of the rows irrelevant; moving cells in place would
  // overwrite rows still needed when scrolling down.
  Saved old = save(rect);
  int width = rect.cols();
  for (int r = 0; r < height; ++r) {
    // Row r takes what stood `rows` further down. With height 5 and rows 2, rows 0 to 2 get the
    // old rows 2 to 4, and rows 3 and 4 become blank. With rows -1, row 0 becomes blank and row 1
    // gets the old row 0.
    int from = r + rows;
    for (int c = 0; c < width; ++c) {
      Cell* cell = s_->target(rect.top + r, rect.left + c);
      if (!cell) continue;
      if (from >= 0 && from < height)
        *cell = old.cells[std::size_t(from) * std::size_t(width) + std::size_t(c)];
      else
        *cell = Cell{' ', static_cast<unsigned char>(attr)};
    }
  }
  s_->touch();
}

void Terminal::box(Rect rect, std::string_view frame, int attr) {
  // A frame string shorter than eight bytes draws nothing at all, which also keeps at() within the
  // string.
  if (frame.size() < 8 || rect.bottom < rect.top || rect.right < rect.left) return;
  auto put = [&](int r, int c, unsigned char ch) {
    if (Cell* cell = s_->target(r, c)) {
      cell->ch = ch;
      if (attr >= 0) cell->attr = static_cast<unsigned char>(attr);
    }
  };
  auto at = [&](std::size_t i) { return static_cast<unsigned char>(frame[i]); };
  // The loops leave the corners out. In a box of one row top and bottom are the same line, and the
  // bottom bytes win because they are written second.
  for (int c = rect.left + 1; c < rect.right; ++c) {
    put(rect.top, c, at(1));
    put(rect.bottom, c, at(5));
  }
  for (int r = rect.top + 1; r < rect.bottom; ++r) {
    put(r, rect.left, at(7));
    put(r, rect.right, at(3));
    if (frame.size() > 8)
      for (int c = rect.left + 1; c < rect.right; ++c) put(r, c, at(8));
  }
  put(rect.top, rect.left, at(0));
  put(rect.top, rect.right, at(2));
  put(rect.bottom, rect.right, at(4));
  put(rect.bottom, rect.left, at(6));
  s_->touch();
}

Saved Terminal::save(Rect rect) const {
  Saved saved;
  saved.rect = rect;
  if (rect.bottom < rect.top || rect.right < rect.left) return saved;
  saved.cells.reserve(std::size_t(rect.rows()) * std::size_t(rect.cols()));
  for (int r = rect.top; r <= rect.bottom; ++r)
    for (int c = rect.left; c <= rect.right; ++c) {
      Cell* cell = s_->target(r, c);
      // A position outside still adds a blank, so the vector has rows x cols entries and restore
      // can compute an index from row and column.
      saved.cells.push_back(cell ? *cell : Cell{});
    }
  return saved;
}

void Terminal::restore(const Saved& saved) { restore(saved.rect, saved); }

// Puts back the part common to both rectangles, anchored at their top left corners. Both ends go
// through target, so the coordinate mode and the windows open now decide where the cells land, not
// those at the time of saving.
void Terminal::restore(Rect at, const Saved& saved) {
  int width = saved.rect.cols();
  if (width <= 0) return;
  for (int r = 0; r < std::min(at.rows(), saved.rect.rows()); ++r)
    for (int c = 0; c < std::min(at.cols(), width); ++c) {
      std::size_t i = std::size_t(r) * std::size_t(width) + std::size_t(c);
      // A default Saved has the full-screen rectangle but no cells; this makes restoring it change
      // nothing.
      if (i >= saved.cells.size()) continue;
      if (Cell* cell = s_->target(at.top + r, at.left + c)) *cell = saved.cells[i];
    }
  s_->touch();
}

// The position is stored in main-window cells whatever the mode: row 2 in a window with top 5 is
// kept as 7, and cursor_row subtracts the 5 again. It is not clipped, as a write may end beyond
// the edge.
void Terminal::set_cursor(int row, int col) {
  if (!s_->main_coord) {
    row += s_->windows.back().rect.top;
    col += s_->windows.back().rect.left;
  }
  s_->cursor_row = row;
  s_->cursor_col = col;
  s_->touch();
}

int Terminal::cursor_row() const {
  return s_->main_coord ? s_->cursor_row : s_->cursor_row - s_->windows.back().rect.top;
}

int Terminal::cursor_col() const {
  return s_->main_coord ? s_->cursor_col : s_->cursor_col - s_->windows.back().rect.left;
}

int Terminal::set_cursor_shape(int shape) {
  s_->touch();
  return std::exchange(s_->cursor_shape, shape);
}

int Terminal::cursor_shape() const { return s_->cursor_shape; }
void Terminal::set_vertical_caret(bool on) { s_->vertical_caret = on; }

bool Terminal::set_bright_background(bool on) {
  s_->touch();
  return std::exchange(s_->bright_background, on);
}

std::string Terminal::set_colors(std::string_view colors) {
  // The list is stored without a check, and no redraw is needed because cells already written
  // carry their own attributes.
  return std::exchange(s_->colors, std::string(colors));
}

std::string Terminal::colors() const { return s_->colors; }

void Terminal::dispatch_begin() { ++s_->dispatch_depth; }

void Terminal::dispatch_end() {
  // A surplus end is ignored, so the depth cannot become negative. The outermost end shows a
  // changed frame at once, without regard to the interval.
  if (s_->dispatch_depth > 0) --s_->dispatch_depth;
  if (s_->dispatch_depth == 0 && s_->dirty) s_->present();
}

// Works inside a dispatch pair and with nothing changed as well, since present tests neither.
void Terminal::refresh() { s_->present(); }

void Terminal::suspend() { s_->backend.suspend(); }

void Terminal::resume() {
  s_->backend.resume();
  // Shown directly because dirty may be false: the frame has not changed, but the device's screen
  // has.
  s_->present();
}

// ---- Palette -------------------------------------------------------------------------

std::uint32_t Terminal::palette(int slot) const {
  return slot >= 0 && slot < 16 ? s_->palette[std::size_t(slot)] : 0;
}

std::uint32_t Terminal::set_palette(int slot, std::uint32_t value) {
  if (slot < 0 || slot >= 16) return 0;
  s_->touch();
  // Keeps the three colour bytes and drops anything above them.
  return std::exchange(s_->palette[std::size_t(slot)], value & 0xFFFFFF);
}

// ---- Timers --------------------------------------------------------------------------

bool Terminal::set_timer(int window, int period_ms) {
  Window* w = s_->window(window);
  if (!w || period_ms <= 0) return false;
  w->timer_ms = period_ms;
  // Setting a timer again restarts it: the first call comes one full period from now. The hook
  // runs from next_input, so a program that does not wait for input gets no calls.
  w->timer_due = s_->clock.ticks_ms() + period_ms;
  return true;
}

void Terminal::kill_timer(int window) {
  if (Window* w = s_->window(window)) w->timer_ms = 0;
}

TimerHook Terminal::set_timer_hook(TimerHook hook) {
  return std::exchange(s_->timer_hook, std::move(hook));
}

// ---- Keys ----------------------------------------------------------------------------

int Terminal::inkey() { return inkey(-1.0); }

int Terminal::inkey(double seconds, int mask) {
  if (mask < 0) mask = s_->event_mask;
  std::optional<std::int64_t> deadline;
  std::int64_t now = s_->clock.ticks_ms();
  // The sign of seconds chooses the mode: negative looks once, 0 leaves the deadline empty and
  // waits without limit. Positive values are rounded to milliseconds, so 1.5 becomes 1500.
  if (seconds < 0)
    deadline = now;  // no wait at all
  else if (seconds > 0)
    deadline = now + std::int64_t(seconds * 1000.0 + 0.5);
  for (;;) {
    std::optional<Input> in = s_->next_input(deadline);
    if (!in) return 0;
    int key = s_->translate(*in, mask);
    // Input that means nothing to the program, such as a mouse event the mask leaves out, does not
    // end the wait while time remains.
    if (key == 0) {
      if (deadline && s_->clock.ticks_ms() >= *deadline) return 0;
      continue;
    }
    // Set before the hook is called, so the hook finds the new key in last_key(). If the hook
    // drops the key by returning 0, last_key() keeps the original one.
    s_->last_key = key;
    if (s_->after_key) {
      AfterKeyHook hook = s_->after_key;  // the hook may replace itself
      int replaced = hook(key);
      if (replaced != 0) s_->last_key = replaced;
      key = replaced;
    }
    if (key != 0) return key;
    if (deadline && s_->clock.ticks_ms() >= *deadline) return 0;
  }
}

int Terminal::last_key() const { return s_->last_key; }

int Terminal::next_key() {
  if (s_->keys.empty()) {
    // Take what the device has ready, without waiting, into the queue.
    while (std::optional<Input> in = s_->backend.poll(0, false)) {
      // The key is translated with the standing event mask, not one given to a later inkey. It
      // stays in the queue for that inkey, and the loop stops as soon as the queue has something.
      int key = s_->translate(*in, s_->event_mask);
      if (key != 0) s_->keys.push_back(key);
      if (!s_->keys.empty()) break;
    }
  }
  return s_->keys.empty() ? 0 : s_->keys.front();
}

void Terminal::push_key(int key) { s_->keys.push_back(key); }

void Terminal::push_key_front(int key) { s_->keys.push_front(key); }

void Terminal::keyboard(std::string_view text) {
  s_->keys.clear();
  // Read as unsigned char so that bytes from 0x80 up become the codes 128 to 255 and not negative
  // numbers. An empty text just empties the queue.
  for (unsigned char ch : text) s_->keys.push_back(ch);
}

void Terminal::clear_keys() { s_->keys.clear(); }

void Terminal::discard_typeahead() {
  s_->keys.clear();
  // Polls until the device has nothing ready; mouse events and other input waiting there are
  // dropped along with the keys.
  while (s_->backend.poll(0, false)) {}
}

int Terminal::set_event_mask(int mask) { return std::exchange(s_->event_mask, mask); }

AfterKeyHook Terminal::set_after_key_hook(AfterKeyHook hook) {
  return std::exchange(s_->after_key, std::move(hook));
}

// The old binding is taken out first, so an empty action is enough to remove it. Handing the
// returned action back to set_key restores the earlier state, also when there was none.
HotKey Terminal::set_key(int key, HotKey action) {
  HotKey previous;
  auto it = s_->hot_keys.find(key);
  if (it != s_->hot_keys.end()) {
    previous = std::move(it->second);
    s_->hot_keys.erase(it);
  }
  if (action) s_->hot_keys[key] = std::move(action);
  return previous;
}

HotKey Terminal::hot_key(int key) const {
  auto it = s_->hot_keys.find(key);
  return it == s_->hot_keys.end() ? HotKey{} : it->second;
}

bool Terminal::run_hot_key(int key) {
  HotKey action = hot_key(key);  // a copy: the action may rebind its own key
  if (!action) return false;
  action(key);
  return true;
}

std::map<int, HotKey> Terminal::suspend_hot_keys() { return std::exchange(s_->hot_keys, {}); }

// Replaces the whole table: bindings made since suspend_hot_keys are lost.
void Terminal::resume_hot_keys(std::map<int, HotKey> keys) { s_->hot_keys = std::move(keys); }

// ---- Mouse, clipboard, sound ----------------------------------------------------------

int Terminal::mouse_row() const { return s_->mouse_row; }
int Terminal::mouse_col() const { return s_->mouse_col; }

void Terminal::show_mouse(bool shown) { s_->mouse_shown = shown; }

std::string Terminal::clipboard() const { return s_->clipboard; }
void Terminal::set_clipboard(std::string_view text) { s_->clipboard = std::string(text); }

void Terminal::beep(int hertz, int ms) { s_->backend.beep(hertz, ms); }

}  // namespace kv::term
