// The settling of an authority import this terminal left cut short: its note (in
// import/import_note.h) names the taxpayer whose save was under way, and its list names
// the marked files it had not finished. At the next start the taxpayer is found whole,
// undone or left as the save's journals left him, and named in a box with how many of the
// marked files were not imported; the box offers to import them now.
#pragma once

#include <string>
#include <vector>

#include "import/outcome.h"
#include "import/picklist.h"

namespace kv {

// The start's (and the declaration's) settling of an import this terminal left cut short:
// finished when his register row was written, undone for a taxpayer new to the folder,
// and in both cut cases named in a box that tells the marked files not imported and
// offers to import them. Shows boxes.
void settle_cut_import();

// The authority import of the marked rows (import_authority_files, one file after the
// other) under this terminal's list of the files still to be imported, so that a run cut
// short is told at the next start with the files it did not import.
ImportOutcome import_marked_files(const std::string& origin, int kind,
                                  const std::vector<PickRow>& rows, const ImportQuestion& ask);

}  // namespace kv
