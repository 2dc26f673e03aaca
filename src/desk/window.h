// Declaration window: the option dispatcher MENUCOMUM with the checks and presets of every
// declaration option code, the two menu styles (native bar "J" or the character-cell top
// bar, per OPCIRPF), the page keys, the page loop GIRO with its next-page rule, the
// whole-declaration recomputation BALANCO, the calculator and dollar converters of the
// pages and the folder and rural filters of the selection screen.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "rt/value.h"
#include "toolkit/topbar.h"

namespace kv {

// ---- The declaration menu.

// Runs the declaration menu of the open declaration until LSAI: the native bar (OPCIRPF
// "J") or the top bar opened on menu `first_menu` (NPOSMENU: 6 for a taxpayer just
// created, else 1).
void declaration_menu_loop(int first_menu);

// Native menu bar on the current window, then the wait in it until LSAI.
void MENU_IRJAN();
// The top bar in the menu colours; its items call MENU2SELECT.
TopBarMenu CREATEMAINMENU(std::string_view colors);
// A native menu item: refused while a capital-gain page is open, else MENUCOMUM.
void MENUOPC(int code, const Value& extra);
// A top-bar item id: 821/822 and 861/862 carry the movable-asset location.
void MENU2SELECT(int id);
// The option dispatcher (codes 11 to 206).
void MENUCOMUM(int code, const Value& extra = Value(0));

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

// ---- Page keys and the page loop.

// Binds / unbinds the page keys on the terminal.
void CHAMA_SET();
void LIMPA_SET();
// The page-key handler: ends the current form and sets TELA, OPCIR_1, TECLAMUDA; true
// when a page was chosen.
bool MUDATEL(int key);
// Alt+Z / Alt+X inside the asset and debt grid; true when the page changes.
bool MUDATEL12();
bool MUDATEL14();
// Tab / Shift+Tab: ends the form; TECLAMUDA true.
bool MUDATAB(int key);

// The page loop from `page`; always false.
bool GIRO(int page);

// What the page loop runs for each page after drawing its template: GTELA unless one was
// set. The runner hands back how the page ended by the page protocol (ULTTECLA,
// TECLAMUDA, LSAI). An empty runner puts GTELA back; the one that was set is returned.
using PageRunner = std::function<void(int page)>;
PageRunner set_page_runner(PageRunner runner);

// What the next-page rule reads after a page ends.
struct PageState {
  int page = 0;                // the page that ended (TELA)
  int code = 0;                // its option code (OPCIR_1)
  int key = 0;                 // the key that ended it (ULTTECLA)
  bool page_key_used = false;  // TECLAMUDA
  int chosen_page = 0;         // what a page key chose (TELA, OPCIR_1 after MUDATEL)
  int chosen_code = 0;
  bool new_taxpayer = false;  // PVEZ
  bool rural = false;         // TEMRURAL "S"
  bool abroad = false;        // current rural activity abroad (CATVATUAL "N")
  bool debts_zoomed = false;  // ZOOM_DIV
  int grid_screen = 0;        // OPC, the grid screen that ended the page
};
struct PageMove {
  int page = 0;  // 0: leave the page loop
  int code = 0;
  bool first_pass_done = false;  // the new taxpayer's first pass through page 6 is used up
};
// The next page and option code after a page ended.
PageMove next_page(const PageState& s);
// Last page of the declaration: 17 with rural activity, else 11.
int last_page(bool rural);
// The option code a page is reached with when nothing else chose one.
int page_code(int page, bool abroad);

// ---- Recomputation, calculator and dollar converter.

// The whole declaration recomputed (the load and the save), its notices shown.
void BALANCO();
// Alt+S: the desk calculator into the current input.
void CHAMA_CALC();
// Alt+U: the dollar converter for the current numeric input.
void CALC_UFIR();
// Amount in reais through the monthly dollar converter for the month.
double MUDATEL13(int month, double amount);
// Field rule of the converter: mode 1 reais edited, 2 dollars edited, 0 month edited.
bool ATUAVAL(int mode, double amount, int month);

// ---- Selection-screen keys.

bool MOS_DIR(int mode);  // F7: the folder list
void SO_ZUT();           // F8: only taxpayers with rural activity, or all again
void MOS_IND();          // the page-key line on the top row

}  // namespace kv
