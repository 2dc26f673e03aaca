// Deleting taxpayers from a folder (all their data, or only their rural activity) and
// bringing deleted ones back. A deletion marks rows deleted without removing them, and
// writes down in the folder's deletion record ("EXCLUI" + year + ".DBF") every row it is
// about to mark, before it marks them: a run cut short is finished from the record, and
// the recovery recalls exactly the rows a deletion marked (never the rows a save or an
// import superseded, which are marked deleted too), while the table was not packed since.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "office/foldertables.h"

namespace kv {

struct DeletionResult {
  int deleted = 0;
  bool failed = false;  // a table in use or a write refused: the run stopped there
  Notices notices;      // refusals (held taxpayers) and failures, Windows-1252
};

// The record's file in a folder (Linux path).
std::string deletion_record_path(std::string_view folder);

// Told of each taxpayer (CPF, name in code page 850) before his rows are deleted.
using DeletionProgress = std::function<void(const std::string& cpf, const std::string& name)>;

// Deletes the taxpayers' rows in every year table and their register rows, or with
// `rural_only` their rural tables' rows (15 to 19) and sets their TEMRURAL "N" and
// ATV_BRASIL blank. Every table is held exclusively (the register shared) for the run: one
// in use stops it before anything is deleted, with "Arquivos para exclusão em uso no
// Momento" and the table's name; any other failure (a full disk) is told as itself. A
// taxpayer whose CPF a CPF change left unfinished names is refused with its box.
DeletionResult delete_taxpayers(std::string_view folder, const std::vector<std::string>& cpfs,
                                bool rural_only, const DeletionProgress& progress = {});

// Marks the rows a deletion recorded and did not mark yet (a run cut short), and tells in
// `finished` what a batch of this terminal that a stop cut short did, as far as the folder
// shows it: the taxpayers of its list the deletion record has deleted by the batch (of a
// lot after the batch's mark), and those still in the folder. A list it cannot trust is
// set aside untold. False with notices when the record or a table is in use.
[[nodiscard]] bool finish_interrupted_deletions(std::string_view folder, Notices& notices,
                                                Finished& finished);

// The deleted taxpayers that can be brought back: their register row was deleted by a
// deletion, the register not packed since, and no live register row has their CPF.
std::vector<std::string> recoverable_taxpayers(std::string_view folder);

struct RecoveryResult {
  int recovered = 0;
  int duplicates_removed = 0;
  bool packed = false;
  bool failed = false;
  Notices notices;
};

// DES_DELETA: recalls every row the deletions of the recoverable taxpayers marked, then
// deletes every register row whose CPF repeats that of a live row met before it in CPF
// order (the live row met first stays), then packs the register when it can be had alone
// within 5 seconds.
RecoveryResult recover_taxpayers(std::string_view folder);

}  // namespace kv
