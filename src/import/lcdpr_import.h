// The import of rural producers' digital cash books (LCDPR files, the layout the LCDPR
// export writes) into the folder's year tables: the taxpayer's rural properties (16),
// cash-book entries (19) and bank accounts (21) are replaced by the file's, his register
// address is taken when he has none, and the rural main row gets the months' totals and
// the accountant. Each file is read and checked whole before anything of its taxpayer is
// deleted; a file out of layout names its line, record and field and writes nothing.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "import/authority.h"
#include "import/delimited.h"
#include "import/picklist.h"

namespace kv {

// The record layout of a record type of the file, and all of them.
const DelimitedLayout* lcdpr_layout(std::string_view type);
std::span<const DelimitedLayout> lcdpr_layouts();

// The LCDPR files of the origin folder (".txt" whose upper-cased name contains "LCDPR"),
// each with the taxpayer and the year of its "0000" record; a failure carries the
// message for a folder without one.
sys::Result<std::vector<PickRow>> lcdpr_pick_list(const std::string& folder);

// Imports the marked rows (IMPRE "S") of the pick list. An unregistered taxpayer is
// created when `ask` says yes to "Não encontrado o CPF ...! Crie um cadastro novo?".
ImportOutcome import_lcdpr_files(const std::string& folder, const std::vector<PickRow>& rows,
                                 const ImportQuestion& ask);

}  // namespace kv
