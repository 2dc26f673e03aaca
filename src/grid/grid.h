// Grid screens: EDITA selects the table, filter, columns and window of a grid screen code
// and runs the grid editor over it. The caller names the screen code and, for some
// screens, a variant.
#pragma once

#include <string_view>

#include "screens/gridopener.h"

namespace kv {

// Runs grid screen `screen` (variant `variant`); returns how the user left the grid, which
// it also leaves in ULTTECLA and TECLAMUDA for the page protocol. The grid screens a grid
// opens over itself run through here too.
GridEnd EDITA(int screen, int variant = 0);
// The same under `title` (UTF-8) instead of the screen's own dialog title: a selection that
// serves several tasks names the one it serves.
GridEnd edit_titled_grid(int screen, int variant, std::string_view title);

// Draws grid screen `screen` without its key loop (SO_MOS 0), leaving it on screen beside
// what runs next; SO_MOS is 1 again afterwards.
void draw_grid(int screen, int variant = 0);

// MASCBENS: the rural assets' table (37) selected and the lists of their screen (35)
// published again, with the row of their totals (ARURB), after a form of the rural rules.
void MASCBENS();

}  // namespace kv
