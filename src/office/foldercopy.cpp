// The direct copies of folders. COPI_DRAVENCO takes each table's size and checksum before
// the first one goes, so every medium's mark names the whole copy; before each table it
// asks the medium for its room (the table in whole blocks and the room of the mark that
// closes the medium), and asks for another medium when the table does not fit or the
// medium refuses a byte while it is written. The marks of a copy (foldercopy.h) are plain
// text, one item a line: "copia=" + the copy's identity, "midia=" + the medium's number,
// "conjunto=" + file name + ":" + size + ":" + checksum for every table of the copy,
// "tabela=" + the same for each table on this medium, "abandonada" when the user gave the
// copy up there, then "fim". The older form had only the "tabela=" lines and "fim".
#include "office/foldercopy.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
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

// The hash the marks keep (FNV-1a from this basis, which the marks written so far use),
// carried on over `bytes`.
constexpr std::uint64_t kMarkHashBasis = 1469598103934665603ull;
std::uint64_t mark_hash(std::uint64_t h, std::string_view bytes) {
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  return h;
}

// The mark's hash over a file's bytes: enough to tell a table of the copy from another
// file put under its name; nullopt when the file does not read.
std::optional<std::uint64_t> file_checksum(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::uint64_t h = kMarkHashBasis;
  char buffer[1 << 16];
  while (in) {
    in.read(buffer, sizeof buffer);
    h = mark_hash(h, std::string_view(buffer, static_cast<std::size_t>(in.gcount())));
  }
  if (in.bad()) return std::nullopt;
  return h;
}

struct MarkedTable {
  std::uint64_t size = 0;
  std::uint64_t sum = 0;
  bool operator==(const MarkedTable&) const = default;
};
using MarkedTables = std::map<std::string, MarkedTable>;  // by file name, upper case

struct CopyMark {
  std::string id;  // empty in a mark of the older form
  int medium = 1;
  bool abandoned = false;
  MarkedTables set;   // every table of the whole copy
  MarkedTables here;  // the tables on this medium
  bool old_form() const { return id.empty() && set.empty(); }
};

std::string text_of(const CopyMark& mark) {
  std::ostringstream out;
  out << "copia=" << mark.id << "\nmidia=" << mark.medium << "\n";
  auto tables = [&out](const char* key, const MarkedTables& list) {
    for (const auto& [name, t] : list)
      out << key << name << ":" << t.size << ":" << std::hex << t.sum << std::dec << "\n";
  };
  tables("conjunto=", mark.set);
  tables("tabela=", mark.here);
  if (mark.abandoned) out << "abandonada\n";
  out << "fim\n";
  return out.str();
}

// One "name:size:checksum" item of a mark.
bool read_item(const std::string& item, MarkedTables& into) {
  const auto a = item.find(':'), b = item.rfind(':');
  if (a == std::string::npos || a == b) return false;
  MarkedTable t;
  const char* end = item.data() + item.size();
  const auto size = std::from_chars(item.data() + a + 1, item.data() + b, t.size);
  const auto sum = std::from_chars(item.data() + b + 1, end, t.sum, 16);
  if (size.ec != std::errc() || sum.ec != std::errc()) return false;
  into[UPPER(item.substr(0, a))] = t;
  return true;
}

// The mark of a medium; nullopt when it is missing, does not read or does not end.
std::optional<CopyMark> read_mark(const std::string& path) {
  sys::Result<std::string> text = sys::read_file(path, 1u << 20, sys::Links::refuse);
  if (!text) return std::nullopt;
  CopyMark mark;
  bool ended = false;
  std::istringstream in(text.value());
  for (std::string line; std::getline(in, line);) {
    if (line == "fim") ended = true;
    if (line == "abandonada") mark.abandoned = true;
    if (line.rfind("copia=", 0) == 0) mark.id = line.substr(6);
    if (line.rfind("midia=", 0) == 0) mark.medium = static_cast<int>(VAL(line.substr(6)));
    if (line.rfind("conjunto=", 0) == 0 && !read_item(line.substr(9), mark.set))
      return std::nullopt;
    if (line.rfind("tabela=", 0) == 0 && !read_item(line.substr(7), mark.here)) return std::nullopt;
  }
  // Every table on a medium is one of the whole copy's.
  for (const auto& entry : mark.here)
    if (!mark.id.empty() && mark.set.count(entry.first) == 0) return std::nullopt;
  if (!ended) return std::nullopt;
  return mark;
}

std::string names_of(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) out += (out.empty() ? "" : ", ") + name;
  return out;
}

// The tables of `all` not in `gone`.
MarkedTables without(MarkedTables all, const MarkedTables& gone) {
  for (const auto& entry : gone) all.erase(entry.first);
  return all;
}

std::string names_of(const MarkedTables& tables) {
  std::vector<std::string> names;
  for (const auto& entry : tables) names.push_back(entry.first);
  return names_of(names);
}

// The identity of one copy, the same in the marks of all its media: the origin, the
// moment and a random draw, as hex digits.
std::string copy_identity(std::string_view origin) {
  const std::string seed =
      std::string(origin) + "|" +
      std::to_string(std::chrono::system_clock::now().time_since_epoch().count()) + "|" +
      std::to_string(std::random_device{}());
  std::ostringstream out;
  out << std::hex << mark_hash(kMarkHashBasis, seed);
  return out.str();
}

std::uint64_t in_blocks(std::uint64_t bytes, std::uint64_t block) {
  return block == 0 ? bytes : (bytes + block - 1) / block * block;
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

// How a backup folder's tables stand against the tables a mark names: missing, present
// under the name but no regular file, or not the bytes the copy wrote.
struct MarkCheck {
  std::vector<std::string> missing, odd, changed;
  bool whole() const { return missing.empty() && odd.empty() && changed.empty(); }
  std::string why() const {
    std::string out;
    auto add = [&out](const std::vector<std::string>& names, const std::string& what) {
      for (const std::string& name : names) out += (out.empty() ? "" : ", ") + name + what;
    };
    add(missing, cp1252(" falta"));
    add(odd, cp1252(" não é um arquivo comum"));
    add(changed, cp1252(" não é o da cópia (mudou depois dela)"));
    return out;
  }
};
MarkCheck check_marked(const MarkedTables& wanted, const std::map<int, std::string>& backups,
                       const std::vector<std::string>& odd) {
  MarkCheck c;
  for (const auto& [name, t] : wanted) {
    const std::string* file = nullptr;
    for (const auto& [n, path] : backups)
      if (year_table_name(n) == name) file = &path;
    if (file == nullptr) {
      const bool is_odd = std::find(odd.begin(), odd.end(), name) != odd.end();
      (is_odd ? c.odd : c.missing).push_back(name);
      continue;
    }
    std::error_code ec;
    const std::uint64_t size = fs::file_size(*file, ec);
    const std::optional<std::uint64_t> sum = ec ? std::nullopt : file_checksum(*file);
    if (size != t.size || !sum || *sum != t.sum) c.changed.push_back(name);
  }
  return c;
}

// Why the tables of a marked backup folder are not restored; empty when they are a whole
// copy (an old-form mark: whole as far as it tells).
std::string refusal_of(const CopyMark& mark, const MarkCheck& c, const std::string& folder) {
  const std::string medium = std::to_string(mark.medium);
  if (mark.abandoned) {
    return cp1252("Cópia abandonada: a cópia em ") + folder +
           cp1252(" não terminou; esta mídia (a ") + medium + cp1252(") tem só ") +
           (mark.here.empty() ? cp1252("nenhuma tabela") : names_of(mark.here)) +
           cp1252(" e faltam ") + names_of(without(mark.set, mark.here)) +
           cp1252(". Nada foi recuperado; faça a cópia de novo.");
  }
  if (!mark.old_form() && !c.missing.empty() && c.odd.empty() && c.changed.empty())
    return cp1252("Cópia incompleta: a pasta ") + folder + cp1252(" tem só a parte ") + medium +
           cp1252(" de uma cópia feita em mais de uma mídia; faltam ") + names_of(c.missing) +
           cp1252(
               ". Nada foi recuperado. Para recuperar, junte numa só pasta as tabelas de "
               "todas as mídias da cópia e recupere dessa pasta.");
  if (!c.whole())
    return cp1252("A cópia em ") + folder + cp1252(" não está completa: ") + c.why() +
           cp1252(". Nada foi recuperado.");
  if (mark.old_form() && mark.here.empty())
    return cp1252("A marca da cópia em ") + folder +
           cp1252(" não tem nenhuma tabela: ela não é uma cópia completa. Nada foi recuperado.");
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
  return [](const std::string& folder) -> MediumRoom {
    sys::Result<sys::DiskSpace> space = sys::disk_space(folder);
    if (!space) return {};
    return {.free = space.value().free, .total = space.value().total, .block = space.value().block};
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
  // The whole copy as the media will hold it, named in the mark of each of them.
  CopyMark mark;
  mark.id = copy_identity(folder_native(origin));
  for (int n : present) {
    dbf::Table& t = *tables.at(n);
    if (!t.commit()) {
      notices.push_back(as_failure(t.error()));
      return false;
    }
    std::error_code ec;
    const std::uint64_t size = fs::file_size(t.path(), ec);
    const std::optional<std::uint64_t> sum = ec ? std::nullopt : file_checksum(t.path());
    if (!sum) {
      notices.push_back({cp1252("O arquivo ") + year_table_name(n) + cp1252(" não pôde ser lido")});
      return false;
    }
    mark.set[year_table_name(n)] = {size, *sum};
  }
  // Room a medium keeps for its marks: the mark of a whole medium beside the one of a
  // medium begun, each in whole blocks.
  auto room_for = [&](std::uint64_t size, const MediumRoom& room) {
    const std::uint64_t mark_bytes = text_of(mark).size() * 2 + 256;
    return in_blocks(size, room.block) + 2 * in_blocks(mark_bytes, room.block);
  };
  // A table that does not fit even an empty medium of this kind is said before the first
  // table goes, and the medium is left as it was.
  if (const MediumRoom first = free_space(to); first.total > 0) {
    for (const auto& [name, t] : mark.set) {
      if (room_for(t.size, first) <= first.total) continue;
      notices.push_back({cp1252("O arquivo ") + name + " (" + std::to_string(t.size) +
                         cp1252(" bytes) não cabe em nenhuma mídia como a de ") +
                         path_text(destination) + " (" + std::to_string(first.total) +
                         cp1252(" bytes). Nada foi copiado: faça a cópia numa mídia maior.")});
      return false;
    }
  }
  const CopyNote note(folder_native(origin), to);
  if (!note.written) {
    notices.push_back({cp1252("A cópia não pôde ser registrada na pasta do programa ") +
                       path_text(text_value(var::ARQDEF))});
    return false;
  }
  // The medium says it is unfinished before its first table is replaced, and holds its
  // part of the copy only once its last table is in place.
  bool begun = false;
  MarkedTables placed;  // on the media so far
  auto write_mark = [&]() -> bool {
    sys::Status done = sys::write_file_atomic(copy_done_mark(to), text_of(mark));
    std::error_code ec;
    if (done.ok()) fs::remove(copy_unfinished_mark(to), ec);
    if (!done.ok()) notices.push_back(done.failure());
    return done.ok();
  };
  auto begin_medium = [&]() -> bool {
    remove_stale_temporaries(to);
    sys::Status started = sys::write_file_atomic(copy_unfinished_mark(to), "copia em andamento\n");
    std::error_code ec;
    if (started.ok() && fs::exists(fs::symlink_status(copy_done_mark(to), ec)) &&
        !fs::remove(copy_done_mark(to), ec))
      started =
          sys::Failure{cp1252("O arquivo ") + copy_done_mark(to) + cp1252(" não pôde ser apagado")};
    if (!started.ok()) notices.push_back(started.failure());
    begun = started.ok();
    return begun;
  };
  // The medium in place still holds a part of this copy: it was not changed.
  auto holds_this_copy = [&] {
    const std::optional<CopyMark> there = read_mark(copy_done_mark(to));
    return there && there->id == mark.id;
  };
  enum class Placed { copied, no_room, failed };
  auto place = [&](int n) -> Placed {
    const std::string name = year_table_name(n);
    const MarkedTable& wanted = mark.set[name];
    if (!begun && mark.medium > 1 && holds_this_copy()) {
      watch.same_medium(std::string(destination));
      return Placed::no_room;
    }
    const MediumRoom room = free_space(to);
    if (room_for(wanted.size, room) > room.free) return Placed::no_room;
    if (!begun && !begin_medium()) return Placed::failed;
    watch.copying(name);
    const std::string target = to + name;
    sys::Status copied = sys::copy_file(tables.at(n)->path(), target);
    // The medium refusing a byte is a full medium, whatever the room it told.
    if (!copied.ok() && copied.failure().code == ENOSPC) return Placed::no_room;
    if (!copied.ok()) {
      notices.push_back(copied.failure());
      return Placed::failed;
    }
    std::error_code ec;
    const std::uint64_t written = fs::file_size(target, ec);
    const std::optional<std::uint64_t> sum = ec ? std::nullopt : file_checksum(target);
    if (!sum || written != wanted.size || *sum != wanted.sum) {
      notices.push_back({cp1252("A cópia de ") + name + cp1252(" em ") + path_text(destination) +
                         cp1252(" não confere com o original")});
      return Placed::failed;
    }
    mark.here[name] = wanted;
    placed[name] = wanted;
    if (copy_stop_hook) copy_stop_hook(n);
    return Placed::copied;
  };
  // The user gives the copy up at a full medium: the medium in place says so in its
  // mark, and the box names what the media hold and what they lack.
  auto abandon = [&] {
    if (begun && !mark.here.empty()) {
      mark.abandoned = true;
      static_cast<void>(write_mark());
    } else if (std::optional<CopyMark> there = read_mark(copy_done_mark(to));
               there && there->id == mark.id) {
      // The medium of an earlier part is still in place.
      there->abandoned = true;
      if (sys::Status done = sys::write_file_atomic(copy_done_mark(to), text_of(*there)); !done)
        notices.push_back(done.failure());
    }
    notices.push_back({cp1252("Cópia abandonada sem terminar: ") +
                       (placed.empty() ? cp1252("nenhuma tabela foi copiada")
                                       : cp1252("as mídias têm só ") + names_of(placed)) +
                       cp1252(" e faltam ") + names_of(without(mark.set, placed)) +
                       cp1252(". Essa cópia não será recuperada; faça a cópia de novo.")});
  };
  for (int n : present) {
    for (;;) {
      const Placed p = place(n);
      if (p == Placed::copied) break;
      if (p == Placed::failed) return false;
      // The tables on this medium are a whole part of the copy.
      if (begun && !mark.here.empty() && !write_mark()) return false;
      if (!watch.medium_full()) {
        abandon();
        return false;
      }
      // Another medium is in place (or is checked to be): it is begun afresh, and gets the
      // next number once the one before holds a part.
      if (!mark.here.empty()) {
        ++mark.medium;
        mark.here.clear();
      }
      begun = false;
    }
  }
  if (!begun && !begin_medium()) return false;
  return write_mark();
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
    const MarkedTables* wanted = mark ? (mark->old_form() ? &mark->here : &mark->set) : nullptr;
    const std::string why =
        mark ? refusal_of(*mark, check_marked(*wanted, backups, odd), path_text(origin))
             : cp1252("A cópia em ") + path_text(origin) +
                   cp1252(
                       " não está completa: a marca de cópia completa não pôde ser lida. "
                       "Nada foi recuperado.");
    if (!why.empty()) {
      r.notices.push_back({why});
      r.failed = true;
      return r;
    }
    // The older mark names only the tables of its own medium: whether they are the whole
    // copy is the user's to say.
    if (mark->old_form()) {
      std::vector<std::string> names;
      for (const auto& entry : mark->here) names.push_back(entry.first);
      if (!watch.old_form_copy(from, names)) {
        r.failed = true;
        return r;
      }
    }
    // A table file put in the folder after the copy is not part of it.
    for (auto it = backups.begin(); it != backups.end();) {
      if (wanted->count(year_table_name(it->first)) == 0) {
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
