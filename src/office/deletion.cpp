// Deletion and recovery of taxpayers over the folder's deletion record. A record row
// names one row a deletion marks: the taxpayer, the table, the table's rewrite stamp (a
// pack or a restore changes it, and the row number then means nothing) and the row
// number; its state is "P" until the row is marked, "F" after. TIPO "E" is a deletion of
// the whole taxpayer (which the recovery can undo), "Z" one of his rural data only.
#include "office/deletion.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <system_error>
#include <thread>

#include "dbf/table.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/text.h"
#include "storage/holds.h"
#include "storage/tables.h"
#include "sys/path.h"
#include "toolkit/messages.h"
#include "toolkit/paths.h"

namespace kv {
namespace fs = std::filesystem;

namespace {

constexpr dbf::FieldDef kRecord[] = {
    {"CPF", 'C', 11, 0}, {"TABELA", 'N', 2, 0}, {"CARIMBO", 'N', 10, 0}, {"LINHA", 'N', 10, 0},
    {"TIPO", 'C', 1, 0}, {"ESTADO", 'C', 1, 0}, {"LOTE", 'N', 10, 0},
};

struct Entry {
  std::int64_t at = 0;  // the record's own row
  std::string cpf;
  int table = 0;
  std::uint32_t stamp = 0;
  std::int64_t row = 0;
  char kind = 'E';
  char state = 'P';
  long lot = 0;
};

std::unique_ptr<dbf::Table> open_record(std::string_view folder, bool exclusive, Notices& notices) {
  const std::string path = deletion_record_path(folder);
  dbf::Error error;
  std::error_code ec;
  if (!fs::exists(path, ec) && !dbf::Table::create(path, kRecord, error)) {
    notices.push_back(as_failure(error));
    return nullptr;
  }
  auto t = dbf::Table::open(path, exclusive ? dbf::Mode::exclusive : dbf::Mode::shared, error);
  if (!t) notices.push_back(as_failure(error));
  return t;
}

bool refused(dbf::Table& table, Notices& notices) {
  notices.push_back(as_failure(table.error()));
  return false;
}

// The entries of the record, in its order; false, the notice telling why, when the record
// cannot be read to its end: a deletion that went by part of its entries would mark or
// bring back part of a taxpayer.
bool read_entries(dbf::Table& record, std::vector<Entry>& all, Notices& notices) {
  all.clear();
  if (!record.each([&] {
        all.push_back({.at = record.recno(),
                       .cpf = TRIM(record.get("CPF").as_text()),
                       .table = static_cast<int>(record.get("TABELA").as_number()),
                       .stamp = static_cast<std::uint32_t>(record.get("CARIMBO").as_number()),
                       .row = static_cast<std::int64_t>(record.get("LINHA").as_number()),
                       .kind = LEFT(record.get("TIPO").as_text(), 1)[0],
                       .state = LEFT(record.get("ESTADO").as_text(), 1)[0],
                       .lot = static_cast<long>(record.get("LOTE").as_number())});
        return true;
      }))
    return refused(record, notices);
  return true;
}

// Whether the entry still names its row: the same file and the taxpayer's row there.
bool names_its_row(dbf::Table& table, const Entry& e) {
  return table.rewrite_stamp() == e.stamp && table.go_to(e.row) && !table.eof() &&
         TRIM(table.get("CPF").as_text()) == e.cpf;
}

// Marks the rows of the pending entries, and the rural marks of a "Z" deletion; the
// entries are "F" afterwards. The tables of the entries are open in `tables`.
bool mark_pending(dbf::Table& record, FolderTables& tables, Notices& notices) {
  std::vector<std::string> rural_done;
  std::vector<Entry> entries;
  if (!read_entries(record, entries, notices)) return false;
  for (const Entry& e : entries) {
    if (e.state != 'P') continue;
    dbf::Table* t = tables.at(e.table);
    if (t == nullptr) continue;
    if (names_its_row(*t, e) && !t->deleted()) {
      if (!t->lock_row() || !t->delete_row() || !t->commit()) return refused(*t, notices);
      t->unlock();
    }
    if (e.kind == 'Z' && std::find(rural_done.begin(), rural_done.end(), e.cpf) == rural_done.end())
      rural_done.push_back(e.cpf);
  }
  dbf::Table* master = tables.at(table::taxpayer_register);
  for (const std::string& cpf : rural_done) {
    if (master == nullptr || !seek_taxpayer(*master, cpf)) continue;
    if (!master->lock_row() ||
        !master->write({{"TEMRURAL", Value("N")}, {"ATV_BRASIL", Value(" ")}}, dbf::Commit::now))
      return refused(*master, notices);
    master->unlock();
  }
  if (!read_entries(record, entries, notices)) return false;
  for (const Entry& e : entries) {
    if (e.state != 'P') continue;
    if (!record.go_to(e.at) || !record.put("ESTADO", Value("F"))) return refused(record, notices);
  }
  if (!record.commit()) return refused(record, notices);
  return true;
}

// The batch in progress of this terminal (its CPFs), which only a stop leaves behind.
std::string batch_file() {
  return folder_native(text_value(var::ARQDEF)) + "EXCLUI" + text_value(var::NUSU) + ".LOT";
}

struct BatchRun {
  ~BatchRun() {
    std::error_code ec;
    fs::remove(batch_file(), ec);
  }
};

std::vector<int> deletion_tables(bool rural_only) {
  if (rural_only) return {15, 16, 17, 18, 19, 9};
  return all_year_tables();
}

// The tables of the deletion held; "Arquivos para exclusão em uso no Momento" heads the
// notice only when another terminal has one open: any other failure (a full disk, a table
// that does not read) is told as itself.
bool hold_for_deletion(FolderTables& tables, bool rural_only, Notices& notices) {
  for (int n : deletion_tables(rural_only)) {
    Notices why;
    bool busy = false;
    if (tables.open(n, n == table::taxpayer_register, true, why, &busy)) continue;
    tables.close_all();
    if (busy) notices.push_back({cp1252("Arquivos para exclusão em uso no Momento")});
    notices.insert(notices.end(), why.begin(), why.end());
    return false;
  }
  return true;
}

// The latest whole deletion of each CPF that can still be undone, as (cpf, lot).
std::map<std::string, long> undoable(const std::vector<Entry>& entries, dbf::Table& master) {
  std::map<std::string, long> latest;
  for (const Entry& e : entries)
    if (e.kind == 'E' && e.state == 'F' && e.table == 9)
      latest[e.cpf] = std::max(latest[e.cpf], e.lot);
  std::map<std::string, long> result;
  for (const auto& [cpf, lot] : latest) {
    // A taxpayer of that CPF lives in the folder again: his rows would mix with the ones
    // brought back.
    if (seek_taxpayer(master, cpf)) continue;
    for (const Entry& e : entries) {
      if (e.cpf != cpf || e.lot != lot || e.table != 9) continue;
      if (names_its_row(master, e) && master.deleted()) result[cpf] = lot;
    }
  }
  return result;
}

}  // namespace

std::string deletion_record_path(std::string_view folder) {
  return sys::resolve_case(folder_native(folder) + "EXCLUI" + text_value(var::CANOATUAL) + ".DBF");
}

DeletionResult delete_taxpayers(std::string_view folder, const std::vector<std::string>& cpfs,
                                bool rural_only, const DeletionProgress& progress) {
  DeletionResult result;
  FolderTables tables(folder);
  if (!hold_for_deletion(tables, rural_only, result.notices)) {
    result.failed = true;
    return result;
  }
  auto record = open_record(folder, true, result.notices);
  if (!record || !mark_pending(*record, tables, result.notices)) {
    result.failed = true;
    return result;
  }
  long lot = 0;
  std::vector<Entry> entries;
  if (!read_entries(*record, entries, result.notices)) {
    result.failed = true;
    return result;
  }
  for (const Entry& e : entries) lot = std::max(lot, e.lot);
  dbf::Table& master = *tables.at(table::taxpayer_register);
  const BatchRun batch_run;
  if (cpfs.size() > 1) {
    const BatchNote batch{
        .folder = folder_native(folder), .flag = rural_only, .cpfs = cpfs, .mark = lot};
    if (sys::Status noted = write_batch_note(batch_file(), batch); !noted.ok()) {
      result.notices.push_back(noted.failure());
      result.failed = true;
      return result;
    }
  }
  for (const std::string& cpf : cpfs) {
    // A CPF change left unfinished has his rows split between two CPFs.
    if (!free_of_cpf_change(cpf, result.notices)) continue;
    if (!seek_taxpayer(master, cpf)) continue;
    if (std::string held = held_by_terminal(master); !held.empty()) {
      result.notices.push_back({held});
      continue;
    }
    if (progress) progress(TRIM(cpf), TRIM(master.get("NOMECONTR").as_text()));
    ++lot;
    // Every row to be marked is written down first.
    for (int n : deletion_tables(rural_only)) {
      if (n == 9 && rural_only) continue;
      dbf::Table& t = *tables.at(n);
      for (std::int64_t row : rows_of(t, cpf)) {
        const dbf::RowWrite entry{{"CPF", Value(TRIM(cpf))},
                                  {"TABELA", Value(n)},
                                  {"CARIMBO", Value(static_cast<double>(t.rewrite_stamp()))},
                                  {"LINHA", Value(static_cast<double>(row))},
                                  {"TIPO", Value(rural_only ? "Z" : "E")},
                                  {"ESTADO", Value("P")},
                                  {"LOTE", Value(static_cast<double>(lot))}};
        if (!record->append([&] { return record->write(entry); })) {
          result.failed = true;
          refused(*record, result.notices);
          return result;
        }
      }
    }
    if (rural_only) {
      // The rural mark of the register goes with the rows: a "Z" entry names his
      // register row.
      const dbf::RowWrite entry{{"CPF", Value(TRIM(cpf))},
                                {"TABELA", Value(0)},
                                {"TIPO", Value("Z")},
                                {"ESTADO", Value("P")},
                                {"LOTE", Value(static_cast<double>(lot))}};
      if (!record->append([&] { return record->write(entry); })) {
        result.failed = true;
        refused(*record, result.notices);
        return result;
      }
    }
    if (!record->commit() || !mark_pending(*record, tables, result.notices)) {
      if (record->error()) refused(*record, result.notices);
      result.failed = true;
      return result;
    }
    ++result.deleted;
  }
  return result;
}

namespace {

// The rows a deletion of the folder recorded and did not mark, marked now.
bool mark_recorded(std::string_view folder, Notices& notices) {
  std::error_code ec;
  if (!fs::exists(deletion_record_path(folder), ec)) return true;
  auto record = open_record(folder, true, notices);
  if (!record) return false;
  std::vector<Entry> entries;
  if (!read_entries(*record, entries, notices)) return false;
  const bool pending =
      std::any_of(entries.begin(), entries.end(), [](const Entry& e) { return e.state == 'P'; });
  if (!pending) return true;
  FolderTables tables(folder);
  if (!hold_for_deletion(tables, false, notices)) return false;
  return mark_pending(*record, tables, notices);
}

}  // namespace

bool finish_interrupted_deletions(std::string_view folder, Notices& notices, Finished& finished) {
  if (!mark_recorded(folder, notices)) return false;
  const std::optional<BatchNote> batch =
      read_batch_note(batch_file(), "da exclusão interrompida", true, notices);
  if (!batch) return true;
  // A batch of another folder is finished when that folder is the current one.
  if (canonical_folder(batch->folder) != canonical_folder(folder) &&
      !mark_recorded(batch->folder, notices))
    return false;
  // Only what the folder shows is told: a taxpayer counts as deleted by the batch when
  // the deletion record holds his deletion of a lot after the batch's mark, and as left
  // when his register row (with rural data, for a rural deletion) is still there.
  std::set<std::string> deleted;
  {
    Notices ignored;
    std::vector<Entry> entries;
    auto record = open_record(batch->folder, false, ignored);
    if (record && read_entries(*record, entries, ignored)) {
      const std::set<std::string> listed(batch->cpfs.begin(), batch->cpfs.end());
      for (const Entry& e : entries)
        if (e.lot > batch->mark && e.state == 'F' && listed.count(e.cpf) &&
            (batch->flag ? e.kind == 'Z' && e.table == 0 : e.kind == 'E' && e.table == 9))
          deleted.insert(e.cpf);
    }
  }
  std::vector<std::string> left;
  {
    FolderTables tables(batch->folder);
    Notices ignored;
    dbf::Table* master = tables.exists(9) ? tables.open(9, true, false, ignored) : nullptr;
    for (const std::string& cpf : batch->cpfs) {
      if (master == nullptr || !seek_taxpayer(*master, cpf)) continue;
      if (batch->flag && TRIM(master->get("TEMRURAL").as_text()) != "S") continue;
      if (!deleted.count(cpf) && std::find(left.begin(), left.end(), cpf) == left.end())
        left.push_back(cpf);
    }
  }
  std::error_code ec;
  fs::remove(batch_file(), ec);
  const std::size_t done = deleted.size();
  if (done + left.size() == 0) return true;
  std::vector<std::string> box{
      cp1252(batch->flag ? "A exclusão dos dados da Atividade Rural de " : "A exclusão de ") +
          std::to_string(done + left.size()) +
          cp1252(done + left.size() == 1 ? " contribuinte foi interrompida"
                                         : " contribuintes foi interrompida"),
      cp1252("na pasta ") + path_text(batch->folder) + ":",
      std::to_string(done) + cp1252(done == 1 ? " foi excluído" : " foram excluídos") +
          (left.empty() ? cp1252(".") : cp1252("; estes não foram e continuam na pasta:"))};
  const std::vector<std::string> lines = taxpayer_lines(batch->folder, left, 8);
  box.insert(box.end(), lines.begin(), lines.end());
  finished.push_back(box);
  return true;
}

std::vector<std::string> recoverable_taxpayers(std::string_view folder) {
  Notices ignored;
  std::error_code ec;
  if (!fs::exists(deletion_record_path(folder), ec)) return {};
  auto record = open_record(folder, false, ignored);
  FolderTables tables(folder);
  dbf::Table* master = tables.open(9, true, false, ignored);
  if (!record || master == nullptr) return {};
  std::vector<Entry> entries;
  if (!read_entries(*record, entries, ignored)) return {};
  std::vector<std::string> cpfs;
  for (const auto& [cpf, lot] : undoable(entries, *master)) cpfs.push_back(cpf);
  return cpfs;
}

RecoveryResult recover_taxpayers(std::string_view folder) {
  RecoveryResult result;
  {
    FolderTables tables(folder);
    if (!hold_for_deletion(tables, false, result.notices)) {
      result.failed = true;
      return result;
    }
    auto record = open_record(folder, true, result.notices);
    if (!record) {
      result.failed = true;
      return result;
    }
    std::vector<Entry> entries;
    if (!read_entries(*record, entries, result.notices)) {
      result.failed = true;
      return result;
    }
    dbf::Table& master = *tables.at(table::taxpayer_register);
    for (const auto& [cpf, lot] : undoable(entries, master)) {
      // His CPF under a change left unfinished: he stays deleted until it ends.
      if (!free_of_cpf_change(cpf, result.notices)) continue;
      for (const Entry& e : entries) {
        if (e.cpf != cpf || e.lot != lot || e.kind != 'E') continue;
        dbf::Table& t = *tables.at(e.table);
        if (!names_its_row(t, e) || !t.deleted()) continue;
        if (!t.lock_row() || !t.recall() || !t.commit()) {
          result.failed = true;
          refused(t, result.notices);
          return result;
        }
        t.unlock();
        if (!record->go_to(e.at) || !record->delete_row()) {
          result.failed = true;
          refused(*record, result.notices);
          return result;
        }
      }
      ++result.recovered;
    }
    if (!record->commit() || !record->pack()) refused(*record, result.notices);
    // Each CPF keeps one register row: the first met in CPF order. The rows of a CPF that
    // a change left unfinished names are left as they are.
    std::set<std::string> changing;
    for (const CpfChange& c : held_cpf_changes())
      changing.insert({TRIM(c.old_cpf), TRIM(c.new_cpf)});
    std::string previous;
    std::vector<std::int64_t> repeated;
    for (bool more = master.go_top(); more && !master.eof(); more = master.skip(1)) {
      const std::string cpf = TRIM(master.get("CPF").as_text());
      if (cpf == previous && !changing.count(cpf)) repeated.push_back(master.recno());
      previous = cpf;
    }
    for (std::int64_t row : repeated) {
      if (!master.go_to(row) || !master.lock_row() || !master.delete_row() || !master.commit()) {
        result.failed = true;
        refused(master, result.notices);
        return result;
      }
      master.unlock();
      ++result.duplicates_removed;
    }
  }
  // The pack needs the register alone: tried for 5 seconds, skipped otherwise.
  FolderTables tables(folder);
  for (int tries = 0; tries < 10 && !result.packed; ++tries) {
    Notices busy;
    bool in_use = false;
    if (dbf::Table* master = tables.open(9, false, false, busy, &in_use)) {
      result.packed = master->pack();
      if (!result.packed) refused(*master, result.notices);
      break;
    }
    if (!in_use) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  return result;
}

}  // namespace kv
