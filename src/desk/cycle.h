// The load and save cycle of the declaration window: the workspace's copy-in and copy-out
// with what the user sees around them (the taxpayer frame, the progress windows, the
// questions while a table is busy, the failures), the recomputation between the steps and
// the transfer to the authority's program after a final save.
#pragma once

#include "workspace/copies.h"

namespace kv {

// Copy-in with its screens. mode is always 1 (the values come from the totals row) and is
// not read: it stays because INIC_VAR's two-argument form is a fixed name of the system; kind
// 0 creates a new taxpayer, 1 loads an existing one. False when the user gave up waiting
// for a table or a copy could not be opened (the failure shown); nothing of the folder is
// changed then.
bool INIC_VAR(int mode, int kind);
// Saves the declaration: mode 1 the final save (hold released, usage log row, optional
// transfer), mode 0 the autosave (hold kept). True when every table was written.
bool SALVATUDO(int mode);
// The autosave (Alt+W and the timed save after a page), refused by a protected status
// unless the user changes it.
void SAL_DEC();
// The whole declaration recomputed (the load and the save), its notices shown.
void BALANCO();

// The transfer of the declaration just saved to the authority's program, prepared as
// every export prepares it (tax/prepare.h).
void hand_over();

}  // namespace kv
