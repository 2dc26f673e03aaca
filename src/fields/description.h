// The whole description of an asset, debt or rural item, shown in a box while its cell is
// edited: the grid column shows only its first characters, the box shows up to 512 of
// them. The box does not wait for a key; the cell input runs under it and closes it.
#pragma once

#include <string_view>

namespace kv {

// MOSTRA_DECLA: the text (up to 512 characters, broken between words) in a box of 8
// lines of 65 characters (15 lines for kind 5) whose top edge is on row `row`, moved up
// by 11 rows when row + 8 would pass row 21, its left edge always at column 5; kind 1
// pads the text with 8 blanks. True.
bool MOSTRA_DECLA(std::string_view text, int kind, int row);
// Closes the box again (nothing when it is not shown).
void close_description();

}  // namespace kv
