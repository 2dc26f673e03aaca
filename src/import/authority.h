// The import of the authority program's declaration files (".DBK", ".DEC", ".BAK") into
// the folder's year tables. Each marked file is read whole first (import/reader.h); only
// a file read without fault is posted, and it is posted through the workspace's
// copy-out: the taxpayer is loaded into this terminal's working copies and held, his
// rows are rebuilt there, and the save replaces one year table at a time under its
// journal and frees him after the last one. An import stopped at any instant leaves each
// table with his old rows or his new ones, and him offered for recovery.
//
// The kinds, as the import menu numbers them: 1 the whole declaration, 2 its capital gains,
// 3 its receipt numbers (with the companion ".REC"), 4 its rural activity, 5 and 6 the
// pre-filled declaration (6 only the register), 8 the monthly income of individuals, 10
// the old carnê-leão export, 11 the rural cash book.
#pragma once

#include <string>
#include <vector>

#include "import/outcome.h"
#include "import/picklist.h"

namespace kv {
namespace dbf {
class ScratchFiles;
}

// The importer's one entry, called by the import window after its pick (and by the tests):
// the origin folder, the import kind and the pick list's rows, of which those marked
// (IMPRE "S") are imported.
// A departure or final-estate declaration is imported only when `ask` says yes to its
// conversion into a rectification. NOMEARQ is a name inside the folder, never a path.
// The working copies' files are kept open from one file to the next and written over in
// place, in `copy_files` when given (a run that calls this once a file), else for the
// rows given.
ImportOutcome import_authority_files(const std::string& folder, int kind,
                                     const std::vector<PickRow>& rows, const ImportQuestion& ask,
                                     dbf::ScratchFiles* copy_files = nullptr);

// The receipt numbers' two check digits appended (each digit 11 minus the weighted sum
// modulo 11, "0" above 9); blank for a blank number.
std::string receipt_with_check_digits(const std::string& ten_digits);

}  // namespace kv
