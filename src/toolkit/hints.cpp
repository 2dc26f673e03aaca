// Hints on the status bar: writing the first part of OSB (making the bar when there is
// none) and the refusal notice, which puts back what the bar said before it.
#include "toolkit/hints.h"

#include <memory>

#include "rt/text.h"
#include "toolkit/statusb.h"
#include "toolkit/tkstate.h"
#include "toolkit/winframe.h"

namespace kv {

namespace {
// The status bar's first part, where hints go (nullptr without a bar).
LSBPart* hint_part() {
  const std::shared_ptr<LStatusBar> bar = OSB();
  return bar && !bar->aPart().empty() ? bar->aPart().front().get() : nullptr;
}
}  // namespace

void show_hint(const std::string& text) {
  std::shared_ptr<LStatusBar> bar = OSB();
  if (!bar || bar->aPart().empty()) {
    if (!last_frame()) return;
    bar = LSBDRAW({Value(SPACE(250))});
    set_OSB(bar);
  }
  bar->aPart().front()->setText(Value(text));
}

void RefusalNotice::tell(std::string_view text) {
  if (!told_) {
    const LSBPart* part = hint_part();
    before_ = part != nullptr ? part->uText() : Value();
    told_ = true;
  }
  toolkit_terminal().beep(880, 60);
  show_hint(text.empty() ? SPACE(250) : std::string(text));
}

void RefusalNotice::end() {
  if (!told_) return;
  told_ = false;
  if (LSBPart* part = hint_part()) part->setText(before_.is_nil() ? Value(SPACE(100)) : before_);
}

}  // namespace kv
