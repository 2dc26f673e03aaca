// The frame of a window as the bars on it see it: its terminal window, whether it was
// closed, its timer and the status bar it carries. LDialog (dialog.h) is built on it, so
// the status bars (statusb.h) sit on a window without the window layer above them, which
// keeps its bars current.
#pragma once

#include <memory>

namespace kv {

class LStatusBar;

class WindowFrame {
 public:
  std::shared_ptr<LStatusBar> oStatusBar;

  int nWnd() const { return wnd_; }
  bool lClosed() const { return closed_; }
  int nTimer() const { return timer_; }
  // Starts the timer of the window (seconds <= 0: stops it); its ticks redraw the bar.
  void setTimer(int seconds);
  void killTimer();

 protected:
  WindowFrame() = default;
  ~WindowFrame() = default;
  WindowFrame(const WindowFrame&) = delete;
  WindowFrame& operator=(const WindowFrame&) = delete;

  int wnd_ = -1;
  bool closed_ = false;

 private:
  int timer_ = -1;
};

// The last window made, as its bars see it (nullptr when there is none).
std::shared_ptr<WindowFrame> last_frame();

}  // namespace kv
