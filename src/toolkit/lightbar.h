// The light-bar choice over the rows of a drawn slot (ESC_OPCAO: arrows, Home/End, hot
// letters of OPCOES, help lines of MENSMENU) and the progress notice, the message window
// that stays open while tables are verified or created.
#pragma once

#include <string>
#include <string_view>

namespace kv {

// Runs a light bar over items 1..last_item of the slot's stored text (item n is row
// n + row_offset), width cells from column, starting on POSVER. Returns the chosen item
// (also left in POSVER and ULTPOS), 0 on Esc. close = 1 closes the slot afterwards.
int ESC_OPCAO(int slot, int last_item, int column, int width, int row_offset = 0, int close = 0,
              bool with_help = false);

// The progress notice: the slot defined at rows row .. row + lines + 1 and columns
// column .. column + width + 2 in the text and frame colours (the shadow colour for frame
// type 7), opened, blanked and written; it stays until the caller closes the slot.
void progress_notice(int slot, int frame, int row, int column, int lines, int width,
                     std::string_view text);

}  // namespace kv
