// Status bars of the windows: LStatusBar with its parts (LSBPart). A part's text is a
// text or a callback; callback parts are written again every second by the window's
// timer, static parts only when they change. A bar sits on the frame of its window
// (winframe.h). OSB is the bar where hints go (hints.h, MENS).
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rt/value.h"
#include "toolkit/winframe.h"

namespace kv {

class LStatusBar;

class LSBPart {
 public:
  LSBPart(LStatusBar* parent, int index) : oParent(parent), nIndex(index) {}

  LStatusBar* oParent;
  std::string cToolTip;
  std::string cIcon;
  int nStyle = 0;
  int nWidth = 0;
  int nIndex = 0;  // 1-based position in the bar

  const Value& uText() const { return text_; }

  void create();
  void refresh();
  void setText(const Value& text);
  // The text shown: a callback is called; the value as text (Windows-1252).
  std::string cText() const;

 private:
  Value text_;
  bool callback_ = false;
  bool changed_ = false;
  bool added_ = false;
};

class LStatusBar : public std::enable_shared_from_this<LStatusBar> {
 public:
  // A bar attached to the window (default: the last window).
  static std::shared_ptr<LStatusBar> New(std::shared_ptr<WindowFrame> window = nullptr);

  const std::vector<std::unique_ptr<LSBPart>>& aPart() const { return parts_; }
  int nWnd() const { return wnd_; }
  int nSB() const { return sb_; }
  std::shared_ptr<WindowFrame> oParent() const { return parent_.lock(); }

  void destroy();
  // Forgets the parts and the terminal bar once the window is gone (nothing is drawn).
  void detach();
  // Appends a part when a text (or callback) is given; width 0: the text's length.
  LSBPart* partAdd(const Value& text, std::string_view tooltip = {}, std::string_view icon = {},
                   int width = 0);
  bool create();
  void draw();
  void refresh();
  void reset();

 private:
  LStatusBar() = default;
  std::vector<std::unique_ptr<LSBPart>> parts_;
  int wnd_ = -1;
  int sb_ = -1;
  std::weak_ptr<WindowFrame> parent_;
};

// A new bar on the last window with one part per text, created and drawn.
std::shared_ptr<LStatusBar> LSBDRAW(std::initializer_list<Value> texts = {});

// OSB, the current status bar of the program (nullptr until one is set).
std::shared_ptr<LStatusBar> OSB();
void set_OSB(std::shared_ptr<LStatusBar> bar);

}  // namespace kv
