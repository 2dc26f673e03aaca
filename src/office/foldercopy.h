// Direct copies of a folder's year tables to a backup folder and back, and of the
// authority program's files. A copy holds the folder's tables for the whole copy (the
// register shared under its file lock), so no terminal writes a table while it is copied;
// a restore first checks that every backup table opens as a sound table of its structure,
// then puts each one in place under a temporary name renamed over the old file. Only
// regular files whose names match the exact masks are taken; links are never followed.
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
};

// The bytes free at a folder; a test gives its own.
using FreeSpace = std::function<std::uint64_t(const std::string& folder)>;
FreeSpace disk_free_space();

// COPI_DRAVENCO: the year tables 1 to 21 of `origin` into `destination`. False when the
// user gave up (a table in use, a medium full) or a copy failed (in notices).
[[nodiscard]] bool COPI_DRAVENCO(std::string_view origin, std::string_view destination,
                                 CopyWatch& watch, const FreeSpace& free_space, Notices& notices);

struct RestoreResult {
  int restored = 0;
  bool found = false;  // the origin has tables of this year
  bool failed = false;
  Notices notices;
};
// TRAZ_COPIA's tables: the backup's "IMP??" + year + ".DBF" over the destination's.
RestoreResult restore_tables(std::string_view origin, std::string_view destination,
                             CopyWatch& watch);

struct AuthorityCopy {
  int files = 0, declarations = 0, receipts = 0, backups = 0;
  bool found = false;
  Notices notices;
};
// COPI_RECEITA's copy: the authority program's "*.DBK", "*.DEC", "*.BAK" and "*.REC".
AuthorityCopy copy_authority_files(std::string_view from, std::string_view to);

}  // namespace kv
