// The direct copies of folders. COPI_DRAVENCO counts each table's size (record size x rows
// + header + 1) against the free space of the destination as it goes, and asks for
// another medium when the next table does not fit.
#include "office/foldercopy.h"

#include <filesystem>
#include <map>
#include <memory>
#include <system_error>

#include "dbf/table.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/text.h"
#include "storage/journal.h"
#include "storage/structures.h"
#include "storage/tables.h"
#include "sys/fs.h"
#include "sys/path.h"
#include "toolkit/messages.h"

namespace kv {
namespace fs = std::filesystem;

namespace {

bool regular(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(fs::symlink_status(p, ec));
}

// Table n opened for the copy: the register shared under its file lock, the others
// alone; a table in use is waited for while the user wants.
dbf::Table* hold_for_copy(FolderTables& tables, int n, bool register_shared, CopyWatch& watch,
                          Notices& notices) {
  for (;;) {
    Notices why;
    bool busy = false;
    const bool shared = n == 9 && register_shared;
    dbf::Table* t = tables.open(n, shared, false, why, &busy);
    if (t && (!shared || t->lock_file())) return t;
    if (t) {
      busy = t->error().fault == dbf::Fault::busy;
      tables.close(n);
      if (!busy) why.push_back(as_failure(t->error()));
    }
    if (!busy) {
      notices.insert(notices.end(), why.begin(), why.end());
      return nullptr;
    }
    if (!watch.wait_busy(year_table_name(n))) {
      notices.push_back({cp1252("Cópia encerrada sem terminar.")});
      return nullptr;
    }
  }
}

std::uint64_t table_size(dbf::Table& t) {
  return static_cast<std::uint64_t>(t.record_size()) *
             static_cast<std::uint64_t>(t.record_count()) +
         static_cast<std::uint64_t>(t.header_size()) + 1;
}

// The backup file of table n in a folder: a regular file of that exact name (any case).
std::string backup_file(const std::string& folder, int n) {
  const std::string wanted = year_table_name(n);
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (UPPER(name) == wanted && regular(entry.path())) return entry.path().string();
  }
  return {};
}

// Whether a backup file is a sound table of year table n's structure.
bool sound_backup(const std::string& path, int n, Notices& notices) {
  dbf::Error error;
  dbf::RepairReport report;
  const std::string name = year_table_name(n);
  if (!dbf::repair(path, error, &report, dbf::RepairMode::look) || report.changed()) {
    notices.push_back(
        {cp1252("A cópia de ") + name + cp1252(" está danificada: ") +
         (error ? as_failure(error).message : cp850_to_cp1252(report.describe(name)))});
    return false;
  }
  auto t = dbf::Table::open(path, dbf::Mode::shared, error);
  const TableDef* def = table_structure(n);
  if (!t || def == nullptr) {
    notices.push_back(as_failure(error));
    return false;
  }
  // Every field of the backup is one of the table's, with its type: a file of another
  // table or another program is not put in its place.
  for (const dbf::Field& f : t->fields()) {
    const int at = field_position(*def, f.name);
    if (at < 0 || def->fields[static_cast<std::size_t>(at)].type != f.type) {
      notices.push_back({cp1252("A cópia de ") + name + cp1252(" não tem a estrutura da tabela")});
      return false;
    }
  }
  return true;
}

}  // namespace

FreeSpace disk_free_space() {
  return [](const std::string& folder) -> std::uint64_t {
    sys::Result<std::uint64_t> free = sys::free_space(folder);
    return free ? free.value() : 0;
  };
}

bool COPI_DRAVENCO(std::string_view origin, std::string_view destination, CopyWatch& watch,
                   const FreeSpace& free_space, Notices& notices) {
  FolderTables tables(origin);
  const std::string to = folder_native(destination);
  // Every table is held before the first is copied, and until the last is: the copy is
  // of one moment of the folder.
  std::vector<int> present;
  for (int n = 1; n <= 21; ++n) {
    if (!tables.exists(n)) continue;
    if (!hold_for_copy(tables, n, true, watch, notices)) return false;
    present.push_back(n);
  }
  std::uint64_t room = free_space(to), total = 0;
  for (int n : present) {
    dbf::Table& t = *tables.at(n);
    const std::uint64_t size = table_size(t);
    total += size;
    while (total > room) {
      if (!watch.medium_full()) return false;
      room = free_space(to);
      total = size;
    }
    watch.copying(year_table_name(n));
    if (!t.commit()) {
      notices.push_back(as_failure(t.error()));
      return false;
    }
    sys::Status copied = sys::copy_file(t.path(), to + year_table_name(n));
    if (!copied.ok()) {
      notices.push_back(copied.failure());
      return false;
    }
  }
  return true;
}

RestoreResult restore_tables(std::string_view origin, std::string_view destination,
                             CopyWatch& watch) {
  RestoreResult r;
  const std::string from = folder_native(origin);
  std::map<int, std::string> backups;
  for (int n = 1; n <= 21; ++n)
    if (std::string file = backup_file(from, n); !file.empty()) backups[n] = file;
  r.found = !backups.empty();
  if (!r.found) return r;
  for (const auto& [n, file] : backups) {
    if (!sound_backup(file, n, r.notices)) {
      r.failed = true;
      return r;
    }
  }
  FolderTables tables(destination);
  // A taxpayer whose declaration another terminal has open keeps his folder as it is.
  if (tables.exists(9)) {
    dbf::Table* master = tables.open(9, true, false, r.notices);
    if (master == nullptr) {
      r.failed = true;
      return r;
    }
    static_cast<void>(master->each([&] {
      if (std::string held = held_by_terminal(*master); !held.empty()) r.notices.push_back({held});
      return true;
    }));
    tables.close(table::taxpayer_register);
    if (!r.notices.empty()) {
      r.failed = true;
      return r;
    }
  }
  // Each table to be replaced is had alone first (the register too: a terminal working in
  // the folder must not have a file swapped under it), and the backups put beside them.
  std::map<int, std::string> staged;
  for (const auto& [n, file] : backups) {
    if (tables.exists(n) && !hold_for_copy(tables, n, false, watch, r.notices)) {
      r.failed = true;
      break;
    }
    const std::string target = tables.path(n);
    const std::string temp = sys::temporary_name_beside(target);
    sys::Status copied = sys::copy_file(file, temp);
    if (!copied.ok()) {
      r.notices.push_back(copied.failure());
      r.failed = true;
      break;
    }
    staged[n] = temp;
  }
  std::error_code ec;
  if (r.failed) {
    for (const auto& [n, temp] : staged) fs::remove(temp, ec);
    return r;
  }
  tables.close_all();
  for (const auto& [n, temp] : staged) {
    const std::string target = tables.path(n);
    static_cast<void>(set_journal_aside(target));
    dbf::Error error;
    if (!dbf::replace_table(temp, target, error)) {
      r.notices.push_back(as_failure(error));
      r.failed = true;
      fs::remove(temp, ec);
      continue;
    }
    // The orders are built again from the restored rows at the next opening.
    const std::string stem = folder_native(destination) + fs::path(target).stem().string();
    for (const char* suffix : {"", "B", "C"}) {
      dbf::Error bag_error;
      if (!dbf::remove_bag(sys::resolve_case(stem + suffix + ".cdx"), bag_error))
        r.notices.push_back(as_failure(bag_error));
    }
    ++r.restored;
  }
  return r;
}

AuthorityCopy copy_authority_files(std::string_view from_text, std::string_view to_text) {
  AuthorityCopy c;
  const std::string from = folder_native(from_text), to = folder_native(to_text);
  std::vector<std::string> names;
  for (const char* mask : {"*.DBK", "*.DEC", "*.BAK", "*.REC"}) {
    sys::Result<std::vector<std::string>> listed = sys::list_folder(from, mask);
    if (!listed) continue;
    for (const std::string& name : listed.value())
      if (regular(from + name)) names.push_back(name);
  }
  c.found = !names.empty();
  for (const std::string& name : names) {
    sys::Status copied = sys::copy_file(from + name, to + name);
    if (!copied.ok()) {
      c.notices.push_back(copied.failure());
      continue;
    }
    ++c.files;
    const std::string ext = UPPER(fs::path(name).extension().string());
    if (ext == ".DEC")
      ++c.declarations;
    else if (ext == ".REC")
      ++c.receipts;
    else
      ++c.backups;
  }
  return c;
}

}  // namespace kv
