// Inner state of the terminal model, shared by its source files (terminal.cpp: windows,
// cells and keys; widgets.cpp: menus, bars and buttons; render.cpp: the composed frame;
// modal.cpp: menu tracking and message boxes). Not for use outside src/term.
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "term/terminal.h"

namespace kv::term {

struct StatusPart {
  std::string text;
  int width = 0;
  int style = 0;
  std::string icon;
  std::string tooltip;
};

struct ToolButton {
  int command = 0;  // 0 for a separator
  std::string label;
  int bitmap = -1;
  bool enabled = true;
};

struct Toolbar {
  bool display_text = true;
  int style = 0;
  int system_bitmap = 2;
  int image_width = 32;
  int image_height = 32;
  std::vector<ToolButton> buttons;
};

struct Window {
  int handle = 0;
  std::string title;
  Rect rect;  // main-window cells; rows() x cols() is the size of `cells`
  int style = -1;
  int parent = -1;
  bool close_box = true;
  bool shown = true;
  std::vector<Cell> cells;
  Font font;
  Font edit_font;
  Font button_font;
  int menu = 0;
  std::optional<std::vector<StatusPart>> status;
  std::optional<Toolbar> toolbar;
  int timer_ms = 0;
  std::int64_t timer_due = 0;

  Cell* at(int row, int col) {
    if (row < 0 || col < 0 || row >= rect.rows() || col >= rect.cols()) return nullptr;
    return &cells[std::size_t(row) * std::size_t(rect.cols()) + std::size_t(col)];
  }
};

struct Button {
  int window = 0;
  Rect rect;  // window cells
  std::string caption;
  ButtonAction action;
  std::string bitmap;
  bool enabled = true;
  int style = 0;
  bool focused = false;
};

struct EditBox {
  int window = 0;
  Rect rect;  // window cells
  std::string text;
  int attr = 0x70;
};

struct MenuEntry {
  enum class Kind { Item, Popup, Separator };
  Kind kind = Kind::Item;
  int id = 0;     // Item: command id
  int popup = 0;  // Popup: handle of the pop-up
  std::string text;
  bool enabled = true;
};

struct Menu {
  bool bar = false;
  std::vector<MenuEntry> entries;
};

// An open menu while the user walks it: the bar of `window`, then one level per open pop-up.
struct MenuTrack {
  int window = 0;
  std::vector<int> selected;  // selected[0]: bar entry; selected[i]: entry of pop-up level i
};

// A message box on screen.
struct BoxView {
  std::string title;
  std::vector<std::string> lines;
  int icon = 0;
  std::vector<int> answers;
  int focus = 0;
  int first = 0;  // the first line shown: a text longer than the screen scrolls
};

// Where the parts of a message box are (cell coordinates): the box, the first text row and
// the first cell and width of each button.
struct BoxLayout {
  Rect rect;
  int text_row = 0;
  int text_col = 0;
  int button_row = 0;
  std::vector<std::pair<int, int>> buttons;
};
BoxLayout box_layout(const BoxView& box);
// The text rows of a message box: fewer than its lines when the text is longer than the
// screen holds (the rest is reached by scrolling).
int box_text_rows(const BoxLayout& layout);
// The widest text line a message box holds beside its icon (or without one): the lines of
// a message are wrapped at this width.
int box_text_width(int icon);
std::string answer_caption(int answer);  // CP1252

// The menu bar of a window on its line: where each entry starts (scrolled) and how wide it
// is, the visible columns, and whether entries are hidden to the left or right.
struct BarView {
  std::vector<std::pair<int, int>> entries;
  int first_col = 0;
  int last_col = kCols - 1;
  int offset = 0;
  bool left_marker = false;
  bool right_marker = false;
};

// Placement of a pop-up level on the frame (cell coordinates of its box).
struct PopupPlace {
  int menu = 0;
  Rect box;
};

struct Terminal::State {
  Backend& backend;
  Clock& clock;
  std::vector<Window> windows;  // [0] is the main window
  int next_handle = 0x10000;
  bool main_coord = true;
  int cursor_row = 0;  // main-window cells
  int cursor_col = 0;
  int cursor_shape = SC_NORMAL;
  bool vertical_caret = false;
  bool bright_background = true;
  bool center_windows = false;
  bool alt_f4_ignored = false;
  bool mouse_shown = true;
  std::string colors = "W/N,N/W,N,N,N/W";
  int desktop_width = 1920;
  int desktop_height = 1080;
  std::array<std::uint32_t, 16> palette{};
  int dispatch_depth = 0;
  bool dirty = true;
  std::int64_t last_present = -1;

  std::map<int, Menu> menus;
  int next_menu = 1;
  int last_menu_event = 0;
  int last_menu_window = -1;
  std::map<int, Button> buttons;
  int next_button = 1;
  std::map<int, EditBox> edit_boxes;
  int next_edit = 1;
  std::optional<MenuTrack> track;
  std::optional<BoxView> box;

  TimerHook timer_hook;
  bool in_timer = false;
  AfterKeyHook after_key;
  std::map<int, HotKey> hot_keys;
  std::deque<int> keys;
  int last_key = 0;
  int event_mask = 128;
  int mouse_row = 0;
  int mouse_col = 0;
  int pressed_button = 0;  // push button under a left press, until the release
  std::string clipboard;

  State(Backend& b, Clock& c) : backend(b), clock(c) {}

  Window* window(int n) {
    return n >= 0 && n < int(windows.size()) ? &windows[std::size_t(n)] : nullptr;
  }
  const Window* window(int n) const {
    return n >= 0 && n < int(windows.size()) ? &windows[std::size_t(n)] : nullptr;
  }
  int current() const { return int(windows.size()) - 1; }
  int standard_attr() const;
  // Topmost window covering a main-window cell (0 when only the main one does).
  int window_at(int row, int col) const;
  // The cell a position in the coordinates now in force lands in; nullptr when outside.
  Cell* target(int row, int col);
  // The window a push button or edit box goes into, with the control's rectangle (given
  // in the coordinates now in force) made relative to it; nullptr when the window does
  // not exist or the rectangle is empty.
  Window* control_window(int number, Rect& rect);
  void touch() { dirty = true; }
  Frame compose() const;  // render.cpp, a FrameComposer step per widget
  class FrameComposer;
  void present_if_due();
  void present();

  // Waiting: the next input (queued keys first), firing timers meanwhile; nullopt when the
  // deadline (ticks) passed. No deadline: wait as long as it takes.
  std::optional<Input> next_input(std::optional<std::int64_t> deadline);
  void fire_timers();
  // Turns one input into a key for the program (0: nothing for the program).
  int translate(const Input& input, int mask);

  // Menus (widgets.cpp / modal.cpp).
  const MenuEntry* find_item(int menu, int id) const;
  MenuEntry* find_item(int menu, int id);
  int bar_row(int window) const;      // cell row of the window's menu/toolbar line, or -99
  int caption_row(int window) const;  // cell row of the caption line, or -99
  int status_row(int window) const;   // cell row of the status bar, or -99
  int menu_window() const;            // topmost window with a menu bar, -1 when none
  // Columns of the bar entries of a window's menu: start column and width of each, after the
  // scrolling of a bar too wide for its line; and the entry under a column, -1 when none
  // (a click on an end marker gives the first hidden entry beyond it).
  BarView bar_view(int window) const;
  std::vector<std::pair<int, int>> bar_layout(int window) const;
  int bar_hit(int window, int col) const;
  std::vector<PopupPlace> popup_places() const;
  // Start column and width of each toolbar entry (after the menu entries, one blank apart).
  std::vector<std::pair<int, int>> toolbar_layout(int window) const;
  // Toolbar button under a cell: command id, 0 when none.
  int toolbar_hit(int row, int col, bool& enabled) const;
  int button_at(int row, int col) const;  // push button id under a main-window cell
  // Modal loops: the id chosen in the menu (0 when left), the answer of the box on screen.
  // MenuWalk is one walk of track_menu, a step per input.
  class MenuWalk;
  int track_menu(int window, int entry);
  int run_box();
};

// Helpers shared by the model's files.
std::string strip_ampersand(std::string_view text);
unsigned char hot_letter(std::string_view text);  // upper-case CP1252 letter after "&", 0
std::vector<std::string> split_lines(std::string_view text);

}  // namespace kv::term
