// The declaration as the export and the printout read it. Every way into them (the sending
// of one chosen taxpayer, of the marked ones or of all of the folder, the transfer after a
// final save, the print run) takes the declaration through here, so the same rows give the
// same document and the same printed figures whatever wrote them: this program's save, an
// import, a year conversion, a repair or new tax-year constants. The totals stored beside
// the rows are never read in place of the recomputation.
#pragma once

#include "tax/calc.h"
#include "workspace/copies.h"

namespace kv {

// Prepares the declaration whose rows are in the working copies and whose master and
// totals rows are in the values: the whole recomputation. What it has to tell comes back
// (a batch keeps it; the window has shown it at its own recomputation).
Recomputed prepare_declaration();

// Loads the taxpayer of the values' CPF from the folder into a batch's working copies
// (nobody held, the folder's tables kept open in `tables`) and prepares him. False, the
// notices telling why, when he could not be loaded; the copies are closed then.
[[nodiscard]] bool load_prepared(BatchTables& tables, Notices& notices);

}  // namespace kv
