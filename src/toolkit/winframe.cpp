// The frame of a window: its timer over the terminal's, and the last window made.
#include "toolkit/winframe.h"

#include "toolkit/tkstate.h"

namespace kv {

void WindowFrame::killTimer() {
  if (wnd_ >= 0) toolkit_terminal().kill_timer(wnd_);
  timer_ = -1;
}

void WindowFrame::setTimer(int seconds) {
  if (seconds <= 0) {
    killTimer();
    return;
  }
  if (wnd_ >= 0 && toolkit_terminal().set_timer(wnd_, seconds * 1000)) timer_ = seconds;
}

std::shared_ptr<WindowFrame> last_frame() { return toolkit().last_window.lock(); }

}  // namespace kv
