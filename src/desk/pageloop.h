// The page loop of the declaration window: the page keys, GIRO with its next-page rule,
// and the page-key line.
#pragma once

#include <functional>

#include "pages/pages.h"

namespace kv {

// Binds / unbinds the page keys on the terminal.
void CHAMA_SET();
void LIMPA_SET();
// The page-key handler: ends the current form and sets TELA, OPCIR_1, TECLAMUDA for the
// page that runs; returns the page chosen, 0 for a key that is not a page key.
int MUDATEL(int key);
// Alt+Z / Alt+X inside the asset and debt grid; true when the page changes.
bool MUDATEL12();
bool MUDATEL14();
// Tab / Shift+Tab: ends the form; TECLAMUDA true.
bool MUDATAB(int key);

// The page loop from `page`; always false.
bool GIRO(int page);

// What the page loop runs for each page after drawing its template: GTELA unless one was
// set. The runner returns how the page ended. An empty runner puts GTELA back; the one
// that was set is returned.
using PageRunner = std::function<PageEnd(int page)>;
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

// The page-key line on the top row.
void MOS_IND();

}  // namespace kv
