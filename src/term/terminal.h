// The character-cell terminal: windows of 25 x 80 cells with colour attributes over one
// screen, native-style menus, status bars, push buttons, a toolbar, edit boxes, message
// boxes, timers, the key queue with its hooks, mouse and clipboard. Everything a user sees
// lives here, independent of the device; a Backend only shows the finished Frame and
// reports keys and clicks (term/curses.h for a real terminal, term/memory.h for tests).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rt/clock.h"
#include "term/gate.h"

namespace kv::term {

// The cell grid of the system. The frame a backend shows has one line more above (the menu
// line, cell row -1) and one below (the status line, cell row 25): 27 x 80 in all.
inline constexpr int kRows = 25;
inline constexpr int kCols = 80;
inline constexpr int kMenuLine = -1;
inline constexpr int kStatusLine = kRows;
inline constexpr int kFrameRows = kRows + 2;

// Window style bits.
inline constexpr int WS_CAPTION = 12582912;
inline constexpr int WS_SYSMENU = 524288;
inline constexpr int WS_MINIMIZEBOX = 131072;
inline constexpr int WS_MAXIMIZEBOX = 65536;
inline constexpr int WS_BORDER = 8388608;
inline constexpr int WS_VSCROLL = 2097152;
inline constexpr int WS_HSCROLL = 1048576;

// Message box flags (buttons in the low nibble, then icon, default button, modality) and answers.
inline constexpr int MB_OK = 0;
inline constexpr int MB_OKCANCEL = 1;
inline constexpr int MB_ABORTRETRYIGNORE = 2;
inline constexpr int MB_YESNOCANCEL = 3;
inline constexpr int MB_YESNO = 4;
inline constexpr int MB_RETRYCANCEL = 5;
inline constexpr int MB_ICONERROR = 16;
inline constexpr int MB_ICONQUESTION = 32;
inline constexpr int MB_ICONWARNING = 48;
inline constexpr int MB_ICONINFORMATION = 64;
inline constexpr int MB_DEFBUTTON2 = 256;
inline constexpr int MB_DEFBUTTON3 = 512;
inline constexpr int MB_SYSTEMMODAL = 4096;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Cursor shapes.
inline constexpr int SC_NONE = 0;
inline constexpr int SC_NORMAL = 1;
inline constexpr int SC_INSERT = 2;
inline constexpr int SC_SPECIAL1 = 3;
inline constexpr int SC_SPECIAL2 = 4;

struct Rect {
  int top = 0;
  int left = 0;
  int bottom = kRows - 1;
  int right = kCols - 1;
  int rows() const { return bottom - top + 1; }
  int cols() const { return right - left + 1; }
  bool contains(int row, int col) const {
    return row >= top && row <= bottom && col >= left && col <= right;
  }
  bool operator==(const Rect&) const = default;
};

// One cell: a CP850 byte and its attribute (background * 16 + foreground, 8-15 bright).
struct Cell {
  unsigned char ch = ' ';
  unsigned char attr = 0x07;
  bool operator==(const Cell&) const = default;
};

// Colour strings: "W+/B", "N/W*", "GR+/N", "w/w,w/w". Letters N B G BG R RB (or BR) GR W,
// also U (as B), I (inverse, N/W) and X (blank: foreground = background); numbers 0-15 are
// accepted as well. As in xBase, a "+" anywhere in the pair brightens the foreground ("W/R+"
// is W+/R) and a "*" anywhere the background ("N/W*"). The attribute of entry `index` (0 = standard) of a comma list, or -1
// when the entry is missing or unreadable.
int color_attribute(std::string_view colors, int index = 0);
// "GR+/B" for 30: foreground name, "+" when bright, "/", background name, "*" when bright
// (so that color_attribute reads it back to the same attribute).
std::string color_string(int attribute);
// The Windows-style RGB value (red in the low byte) of red, green and blue.
constexpr std::uint32_t rgb(int r, int g, int b) {
  return std::uint32_t(r) | (std::uint32_t(g) << 8) | (std::uint32_t(b) << 16);
}

// Cells saved from a rectangle, to be put back later.
struct Saved {
  Rect rect;
  std::vector<Cell> cells;
};

struct Font {
  std::string name;
  int height = 16;
  int width = 8;
};

// What a backend shows: 27 x 80 display cells (Unicode character and attribute).
struct FrameCell {
  char32_t ch = U' ';
  unsigned char attr = 0x07;
  bool operator==(const FrameCell&) const = default;
};
struct Frame {
  std::array<std::array<FrameCell, kCols>, kFrameRows> cells{};
  int cursor_row = -1;  // frame row (0 = menu line), -1 when the cursor is hidden
  int cursor_col = -1;
  int cursor_shape = SC_NONE;
  bool vertical_caret = false;    // the normal cursor is a vertical bar instead of an underline
  bool bright_background = true;  // false: background bit 8 means blinking
  std::array<std::uint32_t, 16> palette{};
  std::string title;  // UTF-8 title of the current window, for the terminal's own title bar
};

// UTF-8 text of the frame's cells in cell rows top..bottom (-1 and 25 are the menu and status
// lines) and columns left..right; each row is preceded by "\n" and loses its trailing blanks,
// so a raw string literal that starts with a line break matches it.
std::string dump_frame(const Frame& frame, int top = kMenuLine, int left = 0,
                       int bottom = kStatusLine, int right = kCols - 1);

// Input as a backend reports it. Rows and columns are cell coordinates (row -1 is the menu
// line, row 25 the status line).
struct Input {
  enum class Kind { Key, LeftDown, LeftUp, DoubleClick, RightDown, RightUp, Menu, Resize };
  Kind kind = Kind::Key;
  int key = 0;  // Key: the xBase key code (keys.h); Menu: the command id chosen
  int row = 0;
  int col = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual void present(const Frame& frame) = 0;
  // Waits up to wait_ms for one input (endless: the caller waits for a key without a time
  // limit; wait_ms is then only the time to the next timer). nullopt when the time passed.
  virtual std::optional<Input> poll(int wait_ms, bool endless) = 0;
  virtual void beep(int hertz, int ms) = 0;
  // A program in the foreground takes the real terminal: suspend gives it back to the
  // ordinary line mode, resume takes it again and forgets what it had shown, so the next
  // frame is drawn whole. A device without a real terminal has nothing to hand over.
  virtual void suspend() {}
  virtual void resume() {}
  // A frame composed for a dump (tests read the screen that way): a device may check it
  // as it checks what it presents.
  virtual void inspect(const Frame&) {}
};

using TimerHook = std::function<void(int window)>;
using AfterKeyHook = std::function<int(int key)>;
using HotKey = std::function<void(int key)>;
using ButtonAction = std::function<void(int button)>;

class Terminal {
 public:
  Terminal(Backend& backend, Clock& clock);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // ---- Windows. Window 0 is the main window (25 x 80); further windows are numbered
  // 1, 2, ... in order of opening and only the topmost (current) one may close.
  // open_window returns the new number, or 0 when the rectangle lies outside the screen.
  int open_window(std::string_view title_cp1252, Rect rect, int style = -1, int parent = -1);
  bool close_window();  // closes the topmost window; false when only the main one is open
  int window_count() const;
  int current_window() const;
  int handle(int window) const;            // native handle, never reused; 0 when none
  int window_of_handle(int handle) const;  // -1 when no open window has it
  Rect window_rect(int window) const;      // in main-window cells
  std::string title(int window) const;
  void set_title(int window, std::string_view title_cp1252);
  int style(int window) const;
  void set_style(int window, int style);
  void set_close_box(int window, bool shown);
  void show_window(int window);
  bool set_window_size(int window, int rows, int cols);
  bool add_rows(int window, int rows);
  // Last row and column of the current window in the coordinates now in force.
  int max_row() const;
  int max_col() const;
  // Main-coordinate mode (on by default): cell positions are main-window cells and land in
  // the topmost window covering them. Off: positions are relative to the current window.
  bool set_main_coord(bool on);  // returns the previous mode
  bool main_coord() const;
  // Recorded only: windows are always placed at their main-window cells, and Alt+F4 is an
  // ordinary key (K_ALT_F4) anyway.
  void set_center_windows(bool on);
  void set_alt_f4_ignored(bool on);

  // ---- Fonts (recorded; a font is refused when the window would not fit the desktop).
  bool set_font(int window, const Font& font);
  Font font(int window) const;
  void set_edit_font(int window, const Font& font);
  void set_button_font(int window, const Font& font);
  void set_desktop(int width_px, int height_px);

  // ---- Cells. Texts are CP850. A write without a colour uses the standard colour of
  // set_colors; attr < 0 keeps the colours of the cells written over. Writes are clipped at
  // the window's edge and leave the cursor after the last character.
  void write(int row, int col, std::string_view text);
  void write(int row, int col, std::string_view text, int attr);
  void write(int row, int col, std::string_view text, std::string_view colors);
  void write_keep_colors(int row, int col, std::string_view text);
  Cell cell(int row, int col) const;
  // Fills the rectangle with blanks in attr (the standard colour when attr < 0), or scrolls
  // its contents up (rows > 0) or down (rows < 0) by that many rows.
  void scroll(Rect rect, int rows = 0, int attr = -1);
  void fill(Rect rect, unsigned char ch, int attr);
  // Box with the eight frame bytes (top-left, top, top-right, right, bottom-right, bottom,
  // bottom-left, left); a ninth byte fills the inside.
  void box(Rect rect, std::string_view frame_bytes, int attr);
  Saved save(Rect rect) const;
  void restore(const Saved& saved);
  void restore(Rect at, const Saved& saved);
  void set_cursor(int row, int col);
  int cursor_row() const;
  int cursor_col() const;
  int set_cursor_shape(int shape);  // returns the previous shape
  int cursor_shape() const;
  void set_vertical_caret(bool on);
  bool set_bright_background(bool on);  // returns the previous setting
  // Colour list in force (standard, enhanced, border, background, unselected).
  std::string set_colors(std::string_view colors);  // returns the previous list
  std::string colors() const;
  // Screen updates: nested begin/end pairs hold the showing of the frame back.
  void dispatch_begin();
  void dispatch_end();
  void refresh();  // shows the frame now

  // ---- Palette: 16 slots (N, B, G, BG, R, RB, GR, W, then the bright forms), RGB values.
  std::uint32_t palette(int slot) const;
  std::uint32_t set_palette(int slot, std::uint32_t rgb);  // returns the previous value

  // ---- Native menus. Handles are positive numbers; texts are CP1252 with "&" before the
  // hot letter. Enabling searches the item by id through the pop-ups as well.
  int create_menu();   // a menu bar
  int create_popup();  // a pop-up
  bool append_item(int menu, int id, std::string_view text, bool enabled = true);
  bool append_popup(int menu, int popup, std::string_view text);
  bool append_separator(int menu);
  bool enable_item(int menu, int id, bool enabled);  // false when no such item
  bool item_enabled(int menu, int id) const;
  bool set_menu(int window, int menu);  // attach (0 detaches)
  int current_menu() const;             // the current window's menu, 0 when none
  bool destroy_menu(int menu);
  // Id of the item or toolbar button chosen last, and the window whose bar it came from.
  int last_menu_event() const;
  int last_menu_window() const;

  // ---- Status bar per window, parts numbered from 1; texts are CP1252.
  bool create_status_bar(int window);
  void destroy_status_bar(int window);
  bool has_status_bar(int window) const;
  int add_status_part(int window, std::string_view text, int width, int style = 0,
                      std::string_view icon = {}, std::string_view tooltip = {});
  bool set_status_text(int window, int part, std::string_view text);
  std::string status_text(int window, int part) const;
  int status_parts(int window) const;
  void refresh_status_bar(int window);

  // ---- Push buttons over the cells of a window; the action runs when the button is
  // clicked. Returns the button id (> 0), or 0 when the window does not exist. The rectangle
  // is in the coordinates now in force.
  int create_button(int window, Rect rect, std::string_view caption_cp1252, ButtonAction action,
                    std::string_view bitmap = {});
  bool enable_button(int button, bool enabled);
  bool button_enabled(int button) const;
  bool set_button_style(int button, int style);  // 1: focused (default) look, 0: plain
  bool focus_button(int button);
  bool destroy_button(int button);

  // ---- Toolbar per window: buttons send their command id like menu items.
  bool create_toolbar(int window, bool display_text = true, int style = 0, int system_bitmap = 2,
                      int image_width = 32, int image_height = 32);
  bool add_toolbar_button(int window, int command, std::string_view label_cp1252, int bitmap = -1,
                          bool enabled = true);
  bool add_toolbar_separator(int window);
  bool enable_toolbar_button(int window, int command, bool enabled);
  bool destroy_toolbar(int window);
  bool has_toolbar(int window) const;

  // ---- Read-only multi-line edit box (CP1252 text, lines split at CR LF or LF); it goes
  // with its window.
  int create_edit_box(int window, Rect rect, std::string_view text_cp1252, int attr = 0x70);

  // ---- Message box (CP1252 text with CR LF line breaks, title, MB_ flags), modal over the
  // current window; returns IDOK, IDCANCEL, IDYES, IDNO, ...
  int message_box(std::string_view text_cp1252, std::string_view title_cp1252, int flags);

  // ---- Timers: one per window, calling the timer hook with the window number while the
  // program waits for a key.
  bool set_timer(int window, int period_ms);
  void kill_timer(int window);
  TimerHook set_timer_hook(TimerHook hook);  // returns the previous hook

  // ---- Keys. inkey() does not wait; inkey(0) waits until a key; inkey(s) waits up to s
  // seconds and returns 0 when none came. The after-key hook sees every key taken and may
  // replace it; a key it turns into 0 is dropped and the wait goes on. Mouse events come
  // only when the event mask (default INKEY_KEYBOARD) asks for them.
  int inkey();
  int inkey(double seconds, int mask = -1);
  int last_key() const;
  int next_key();  // the next key waiting, without taking it; 0 when none
  void push_key(int key);
  // Puts the key before every key waiting: a key already taken (the one that opens an
  // input) comes back ahead of what was typed after it, in the order it was typed, even
  // when a box in between handed a later key back to the queue.
  void push_key_front(int key);
  void keyboard(std::string_view keys);  // replaces the waiting keys with these bytes
  // Drops the keys waiting in the queue (pushed keys and keys taken ahead by next_key); what
  // the device has not delivered yet is left to come.
  void clear_keys();
  // Drops every key typed ahead: the queue and what the device has already delivered.
  // A question whose answer ends the program or throws work away is asked after it, so
  // that no key typed before the question answers it.
  void discard_typeahead();
  int set_event_mask(int mask);  // returns the previous mask
  AfterKeyHook set_after_key_hook(AfterKeyHook hook);
  // Hot keys: the caller's wait loops run them (run_hot_key); inkey itself does not.
  HotKey set_key(int key, HotKey action);  // an empty action removes the binding
  HotKey hot_key(int key) const;
  bool run_hot_key(int key);
  std::map<int, HotKey> suspend_hot_keys();
  void resume_hot_keys(std::map<int, HotKey> keys);

  // ---- Mouse: cell of the last mouse event (main-window cells).
  int mouse_row() const;
  int mouse_col() const;
  void show_mouse(bool shown);

  // ---- Clipboard (CP1252 text, kept in the process).
  std::string clipboard() const;
  void set_clipboard(std::string_view text);

  void beep(int hertz, int ms);

  // ---- A program in the foreground (an editor, a viewer) on the same terminal: suspend
  // hands the device over before it starts; resume takes it back afterwards and shows the
  // whole frame again, since the other program drew over it.
  void suspend();
  void resume();

  // ---- What the user sees: the composed frame and its dump (see dump_frame).
  Frame frame() const;
  std::string dump() const;
  std::string dump(int top, int left, int bottom, int right) const;
  // Attributes of the same cells as two hex digits each, rows preceded by "\n".
  std::string dump_attributes(int top, int left, int bottom, int right) const;

 private:
  struct State;
  // The state, reached only through the gate before the screen (term/gate.h): a thread
  // run ahead of its turn waits there before it reads or changes anything of it.
  class GatedState {
   public:
    explicit GatedState(std::unique_ptr<State> state);
    ~GatedState();
    GatedState(const GatedState&) = delete;
    GatedState& operator=(const GatedState&) = delete;
    State* operator->() const {
      before_use();
      return state_.get();
    }
    State& operator*() const {
      before_use();
      return *state_;
    }

   private:
    std::unique_ptr<State> state_;
  };
  GatedState s_;
};

// The hot keys bound when it is made are unbound while it lives and bound again however
// its scope ends, so that a key typed in a dialog runs nothing of the screen under it.
class HotKeysAside {
 public:
  explicit HotKeysAside(Terminal& t) : t_(t), keys_(t.suspend_hot_keys()) {}
  ~HotKeysAside() { t_.resume_hot_keys(std::move(keys_)); }
  HotKeysAside(const HotKeysAside&) = delete;
  HotKeysAside& operator=(const HotKeysAside&) = delete;

 private:
  Terminal& t_;
  std::map<int, HotKey> keys_;
};

}  // namespace kv::term
