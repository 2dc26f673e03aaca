// The way code below the grid editor opens a grid screen (the heirs' shares of an asset,
// the cash book on a new posting, the chart of accounts, the pending findings): the grid
// stands above them, so it registers its opener here at start-up and they name only the
// screen.
#pragma once

#include <functional>

namespace kv {

// Runs grid screen `screen` with `variant` until the user leaves it, by the page protocol
// (ULTTECLA and TECLAMUDA set as the grid leaves them).
using GridOpener = std::function<void(int screen, int variant)>;
void set_grid_opener(GridOpener opener);

// Opens grid screen `screen` (variant `variant`) through the registered opener. With none
// registered an error box says so and ULTTECLA reads as Esc, as for a screen not built.
void open_grid(int screen, int variant = 0);

}  // namespace kv
