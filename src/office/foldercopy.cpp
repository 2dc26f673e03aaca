// The direct copies of folders. COPI_DRAVENCO counts each table's size (record size x rows
// + header + 1) against the free space of the destination as it goes, and asks for
// another medium when the next table does not fit. The marks of a copy (foldercopy.h)
// are plain text: "tabela=" + file name + ":" + size + ":" + checksum of its bytes, one
// line per table, then "fim".
#include "office/foldercopy.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <system_error>

#include "dbf/table.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/text.h"
#include "storage/holds.h"
#include "storage/journal.h"
#include "storage/structures.h"
#include "storage/tables.h"
#include "sys/fs.h"
#include "sys/path.h"
#include "toolkit/messages.h"
#include "toolkit/paths.h"

namespace kv {
namespace fs = std::filesystem;

namespace {

CopyStopHook copy_stop_hook = nullptr;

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

// FNV-1a over a file's bytes: enough to tell a table of the copy from another file put
// under its name; nullopt when the file does not read.
std::optional<std::uint64_t> file_checksum(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::uint64_t h = 1469598103934665603ull;
  char buffer[1 << 16];
  while (in) {
    in.read(buffer, sizeof buffer);
    for (std::streamsize i = 0; i < in.gcount(); ++i) {
      h ^= static_cast<unsigned char>(buffer[i]);
      h *= 1099511628211ull;
    }
  }
  if (in.bad()) return std::nullopt;
  return h;
}

struct MarkedTable {
  std::uint64_t size = 0;
  std::uint64_t sum = 0;
};
using CopyMark = std::map<std::string, MarkedTable>;  // by file name, upper case

std::string text_of(const CopyMark& mark) {
  std::ostringstream out;
  for (const auto& [name, t] : mark)
    out << "tabela=" << name << ":" << t.size << ":" << std::hex << t.sum << std::dec << "\n";
  out << "fim\n";
  return out.str();
}

// The mark of a whole copy; nullopt when it is missing, does not read or does not end.
std::optional<CopyMark> read_mark(const std::string& path) {
  sys::Result<std::string> text = sys::read_file(path, 1u << 20, sys::Links::refuse);
  if (!text) return std::nullopt;
  CopyMark mark;
  bool ended = false;
  std::istringstream in(text.value());
  for (std::string line; std::getline(in, line);) {
    if (line == "fim") ended = true;
    if (line.rfind("tabela=", 0) != 0) continue;
    const std::string item = line.substr(7);
    const auto a = item.find(':'), b = item.rfind(':');
    if (a == std::string::npos || a == b) return std::nullopt;
    MarkedTable t;
    const char* end = item.data() + item.size();
    const auto size = std::from_chars(item.data() + a + 1, item.data() + b, t.size);
    const auto sum = std::from_chars(item.data() + b + 1, end, t.sum, 16);
    if (size.ec != std::errc() || sum.ec != std::errc()) return std::nullopt;
    mark[UPPER(item.substr(0, a))] = t;
  }
  if (!ended) return std::nullopt;
  return mark;
}

// The note of a copy in progress on this terminal: the backup folder it writes.
std::string copy_note() {
  return folder_native(text_value(var::ARQDEF)) + "COPIA" + text_value(var::NUSU) + ".JRN";
}

struct CopyNote {
  explicit CopyNote(const std::string& origin, const std::string& destination) {
    written = sys::write_file_atomic(copy_note(),
                                     "origem=" + origin + "\ndestino=" + destination + "\nfim\n")
                  .ok();
  }
  ~CopyNote() {
    std::error_code ec;
    if (written) fs::remove(copy_note(), ec);
  }
  CopyNote(const CopyNote&) = delete;
  CopyNote& operator=(const CopyNote&) = delete;
  bool written = false;
};

std::uint64_t table_size(dbf::Table& t) {
  return static_cast<std::uint64_t>(t.record_size()) *
             static_cast<std::uint64_t>(t.record_count()) +
         static_cast<std::uint64_t>(t.header_size()) + 1;
}

// The backup file of table n in a folder: a regular file of that exact name (any case).
// An entry of that name that is no regular file (a link, a folder) goes to `odd`.
std::string backup_file(const std::string& folder, int n, std::vector<std::string>& odd) {
  const std::string wanted = year_table_name(n);
  std::error_code ec;
  std::string found;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (UPPER(name) != wanted) continue;
    if (regular(entry.path()))
      found = entry.path().string();
    else
      odd.push_back(wanted);
  }
  return found;
}

// Why a backup folder's tables are not the whole copy its mark describes; empty when they
// are. `backups` are the regular table files found, `odd` the names that are none.
std::string mark_mismatch(const CopyMark& mark, const std::map<int, std::string>& backups,
                          const std::vector<std::string>& odd) {
  std::string why;
  auto add = [&why](const std::string& text) { why += (why.empty() ? "" : ", ") + text; };
  for (const auto& [name, t] : mark) {
    const std::string* file = nullptr;
    for (const auto& [n, path] : backups)
      if (year_table_name(n) == name) file = &path;
    if (file == nullptr) {
      const bool is_odd = std::find(odd.begin(), odd.end(), name) != odd.end();
      add(name + (is_odd ? cp1252(" não é um arquivo comum") : cp1252(" falta")));
      continue;
    }
    std::error_code ec;
    const std::uint64_t size = fs::file_size(*file, ec);
    const std::optional<std::uint64_t> sum = ec ? std::nullopt : file_checksum(*file);
    if (size != t.size || !sum || *sum != t.sum)
      add(name + cp1252(" não é o da cópia (mudou depois dela)"));
  }
  return why;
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

std::string copy_done_mark(std::string_view folder) {
  return folder_native(folder) + "COPIA" + text_value(var::CANOATUAL) + ".OK";
}

std::string copy_unfinished_mark(std::string_view folder) {
  return folder_native(folder) + "COPIA" + text_value(var::CANOATUAL) + ".INC";
}

void remove_stale_temporaries(std::string_view folder) {
  std::error_code ec;
  const std::string year = text_value(var::CANOATUAL);
  for (const auto& entry : fs::directory_iterator(folder_native(folder), ec)) {
    const std::string name = UPPER(entry.path().filename().string());
    // ".IMP" + number + year + ".DBF.KV" + the random part.
    const bool ours = name.size() > 15 && name.rfind(".IMP", 0) == 0 &&
                      name.compare(6, 2, year) == 0 && name.compare(8, 7, ".DBF.KV") == 0;
    if (ours && regular(entry.path())) fs::remove(entry.path(), ec);
  }
}

void finish_interrupted_folder_copy(Finished& finished) {
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(copy_note(), ec))) return;
  sys::Result<std::string> text = sys::read_file(copy_note(), 1u << 16, sys::Links::refuse);
  std::string origin, destination;
  std::istringstream in(text ? text.value() : std::string());
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("origem=", 0) == 0) origin = line.substr(7);
    if (line.rfind("destino=", 0) == 0) destination = line.substr(8);
  }
  fs::remove(copy_note(), ec);
  if (destination.empty()) return;
  remove_stale_temporaries(destination);
  finished.push_back(
      {cp1252("A cópia da pasta ") + path_text(origin) + cp1252(" foi interrompida."),
       cp1252("A cópia em ") + path_text(destination) + cp1252(" está incompleta:"),
       cp1252("ela não será recuperada; faça a cópia de novo.")});
}

void set_copy_stop_hook(CopyStopHook hook) { copy_stop_hook = hook; }

FreeSpace disk_free_space() {
  return [](const std::string& folder) -> std::uint64_t {
    sys::Result<std::uint64_t> free = sys::free_space(folder);
    return free ? free.value() : 0;
  };
}

bool COPI_DRAVENCO(std::string_view origin, std::string_view destination, CopyWatch& watch,
                   const FreeSpace& free_space, Notices& notices) {
  if (!folder_free_of_cpf_change(origin, notices)) return false;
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
  // The backup folder says it is unfinished before its first table is replaced, and
  // whole only once its last table is in place (on each medium, for its own tables).
  CopyMark mark;
  auto begin_medium = [&]() -> bool {
    remove_stale_temporaries(to);
    sys::Status begun = sys::write_file_atomic(copy_unfinished_mark(to), "copia em andamento\n");
    std::error_code ec;
    if (begun.ok() && fs::exists(fs::symlink_status(copy_done_mark(to), ec)) &&
        !fs::remove(copy_done_mark(to), ec))
      begun =
          sys::Failure{cp1252("O arquivo ") + copy_done_mark(to) + cp1252(" não pôde ser apagado")};
    if (!begun.ok()) notices.push_back(begun.failure());
    mark.clear();
    return begun.ok();
  };
  auto end_medium = [&]() -> bool {
    sys::Status done = sys::write_file_atomic(copy_done_mark(to), text_of(mark));
    std::error_code ec;
    if (done.ok()) fs::remove(copy_unfinished_mark(to), ec);
    if (!done.ok()) notices.push_back(done.failure());
    return done.ok();
  };
  const CopyNote note(folder_native(origin), to);
  if (!note.written) {
    notices.push_back({cp1252("A cópia não pôde ser registrada na pasta do programa ") +
                       path_text(text_value(var::ARQDEF))});
    return false;
  }
  if (!begin_medium()) return false;
  std::uint64_t room = free_space(to), total = 0;
  for (int n : present) {
    dbf::Table& t = *tables.at(n);
    const std::uint64_t size = table_size(t);
    total += size;
    while (total > room) {
      // The tables on this medium are a whole part of the copy.
      if (!end_medium() || !watch.medium_full()) return false;
      if (!begin_medium()) return false;
      room = free_space(to);
      total = size;
    }
    watch.copying(year_table_name(n));
    if (!t.commit()) {
      notices.push_back(as_failure(t.error()));
      return false;
    }
    const std::string target = to + year_table_name(n);
    sys::Status copied = sys::copy_file(t.path(), target);
    if (!copied.ok()) {
      notices.push_back(copied.failure());
      return false;
    }
    std::error_code ec;
    const std::uint64_t written = fs::file_size(target, ec);
    const std::optional<std::uint64_t> sum = ec ? std::nullopt : file_checksum(target);
    if (!sum) {
      notices.push_back(
          {cp1252("A cópia de ") + year_table_name(n) + cp1252(" não pôde ser lida")});
      return false;
    }
    mark[year_table_name(n)] = {written, *sum};
    if (copy_stop_hook) copy_stop_hook(n);
  }
  return end_medium();
}

RestoreResult restore_tables(std::string_view origin, std::string_view destination,
                             CopyWatch& watch) {
  RestoreResult r;
  r.failed = !folder_free_of_cpf_change(destination, r.notices);
  if (r.failed) return r;
  const std::string from = folder_native(origin);
  std::map<int, std::string> backups;
  std::vector<std::string> odd;
  for (int n = 1; n <= 21; ++n)
    if (std::string file = backup_file(from, n, odd); !file.empty()) backups[n] = file;
  std::error_code ec;
  const bool unfinished = fs::exists(fs::symlink_status(copy_unfinished_mark(from), ec));
  const bool marked = fs::exists(fs::symlink_status(copy_done_mark(from), ec));
  r.found = !backups.empty() || unfinished || marked;
  if (!r.found) return r;
  // Only a whole copy is put back: tables of two moments would mix the declarations.
  if (unfinished) {
    r.notices.push_back({cp1252("A cópia em ") + path_text(origin) +
                         cp1252(" não terminou: ela foi interrompida e está incompleta. Nada "
                                "foi recuperado; faça a cópia de novo.")});
    r.failed = true;
    return r;
  }
  if (marked) {
    const std::optional<CopyMark> mark = read_mark(copy_done_mark(from));
    const std::string why = mark ? mark_mismatch(*mark, backups, odd)
                                 : cp1252("a marca de cópia completa não pôde ser lida");
    if (!why.empty()) {
      r.notices.push_back({cp1252("A cópia em ") + path_text(origin) +
                           cp1252(" não está completa: ") + why +
                           cp1252(". Nada foi recuperado.")});
      r.failed = true;
      return r;
    }
    // A table file put in the folder after the copy is not part of it.
    for (auto it = backups.begin(); it != backups.end();) {
      if (mark->count(year_table_name(it->first)) == 0) {
        r.skipped.push_back(year_table_name(it->first) + cp1252(": não faz parte da cópia"));
        it = backups.erase(it);
      } else {
        ++it;
      }
    }
  } else if (!backups.empty() && !watch.unmarked_copy(from)) {
    r.failed = true;
    return r;
  }
  for (const std::string& name : odd)
    r.skipped.push_back(name + cp1252(": não é um arquivo comum (link ou pasta)"));
  if (backups.empty()) return r;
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
    // The rows held are only told before the copy; a register the walk cannot read to its
    // end tells fewer, and the copy goes ahead as it would.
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
  remove_stale_temporaries(folder_native(destination));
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
  if (r.failed) {
    for (const auto& [n, temp] : staged) fs::remove(temp, ec);
    return r;
  }
  tables.close_all();
  for (const auto& [n, temp] : staged) {
    const std::string target = tables.path(n);
    // A journal that cannot be moved aside now is checked against the restored table at its
    // next opening: one that does not fit is set aside there with a notice, never applied.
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
