// The light-bar choice over the rows of a drawn slot (ESC_OPCAO: arrows, Home/End, hot
// letters of OPCOES, help lines of MENSMENU).
#pragma once

#include <string>
#include <string_view>

namespace kv {

// Runs a light bar over items 1..last_item of the slot's stored text (item n is row
// n + row_offset), width cells from column, starting on POSVER. Returns the chosen item
// (also left in POSVER and ULTPOS), 0 on Esc. close = 1 closes the slot afterwards.
int ESC_OPCAO(int slot, int last_item, int column, int width, int row_offset = 0, int close = 0,
              bool with_help = false);

}  // namespace kv
