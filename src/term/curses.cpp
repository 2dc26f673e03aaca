// The real terminal device over ncursesw: shows the composed frame on a UTF-8 terminal and
// decodes keys into xBase codes (Alt as an Esc prefix, function keys with their Shift, Ctrl
// and Alt forms, the cursor keys with Ctrl and Alt) and left and right clicks. This is the
// only file of the program that includes <curses.h>; its macros stay here.
#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "rt/text.h"
#include "term/curses.h"
#include "term/keys.h"

// Last, so that its macros (scroll, refresh, move, ...) cannot reach our own headers.
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>

namespace kv::term {
namespace {

// xBase colour index (N B G BG R RB GR W) -> curses colour number.
constexpr short kCursesColor[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                   COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// Escape sequences of keys with modifiers that terminfo often lacks (xterm, tmux, VTE), and
// the plain cursor and editing keys in every form the common terminals send them: tmux
// sends Home and End as ESC [1~ and ESC [4~ whatever the TERM inside it names, xterm as
// ESC [H / ESC OH, rxvt as ESC [7~; a terminfo entry knows only one of them.
struct Sequence {
  const char* text;
  int key;
};
const Sequence kSequences[] = {
    {"\033[1;5A", K_CTRL_UP},   {"\033[1;5B", K_CTRL_DOWN}, {"\033[1;5C", K_CTRL_RIGHT},
    {"\033[1;5D", K_CTRL_LEFT}, {"\033[1;5H", K_CTRL_HOME}, {"\033[1;5F", K_CTRL_END},
    {"\033[5;5~", K_CTRL_PGUP}, {"\033[6;5~", K_CTRL_PGDN}, {"\033[2;5~", K_CTRL_INS},
    {"\033[3;5~", K_CTRL_DEL},  {"\033[1;3A", K_ALT_UP},    {"\033[1;3B", K_ALT_DOWN},
    {"\033[1;3C", K_ALT_RIGHT}, {"\033[1;3D", K_ALT_LEFT},  {"\033[1;3H", K_ALT_HOME},
    {"\033[1;3F", K_ALT_END},   {"\033[5;3~", K_ALT_PGUP},  {"\033[6;3~", K_ALT_PGDN},
    {"\033[2;3~", K_ALT_INS},   {"\033[3;3~", K_ALT_DEL},   {"\033[27;5;13~", K_CTRL_ENTER},
    {"\033[1;2P", K_SH_F1},     {"\033[1;2Q", K_SH_F2},     {"\033[1;2R", K_SH_F3},
    {"\033[1;2S", K_SH_F4},     {"\033[15;2~", K_SH_F5},    {"\033[17;2~", K_SH_F6},
    {"\033[18;2~", K_SH_F7},    {"\033[19;2~", K_SH_F8},    {"\033[20;2~", K_SH_F9},
    {"\033[21;2~", K_SH_F10},   {"\033[23;2~", K_SH_F11},   {"\033[24;2~", K_SH_F12},
    {"\033[1;5P", K_CTRL_F1},   {"\033[1;5Q", K_CTRL_F2},   {"\033[1;5R", K_CTRL_F3},
    {"\033[1;5S", K_CTRL_F4},   {"\033[15;5~", K_CTRL_F5},  {"\033[17;5~", K_CTRL_F6},
    {"\033[18;5~", K_CTRL_F7},  {"\033[19;5~", K_CTRL_F8},  {"\033[20;5~", K_CTRL_F9},
    {"\033[21;5~", K_CTRL_F10}, {"\033[23;5~", K_CTRL_F11}, {"\033[24;5~", K_CTRL_F12},
    {"\033[1;3P", K_ALT_F1},    {"\033[1;3Q", K_ALT_F2},    {"\033[1;3R", K_ALT_F3},
    {"\033[1;3S", K_ALT_F4},    {"\033[15;3~", K_ALT_F5},   {"\033[17;3~", K_ALT_F6},
    {"\033[18;3~", K_ALT_F7},   {"\033[19;3~", K_ALT_F8},   {"\033[20;3~", K_ALT_F9},
    {"\033[21;3~", K_ALT_F10},  {"\033[23;3~", K_ALT_F11},  {"\033[24;3~", K_ALT_F12},
    {"\033[11~", K_F1},         {"\033[12~", K_F2},         {"\033[13~", K_F3},
    {"\033[14~", K_F4},         {"\033OP", K_F1},           {"\033OQ", K_F2},
    {"\033OR", K_F3},           {"\033OS", K_F4},           {"\033[15~", K_F5},
    {"\033[17~", K_F6},         {"\033[18~", K_F7},         {"\033[19~", K_F8},
    {"\033[20~", K_F9},         {"\033[21~", K_F10},        {"\033[23~", K_F11},
    {"\033[24~", K_F12},        {"\033[Z", K_SH_TAB},       {"\033[1~", K_HOME},
    {"\033[4~", K_END},         {"\033[7~", K_HOME},        {"\033[8~", K_END},
    {"\033[H", K_HOME},         {"\033[F", K_END},          {"\033OH", K_HOME},
    {"\033OF", K_END},          {"\033[2~", K_INS},         {"\033[3~", K_DEL},
    {"\033[5~", K_PGUP},        {"\033[6~", K_PGDN},        {"\033[A", K_UP},
    {"\033[B", K_DOWN},         {"\033[C", K_RIGHT},        {"\033[D", K_LEFT},
    {"\033OA", K_UP},           {"\033OB", K_DOWN},         {"\033OC", K_RIGHT},
    {"\033OD", K_LEFT},
};

// Plain function keys: F1 .. F12 as xBase numbers them, then their Shift, Ctrl and Alt forms
// as terminfo numbers them (F13-F24 Shift, F25-F36 Ctrl, F49-F60 Alt).
const int kFunction[12] = {K_F1, K_F2, K_F3, K_F4,  K_F5,  K_F6,
                           K_F7, K_F8, K_F9, K_F10, K_F11, K_F12};
const int kShiftF[12] = {K_SH_F1, K_SH_F2, K_SH_F3, K_SH_F4,  K_SH_F5,  K_SH_F6,
                         K_SH_F7, K_SH_F8, K_SH_F9, K_SH_F10, K_SH_F11, K_SH_F12};
const int kCtrlF[12] = {K_CTRL_F1, K_CTRL_F2, K_CTRL_F3, K_CTRL_F4,  K_CTRL_F5,  K_CTRL_F6,
                        K_CTRL_F7, K_CTRL_F8, K_CTRL_F9, K_CTRL_F10, K_CTRL_F11, K_CTRL_F12};
const int kAltF[12] = {K_ALT_F1, K_ALT_F2, K_ALT_F3, K_ALT_F4,  K_ALT_F5,  K_ALT_F6,
                       K_ALT_F7, K_ALT_F8, K_ALT_F9, K_ALT_F10, K_ALT_F11, K_ALT_F12};

// Alt + a printable character (Esc prefix) -> xBase code; 0 when the combination has none.
int alt_of_char(int ch) {
  static const char kLetters[] = "QWERTYUIOP";  // 272..281
  static const char kHome[] = "ASDFGHJKL";      // 286..294
  static const char kBottom[] = "ZXCVBNM";      // 300..306
  if (ch >= 'a' && ch <= 'z') ch -= 32;
  if (const char* p = std::strchr(kLetters, ch); p && ch) return 272 + int(p - kLetters);
  if (const char* p = std::strchr(kHome, ch); p && ch) return 286 + int(p - kHome);
  if (const char* p = std::strchr(kBottom, ch); p && ch) return 300 + int(p - kBottom);
  if (ch >= '1' && ch <= '9') return K_ALT_1 + (ch - '1');
  switch (ch) {
    case '0': return K_ALT_0;
    case '-': return KP_ALT_MINUS;
    case '+': return KP_ALT_PLUS;
    case '=': return K_ALT_EQUALS;
    case 13: return K_ALT_ENTER;
    case 8:
    case 127: return K_ALT_BS;
    case 9: return K_ALT_TAB;
    default: return 0;
  }
}

// Alt + a key curses decoded -> xBase code; 0 when none.
int alt_of_key(int xbase) {
  struct Pair {
    int plain, alt;
  };
  static const Pair kPairs[] = {{K_UP, K_ALT_UP},       {K_DOWN, K_ALT_DOWN}, {K_LEFT, K_ALT_LEFT},
                                {K_RIGHT, K_ALT_RIGHT}, {K_HOME, K_ALT_HOME}, {K_END, K_ALT_END},
                                {K_PGUP, K_ALT_PGUP},   {K_PGDN, K_ALT_PGDN}, {K_INS, K_ALT_INS},
                                {K_DEL, K_ALT_DEL}};
  for (const Pair& p : kPairs)
    if (p.plain == xbase) return p.alt;
  for (int i = 0; i < 12; ++i)
    if (kFunction[i] == xbase) return kAltF[i];
  return 0;
}

class CursesBackend final : public Backend {
 public:
  CursesBackend() = default;
  ~CursesBackend() override {
    if (!started_ || suspended_) return;
    if (const char* reset = capability("Se")) putp(reset);
    endwin();
  }
  CursesBackend(const CursesBackend&) = delete;
  CursesBackend& operator=(const CursesBackend&) = delete;

  bool start(std::string& error);
  void present(const Frame& frame) override;
  std::optional<Input> poll(int wait_ms, bool endless) override;
  void beep(int, int) override { ::beep(); }
  void suspend() override;
  void resume() override;

 private:
  int curses_key(int code) const;
  int pair_of(unsigned char attr, attr_t& extra) const;
  void set_colors(const std::array<std::uint32_t, 16>& palette);
  std::optional<Input> mouse();
  void show_too_small();
  // The release of a click curses reported as one event, handed out at the next poll.
  std::optional<Input> pending_release_;

  // A terminfo string capability, nullptr when the terminal lacks it.
  static const char* capability(const char* name) {
    const char* s = tigetstr(name);
    return s == nullptr || s == reinterpret_cast<const char*>(-1) ? nullptr : s;
  }
  void show_cursor(int visibility);
  void set_cursor_style(const Frame& frame);
  void set_title(const std::string& title);

  bool started_ = false;
  bool suspended_ = false;            // the terminal is handed to a program in the foreground
  int cursor_style_ = -1;             // DECSCUSR style last sent
  int cursor_visibility_ = -1;        // curs_set state last set, -1 unknown
  std::optional<std::string> title_;  // title last sent
  int color_mode_ = 0;  // 0 monochrome, 8 colours (bright by bold), 16, 256 (palette by nearest)
  std::map<int, int> sequence_keys_;  // curses code of a defined sequence -> xBase code
  std::array<std::uint32_t, 16> palette_{};
  bool palette_set_ = false;
  std::optional<Frame> last_;
  bool too_small_ = false;
  long last_press_ms_ = -1000000;
  int last_press_row_ = -99;
  int last_press_col_ = -99;
};

long steady_ms() {
  using namespace std::chrono;
  return long(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Why the terminal of the process cannot show the program, "" when it can. Checked before
// initscr, which would end the process with its own English message (no TERM, an unknown
// TERM) or draw blind (a terminal that cannot place the cursor, such as TERM=dumb).
std::string terminal_problem() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
    return "O kv2024 precisa de um terminal: a entrada e a saída padrão não são um terminal.";
  const char* name = std::getenv("TERM");
  if (name == nullptr || *name == '\0')
    return "A variável TERM não está definida: informe o tipo do terminal (por exemplo "
           "TERM=xterm-256color) e inicie o kv2024 de novo.";
  int status = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &status) != OK)
    return status == -1 ? "A base de dados terminfo não foi encontrada: instale o pacote "
                          "ncurses-base e inicie o kv2024 de novo."
                        : std::string("O terminal \"") + name +
                              "\" não é conhecido: use um tipo de terminal da base terminfo "
                              "(por exemplo TERM=xterm-256color).";
  const bool hardcopy = tigetflag(const_cast<char*>("hc")) > 0;
  const bool generic = tigetflag(const_cast<char*>("gn")) > 0;
  const char* address = tigetstr(const_cast<char*>("cup"));
  const bool addressable = address != nullptr && address != reinterpret_cast<char*>(-1);
  int rows = tigetnum(const_cast<char*>("lines"));
  int cols = tigetnum(const_cast<char*>("cols"));
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    rows = size.ws_row;
    cols = size.ws_col;
  }
  del_curterm(cur_term);
  if (hardcopy || generic || !addressable)
    return std::string("O terminal \"") + name +
           "\" não posiciona o cursor na tela: o kv2024 precisa de um terminal de tela "
           "cheia (por exemplo TERM=xterm-256color).";
  if (rows > 0 && cols > 0 && (rows < kFrameRows || cols < kCols))
    return "O terminal tem " + std::to_string(rows) + " linhas e " + std::to_string(cols) +
           " colunas: o kv2024 precisa de pelo menos " + std::to_string(kFrameRows) + " linhas e " +
           std::to_string(kCols) + " colunas. Aumente a janela e inicie de novo.";
  return {};
}

bool CursesBackend::start(std::string& error) {
  error = terminal_problem();
  if (!error.empty()) return false;
  // Wide output needs a UTF-8 character type; a machine without a UTF-8 locale set still has
  // C.UTF-8.
  std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0 && !std::setlocale(LC_CTYPE, "C.UTF-8")) {
    error = "Não foi possível usar a codificação UTF-8 no terminal.";
    return false;
  }
  if (!std::getenv("ESCDELAY")) set_escdelay(25);
  if (!initscr()) {
    error = "Não foi possível iniciar o terminal.";
    return false;
  }
  started_ = true;
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  // Clicks too: a press and its release that reach curses in one read come as one click
  // event, which mouse() turns back into the two.
  mousemask(BUTTON1_PRESSED | BUTTON1_RELEASED | BUTTON1_CLICKED | BUTTON3_PRESSED |
                BUTTON3_RELEASED | BUTTON3_CLICKED,
            nullptr);
  mouseinterval(0);
  if (has_colors()) {
    start_color();
    if (COLORS >= 256 && COLOR_PAIRS >= 257)
      color_mode_ = 256;
    else if (COLORS >= 16 && COLOR_PAIRS >= 257)
      color_mode_ = 16;
    else if (COLOR_PAIRS >= 64)
      color_mode_ = 8;
  }
  int next = KEY_MAX + 1;
  for (const Sequence& s : kSequences) {
    int code = key_defined(s.text);
    if (code == 0) {
      define_key(s.text, next);
      code = next++;
    }
    if (code > 0 && !sequence_keys_.count(code)) sequence_keys_[code] = s.key;
  }
  return true;
}

// Nearest colour of the xterm 256-colour cube and grey ramp to an RGB value.
short nearest_256(std::uint32_t rgb_value) {
  int r = int(rgb_value & 0xFF), g = int((rgb_value >> 8) & 0xFF),
      b = int((rgb_value >> 16) & 0xFF);
  static const int kLevels[6] = {0, 95, 135, 175, 215, 255};
  auto level = [](int v) {
    int best = 0;
    for (int i = 1; i < 6; ++i)
      if (std::abs(kLevels[i] - v) < std::abs(kLevels[best] - v)) best = i;
    return best;
  };
  int ri = level(r), gi = level(g), bi = level(b);
  auto dist = [&](int rr, int gg, int bb) {
    return (rr - r) * (rr - r) + (gg - g) * (gg - g) + (bb - b) * (bb - b);
  };
  int cube = 16 + 36 * ri + 6 * gi + bi;
  int cube_d = dist(kLevels[ri], kLevels[gi], kLevels[bi]);
  int grey_i = std::min(23, std::max(0, ((r + g + b) / 3 - 8) / 10));
  int gv = 8 + 10 * grey_i;
  return dist(gv, gv, gv) < cube_d ? short(232 + grey_i) : short(cube);
}

void CursesBackend::set_colors(const std::array<std::uint32_t, 16>& palette) {
  if (color_mode_ == 0 || (palette_set_ && palette == palette_)) return;
  palette_ = palette;
  palette_set_ = true;
  short colour[16];
  for (int i = 0; i < 16; ++i) {
    if (color_mode_ == 256)
      colour[i] = nearest_256(palette[std::size_t(i)]);
    else
      colour[i] = short(kCursesColor[i & 7] + (color_mode_ == 16 && i >= 8 ? 8 : 0));
  }
  int count = color_mode_ == 8 ? 8 : 16;
  for (int b = 0; b < count; ++b)
    for (int f = 0; f < count; ++f) init_pair(short(1 + f + b * count), colour[f], colour[b]);
}

int CursesBackend::pair_of(unsigned char attr, attr_t& extra) const {
  int f = attr & 0x0F, b = attr >> 4;
  if (color_mode_ == 0) {
    extra = (b & 7) > (f & 7) ? A_REVERSE : A_NORMAL;
    if (f & 8) extra |= A_BOLD;
    return 0;
  }
  if (color_mode_ == 8) {
    extra = (f & 8) ? A_BOLD : A_NORMAL;
    return 1 + (f & 7) + (b & 7) * 8;
  }
  extra = A_NORMAL;
  return 1 + f + b * 16;
}

void CursesBackend::show_too_small() {
  erase();
  mvaddstr(0, 0, "Janela pequena demais: aumente-a para 80 colunas e 27 linhas.");
  refresh();
}

void CursesBackend::present(const Frame& frame) {
  if (LINES < kFrameRows || COLS < kCols) {
    too_small_ = true;
    last_.reset();
    show_too_small();
    return;
  }
  if (too_small_) {
    erase();
    too_small_ = false;
  }
  set_colors(frame.palette);
  bool all = !last_ || last_->palette != frame.palette ||
             last_->bright_background != frame.bright_background;
  for (int r = 0; r < kFrameRows; ++r)
    for (int c = 0; c < kCols; ++c) {
      const FrameCell& cell = frame.cells[std::size_t(r)][std::size_t(c)];
      if (!all && last_->cells[std::size_t(r)][std::size_t(c)] == cell) continue;
      unsigned char attr = cell.attr;
      attr_t extra = A_NORMAL;
      if (!frame.bright_background && (attr & 0x80)) {
        attr &= 0x7F;
        extra |= A_BLINK;
      }
      attr_t more = A_NORMAL;
      int pair = pair_of(attr, more);
      wchar_t text[2] = {static_cast<wchar_t>(cell.ch), L'\0'};
      cchar_t cc;
      setcchar(&cc, text, extra | more, short(pair), nullptr);
      mvadd_wch(r, c, &cc);
    }
  last_ = frame;
  set_title(frame.title);
  if (frame.cursor_row >= 0) {
    show_cursor(frame.cursor_shape == SC_NORMAL ? 1 : 2);
    set_cursor_style(frame);
    move(frame.cursor_row, frame.cursor_col);
  } else {
    show_cursor(0);
    move(kFrameRows - 1, kCols - 1);
  }
  refresh();
}

// Curses visibility 0 (hidden), 1 (normal) or 2 (very visible). The very visible sequence
// of some terminals only changes the shape and does not show a hidden cursor (tmux has
// cvvis=\E[34l without \E[?25h), so a hidden cursor is first made normal, which shows it.
void CursesBackend::show_cursor(int visibility) {
  if (visibility == cursor_visibility_) return;
  if (visibility == 2 && cursor_visibility_ != 1) curs_set(1);
  curs_set(visibility);
  cursor_visibility_ = visibility;
}

// The cursor's shape, where the terminal can change it: a block while inserting (and for
// the special shapes), otherwise an underline, or a vertical bar when the caret is vertical.
void CursesBackend::set_cursor_style(const Frame& frame) {
  const char* set = capability("Ss");
  if (!set) return;
  int style = frame.cursor_shape != SC_NORMAL ? 2 : (frame.vertical_caret ? 6 : 4);
  if (style == cursor_style_) return;
  cursor_style_ = style;
  putp(tiparm(set, style));
}

// The current window's title goes to the terminal's title bar where the terminal has one:
// a dialog over the whole screen has no line of its own for its caption.
void CursesBackend::set_title(const std::string& title) {
  if (title_ == title || (!title_ && title.empty())) return;
  title_ = title;
  const char* to = capability("tsl");
  const char* from = capability("fsl");
  if (!to || !from) return;
  std::string clean;
  for (char c : title) clean += static_cast<unsigned char>(c) < 32 ? ' ' : c;
  putp(to);
  putp(clean.c_str());
  putp(from);
}

// The screen mode is kept for the way back, the cursor gets its ordinary shape and the
// terminal its line mode, as for the end of the program.
void CursesBackend::suspend() {
  if (!started_ || suspended_) return;
  def_prog_mode();
  if (const char* reset = capability("Se")) putp(reset);
  endwin();
  suspended_ = true;
}

// Back to the screen mode; what curses and this device remember of the screen no longer
// holds (the other program drew over it, and may have changed the cursor and the title),
// so everything is sent again with the next frame.
void CursesBackend::resume() {
  if (!suspended_) return;
  suspended_ = false;
  reset_prog_mode();
  clear();
  refresh();
  last_.reset();
  cursor_style_ = -1;
  cursor_visibility_ = -1;
  title_.reset();
  palette_set_ = false;
}

int CursesBackend::curses_key(int code) const {
  if (auto it = sequence_keys_.find(code); it != sequence_keys_.end()) return it->second;
  if (code >= KEY_F(1) && code <= KEY_F(12)) return kFunction[code - KEY_F(1)];
  if (code >= KEY_F(13) && code <= KEY_F(24)) return kShiftF[code - KEY_F(13)];
  if (code >= KEY_F(25) && code <= KEY_F(36)) return kCtrlF[code - KEY_F(25)];
  if (code >= KEY_F(49) && code <= KEY_F(60)) return kAltF[code - KEY_F(49)];
  switch (code) {
    case KEY_UP: return K_UP;
    case KEY_DOWN: return K_DOWN;
    case KEY_LEFT: return K_LEFT;
    case KEY_RIGHT: return K_RIGHT;
    case KEY_HOME: return K_HOME;
    case KEY_END: return K_END;
    case KEY_PPAGE: return K_PGUP;
    case KEY_NPAGE: return K_PGDN;
    case KEY_IC: return K_INS;
    case KEY_DC: return K_DEL;
    case KEY_BACKSPACE: return K_BS;
    case KEY_BTAB: return K_SH_TAB;
    case KEY_ENTER: return K_ENTER;
    case KEY_A1: return K_HOME;
    case KEY_A3: return K_PGUP;
    case KEY_C1: return K_END;
    case KEY_C3: return K_PGDN;
    default: return 0;
  }
}

std::optional<Input> CursesBackend::mouse() {
  MEVENT ev;
  if (getmouse(&ev) != OK) return std::nullopt;
  Input in;
  in.row = ev.y - 1;  // the frame's first line is the menu line, cell row -1
  in.col = ev.x;
  // A press and its release that reached curses in one read come as one click event: the
  // release is handed out at the next poll.
  auto release_later = [&](Input::Kind kind) {
    Input up = in;
    up.kind = kind;
    pending_release_ = up;
  };
  if (ev.bstate & (BUTTON1_PRESSED | BUTTON1_CLICKED)) {
    // Curses reports presses at once; a second press soon on the same cell is a double click.
    long now_ms = steady_ms();
    bool twice =
        now_ms - last_press_ms_ < 400 && in.row == last_press_row_ && in.col == last_press_col_;
    in.kind = twice ? Input::Kind::DoubleClick : Input::Kind::LeftDown;
    last_press_ms_ = twice ? -1000000 : now_ms;
    last_press_row_ = in.row;
    last_press_col_ = in.col;
    if (ev.bstate & BUTTON1_CLICKED) release_later(Input::Kind::LeftUp);
  } else if (ev.bstate & BUTTON1_RELEASED) {
    in.kind = Input::Kind::LeftUp;
  } else if (ev.bstate & (BUTTON3_PRESSED | BUTTON3_CLICKED)) {
    in.kind = Input::Kind::RightDown;
    if (ev.bstate & BUTTON3_CLICKED) release_later(Input::Kind::RightUp);
  } else if (ev.bstate & BUTTON3_RELEASED) {
    in.kind = Input::Kind::RightUp;
  } else {
    return std::nullopt;
  }
  return in;
}

std::optional<Input> CursesBackend::poll(int wait_ms, bool) {
  if (pending_release_) return std::exchange(pending_release_, std::nullopt);
  timeout(wait_ms < 0 ? -1 : wait_ms);
  wint_t ch = 0;
  int got = get_wch(&ch);
  if (got == ERR) return std::nullopt;
  Input in;
  in.kind = Input::Kind::Key;
  if (got == KEY_CODE_YES) {
    if (ch == KEY_RESIZE) {
      last_.reset();
      clear();
      in.kind = Input::Kind::Resize;
      return in;
    }
    if (ch == KEY_MOUSE) return mouse();
    in.key = curses_key(int(ch));
    if (in.key == 0) return std::nullopt;
    return in;
  }
  if (ch == 27) {
    // Esc alone, or the prefix of an Alt combination when something follows at once.
    timeout(0);
    wint_t next = 0;
    int more = get_wch(&next);
    if (more == ERR) {
      in.key = K_ESC;
      return in;
    }
    if (more != KEY_CODE_YES && next == '[') {
      // A control sequence curses does not know (a key of another terminal): it is
      // read to its end and dropped, so that it neither acts as Esc nor types its letters.
      wint_t rest = 0;
      while (get_wch(&rest) == OK && !(rest >= 0x40 && rest <= 0x7E)) {}
      return std::nullopt;
    }
    int alt = 0;
    if (more == KEY_CODE_YES)
      alt = alt_of_key(curses_key(int(next)));
    else if (next == 27)
      unget_wch(next);
    else
      alt = alt_of_char(int(next));
    in.key = alt != 0 ? alt : K_ESC;
    return in;
  }
  if (ch == 127) {
    in.key = K_BS;
    return in;
  }
  if (ch < 32) {
    in.key = int(ch);
    return in;
  }
  int byte = cp850_from_unicode(char32_t(ch));
  if (byte < 0) return std::nullopt;
  in.key = byte;
  return in;
}

}  // namespace

std::unique_ptr<Backend> open_curses_backend(std::string& error) {
  auto backend = std::make_unique<CursesBackend>();
  if (!backend->start(error)) return nullptr;
  return backend;
}

}  // namespace kv::term
