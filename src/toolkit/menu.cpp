// Native menu bars: building the item tree with nested submenus, creating it once as a
// terminal menu bar attached to its window, enabling items by id, and running the item
// whose command id a click delivers.
#include "toolkit/menu.h"

#include "term/terminal.h"
#include "toolkit/dialog.h"
#include "toolkit/msgbox.h"
#include "toolkit/tkstate.h"

namespace kv {

namespace {

// Builds a tree of items in memory, turns it into native menus in one pass, and routes command ids
// back to callbacks. New ties the menu to a window, the adding calls work on the innermost open
// level, and create must follow them, since it walks the tree once. A click reaches event, which
// finds the item by this depth-first search and runs it. Windows own their menus, while a menu
// refers back to its window weakly.
LMenuItem* find_in(const std::vector<std::shared_ptr<LMenuItem>>& items, int id) {
  for (const auto& item : items) {
    if (item->nSequence == id) return item.get();
    if (item->lSubMenu()) {
      if (LMenuItem* found = find_in(item->aItems, id)) return found;
    }
  }
  return nullptr;
}

}  // namespace

// ---- LMenuItem ----------------------------------------------------------------------------

LMenuItem::LMenuItem(LMenu* parent, int id, std::string prompt, MenuAction action, bool submenu)
    : oParent(parent),
      nSequence(id),
      cPrompt(std::move(prompt)),
      bAction(std::move(action)),
      submenu_(submenu) {}

void LMenuItem::action() {
  if (!bAction) {
    LMSG({Value("Error!! Action is not defined in menuItem")});
    return;
  }
  // Holding the pointer keeps the window object alive during the callback. It is null when the
  // menu has no window or the window is gone, so a callback must accept nullptr.
  auto window = oParent->oParent();
  bAction(*this, window.get());
}

bool LMenuItem::lEnable(bool enabled) {
  const bool previous = enabled_;
  enabled_ = enabled;
  // Until the item is appended, nMenu is -1 and just the flag changes; append hands that flag to
  // the native item later.
  if (nMenu > 0) toolkit_terminal().enable_item(nMenu, nSequence, enabled);
  return previous;
}

// ---- LMenu --------------------------------------------------------------------------------

std::shared_ptr<LMenu> LMenu::New(std::shared_ptr<LDialog> window) {
  if (!window) window = LWINDOWLAST();
  std::shared_ptr<LMenu> menu(new LMenu());
  if (window) {
    menu->parent_ = window;
    menu->wnd_ = window->nWnd();
    window->oMenu = menu;
  }
  toolkit().last_menu = menu;
  return menu;
}

std::vector<std::shared_ptr<LMenuItem>>& LMenu::current_level() {
  std::vector<std::shared_ptr<LMenuItem>>* items = &items_;
  // The last item of each level is the submenu still open, because subMenu adds its item before
  // raising level_ and later items go inside it until endMenu.
  for (int level = 0; level < level_ && !items->empty(); ++level) {
    items = &items->back()->aItems;
  }
  return *items;
}

LMenuItem* LMenu::menuItem(std::string_view prompt, MenuAction action, bool enabled) {
  auto item =
      std::make_shared<LMenuItem>(this, ++count_, std::string(prompt), std::move(action), false);
  if (!enabled) item->lEnable(false);
  current_level().push_back(item);
  last_item_ = item.get();
  return last_item_;
}

LMenuItem* LMenu::subMenu(std::string_view prompt) {
  // Submenus draw from the same counter as commands, so ids are unique within one menu, but two
  // menus both start at 1001.
  auto item = std::make_shared<LMenuItem>(this, ++count_, std::string(prompt), MenuAction{}, true);
  current_level().push_back(item);
  last_item_ = item.get();
  ++level_;
  return last_item_;
}

void LMenu::endMenu() {
  if (level_ > 0) --level_;
}

void LMenu::separator() {
  auto& level = current_level();
  // The separator is a flag on the item before it, so one requested at the start of a level is
  // dropped.
  if (!level.empty()) level.back()->lSeparator = true;
}

void LMenu::append(int native, const std::vector<std::shared_ptr<LMenuItem>>& items) {
  term::Terminal& t = toolkit_terminal();
  for (const auto& item : items) {
    item->nMenu = native;
    if (item->lSubMenu()) {
      const int popup = t.create_popup();
      // The popup is filled before it is attached. The submenu item's own nMenu is the parent
      // menu, not this popup.
      append(popup, item->aItems);
      t.append_popup(native, popup, item->cPrompt);
    } else {
      t.append_item(native, item->nSequence, item->cPrompt, item->lEnable());
    }
    if (item->lSeparator) t.append_separator(native);
  }
}

bool LMenu::create() {
  // A second call changes nothing and still reports success.
  if (menu_ > 0) return true;
  auto window = parent_.lock();
  if (!window || window->nWnd() < 0) return false;
  term::Terminal& t = toolkit_terminal();
  menu_ = t.create_menu();
  if (menu_ <= 0) return false;
  wnd_ = window->nWnd();
  append(menu_, items_);
  return t.set_menu(wnd_, menu_);
}

void LMenu::event(int id) {
  if (!lCallEvent) return;
  auto self = shared_from_this();  // the action may close the window that holds the menu
  if (id < 0) id = toolkit_terminal().last_menu_event();
  if (LMenuItem* item = find(id)) item->action();
}

LMenuItem* LMenu::find(int id) const { return find_in(items_, id); }

// ---- Functions ----------------------------------------------------------------------------

std::shared_ptr<LMenu> LMENULAST() { return toolkit().last_menu.lock(); }

std::vector<std::shared_ptr<LMenu>> LMENULIST() {
  std::vector<std::shared_ptr<LMenu>> menus;
  for (const auto& w : toolkit().windows) {
    if (w->oMenu) menus.push_back(w->oMenu);
  }
  return menus;
}

std::shared_ptr<LMenu> LMENUACTIVE() {
  const int native = toolkit_terminal().current_menu();
  if (native <= 0) return nullptr;
  // Searches the menus of windows on the stack, so a native menu that belongs to none of them
  // gives nullptr.
  for (const auto& m : LMENULIST()) {
    if (m->nMenu() == native) return m;
  }
  return nullptr;
}

}  // namespace kv
