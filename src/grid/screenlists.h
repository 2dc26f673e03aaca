// The program-wide lists of a grid screen that the cell rules, the context help and the
// totals read while it is open (OPC, TABCAMPO, TABCPOIN, TABMASC, TABDESC, N_CAM, ULT_POS
// and the footings).
#pragma once

#include "grid/catalogue.h"

namespace kv {

// Fills the lists of `screen`: a grid that opens another one puts its own back after it.
void publish_screen(const grid::GridScreen& screen);

}  // namespace kv
