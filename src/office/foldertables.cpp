// The year tables of any taxpayer folder, opened by folder and number for the office
// services: their orders attached as the catalogue names them (so the rows written here
// are found by every other terminal's orders), a save's journal finished before use.
#include "office/foldertables.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "dbf/table.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/picture.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/holds.h"
#include "storage/journal.h"
#include "storage/journal_lines.h"
#include "storage/structures.h"
#include "sys/fs.h"
#include "sys/path.h"
#include "toolkit/messages.h"
#include "toolkit/paths.h"

namespace kv {
namespace fs = std::filesystem;

namespace {

// Nothing is put between the file name and `what`, so each text passed in must bring its own
// leading space.
sys::Failure named(int number, std::string_view what) {
  return {cp1252("O arquivo ") + year_table_name(number) + cp1252(what)};
}

}  // namespace

// TRIM drops the padding a fixed-width field leaves. The closing slash lets callers append a file
// name directly, as path() does. When the conversion yields nothing, the result is "/".
std::string folder_native(std::string_view folder) {
  std::string native = native_path(TRIM(folder));
  if (native.empty() || native.back() != '/') native += '/';
  return native;
}

std::string canonical_folder(std::string_view folder) {
  std::error_code ec;
  // weakly_canonical also takes a path whose last parts do not exist. If it still fails, the
  // unresolved text is used, so the caller gets a folder either way.
  const fs::path p = fs::weakly_canonical(fs::path(folder_native(folder)), ec);
  std::string text = ec ? folder_native(folder) : p.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

// Table 9 with CANOATUAL holding 2024 gives "IMP092024.DBF". The year is read at each call, so the
// same number names another file once that variable changes.
std::string year_table_name(int number) {
  return "IMP" + STRZERO(number, 2) + text_value(var::CANOATUAL) + ".DBF";
}

void set_journal_aside(const std::string& path, std::string_view work, Notices& notices) {
  std::error_code ec;
  const std::string name = fs::path(path).filename().string();
  fs::rename(path, path + ".ilegivel", ec);
  notices.push_back({cp1252("O registro ") + cp1252(work) +
                     cp1252(" não pôde ser lido: guardado como ") + name + ".ilegivel"});
}

std::optional<std::string> stopped_run_journal(const std::string& path, std::string_view work,
                                               bool& set_aside, Notices& notices) {
  // Cleared first because nullopt has two meanings: with false there was no journal, with true
  // there was one that did not read.
  set_aside = false;
  std::error_code ec;
  // symlink_status looks at the link itself, so a dangling link still counts as present and goes
  // on to the read, instead of passing for "no journal".
  if (!fs::exists(fs::symlink_status(path, ec))) return std::nullopt;
  // Written in one rename, a journal is whole or absent: one that does not read is not
  // ours to apply. It is kept aside for the office to look at.
  sys::Result<std::string> text = sys::read_file(path, 1u << 26, sys::Links::refuse);
  if (!text) {
    set_journal_aside(path, work, notices);
    set_aside = true;
    return std::nullopt;
  }
  return std::move(text).value();
}

sys::Status write_batch_note(const std::string& path, const BatchNote& note) {
  std::string text = "pasta=" + note.folder + "\ndestino=" + note.to +
                     "\nescolha=" + (note.flag ? "1" : "0") + "\nem=" + std::to_string(note.at) +
                     "\n";
  // The line is left out for -1 because the reader accepts digits only: "marca=-1" would get the
  // whole note refused. Without it, `mark` keeps its default of -1.
  if (note.mark >= 0) text += "marca=" + std::to_string(note.mark) + "\n";
  for (const std::string& cpf : note.cpfs) text += "cpf=" + cpf + "\n";
  return sys::write_file_atomic(path, text + "fim\n");
}

namespace {

// The length limit also guards the conversions in read_batch_note: text of 9 or 12 digits always
// fits the 64-bit types, and empty or signed text never reaches std::stoull or std::stoll.
bool digits(std::string_view text, std::size_t most) {
  return !text.empty() && text.size() <= most &&
         text.find_first_not_of("0123456789") == std::string_view::npos;
}

bool folder_there(const std::string& folder) {
  std::error_code ec;
  return fs::is_directory(fs::symlink_status(folder_native(folder), ec));
}

}  // namespace

std::optional<BatchNote> read_batch_note(const std::string& path, std::string_view work,
                                         bool marked, Notices& notices) {
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(path, ec))) return std::nullopt;
  sys::Result<std::string> text = sys::read_file(path, 1u << 24, sys::Links::refuse);
  BatchNote note;
  bool sound = text.ok();
  // `sound` only ever goes from true to false, so one bad line condemns the note whatever follows
  // it. A failed read short-circuits here, before text.value() is touched. Unknown keys are passed
  // over, a repeated "pasta" replaces the earlier one, and each "cpf" adds to the list in file
  // order.
  const bool ended = sound && read_journal_lines(text.value(), [&](const std::string& key,
                                                                   const std::string& value) {
                       if (key == "pasta") note.folder = value;
                       if (key == "destino") note.to = value;
                       if (key == "escolha") note.flag = value == "1";
                       if (key == "em") {
                         sound = sound && digits(value, 9);
                         if (sound) note.at = static_cast<std::size_t>(std::stoull(value));
                       }
                       if (key == "marca") {
                         sound = sound && digits(value, 12);
                         if (sound) note.mark = std::stoll(value);
                       }
                       if (key == "cpf") {
                         sound = sound && digits(value, 11);
                         note.cpfs.push_back(value);
                       }
                     });
  // With three CPFs `at` may be 0 to 2. With an empty list the max() still lets 0 through. An
  // empty `to` is accepted, since not every batch has a destination, but a named one must exist.
  sound = sound && ended && !note.folder.empty() && folder_there(note.folder) &&
          (note.to.empty() || folder_there(note.to)) &&
          note.at < std::max<std::size_t>(note.cpfs.size(), 1) && (!marked || note.mark >= 0);
  // A sound note stays on disk, so removing it is left to the caller.
  if (sound) return note;
  const std::string name = fs::path(path).filename().string();
  fs::rename(path, path + ".recusado", ec);
  notices.push_back({cp1252("A lista ") + cp1252(work) +
                     cp1252(" não confere com a pasta e nada foi dito dela: guardada como ") +
                     name + ".recusado"});
  return std::nullopt;
}

std::vector<std::string> taxpayer_lines(std::string_view folder,
                                        const std::vector<std::string>& cpfs, std::size_t most) {
  FolderTables tables(folder);
  Notices ignored;
  // The register is only looked up, never created, and its notices are dropped: without it the
  // lines simply carry the CPF alone.
  dbf::Table* master = tables.exists(9) ? tables.open(9, true, false, ignored) : nullptr;
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < cpfs.size() && i < most; ++i) {
    std::string line = TRANSFORM(Value(cpfs[i]), "@R 999.999.999-99");
    if (master != nullptr && seek_taxpayer(*master, cpfs[i]))
      line += " " + cp850_to_cp1252(TRIM(master->get("NOMECONTR").as_text()));
    lines.push_back(line);
  }
  // Five CPFs with `most` 3 give three lines and then "e mais 2".
  if (cpfs.size() > most) lines.push_back(cp1252("e mais ") + std::to_string(cpfs.size() - most));
  return lines;
}

std::vector<int> all_year_tables() {
  std::vector<int> all;
  for (int n = 1; n <= 21; ++n) all.push_back(n);
  return all;
}

FolderTables::FolderTables(std::string_view folder) : folder_(folder_native(folder)) {}
FolderTables::~FolderTables() { close_all(); }

std::string FolderTables::path(int number) const {
  return sys::resolve_case(folder_ + year_table_name(number));
}

bool FolderTables::exists(int number) const {
  std::error_code ec;
  // A symbolic link counts as no file here, in keeping with open(), which refuses one.
  return fs::is_regular_file(fs::symlink_status(path(number), ec));
}

dbf::Table* FolderTables::at(int number) const {
  auto it = open_.find(number);
  return it == open_.end() ? nullptr : it->second.get();
}

// Erasing the entry destroys the table, so pointers handed out earlier by open() or at() must not
// be used afterwards.
void FolderTables::close(int number) { open_.erase(number); }
void FolderTables::close_all() { open_.clear(); }

dbf::Table* FolderTables::open(int number, bool shared, bool create, Notices& notices, bool* busy) {
  if (busy) *busy = false;
  // A table already open is returned in the mode it was first opened with; `shared` and `create`
  // have no effect then. Close it first to change the mode.
  if (dbf::Table* t = at(number)) return t;
  const std::string file = path(number);
  std::error_code ec;
  const auto status = fs::symlink_status(file, ec);
  if (fs::is_symlink(status)) {
    notices.push_back(named(number, " é um link simbólico, recusado"));
    return nullptr;
  }
  if (!fs::exists(status)) {
    const TableDef* def = table_structure(number);
    dbf::Error error;
    if (!create || def == nullptr || !dbf::Table::create(file, def->fields, error)) {
      // The error text is used only when a creation was really tried; otherwise the table is
      // reported as not existing.
      notices.push_back(create && def ? as_failure(error) : named(number, " não existe"));
      return nullptr;
    }
  }
  dbf::Error error;
  auto table = dbf::Table::open(file, shared ? dbf::Mode::shared : dbf::Mode::exclusive, error);
  if (!table) {
    if (error.fault == dbf::Fault::busy) {
      if (busy) *busy = true;
      notices.push_back(named(number, " está sendo usado em outro terminal."));
    } else {
      notices.push_back(as_failure(error));
    }
    return nullptr;
  }
  // A save cut short in this table is finished before its rows are read.
  if (!shared && (fs::exists(journal_path(table->path()), ec) || table->pending_replacement())) {
    const JournalEnd end = finish_journal(*table, notices);
    // Any other end means the save could not be completed, so the table is closed again by its
    // unique_ptr and no rows are read from it.
    if (end != JournalEnd::none && end != JournalEnd::finished) return nullptr;
  }
  const CatalogueEntry* e = catalogue_entry(number);
  // The first order's file shares the table's base name, as in IMP092024.cdx; the second and third
  // add their own suffix to it. An empty key means that order does not exist.
  const std::string stem = folder_ + "IMP" + STRZERO(number, 2) + text_value(var::CANOATUAL);
  const std::pair<std::string_view, std::string> orders[] = {
      {e->key1, stem},
      {e->key2, e->key2.empty() ? std::string() : stem + std::string(e->bag2)},
      {e->key3, e->key3.empty() ? std::string() : stem + std::string(e->bag3)},
  };
  for (const auto& [key, bag] : orders) {
    if (key.empty()) continue;
    if (!table->open_order(sys::resolve_case(bag + ".cdx"), key)) {
      notices.push_back(as_failure(table->error()));
      return nullptr;
    }
  }
  // Order 1 is the first one attached above, so the sequence of `orders` decides which is current.
  // rows_of and seek_taxpayer depend on it.
  if (!table->set_order(1)) {
    notices.push_back(as_failure(table->error()));
    return nullptr;
  }
  dbf::Table* raw = table.get();
  // Stored only now, after every step has succeeded: an early return destroys the table, and at()
  // never shows one without its orders. `raw` is taken beforehand because the move empties
  // `table`.
  open_[number] = std::move(table);
  return raw;
}

bool hold_tables(FolderTables& tables, const std::vector<int>& numbers, Notices& notices) {
  for (int n : numbers) {
    if (!tables.open(n, n == 9, true, notices)) {
      // This closes everything in `tables`, including tables opened before this call.
      tables.close_all();
      return false;
    }
  }
  return true;
}

std::vector<std::int64_t> rows_of(dbf::Table& table, std::string_view cpf) {
  std::vector<std::int64_t> rows;
  const int field = table.field_index("CPF");
  if (field < 0 || !table.seek(Value(std::string(cpf)), false)) return rows;
  // The walk stops at the first different CPF, which is right only while the CPF order keeps a
  // taxpayer's rows together. The table is left past the last match, so callers must go to the
  // record numbers returned.
  for (; !table.eof() && TRIM(table.field(field).as_text()) == TRIM(cpf); table.skip(1))
    rows.push_back(table.recno());
  return rows;
}

bool seek_taxpayer(dbf::Table& master, std::string_view cpf) {
  // A blank CPF is refused before the seek, as it could otherwise match a row whose CPF is blank.
  // Shorter text is padded to the 11 characters of the key.
  return !TRIM(cpf).empty() && master.seek(Value(PADR(cpf, 11)), false) && master.found();
}

// Works on the row `master` stands on, so the caller must first have placed it, for instance with
// a seek_taxpayer that returned true.
std::string held_by_terminal(const dbf::Table& master) {
  const std::vector<std::string> hold = hold_terminals(master);
  if (hold.empty()) return {};
  return cp1252("O contribuinte ") + cp850_to_cp1252(TRIM(master.get("NOMECONTR").as_text())) +
         cp1252(" está com a declaração aberta ") +
         (hold.size() > 1 ? cp1252("nos terminais ") : cp1252("no terminal ")) +
         terminals_text(hold) + cp1252(". Nada foi alterado para ele.");
}

}  // namespace kv
