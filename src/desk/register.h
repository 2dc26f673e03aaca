// The desk's registration: the program's start-up (and a test program that runs grids or
// the menu inside a declaration) hands the lower folders the desk's entries through the
// hooks they declare.
#pragma once

namespace kv {

// Sets every hook of the folders below the desk to its provider (the wiring table in
// register.cpp): the declaration cycle, the grid opener, the repaint of
// totals, the gain list's keys, the agenda's grid keys, the page forms' field rules and
// the declaration window's hooks of the grids.
void register_desk();

}  // namespace kv
