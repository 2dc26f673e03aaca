// Declaration pages: the page template painter MTELA and the page dispatcher GTELA that the
// declaration window's page loop calls for every page. A page returns how it ended, and
// the page loop chooses the next page from that. A grid hands back how it ended; inside a
// page its forms and rules still tell each other by the page protocol (ULTTECLA the key,
// TECLAMUDA a page key chose the next page, LSAI leave the declaration), which the grids
// set too; GTELA turns it into the value at the page's end.
#pragma once

#include <string_view>

#include "fields/notices.h"
#include "screens/repaint.h"
#include "tax/calc.h"

namespace kv {

// Clears the page area and draws the template of the page.
void MTELA(int page);

// Consistency check of the open declaration: 1 from the main menu (the findings also kept
// in the folder's table and listed), 2 from the check field (with the verdict), 3 from the
// pending-items page (findings written, no verdict message). False when the findings could
// not be written (the user was told why) or no declaration is open.
bool CONFERE(int where);

// How a page ended: the key that ended it and, when a page key (or a key that redraws the
// page) chose the page that comes next while it ran, that page and its option code.
struct PageEnd {
  int key = 0;               // the key that ended the page (Esc when a leave request did)
  bool page_chosen = false;  // the next page was chosen while the page ran
  int page = 0;              // the chosen page, or the page that ran (TELA)
  int code = 0;              // its option code (OPCIR_1)
};

// Runs the page until the user leaves it; how it ended.
PageEnd GTELA(int page);

// The totals under a grid or on a page painted by the pages: the repaint hook of
// screens/repaint.h, registered at start-up.
void paint_page_totals(Repaint what, int layout);

}  // namespace kv
