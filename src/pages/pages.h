// Declaration pages: the page template painter MTELA and the page dispatcher GTELA that the
// declaration window's page loop calls for every page. A page hands back how it ended in
// ULTTECLA (the key), TECLAMUDA (a page key already chose the next page) and LSAI (leave
// the declaration), and the page loop chooses the next page from them.
#pragma once

#include <string_view>

#include "fields/notices.h"
#include "screens/repaint.h"
#include "tax/calc.h"

namespace kv {

// Title of a page of the declaration (1 to 17, 22, 23), UTF-8; "" for any other number.
std::string_view page_title(int page);

// Clears the page area and draws the template of the page.
void MTELA(int page);

// Consistency check of the open declaration: 1 from the main menu (the findings also kept
// in the folder's table and listed), 2 from the check field (with the verdict), 3 from the
// pending-items page (findings written, no verdict message). False when the findings could
// not be written (the user was told why) or no declaration is open.
bool CONFERE(int where);

// Runs the page until the user leaves it, by the page protocol above.
void GTELA(int page);

// The totals under a grid or on a page painted by the pages: the repaint hook of
// screens/repaint.h, registered at start-up.
void paint_page_totals(Repaint what, int layout);

}  // namespace kv
