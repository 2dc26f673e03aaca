// The desk's registration: the program's start-up (and a test program that runs grids or
// the menu inside a declaration) hands the lower folders the desk's entries through the
// hooks they declare.
#pragma once

namespace kv {

// Registers the declaration cycle with the shell's dispatcher (DECLARA), the declaration
// window's hooks with the grids (workspace/deskhooks.h) and the grid editor with the
// look-up that opens one (MOS_PEND, lookups/lookups.h).
void register_desk();

}  // namespace kv
