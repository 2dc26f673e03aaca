// Direct copies of a folder's year tables to a backup folder and back, and of the
// authority program's files. A copy holds the folder's tables for the whole copy (the
// register shared under its file lock), so no terminal writes a table while it is copied;
// a restore first checks that every backup table opens as a sound table of its structure,
// then puts each one in place under a temporary name renamed over the old file. Only
// regular files whose names match the exact masks are taken; links are never followed.
// A copy is complete or known to be incomplete: before its first table it marks the
// backup folder as unfinished ("COPIA" + year + ".INC") and drops the mark of the copy
// it replaces, and only once a medium holds its last table does it write that medium's
// mark ("COPIA" + year + ".OK"): the copy it belongs to, the medium's number, every table
// of the whole copy and the tables on this medium, each with its size and checksum. A
// copy the user abandons at a full medium marks that medium so. The restore takes only a
// whole copy: the tables of every medium in one folder, each the one its mark names. A
// part of a copy over several media, an abandoned copy, or a mark that does not match its
// tables is refused with what is missing; a copy without any mark (made by hand) or with
// a mark of the older form (that does not tell the whole copy) is asked for.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "office/foldertables.h"

namespace kv {

// What a copy lets its caller decide while it works.
class CopyWatch {
 public:
  virtual ~CopyWatch() = default;
  // The table (its file name) is in use on another terminal: true waits and tries again.
  virtual bool wait_busy(const std::string& table) = 0;
  // The medium has no room for the next table: true once another medium is in place.
  virtual bool medium_full() = 0;
  // The table is being copied now.
  virtual void copying(const std::string& table) = 0;
  // The backup folder holds tables without the mark of a whole copy nor that of an
  // unfinished one: true restores them anyway.
  virtual bool unmarked_copy(const std::string& folder) = 0;
  // The mark of the older form, which named only the tables of its own medium: true
  // restores these tables (the names, Windows-1252) as a whole copy.
  virtual bool old_form_copy(const std::string& folder, const std::vector<std::string>& tables) = 0;
  // After another medium was asked for, the folder still holds a part of this copy (the
  // medium was not changed): told before the medium is asked for again.
  virtual void same_medium(const std::string& folder) = 0;
};

// The marks of a copy in its folder (Linux paths).
std::string copy_done_mark(std::string_view folder);
std::string copy_unfinished_mark(std::string_view folder);
// Removes the hidden temporary files a copy or restore stopped midway left in a folder
// (".IMP0424.DBF.kv..."): regular files only, a link of that name is left alone.
void remove_stale_temporaries(std::string_view folder);

// The room of the medium holding a folder: bytes free, its whole size (0: unknown) and
// the block by which a file takes room; a test gives its own.
struct MediumRoom {
  std::uint64_t free = 0, total = 0, block = 1;
};
using FreeSpace = std::function<MediumRoom(const std::string& folder)>;
FreeSpace disk_free_space();

// COPI_DRAVENCO: the year tables 1 to 21 of `origin` into `destination`, over as many
// media as they need. A table that does not fit even on an empty medium of the kind of
// the destination's is named before anything is copied. False when the user gave up (a
// table in use; a medium full: the notices say what the media hold and what is missing)
// or a copy failed (in notices).
[[nodiscard]] bool COPI_DRAVENCO(std::string_view origin, std::string_view destination,
                                 CopyWatch& watch, const FreeSpace& free_space, Notices& notices);

// A copy this terminal left cut short (its note in the program folder): the hidden
// temporary files it left in the backup folder are removed, and `finished` tells that
// the copy there is incomplete.
void finish_interrupted_folder_copy(Finished& finished);

struct RestoreResult {
  int restored = 0;
  bool found = false;  // the origin has tables of this year
  bool failed = false;
  Notices notices;
  // The backup files of a table's name left out (links, files that are not the copy's),
  // one line each for the closing box.
  std::vector<std::string> skipped;
};
// TRAZ_COPIA's tables: the backup's "IMP??" + year + ".DBF" over the destination's.
RestoreResult restore_tables(std::string_view origin, std::string_view destination,
                             CopyWatch& watch);

// Called after each table a copy has put in the backup folder; only the test build sets
// one (to stop the process there), the program has none.
using CopyStopHook = void (*)(int table_copied);
void set_copy_stop_hook(CopyStopHook hook);

struct AuthorityCopy {
  int files = 0, declarations = 0, receipts = 0, backups = 0;
  bool found = false;
  Notices notices;
};
// COPI_RECEITA's copy: the authority program's "*.DBK", "*.DEC", "*.BAK" and "*.REC".
AuthorityCopy copy_authority_files(std::string_view from, std::string_view to);

}  // namespace kv
