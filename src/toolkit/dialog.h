// Window objects over the terminal's native windows: LDialog (a dialog with its event
// loop, form read, hot keys, timer, font and style, built on the frame its status bar
// sits on), LWindowMain (the main window, never closed), the window stack, and the
// palette and clipboard services. The start of the window layer, with the hooks that keep
// status bars current and route menu and toolbar clicks, is in window.h.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rt/value.h"
#include "term/terminal.h"
#include "toolkit/get.h"
#include "toolkit/winframe.h"

namespace kv {

class LButton;
class LMenu;
class LToolBar;

// How an event loop or read ended (nExit).
inline constexpr int WIN_CANCELLED = 1;
inline constexpr int WIN_ENDED = 2;

class LDialog : public std::enable_shared_from_this<LDialog>, public WindowFrame {
 public:
  // The constructor of the class: a window of the rectangle (bottom and right < 0: the
  // last row and column), pushed on the window stack as its last window. It has no
  // terminal window until create / showWindow.
  static std::shared_ptr<LDialog> New(int top = 0, int left = 0, int bottom = -1, int right = -1);
  virtual ~LDialog() = default;
  LDialog(const LDialog&) = delete;
  LDialog& operator=(const LDialog&) = delete;

  // ---- Data the caller may set.
  bool lBoxMaximize = false, lBoxMinimize = true, lBoxClose = false, lBoxSysMenu = false;
  bool lCaption = true, lBorder = false, lScrollH = false, lScrollV = false;
  bool lExitEsc = true;        // Esc ends the event loop and the form read
  bool lGetUpperCase = false;  // text inputs without a picture get "@!"
  int nHandleActive = -1;      // the window that had the focus when this one was made
  int nTop = 0, nLeft = 0, nBottom = 0, nRight = 0;
  int nStyle = -1;      // -1: computed from the flags
  int nLastButton = 0;  // number of the push button pressed last
  std::shared_ptr<LMenu> oMenu;
  std::shared_ptr<LToolBar> oToolBar;  // oStatusBar: see WindowFrame

  // ---- Read-only data.
  const std::string& cColor() const { return color_; }
  GetList* aGetList() const { return gets_; }
  const std::vector<std::shared_ptr<LButton>>& aControls() const { return controls_; }
  bool lShow() const { return shown_; }
  int nHandle() const { return handle_; }
  int nExit() const { return exit_; }
  int nEnd() const { return end_; }
  int nFontHeight() const { return font_height_; }
  int nFontWidth() const { return font_width_; }

  // ---- Methods.
  bool create();
  void control(std::shared_ptr<LButton> button);
  void showWindow();
  void activate();
  void cancel();
  bool close();
  void end(int value = 0);
  void sbDraw();
  void sbReset();
  // Without arguments: the window's share of the main window's largest font (see
  // nsFontDecrease), or its own font.
  virtual bool setFont();
  bool setFont(std::string_view name, int height, int width);
  void setStyle(int style = -1);
  void setKey(int key, term::HotKey action);
  void setColor(std::string_view colors);
  // Reads the inputs modally (see the re-validation rule of nsValidRead); true when a
  // value changed.
  bool readmodal(GetList& gets);
  void cTitle(std::string_view title);
  void destroy();

  // Drops the key that end or cancel pushed to stop a wait, when it is still waiting, so
  // it does not reach the next wait of the program.
  void take_pushed_key();

 protected:
  LDialog(int top, int left, int bottom, int right);
  int handle_ = -1;
  bool shown_ = false;

 private:
  friend class LWindowMain;
  bool font_allowed() const;

  std::string color_;
  int font_height_ = 0;
  int font_width_ = 0;
  GetList* gets_ = nullptr;
  std::vector<std::shared_ptr<LButton>> controls_;
  std::vector<std::pair<int, term::HotKey>> set_keys_;  // key and its previous binding
  int exit_ = 0;
  int end_ = 0;
  int pushed_key_ = 0;
  std::string title_;
  std::string previous_colors_;
  int previous_cursor_ = 0;
  bool previous_main_coord_ = true;
};

class LWindowMain : public LDialog {
 public:
  // The main window: terminal window 0, made once by the start of the window layer.
  static std::shared_ptr<LWindowMain> New();
  // The main window already on the stack, if any.
  static std::shared_ptr<LWindowMain> load();
  // Finds the largest font the screen allows and makes every other window follow it.
  bool maxFontSize();
  bool setFont() override;

 private:
  LWindowMain();
};

// ---- Functions of the window layer.

// Opens and shows a dialog with the title (Windows-1252).
std::shared_ptr<LDialog> LDLGSHOW(int top, int left, int bottom, int right, std::string_view title);
void LDLGCLOSE();
void LACTIVATE(std::optional<bool> esc_ends = std::nullopt);
// The window of the stack that is the current terminal window (a library message when
// there is none).
std::shared_ptr<LDialog> LWINDOWACTIVE();
// The same window without a message: nullptr when there is none.
std::shared_ptr<LDialog> active_window();
std::shared_ptr<LDialog> LWINDOWLAST();
const std::vector<std::shared_ptr<LDialog>>& LWINDOWLIST();
bool LMAXSCREEN();
int XGETFOREGROUNDWINDOW();

// Palette entry of a colour name ("W", "GR+", "B*", ...): returns its RGB and replaces it
// when rgb >= 0; -1 for a name that is not a colour.
long LPALETTE(std::string_view color, long rgb = -1);

// Clipboard and the active input.
void LGETCLIPBOARD();
void LSETCLIPBOARD();
void LSETCLIPBOARD(const Value& value);
void LPASTECLIPBOARD();

}  // namespace kv
