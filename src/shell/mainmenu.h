// The main menu: its whole tree as data (labels in Windows-1252 with "&" before the access
// letter, and the menu code with sub-codes each item hands to MENUSELECT), the native menu
// bar built from it on the main window, and the wait in the main window until Esc.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

struct MenuEntry {
  std::string label = {};  // Windows-1252
  int code = 0;            // MENUSELECT code; 0: a caption or a submenu
  int sub1 = 0;
  int sub2 = 0;
  std::string_view pending = {};      // an option of a missing subsystem: what it does (UTF-8)
  std::vector<MenuEntry> items = {};  // the entries of a submenu
  bool separator = false;             // a separator line, no item
  std::function<void()> action = {};  // an item of the shell's own that has no menu code
  bool caption() const {
    return !separator && items.empty() && code == 0 && pending.empty() && !action;
  }
};

// The tree as the current settings show it (password item, autosave minutes, printer,
// backup drive, the print selection texts, the years).
std::vector<MenuEntry> main_menu_tree();

// Mode 0: builds the menu bar on the main window and waits there until Esc (menu items,
// Alt+I and Alt+T run meanwhile). Mode 1: installs an empty menu bar and returns.
void MENUCOMMAND(int mode);
// Builds the menu bar again from the current settings (texts that show settings follow).
void refresh_main_menu();
// One menu code from a menu item or a hot key: MENUSELECT, then the bar is rebuilt.
void run_menu_code(int code, int sub1 = 0, int sub2 = 0);

}  // namespace kv
