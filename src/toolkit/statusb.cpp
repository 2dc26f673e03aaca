// Status bars: the bar object over the terminal's status bar of a window, its parts with
// static or callback texts, the redraw that only rewrites callback and changed parts, and
// OSB, the bar that receives the program's hints.
#include "toolkit/statusb.h"

#include "rt/number.h"
#include "toolkit/tkstate.h"

namespace kv {

// ---- LSBPart ------------------------------------------------------------------------------

void LSBPart::create() {
  LStatusBar* bar = oParent;
  if (bar == nullptr || bar->nWnd() < 0) return;
  const std::string text = cText();
  // The width is fixed at the first creation: a 15-character text gives 15, and a recreated bar
  // keeps that width even if the text has changed since.
  if (nWidth <= 0) nWidth = static_cast<int>(text.size());
  toolkit_terminal().add_status_part(bar->nWnd(), text, nWidth, nStyle, cIcon, cToolTip);
  added_ = true;
  // Makes the next refresh() write the text even for a static part.
  changed_ = true;
}

void LSBPart::refresh() {
  // added_ is tested first, so a part not yet on the terminal returns before its parent is used. A
  // static part passes only after a change, a callback part every time.
  if (!added_ || (!callback_ && !changed_) || oParent->nSB() <= 0) return;
  toolkit_terminal().set_status_text(oParent->nWnd(), nIndex, cText());
  changed_ = false;
}

void LSBPart::setText(const Value& text) {
  text_ = text;
  callback_ = text.is_callable();
  changed_ = true;
  refresh();
}

std::string LSBPart::cText() const {
  // The callback runs on each call, so create() and every later refresh() ask it anew.
  const Value v = callback_ ? text_.call({}) : text_;
  if (v.is_text()) return v.as_text();
  if (v.is_nil()) return "";
  return display_text(v);
}

// ---- LStatusBar ---------------------------------------------------------------------------

std::shared_ptr<LStatusBar> LStatusBar::New(std::shared_ptr<WindowFrame> window) {
  if (!window) window = last_frame();
  std::shared_ptr<LStatusBar> bar(new LStatusBar());
  if (window) {
    // Held weakly: the bar does not keep its window alive, and create() has to lock the pointer
    // first.
    bar->parent_ = window;
    bar->wnd_ = window->nWnd();
    window->oStatusBar = bar;
  }
  return bar;
}

void LStatusBar::destroy() {
  // Only a bar that was created is removed from the terminal. Clearing the parts ends the life of
  // the pointers partAdd() returned.
  if (wnd_ >= 0 && sb_ > 0) toolkit_terminal().destroy_status_bar(wnd_);
  sb_ = -1;
  parts_.clear();
}

void LStatusBar::detach() {
  // Unlike destroy(), this leaves the terminal alone, because the window number may no longer
  // stand for this window.
  sb_ = -1;
  parts_.clear();
}

LSBPart* LStatusBar::partAdd(const Value& text, std::string_view tooltip, std::string_view icon,
                             int width) {
  if (text.is_nil()) return nullptr;
  auto part = std::make_unique<LSBPart>(this, static_cast<int>(parts_.size()) + 1);
  part->cToolTip = tooltip;
  part->cIcon = icon;
  part->nWidth = width;
  // The part is not added yet, so this only stores the text; create() puts it on the terminal.
  part->setText(text);
  parts_.push_back(std::move(part));
  return parts_.back().get();
}

bool LStatusBar::create() {
  auto window = parent_.lock();
  if (!window || window->nWnd() < 0 || window->lClosed()) return false;
  term::Terminal& t = toolkit_terminal();
  wnd_ = window->nWnd();
  // A window has one bar at a time, so an earlier one gives way, including this bar's own when
  // reset() runs.
  if (t.has_status_bar(wnd_)) t.destroy_status_bar(wnd_);
  if (!t.create_status_bar(wnd_)) {
    sb_ = -1;
    return false;
  }
  sb_ = 1;
  // The parts outlive the terminal's bar, so a recreated bar shows their current texts in the same
  // order.
  for (auto& part : parts_) part->create();
  // Callback parts are written again every second by the window's timer.
  if (!parts_.empty() && window->nTimer() <= 0) window->setTimer(1);
  return true;
}

void LStatusBar::draw() {
  if (sb_ <= 0) return;
  for (auto& part : parts_) part->refresh();
}

void LStatusBar::refresh() {
  if (wnd_ >= 0) toolkit_terminal().refresh_status_bar(wnd_);
}

void LStatusBar::reset() {
  if (!create()) return;
  draw();
}

// ---- Functions ----------------------------------------------------------------------------

std::shared_ptr<LStatusBar> LSBDRAW(std::initializer_list<Value> texts) {
  auto bar = LStatusBar::New();
  for (const Value& text : texts) bar->partAdd(text);
  bar->create();
  // If create() failed, sb_ is -1 and this draws nothing; the caller still gets the bar object.
  bar->draw();
  return bar;
}

std::shared_ptr<LStatusBar> OSB() { return toolkit().osb; }

void set_OSB(std::shared_ptr<LStatusBar> bar) { toolkit().osb = std::move(bar); }

}  // namespace kv
