// The declaration menus: the native bar (OPCIRPF "J") or the character-cell top bar, both
// built from one description as data, and the menu loop of the open declaration.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "rt/value.h"
#include "toolkit/topbar.h"

namespace kv {

enum class Leave : char;

// Runs the declaration menu of the open declaration until LSAI: the native bar (OPCIRPF
// "J") or the top bar opened on menu `first_menu` (NPOSMENU: 6 for a taxpayer just
// created, else 1). Returns how the declaration is left (save or discard), as the leave
// request settled it.
Leave declaration_menu_loop(int first_menu);

// Native menu bar on the current window, then the wait in it until LSAI.
void MENU_IRJAN();
// The top bar in the menu colours; its items call MENU2SELECT (desk/window.h).
TopBarMenu CREATEMAINMENU(std::string_view colors);

// One item of a declaration menu as data: a submenu when it has items. Labels are
// Windows-1252 (native) or CP850 (top bar) with "&" before the hot letter.
struct DeclMenuItem {
  std::string label = {};
  int code = 0;
  Value extra = Value(0);
  int key = 0;            // top bar: the shortcut shown beside the item
  std::string help = {};  // top bar: the status-bar help line (Windows-1252)
  std::vector<DeclMenuItem> items = {};
  bool separator = false;  // a separator line, no item
};
// The menus as the open declaration shows them (dependants, rural activity, activity
// abroad and the rural entry mode decide what appears).
struct DeclMenuFlags {
  bool dependants = false;  // QTD_DEP > 0
  bool rural = false;       // TEMRURAL "S"
  bool abroad = false;      // ZUT_EXTER "S"
  bool cash_book = false;   // TIPO_LANCA 2
};
DeclMenuFlags current_menu_flags();
std::vector<DeclMenuItem> native_menu_tree(const DeclMenuFlags& flags);
std::vector<DeclMenuItem> top_bar_tree(const DeclMenuFlags& flags);

}  // namespace kv
