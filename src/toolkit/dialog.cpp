// Window objects: LDialog and LWindowMain over the terminal's windows, the window stack,
// the event loop and the form read of a window, and the palette and clipboard services.
#include "toolkit/dialog.h"

#include <algorithm>

#include "rt/date.h"
#include "rt/number.h"
#include "rt/text.h"
#include "term/keys.h"
#include "toolkit/form.h"
#include "toolkit/msgbox.h"
#include "toolkit/statusb.h"
#include "toolkit/tkstate.h"

namespace kv {

// Keeps window objects on a stack in the toolkit state and drives the terminal through them. New
// pushes the object, showWindow opens the terminal window and applies font and style, and activate
// or readmodal then waits for input. The methods end and cancel record how the wait stops and push
// a key to wake it, and close puts back the colours, cursor, key bindings and coordinate mode
// saved earlier. LDLGCLOSE and LACTIVATE act on the object whose handle matches the terminal's
// current window, and show a message when none does.
std::shared_ptr<LDialog> active_window() {
  term::Terminal& t = toolkit_terminal();
  const int handle = t.handle(t.current_window());
  for (const auto& w : toolkit().windows) {
    if (w->nHandle() == handle && handle > 0) return w;
  }
  return nullptr;
}

namespace {

void push_window(const std::shared_ptr<LDialog>& w) {
  toolkit().windows.push_back(w);
  toolkit().last_window = w;
}

// Style bits from the title-bar and frame flags.
int style_of(const LDialog& w) {
  int style = 0;
  if (w.lCaption) {
    style |= term::WS_CAPTION;
    if (w.lBoxSysMenu) style |= term::WS_SYSMENU;
    if (w.lBoxMinimize) style |= term::WS_MINIMIZEBOX;
    if (w.lBoxMaximize) style |= term::WS_MAXIMIZEBOX;
  }
  if (w.lBorder) style |= term::WS_BORDER;
  if (w.lScrollV) style |= term::WS_VSCROLL;
  if (w.lScrollH) style |= term::WS_HSCROLL;
  return style;
}

// Validates every input as the form would when it is left: the before-rule, and where it
// holds the after-rule. Returns the position of the first input that fails, 0 when all pass.
int first_failing(GetList& gets) {
  for (std::size_t i = 0; i < gets.size(); ++i) {
    Get& g = gets[i];
    if (g.when && !g.when(g)) continue;
    if (g.valid && !g.valid(g)) return static_cast<int>(i) + 1;
  }
  return 0;
}

// A name's position is its palette slot, 0 to 7; LPALETTE adds 8 for a bright colour, so "GR+" is
// 6 + 8 = 14.
constexpr std::string_view kPaletteNames[8] = {"N", "B", "G", "BG", "R", "BR", "GR", "W"};

}  // namespace

// ---- LDialog --------------------------------------------------------------------------

LDialog::LDialog(int top, int left, int bottom, int right) {
  term::Terminal& t = toolkit_terminal();
  previous_main_coord_ = t.set_main_coord(true);
  nTop = top;
  nLeft = left;
  nBottom = bottom < 0 ? t.max_row() : bottom;
  nRight = right < 0 ? t.max_col() : right;
  previous_colors_ = t.colors();
  previous_cursor_ = t.cursor_shape();
  DialogClassData& cls = toolkit().dialog;
  if (!cls.font_taken) {
    const term::Font f = t.font(0);
    cls.csFontName = f.name;
    cls.nsFontHeight = f.height;
    cls.nsFontWidth = f.width;
    cls.font_taken = true;
  }
  nHandleActive = t.handle(t.current_window());
}

std::shared_ptr<LDialog> LDialog::New(int top, int left, int bottom, int right) {
  std::shared_ptr<LDialog> w(new LDialog(top, left, bottom, right));
  push_window(w);
  return w;
}

// Opens the terminal window at most once: a wnd_ of 0 or more skips that part, so a repeated call
// only fills in a missing handle. After a failed open wnd_ stays negative and a later call tries
// again.
bool LDialog::create() {
  term::Terminal& t = toolkit_terminal();
  const DialogClassData& cls = toolkit().dialog;
  if (wnd_ < 0) {
    color_ = color_.empty() ? cls.csColorWin : color_;
    t.set_colors(color_);
    const int parent = cls.nsParentWin >= -1 ? cls.nsParentWin : -1;
    const int number =
        t.open_window(title_, {nTop, nLeft, nBottom, nRight}, nStyle > 0 ? nStyle : -1, parent);
    if (number == 0) {
      LMSG({Value("Erro ao criar a janela"), Value(title_), Value(nTop), Value(nLeft),
            Value(nBottom), Value(nRight)});
      return false;
    }
    wnd_ = number;
  }
  if (handle_ == -1) handle_ = t.handle(wnd_);
  return true;
}

void LDialog::control(std::shared_ptr<LButton> button) { controls_.push_back(std::move(button)); }

void LDialog::showWindow() {
  if (!create()) return;
  term::Terminal& t = toolkit_terminal();
  if (!lBoxClose) t.set_close_box(wnd_, false);
  // Needs the window opened above, since the font is set by window number and setFont refuses a
  // negative one.
  setFont();
  t.show_window(wnd_);
  t.refresh();
  setStyle();
  shown_ = true;
}

void LDialog::activate() {
  term::Terminal& t = toolkit_terminal();
  // Holds the object while the loop runs: a hot key may call close, which takes it off the stack
  // and could drop the last other reference.
  auto self = shared_from_this();
  exit_ = 0;  // a window may run its loop again after it ended
  end_ = 0;
  while (exit_ == 0) {
    // The terminal keeps the timers (and so the status bars) running while it waits, so
    // the wait needs no time limit of its own.
    const int key = t.inkey(0);
    if (key == 0) continue;
    if (t.run_hot_key(key)) continue;
    if (key == K_ESC && lExitEsc) {
      if (exit_ == 0) exit_ = WIN_CANCELLED;
      break;
    }
  }
  take_pushed_key();
}

void LDialog::take_pushed_key() {
  if (pushed_key_ == 0) return;
  term::Terminal& t = toolkit_terminal();
  if (t.next_key() == pushed_key_) t.inkey();
  pushed_key_ = 0;
}

// Stops either kind of wait: the inputs are marked GE_ESCAPE for a form read, and the pushed Esc
// wakes the wait in activate. Since exit_ is set as well, that loop ends even when lExitEsc is
// false.
void LDialog::cancel() {
  exit_ = WIN_CANCELLED;
  end_ = 0;
  if (gets_ != nullptr) {
    for (Get& g : *gets_) g.exit_state = GE_ESCAPE;
  }
  pushed_key_ = K_ESC;
  toolkit_terminal().push_key(K_ESC);
}

// Refuses, with a message, when already closed, never opened, not the current window, or in the
// middle of a form read. Past these tests it undoes the constructor's changes; the main coordinate
// mode goes back last, after destroy.
bool LDialog::close() {
  auto self = shared_from_this();
  term::Terminal& t = toolkit_terminal();
  if (closed_) {
    LMSG({Value(":close() window ignored. Window closed.")});
    return false;
  }
  if (wnd_ < 0) {
    LMSG({Value(":close() window ignored. nWnd invalid " + std::to_string(wnd_))});
    return false;
  }
  if (wnd_ != t.current_window()) {
    LMSG({Value(":close() window ignored. :nHandle not active.")});
    return false;
  }
  if (gets_ != nullptr) {
    LMSG({Value(":close() window ignored. Gets actives, uses :end() or :cancel().")});
    return false;
  }
  // Must be set before destroy, which detaches the status bar only from a closed window.
  closed_ = true;
  if (t.window_count() > 1) t.close_window();
  t.set_colors(previous_colors_);
  t.set_cursor_shape(previous_cursor_);
  for (auto it = set_keys_.rbegin(); it != set_keys_.rend(); ++it) t.set_key(it->first, it->second);
  set_keys_.clear();
  t.clear_keys();
  destroy();
  t.set_main_coord(previous_main_coord_);
  return true;
}

// Unlike cancel, this marks the inputs GE_WRITE and keeps a result for nEnd. Ctrl+W is pushed when
// there are inputs to leave, Enter when only an event loop waits.
void LDialog::end(int value) {
  exit_ = WIN_ENDED;
  end_ = value;
  term::Terminal& t = toolkit_terminal();
  if (gets_ != nullptr && !gets_->empty()) {
    for (Get& g : *gets_) g.exit_state = GE_WRITE;
    pushed_key_ = K_CTRL_W;
  } else {
    pushed_key_ = K_ENTER;
  }
  t.push_key(pushed_key_);
}

void LDialog::sbDraw() {
  if (oStatusBar) oStatusBar->draw();
}

void LDialog::sbReset() {
  if (oStatusBar) oStatusBar->reset();
}

bool LDialog::font_allowed() const {
  const DialogClassData& cls = toolkit().dialog;
  return cls.nsFontDecrease >= 50 && toolkit().largest_font.height > 0;
}

bool LDialog::setFont() {
  const DialogClassData& cls = toolkit().dialog;
  // With a share of 80 and a largest font 20 high, the height is 20 * 80 / 100 = 16. A share below
  // 50, or no largest font yet, leads to the class font.
  if (cls.nsFontDecrease != 0 && font_allowed()) {
    const term::Font& big = toolkit().largest_font;
    return setFont(big.name, big.height * cls.nsFontDecrease / 100,
                   big.width * cls.nsFontDecrease / 100);
  }
  return setFont(cls.csFontName, cls.nsFontHeight, cls.nsFontWidth);
}

bool LDialog::setFont(std::string_view name, int height, int width) {
  if (wnd_ < 0) return false;
  term::Terminal& t = toolkit_terminal();
  if (!t.set_font(wnd_, {std::string(name), height, width})) return false;
  font_height_ = height;
  font_width_ = width;
  t.set_edit_font(wnd_, {"Lucida Console", height * 60 / 100, width * 85 / 100});
  t.set_button_font(wnd_, {"Courier New", height, width});
  sbReset();
  return true;
}

void LDialog::setStyle(int style) {
  if (style >= 0) nStyle = style;
  // The flags are read only while nStyle is negative. The result is stored, so a flag changed
  // later has no effect until nStyle is set to -1 again.
  if (nStyle < 0) nStyle = style_of(*this);
  if (wnd_ >= 0) toolkit_terminal().set_style(wnd_, nStyle);
}

void LDialog::setKey(int key, term::HotKey action) {
  term::HotKey previous = toolkit_terminal().set_key(key, std::move(action));
  const bool known = std::any_of(set_keys_.begin(), set_keys_.end(),
                                 [key](const auto& k) { return k.first == key; });
  // Binding the same key twice keeps just the first saved action, so close restores the binding
  // from before this window and not its own earlier one.
  if (!known) set_keys_.emplace_back(key, std::move(previous));
}

void LDialog::setColor(std::string_view colors) { color_ = colors; }

bool LDialog::readmodal(GetList& gets) {
  term::Terminal& t = toolkit_terminal();
  auto self = shared_from_this();
  const DialogClassData& cls = toolkit().dialog;
  const int mask = t.set_event_mask(-1);
  t.set_event_mask(mask);
  const bool has_button = !controls_.empty();
  // An nsValidRead of 1 forces a second check of the inputs after the read, 0 leaves it to the
  // event mask or a registered button, and other values turn it off.
  const bool revalidate =
      cls.nsValidRead == 1 || (cls.nsValidRead == 0 && (mask == 159 || mask == 255 || has_button));
  gets_ = &gets;
  for (Get& g : gets) {
    if (lGetUpperCase && g.kind.empty() && g.picture().empty() && g.var_get().is_text()) {
      g.set_picture("@!");
    }
    if (!cls.csColorGet.empty()) {
      g.colors = g.kind == "BUTTON" ? cls.csColorWin + "," + cls.csColorWin
                                    : cls.csColorGet + "," + cls.csColorGetActive;
    }
  }
  if (!cls.csColorGet.empty()) display_gets(gets);
  bool updated = false;
  int start = 0;
  for (;;) {
    exit_ = 0;
    end_ = 0;
    const int shape = t.set_cursor_shape(term::SC_INSERT);
    const std::string colors = t.colors();
    // The read must stand left of the ||: with the order swapped, a first pass that changed a
    // value would keep later passes from reading at all.
    updated = READMODAL(gets, start) || updated;
    take_pushed_key();
    t.set_cursor_shape(shape);
    t.set_colors(colors);
    // A cancel leaves without checks, whereas a read stopped by end still has to pass
    // first_failing when revalidate is on.
    if (exit_ == WIN_CANCELLED) break;
    if (LASTKEY() == K_ESC && exit_ != WIN_ENDED) {
      if (lExitEsc) break;
      continue;
    }
    if (!revalidate) break;
    // The failing input becomes the starting point: if the second of three fails, start is 2 and
    // the next pass receives 2.
    start = first_failing(gets);
    if (start == 0) break;
  }
  // The method close refuses to run while gets_ is set, so it is cleared before returning.
  gets_ = nullptr;
  return updated;
}

void LDialog::cTitle(std::string_view title) {
  title_ = title;
  if (wnd_ >= 0) toolkit_terminal().set_title(wnd_, title_);
}

void LDialog::destroy() {
  // Erasing from the stack may release the last other reference, so self keeps the object until
  // the end.
  auto self = shared_from_this();
  if (oStatusBar && closed_) oStatusBar->detach();
  oStatusBar.reset();
  oMenu.reset();
  oToolBar.reset();
  auto& stack = toolkit().windows;
  stack.erase(std::remove(stack.begin(), stack.end(), self), stack.end());
  toolkit().last_window = stack.empty() ? std::weak_ptr<LDialog>() : stack.back();
}

// ---- LWindowMain ------------------------------------------------------------------------

LWindowMain::LWindowMain() : LDialog(0, 0, -1, -1) {
  // Number 0 stands for a window that needs no opening, so create only looks up its handle.
  wnd_ = 0;
  lBoxClose = false;
  lBoxMaximize = true;
}

std::shared_ptr<LWindowMain> LWindowMain::New() {
  std::shared_ptr<LWindowMain> w(new LWindowMain());
  push_window(w);
  return w;
}

std::shared_ptr<LWindowMain> LWindowMain::load() {
  for (const auto& w : toolkit().windows) {
    if (auto main = std::dynamic_pointer_cast<LWindowMain>(w)) return main;
  }
  return nullptr;
}

bool LWindowMain::setFont() {
  const term::Font& big = toolkit().largest_font;
  if (big.height > 0) return LDialog::setFont(big.name, big.height, big.width);
  const DialogClassData& cls = toolkit().dialog;
  return LDialog::setFont(cls.csFontName, cls.nsFontHeight, cls.nsFontWidth);
}

bool LWindowMain::maxFontSize() {
  term::Terminal& t = toolkit_terminal();
  const term::Font current = t.font(0);
  const int width = std::max(current.width, 9);
  int height = 0;
  // Height is settled first, from 40 down to 9 at a width of at least 9; the first height accepted
  // stops the loop, and the width is then searched the same way at that height.
  for (int h = 40; h >= 9 && height == 0; --h) {
    if (t.set_font(0, {current.name, h, width})) height = h;
  }
  if (height == 0) {
    t.set_font(0, current);
    return false;
  }
  int best_width = width;
  for (int w = 40; w >= 9; --w) {
    if (t.set_font(0, {current.name, height, w})) {
      best_width = w;
      break;
    }
  }
  t.set_font(0, {current.name, height, best_width});
  // Stored before the loop below, because each window's setFont may work out its share from it.
  toolkit().largest_font = {current.name, height, best_width};
  LDialog::setFont(current.name, height, best_width);
  for (const auto& w : std::vector<std::shared_ptr<LDialog>>(toolkit().windows)) {
    if (w.get() != this) w->setFont();
  }
  return true;
}

// ---- Functions ---------------------------------------------------------------------------

std::shared_ptr<LDialog> LDLGSHOW(int top, int left, int bottom, int right,
                                  std::string_view title) {
  auto w = LDialog::New(top, left, bottom, right);
  w->cTitle(title);
  w->showWindow();
  return w;
}

void LDLGCLOSE() {
  if (auto w = active_window()) {
    w->close();
  } else {
    LMSG({Value(":close() ignored. Window active not found.")});
  }
}

void LACTIVATE(std::optional<bool> esc_ends) {
  if (auto w = active_window()) {
    if (esc_ends) w->lExitEsc = *esc_ends;
    w->activate();
  } else {
    LMSG({Value(":activate() ignored. Window active not found.")});
  }
}

std::shared_ptr<LDialog> LWINDOWACTIVE() {
  auto w = active_window();
  if (!w) LMSG({Value("WINDOW ACTIVE NOT FOUND ?! LWindowActive()")});
  return w;
}

std::shared_ptr<LDialog> LWINDOWLAST() {
  // Only windows are pushed on the stack, so the last frame is always an LDialog.
  return std::static_pointer_cast<LDialog>(toolkit().last_window.lock());
}

const std::vector<std::shared_ptr<LDialog>>& LWINDOWLIST() { return toolkit().windows; }

bool LMAXSCREEN() {
  auto main = LWindowMain::load();
  return main && main->maxFontSize();
}

int XGETFOREGROUNDWINDOW() {
  term::Terminal& t = toolkit_terminal();
  return t.handle(t.current_window());
}

long LPALETTE(std::string_view color, long rgb) {
  // "GR+/B" yields "GR+": only the part before the separator counts, and the bright mark is tested
  // before it is stripped.
  std::string name(color.substr(0, color.find_first_of(",/")));
  const bool bright = name.find_first_of("+*") != std::string::npos;
  std::erase_if(name, [](char c) { return c == '$' || c == '+' || c == '*' || c == ' '; });
  name = UPPER(name);
  if (name == "RB") name = "BR";
  int slot = -1;
  for (int i = 0; i < 8; ++i) {
    if (kPaletteNames[i] == name) slot = i;
  }
  if (slot < 0) return -1;
  if (bright) slot += 8;
  term::Terminal& t = toolkit_terminal();
  const long previous = static_cast<long>(t.palette(slot));
  if (rgb >= 0) t.set_palette(slot, static_cast<std::uint32_t>(rgb));
  return previous;
}

void LGETCLIPBOARD() {
  Get* g = GETACTIVE();
  if (g == nullptr) return;
  const std::string text = cp1252_to_cp850(toolkit_terminal().clipboard());
  const Value current = g->var_get();
  Value pasted;
  switch (g->type()) {
    case 'C': {
      const int length = current.is_text() ? static_cast<int>(current.as_text().size())
                                           : static_cast<int>(text.size());
      pasted = Value(PADR(text, length));
      break;
    }
    case 'N': pasted = Value(VAL(text)); break;
    case 'D': pasted = Value(CTOD(text)); break;
    case 'M': pasted = Value(text); break;
    default: return;
  }
  // An unusable paste changes nothing: "abc" in a numeric input gives 0, which counts as empty. A
  // clipboard number of 0 is ignored too.
  if (EMPTY(pasted)) return;
  g->var_put(pasted);
  g->update_buffer();
}

void LSETCLIPBOARD() {
  if (Get* g = GETACTIVE()) LSETCLIPBOARD(g->edited_value());
}

void LSETCLIPBOARD(const Value& value) {
  const std::string text = value.is_text() ? value.as_text() : ALLTRIM(display_text(value));
  toolkit_terminal().set_clipboard(cp850_to_cp1252(text));
}

void LPASTECLIPBOARD() {
  term::Terminal& t = toolkit_terminal();
  // Unsigned char keeps accented bytes above 127 from becoming negative key codes.
  for (unsigned char c : cp1252_to_cp850(t.clipboard())) t.push_key(c);
}

}  // namespace kv
