// The way code below the grid editor opens a grid screen (the heirs' shares of an asset,
// the cash book on a new posting, the chart of accounts, the pending findings): the grid
// stands above them, so it registers its opener here at start-up and they name only the
// screen. How a grid ended comes back as a value.
#pragma once

#include <functional>

namespace kv {

// How a grid screen ended, as the code that opened it reads it: the key that ended it and
// whether its end is one the page loop follows (a page key, Tab, Shift+Tab or Esc of the
// grid). The grid still sets the page protocol's ULTTECLA and TECLAMUDA to the same, for
// the forms and rules of the page it runs in.
struct GridEnd {
  int key = 0;               // ULTTECLA
  bool page_chosen = false;  // TECLAMUDA
};

// The end as the page protocol stands: what a grid that did not end by a key of its own
// (a screen not built, a table that did not open, a leave request) leaves to its caller.
GridEnd protocol_end();
// A grid ended by `key` for the page loop: the page protocol told (ULTTECLA, TECLAMUDA
// true) and the same end handed back.
GridEnd end_for_page(int key);

// Runs grid screen `screen` with `variant` until the user leaves it; how it ended.
using GridOpener = std::function<GridEnd(int screen, int variant)>;
void set_grid_opener(GridOpener opener);

// Opens grid screen `screen` (variant `variant`) through the registered opener. With none
// registered an error box says so and the grid ends as Esc ends it, as for a screen not
// built.
GridEnd open_grid(int screen, int variant = 0);

}  // namespace kv
