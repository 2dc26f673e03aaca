// Native menu bars of the windows: LMenu is built item by item (submenus nest while they
// are open), numbers its items 1001 upwards in the order they are added, is created once
// as a terminal menu bar, and runs the callback of the item whose id a click delivers.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rt/value.h"

namespace kv {

class LDialog;
class LMenu;
class LMenuItem;

// An item's callback receives the item and the menu's window.
using MenuAction = std::function<void(LMenuItem& item, LDialog* window)>;

class LMenuItem {
 public:
  LMenuItem(LMenu* parent, int id, std::string prompt, MenuAction action, bool submenu);

  LMenu* oParent;
  int nMenu = -1;       // the native menu the item was appended to
  int nSequence = 0;    // command id
  std::string cPrompt;  // Windows-1252, "&" before the hot letter
  MenuAction bAction;
  std::vector<std::shared_ptr<LMenuItem>> aItems;  // the items of a submenu
  bool lSeparator = false;                         // a separator follows the item

  bool lSubMenu() const { return submenu_; }
  void enable() { lEnable(true); }
  void disable() { lEnable(false); }
  void action();
  bool lEnable() const { return enabled_; }
  // Sets the state (in the native menu too once it is built) and returns the previous one.
  bool lEnable(bool enabled);

 private:
  bool submenu_;
  bool enabled_ = true;
};

class LMenu : public std::enable_shared_from_this<LMenu> {
 public:
  // A menu for the window (default: the last window); it becomes the last menu made.
  static std::shared_ptr<LMenu> New(std::shared_ptr<LDialog> window = nullptr);

  bool lCallEvent = true;  // whether clicks run actions

  const std::vector<std::shared_ptr<LMenuItem>>& aItem() const { return items_; }
  int nWnd() const { return wnd_; }
  int nMenu() const { return menu_; }
  int nCount() const { return count_; }
  std::shared_ptr<LDialog> oParent() const { return parent_.lock(); }
  LMenuItem* oItem() const { return last_item_; }

  bool create();
  LMenuItem* subMenu(std::string_view prompt);
  LMenuItem* menuItem(std::string_view prompt, MenuAction action, bool enabled = true);
  void endMenu();
  void separator();
  // Runs the item with the id (default: the terminal's last menu event).
  void event(int id = -1);
  // The item with the id, depth-first; nullptr when none.
  LMenuItem* find(int id) const;

 private:
  LMenu() = default;
  std::vector<std::shared_ptr<LMenuItem>>& current_level();
  void append(int native, const std::vector<std::shared_ptr<LMenuItem>>& items);

  std::vector<std::shared_ptr<LMenuItem>> items_;
  int level_ = 0;
  int wnd_ = -1;
  int menu_ = -1;
  int count_ = 1000;
  std::weak_ptr<LDialog> parent_;
  LMenuItem* last_item_ = nullptr;
};

std::shared_ptr<LMenu> LMENULAST();
// The menus of the windows on the stack.
std::vector<std::shared_ptr<LMenu>> LMENULIST();
// The menu attached to the current terminal window.
std::shared_ptr<LMenu> LMENUACTIVE();

}  // namespace kv
