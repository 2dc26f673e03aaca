// The posting side of the outside-file imports: one taxpayer's rows written through the
// workspace's copy-out. He is loaded into this terminal's working copies and held, the
// importer changes the copies and the values, and the save replaces one year table at a
// time under its journal and frees him after the last one: an import stopped at any
// instant leaves each table with his old rows or his new ones, and him offered for
// recovery. A taxpayer open on another terminal is left alone and said so.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "dbf/table.h"
#include "import/outcome.h"
#include "import/posting.h"
#include "sys/result.h"

namespace kv {

class Declaration;

// Whether the CPF has a row in the current folder's register; its name when it has.
bool registered_taxpayer(const std::string& cpf, std::string* name = nullptr);

// Whether year table n of the current folder holds a row of the CPF.
bool has_rows(int table, const std::string& cpf);

// The search of a taxpayer in the registers of the terminal's other folders (BUSCA_OUTRO):
// on a hit that folder is current, its register on him, until this ends; the folder
// current before is then current again.
class FolderReturn {
 public:
  FolderReturn();
  ~FolderReturn();
  FolderReturn(const FolderReturn&) = delete;
  FolderReturn& operator=(const FolderReturn&) = delete;
  bool find(const std::string& cpf);

 private:
  std::string locarq_, rota_, rotadoano_;
  bool moved_ = false;
};

// Loads the taxpayer of the CPF (a new one when he is not registered, named `name`),
// runs `build` on his declaration, and saves it. False, with the reason in `notes`
// (Windows-1252), when he is open elsewhere, a table could not be had, `build` refused
// (its notes say why) or the save failed; nothing of his is changed then unless the save
// had begun, which leaves him held for the recovery.
bool post_taxpayer(const std::string& cpf, const std::string& name,
                   const std::function<bool(Declaration&, std::vector<std::string>&)>& build,
                   std::vector<std::string>& notes);

// post_taxpayer for one file's taxpayer, counted in the outcome: converted, or not
// converted with the file's name before each note.
void post_file_taxpayer(ImportOutcome& outcome, const std::string& file, const std::string& cpf,
                        const std::string& name,
                        const std::function<bool(Declaration&, std::vector<std::string>&)>& build);

// ---- working-copy helpers (a copy holds only the taxpayer's rows): the authority
// posters' own.
using imp::empty_copy;
// Appends a row with the CPF and the fields given; the new row stays current.
inline bool append_copy_row(dbf::Table& copy, const std::string& cpf, const dbf::RowWrite& row,
                            std::vector<std::string>& notes) {
  return imp::append_row(copy, cpf, row, notes);
}
// Writes the fields into the copy's current row.
inline bool write_copy_row(dbf::Table& copy, const dbf::RowWrite& row,
                           std::vector<std::string>& notes) {
  return imp::write_row(copy, row, notes);
}
// The copy's live rows, by number.
std::vector<std::int64_t> copy_rows(dbf::Table& copy);

// A name inside the origin folder as the path of a plain file there; a name with a folder
// part, a link or anything else is refused (a name not there with the code ENOENT).
sys::Result<std::string> origin_file(const std::string& folder, const std::string& name);

}  // namespace kv
