// What the tax engine has to tell (a notice, a limit reached) shown to the user: one box
// each, in the order it was told. Pages, grids and field rules all show it this way.
#pragma once

#include "tax/calc.h"
#include "tax/notice.h"

namespace kv {

// Shows what the engine had to tell, one box each, in the order it was told.
void show_notices(const Told& told);
// Shows what a recomputation had to tell.
void show_notices(const Recomputed& recomputed);

}  // namespace kv
