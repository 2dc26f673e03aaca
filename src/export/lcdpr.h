// The digital rural cash book file (LCDPR) of the open declaration.
#pragma once

namespace kv {

// Writes the LCDPR file of the open declaration; false when a check failed (its message
// was shown) or the file could not be written.
[[nodiscard]] bool GERA_LCDPR();

}  // namespace kv
