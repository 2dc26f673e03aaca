// Hints on the status bar: the first part of OSB, where the program's hints go, and the
// notice of a key an input refuses. Built on the status bars alone, so the inputs tell
// their refusals without the window layer above them.
#pragma once

#include <string>
#include <string_view>

#include "rt/value.h"

namespace kv {

// The text into the first part of OSB; without a bar (or one without parts), a bar of one
// blank part is made on the last window and becomes OSB first (nothing without a window).
void show_hint(const std::string& text);

// A key refused while the user types (a letter in an amount, a character past the end of
// an input, a cell that takes no value): told at once with the refusal tone and the
// reason on the status bar, with no box, so that the keys typed after it are read as
// usual. The bar gets back what it said before the first refusal with end() (at the
// latest when the notice goes).
class RefusalNotice {
 public:
  RefusalNotice() = default;
  ~RefusalNotice() { end(); }
  RefusalNotice(const RefusalNotice&) = delete;
  RefusalNotice& operator=(const RefusalNotice&) = delete;
  // `text` in Windows-1252.
  void tell(std::string_view text);
  void end();

 private:
  bool told_ = false;
  Value before_;  // the bar's text before the first refusal (nil: no bar)
};

}  // namespace kv
