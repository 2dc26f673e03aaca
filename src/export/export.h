// Declaration export: the hand-over of the loaded declaration to the authority's program
// and the digital rural cash book file (LCDPR).
#pragma once

namespace kv {

// The whole hand-over for the taxpayer whose declaration values are loaded; false when it
// did not happen.
[[nodiscard]] bool PREPARA();
// Writes the LCDPR file of the open declaration; false when a check failed (its message
// was shown) or the file could not be written.
[[nodiscard]] bool GERA_LCDPR();

}  // namespace kv
