// The settling of an authority import this terminal left cut short (its note, in
// import/import_note.h, names the taxpayer whose save was under way): at the next start
// the taxpayer is found whole, undone or left as the save's journals left him, named in
// a box, and his file offered to be run again.
#pragma once

namespace kv {

// The start's (and the declaration's) settling of an import this terminal left cut short:
// finished when his register row was written, undone for a taxpayer new to the folder,
// and in both cut cases named in a box that offers to run his file again. Shows boxes.
void settle_cut_import();

}  // namespace kv
