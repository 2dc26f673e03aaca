// Push buttons: numbering within the window, caption and shortcut, the terminal button
// with its click callback, focus style, enable state, and the button's input in a form,
// whose reader presses the button on Enter and moves with Left/Right like Up/Down.
#include "toolkit/button.h"

#include <algorithm>
#include <cctype>

#include "rt/number.h"
#include "rt/text.h"
#include "term/keys.h"
#include "toolkit/dialog.h"
#include "toolkit/tkstate.h"

namespace kv {

// The result is at least ten characters wide: "Ok" gains four blanks on each side, while an empty
// caption fails the bare test before front() is reached and becomes ten blanks. An "&" counts as a
// character here, so "&Sim" gets three blanks on each side.
std::string button_caption(std::string_view caption) {
  if (caption.size() >= 10) return std::string(caption);
  const bool bare = !caption.empty() && caption.front() != ' ' && caption.back() != ' ';
  // A short caption with its own blanks keeps them where they are, in a button of the
  // same width as the others.
  return bare ? PADC(caption, 10) : PADR(caption, 10);
}

// Computes the number, shortcut and place and registers the button with its window, but draws
// nothing: the terminal button exists only after create(). Without a window the button gets number
// 1.
std::shared_ptr<LButton> LButton::New(ButtonSpec def) {
  std::shared_ptr<LDialog> window = def.window ? def.window : LWINDOWLAST();
  term::Terminal& t = toolkit_terminal();
  std::shared_ptr<LButton> b(new LButton());
  b->parent_ = window;
  int highest = 0;
  if (window) {
    b->nWnd = window->nWnd();
    for (const auto& other : window->aControls()) highest = std::max(highest, other->nButton());
  }
  // One above the highest number in use rather than the count of controls, so a gap in the
  // numbering cannot produce a duplicate.
  b->number_ = highest + 1;
  b->cCaption = button_caption(def.caption);
  // The search runs on the padded caption; an "&" in last place has no letter after it and gives
  // no shortcut.
  const std::size_t amp = b->cCaption.find('&');
  if (amp != std::string::npos && amp + 1 < b->cCaption.size()) {
    b->shortcut_ = std::string(1, b->cCaption[amp + 1]);
  } else if (const std::string bare = ALLTRIM(b->cCaption);
             bare.size() == 1 && std::isalnum(static_cast<unsigned char>(bare[0]))) {
    // A caption of one letter or digit ("1", "2", "3") is its own shortcut.
    b->shortcut_ = bare;
  }
  b->top_ = def.top.value_or(t.cursor_row());
  // -1 is the window's bottom row; -2 in a window whose bottom is 15 gives 14. This comes before
  // the default for bottom_, which copies the resolved row.
  if (b->top_ < 0 && window) b->top_ = window->nBottom + b->top_ + 1;
  b->left_ = def.left.value_or(t.cursor_col());
  b->bottom_ = def.bottom.value_or(b->top_);
  const int length = static_cast<int>(b->cCaption.size()) - (amp != std::string::npos ? 1 : 0);
  b->right_ = def.right.value_or(b->left_ + length);
  b->bAction = std::move(def.action);
  b->uImage = std::move(def.image);
  b->lMap3Dcolors = def.map3d;
  b->bWhen = std::move(def.when);
  b->enabled_ = def.enabled;
  if (window) window->control(b);

  if (def.inputs != nullptr) {
    const int controls = window ? static_cast<int>(window->aControls().size()) : 1;
    b->cVar = "BUTTON__" + STRZERO(controls, 2);
    // Both accessors share this value, which must outlive New() because the input keeps them.
    auto value = std::make_shared<Value>(b->shortcut_.empty() ? std::string(" ") : b->shortcut_);
    GetAccess access{[value] { return *value; }, [value](const Value& v) { *value = v; }};
    Get input(b->top_, b->left_, b->cVar, std::move(access), {}, "w/w,w/w");
    input.kind = "BUTTON";
    // The input holds the button weakly: once the button is gone, its before-rule fails and its
    // reader does nothing.
    std::weak_ptr<LButton> weak = b;
    input.when = [weak](Get&) {
      auto button = weak.lock();
      return button && button->before_rule();
    };
    input.reader = [weak](Get& g) {
      if (auto button = weak.lock()) button->read(g);
    };
    def.inputs->push_back(std::move(input));
  }
  return b;
}

// A second call returns true without making another terminal button. After a failure id_ stays -1,
// so the call can be repeated.
bool LButton::create() {
  if (id_ >= 0) return true;
  term::Terminal& t = toolkit_terminal();
  if (right_ <= 0) right_ = left_ + static_cast<int>(cCaption.size());
  if (bottom_ <= 0) bottom_ = top_;
  std::weak_ptr<LButton> weak = weak_from_this();
  const std::string bitmap = uImage.is_text() ? uImage.as_text() : std::string();
  const int id = t.create_button(
      nWnd, {top_, left_, bottom_, right_}, cCaption,
      [weak](int) {
        if (auto button = weak.lock()) button->action();
      },
      bitmap);
  if (id <= 0) return false;
  id_ = id;
  created_ = true;
  // lEnable() before this point only records the state, so it is passed on now that the terminal
  // button exists.
  t.enable_button(id_, enabled_);
  t.set_cursor(top_, right_ + 1);
  return true;
}

void LButton::destroy() {
  if (id_ > 0) toolkit_terminal().destroy_button(id_);
  id_ = -1;
  created_ = false;
  focus_ = false;
}

// Other focused buttons of the window lose the focus first, so that one button at most shows the
// focus style.
void LButton::setFocus() {
  if (auto window = parent_.lock()) {
    for (const auto& other : window->aControls()) {
      if (other.get() != this && other->lHasFocus()) other->killFocus();
    }
  }
  focus_ = true;
  if (id_ > 0) {
    term::Terminal& t = toolkit_terminal();
    t.set_button_style(id_, 1);
    t.focus_button(id_);
  }
}

void LButton::killFocus() {
  focus_ = false;
  if (id_ > 0) toolkit_terminal().set_button_style(id_, 0);
}

// Returns the previous state, so a caller can restore it later.
bool LButton::lEnable(bool enabled) {
  const bool previous = enabled_;
  enabled_ = enabled;
  if (id_ > 0) toolkit_terminal().enable_button(id_, enabled);
  return previous;
}

// nLastButton is set after the callback, which therefore still sees the button pressed before this
// one. The local window pointer keeps the window alive until then.
void LButton::action() {
  auto self = shared_from_this();  // the callback may close the window and its controls
  auto window = parent_.lock();
  setFocus();
  if (bAction) bAction(*this, window.get());
  if (window) window->nLastButton = number_;
}

// The focus moves only after both tests pass, so a button that is passed over never takes it.
bool LButton::before_rule() {
  if (bWhen && !bWhen()) return false;
  if (!enabled_) return false;
  setFocus();
  return true;
}

// Both sides are upper-cased, so "&Sim" answers to s and S. With a shared shortcut the first
// enabled control in the window's order wins, and the result may be this button itself.
std::shared_ptr<LButton> LButton::shortcut_button(int key) const {
  auto window = parent_.lock();
  if (!window) return nullptr;
  const std::string typed = UPPER(std::string(1, static_cast<char>(key)));
  for (const auto& other : window->aControls())
    if (other->enabled_ && !other->shortcut_.empty() && UPPER(other->shortcut_) == typed)
      return other;
  return nullptr;
}

void LButton::read(Get& get) {
  if (!GETPREVALIDATE(get)) return;
  term::Terminal& t = toolkit_terminal();
  auto self = shared_from_this();
  while (get.exit_state == GE_NOEXIT) {
    int key = t.inkey(0);
    // Left and Right are translated before the tests below, so GETAPPLYKEY handles them as Up and
    // Down.
    if (key == K_LEFT) key = K_UP;
    if (key == K_RIGHT) key = K_DOWN;
    if (key == K_ENTER) {
      action();
      if (auto window = parent_.lock()) window->take_pushed_key();
      // An exit state set while the action ran is kept; otherwise the press leaves the input as
      // Enter does.
      if (get.exit_state == GE_NOEXIT) get.exit_state = GE_ENTER;
    } else if (key < 32 || key > 255) {
      // Moving keys, Esc and hot keys act as in any input.
      GETAPPLYKEY(get, key);
    } else if (auto pressed = shortcut_button(key)) {
      // The shortcut of a button of the window presses it; other characters do nothing.
      pressed->action();
      if (auto window = parent_.lock()) window->take_pushed_key();
      if (get.exit_state == GE_NOEXIT) get.exit_state = GE_ENTER;
    }
  }
  killFocus();
}

}  // namespace kv
