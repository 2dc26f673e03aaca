// Toolbars: the terminal toolbar of a window, its buttons numbered 2000 + position, the
// enable/disable that remembers each button's state, and the dispatch of a button's
// command id with the toolbar disabled while the action runs.
#include "toolkit/toolbar.h"

#include <algorithm>

#include "rt/text.h"
#include "term/terminal.h"
#include "toolkit/dialog.h"
#include "toolkit/msgbox.h"
#include "toolkit/tkstate.h"

namespace kv {

namespace {

struct BitmapKind {
  std::string_view name;
  int kind;
};
constexpr BitmapKind kBitmapKinds[] = {
    {"IMAGE", TB_IMAGE},
    {"IMAGESYSTEM", TB_IMAGESYSTEM},
    {"IMAGEVIEW", TB_IMAGEVIEW},
    {"IMAGEHIST", TB_IMAGEHIST},
};

// A number is taken as it is. Text is trimmed and upper-cased before the lookup, so " image "
// gives TB_IMAGE, and text outside the table gives -1 even when there is an image. The image
// decides only when the kind is neither number nor text.
int bitmap_kind(const Value& kind, const Value& image) {
  if (kind.is_number()) return static_cast<int>(kind.as_number());
  if (kind.is_text()) {
    const std::string name = UPPER(ALLTRIM(kind.as_text()));
    for (const auto& k : kBitmapKinds) {
      if (k.name == name) return k.kind;
    }
    return -1;
  }
  return image.is_nil() ? -1 : TB_IMAGE;
}

}  // namespace

// ---- LTBButton ----------------------------------------------------------------------------

LTBButton::LTBButton(LToolBar* parent, std::string label, ToolAction action, Value image,
                     int bitmap_type)
    : bAction(std::move(action)),
      cLabel(std::move(label)),
      nBitmapType(bitmap_type),
      oParent(parent),
      uImage(std::move(image)) {}

// Returns false while the toolbar or the window is missing; LToolBar::create() calls it again for
// buttons added early. Setting nTB is what lets lEnable() reach the terminal from then on.
bool LTBButton::create() {
  if (oParent->nTB() < 0 || nWnd < 0) return false;
  // A system bitmap is given by its number; an image file is not drawn by the terminal.
  nButton = uImage.is_number() ? static_cast<int>(uImage.as_number()) : -1;
  nTB = oParent->nTB();
  return toolkit_terminal().add_toolbar_button(nWnd, nCommand, cLabel, nButton, enabled_);
}

void LTBButton::action() {
  if (!bAction) {
    LMSG({Value("Error!! Action is not defined in TBButton")});
    return;
  }
  // The locked pointer keeps the window alive during the action; the action receives null if the
  // window is already gone.
  auto window = oParent->oParent();
  bAction(*this, window.get());
}

// Returns the state before the call. Until the button is created the new state is only stored, and
// create() passes it on.
bool LTBButton::lEnable(bool enabled) {
  const bool previous = enabled_;
  enabled_ = enabled;
  if (nTB >= 0) toolkit_terminal().enable_toolbar_button(nWnd, nCommand, enabled);
  return previous;
}

// ---- LToolBar -----------------------------------------------------------------------------

std::shared_ptr<LToolBar> LToolBar::New(std::shared_ptr<LDialog> window) {
  if (!window) window = LWINDOWLAST();
  std::shared_ptr<LToolBar> bar(new LToolBar());
  if (window) {
    // The window owns the bar and the bar holds the window weakly, so the two do not keep each
    // other alive.
    bar->parent_ = window;
    bar->wnd_ = window->nWnd();
    window->oToolBar = bar;
  }
  toolkit().last_toolbar = bar;
  return bar;
}

LTBButton* LToolBar::buttonAdd(std::string_view label, ToolAction action, const Value& image,
                               const Value& kind, bool enabled) {
  auto button = std::make_unique<LTBButton>(this, std::string(label), std::move(action), image,
                                            bitmap_kind(kind, image));
  // With two buttons and two separators already there, the next index is 2 + 1 + 2 = 5 and its
  // command id 2005.
  button->nIndex = static_cast<int>(buttons_.size()) + 1 + separators_;
  button->nCommand = 2000 + button->nIndex;
  button->nWnd = wnd_;
  if (!enabled) button->lEnable(false);
  button->create();
  buttons_.push_back(std::move(button));
  // The bar keeps ownership; the pointer is valid until destroy() clears the list.
  return buttons_.back().get();
}

bool LToolBar::create() {
  if (tb_ >= 0) return true;
  auto window = parent_.lock();
  if (!window || window->nWnd() < 0) return false;
  wnd_ = window->nWnd();
  if (!toolkit_terminal().create_toolbar(wnd_, lDisplayText, nStyle, nSystemBitmap, nImageWidth,
                                         nImageHeight)) {
    return false;
  }
  // Must be set before the loop, because each button's create() refuses while nTB() is negative.
  tb_ = 1;
  // Buttons and separators added before the toolbar existed are sent now, in their
  // order: a position that no button holds was a separator.
  const int positions = static_cast<int>(buttons_.size()) + separators_;
  // For a button, a separator and a button, the indexes held are 1 and 3 out of 3 positions, so
  // position 2 is sent as a separator.
  for (int pos = 1; pos <= positions; ++pos) {
    auto it = std::find_if(buttons_.begin(), buttons_.end(),
                           [pos](const auto& b) { return b->nIndex == pos; });
    if (it == buttons_.end()) {
      toolkit_terminal().add_toolbar_separator(wnd_);
    } else {
      (*it)->nWnd = wnd_;
      (*it)->create();
    }
  }
  return true;
}

// Resetting the separators along with the buttons makes numbering start again at 2001, and
// create() can then build the bar anew.
void LToolBar::destroy() {
  if (tb_ >= 0) toolkit_terminal().destroy_toolbar(wnd_);
  tb_ = -1;
  buttons_.clear();
  separators_ = 0;
}

// Needs an enable() before the next call, since a second disable() would record the states as
// already off.
void LToolBar::disable() {
  for (auto& b : buttons_) {
    b->lLastEnable = b->lEnable();
    b->lEnable(false);
  }
  lEnable = false;
}

void LToolBar::enable(bool all) {
  lEnable = true;
  for (auto& b : buttons_) b->lEnable(all || b->lLastEnable);
}

void LToolBar::event(int id) {
  if (!lCallEvent || !lEnable) return;
  auto self = shared_from_this();  // the action may close the window that holds the bar
  // A negative id means the terminal's last menu event; an id that no button holds does nothing.
  if (id < 0) id = toolkit_terminal().last_menu_event();
  for (auto& b : buttons_) {
    if (b->nCommand != id) continue;
    disable();
    b->action();
    enable();
    return;
  }
}

// Adds at most 10 per call; zero or a negative size adds none.
void LToolBar::separator(int size) {
  for (int i = 0; i < std::min(size, 10); ++i) {
    if (tb_ >= 0) toolkit_terminal().add_toolbar_separator(wnd_);
    ++separators_;
  }
}

// ---- Functions ----------------------------------------------------------------------------

std::shared_ptr<LToolBar> LTBLAST() { return toolkit().last_toolbar.lock(); }

// Null when no window in the stack has the current handle, or when that window has no toolbar.
std::shared_ptr<LToolBar> LTBACTIVE() {
  term::Terminal& t = toolkit_terminal();
  const int handle = t.handle(t.current_window());
  for (const auto& w : toolkit().windows) {
    if (w->nHandle() == handle) return w->oToolBar;
  }
  return nullptr;
}

}  // namespace kv
