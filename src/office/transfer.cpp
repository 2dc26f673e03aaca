// The transfer of declarations between taxpayer folders. Each taxpayer goes in two
// phases under this terminal's transfer journal (a folder in the program folder):
//   copy   - for each table of the set the destination's rows of the CPF are replaced,
//            in one set of journaled replacements (storage/journal.h: each table under
//            its own journal, their forced writes shared), by what the destination must hold:
//            the origin's rows, after the destination's own rows when adding to a table
//            of several sets (kept beforehand in the journal folder); then the register
//            row is written. The origin is not touched, so this phase can run again.
//   delete - when moving, the origin's rows of the CPF are deleted, and (when the whole
//            declaration moves) his register row, all forced together before the journal
//            goes. Deleting again deletes nothing more.
// The journal names the phase, so a run cut short is finished by running its phase again.
#include "office/transfer.h"

#include <filesystem>
#include <memory>
#include <sstream>
#include <system_error>

#include "dbf/table.h"
#include "rt/date.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/text.h"
#include "storage/holds.h"
#include "storage/journal.h"
#include "storage/journal_lines.h"
#include "sys/fs.h"
#include "toolkit/messages.h"
#include "toolkit/paths.h"

namespace kv {
namespace fs = std::filesystem;

namespace {

TransferStopHook stop_hook = nullptr;

struct Journal {
  std::string from, to;  // Linux folders
  std::string cpf;
  std::vector<int> tables;
  bool add = false;
  bool move = false;
  bool whole = true;  // the whole declaration moves: the origin's register row goes too
  std::string phase;  // "copia" or "apaga"
};

std::string journal_folder() {
  return folder_native(text_value(var::ARQDEF)) + "TRANSF" + text_value(var::NUSU) + "/";
}
std::string journal_file() { return journal_folder() + "TRANSF.JRN"; }
// The batch in progress, beside the journal folder (which each taxpayer clears).
std::string batch_file() {
  return folder_native(text_value(var::ARQDEF)) + "TRANSF" + text_value(var::NUSU) + ".LOT";
}

// The batch's note goes when the run ends, however it ends; only a stop leaves it.
struct BatchRun {
  ~BatchRun() {
    std::error_code ec;
    fs::remove(batch_file(), ec);
  }
};
std::string kept_rows(int number) { return journal_folder() + "D" + STRZERO(number, 2) + ".DBF"; }

std::string text_of(const Journal& j) {
  std::ostringstream out;
  out << "origem=" << j.from << "\ndestino=" << j.to << "\ncpf=" << j.cpf << "\ntabelas=";
  for (std::size_t i = 0; i < j.tables.size(); ++i) out << (i ? "," : "") << j.tables[i];
  out << "\nsoma=" << j.add << "\nmove=" << j.move << "\ntudo=" << j.whole << "\nfase=" << j.phase
      << "\nfim\n";
  return out.str();
}

bool parse(const std::string& text, Journal& j) {
  const bool complete =
      read_journal_lines(text, [&](const std::string& key, const std::string& value) {
        if (key == "origem") j.from = value;
        if (key == "destino") j.to = value;
        if (key == "cpf") j.cpf = value;
        if (key == "soma") j.add = value == "1";
        if (key == "move") j.move = value == "1";
        if (key == "tudo") j.whole = value == "1";
        if (key == "fase") j.phase = value;
        if (key == "tabelas") {
          std::istringstream list(value);
          for (std::string n; std::getline(list, n, ',');)
            if (!n.empty()) j.tables.push_back(std::stoi(n));
        }
      });
  return complete && !j.from.empty() && !j.to.empty() && !j.cpf.empty() &&
         (j.phase == "copia" || j.phase == "apaga");
}

bool write_journal(const Journal& j, Notices& notices) {
  std::error_code ec;
  fs::create_directories(journal_folder(), ec);
  sys::Status written = sys::write_file_atomic(journal_file(), text_of(j));
  if (!written.ok()) notices.push_back(written.failure());
  return written.ok();
}

void clear_journal_folder() {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(journal_folder(), ec))
    if (entry.is_regular_file(ec)) fs::remove(entry.path(), ec);
}

bool failed(dbf::Table& table, Notices& notices) {
  notices.push_back(as_failure(table.error()));
  return false;
}

std::vector<dbf::FieldDef> structure_of(const dbf::Table& table) {
  std::vector<dbf::FieldDef> fields;
  for (const dbf::Field& f : table.fields())
    fields.push_back({f.name, f.type, f.width, f.decimals});
  return fields;
}

// The rows of the CPF of an open table (CPF order current) into a new table at `path`:
// forced to the disk when the journal needs them after a stop (the destination's rows an
// addition keeps), written as scratch otherwise (rebuilt from the origin when needed).
bool copy_rows(dbf::Table& table, const std::string& cpf, const std::string& path, bool durable,
               Notices& notices) {
  const int field = table.field_index("CPF");
  const std::string key = TRIM(cpf);
  if (!table.seek(Value(key), false)) return failed(table, notices);
  const dbf::Condition same = [field, key](const RowView& row) {
    return TRIM(row.field(field).as_text()) == key;
  };
  if (!(durable ? table.copy_to(path, {}, same) : table.copy_to_scratch(path, {}, same)))
    return failed(table, notices);
  return true;
}

// What the destination table must hold of the CPF, built in a scratch table of the journal
// folder (rebuilt from the origin if the copy runs again): the origin's rows, after the
// destination's own when adding to a table of several sets. Null when neither side has a
// row of him (the table is left as it is) and, after a notice, when it could not be built.
std::unique_ptr<dbf::Table> rows_for(FolderTables& from, FolderTables& to, const Journal& j, int n,
                                     bool& failed_here, Notices& notices) {
  dbf::Table* origin = from.at(n);
  dbf::Table* dest = to.at(n);
  std::error_code ec;
  const bool kept = j.add && !one_set_table(n) && fs::exists(kept_rows(n), ec);
  const bool incoming = !rows_of(*origin, j.cpf).empty();
  if (!kept && !incoming && rows_of(*dest, j.cpf).empty()) return nullptr;
  failed_here = true;
  const std::string work = journal_folder() + "W" + STRZERO(n, 2) + ".DBF";
  const std::string arriving = journal_folder() + "O.DBF";
  dbf::Error error;
  fs::remove(work, ec);
  if (!dbf::Table::create_scratch(work, structure_of(*dest), error)) {
    notices.push_back(as_failure(error));
    return nullptr;
  }
  auto rows = dbf::Table::open(work, dbf::Mode::exclusive, error);
  if (!rows) {
    notices.push_back(as_failure(error));
    return nullptr;
  }
  if (kept && !rows->append_from(kept_rows(n))) {
    failed(*rows, notices);
    return nullptr;
  }
  if (incoming) {
    if (!copy_rows(*origin, j.cpf, arriving, false, notices)) return nullptr;
    if (!rows->append_from(arriving)) {
      failed(*rows, notices);
      return nullptr;
    }
  }
  if (!rows->set_order(0)) {
    failed(*rows, notices);
    return nullptr;
  }
  failed_here = false;
  return rows;
}

// Every table of the set in the destination gets what it must hold of the CPF, in one set
// of journaled replacements (their forced writes shared).
bool copy_tables(FolderTables& from, FolderTables& to, const Journal& j, Notices& notices) {
  std::vector<std::unique_ptr<dbf::Table>> rows;
  ReplacementSet set;
  for (int n : j.tables) {
    bool failed_here = false;
    rows.push_back(rows_for(from, to, j, n, failed_here, notices));
    if (failed_here) return false;
    dbf::Table* dest = to.at(n);
    if (rows.back()) set.add(*dest, PADR(j.cpf, 11), *rows.back(), journal_path(dest->path()));
  }
  if (!set.run(notices)) return false;
  if (stop_hook)
    for (int n : j.tables) stop_hook(n);
  return true;
}

// The destination's register row of the CPF gets every field of the origin's.
bool copy_register(FolderTables& from, FolderTables& to, const Journal& j, Notices& notices) {
  dbf::Table* origin = from.at(9);
  dbf::Table* dest = to.at(9);
  if (!seek_taxpayer(*origin, j.cpf)) return true;  // written already, and its row gone
  dbf::RowWrite row(dbf::RowWrite::Absent::pass_over);
  for (int i = 0; i < origin->field_count(); ++i) row.set(origin->field_name(i), origin->field(i));
  if (seek_taxpayer(*dest, j.cpf)) {
    if (!dest->lock_row() || !dest->write(row, dbf::Commit::now)) return failed(*dest, notices);
    dest->unlock();
    return true;
  }
  if (!dest->append([&] { return dest->write(row); }) || !dest->commit())
    return failed(*dest, notices);
  dest->unlock();
  return true;
}

// The origin's rows of the CPF marked deleted in the table, under its lock, written but
// not forced (delete_origin forces the tables together). `marked` takes the table.
bool delete_rows(dbf::Table& table, const std::string& cpf, std::vector<dbf::Table*>& marked,
                 Notices& notices) {
  const std::vector<std::int64_t> rows = rows_of(table, cpf);
  if (rows.empty()) return true;
  if (!table.lock_file()) return failed(table, notices);
  marked.push_back(&table);
  for (std::int64_t r : rows)
    if (!table.go_to(r) || !table.delete_row()) return failed(table, notices);
  return table.write_pending() || failed(table, notices);
}

// The origin's rows of the CPF deleted in every table of the set (and his register row when
// the whole declaration moves), all forced before the journal can go.
bool delete_origin(FolderTables& from, const Journal& j, Notices& notices) {
  std::vector<dbf::Table*> marked;
  bool ok = true;
  for (int n : j.tables)
    if (ok) ok = delete_rows(*from.at(n), j.cpf, marked, notices);
  if (ok && j.whole) ok = delete_rows(*from.at(9), j.cpf, marked, notices);
  ok = ok && force_tables(marked, notices);
  for (dbf::Table* t : marked) t->unlock();
  return ok;
}

// Runs the journal's phase and the ones after it; the journal is removed at the end.
bool run_phases(FolderTables& from, FolderTables& to, Journal& j, Notices& notices) {
  if (j.phase == "copia") {
    if (!copy_tables(from, to, j, notices)) return false;
    if (!copy_register(from, to, j, notices)) return false;
    if (j.move) {
      j.phase = "apaga";
      if (!write_journal(j, notices)) return false;
    }
  }
  if (j.move && !delete_origin(from, j, notices)) return false;
  std::error_code ec;
  fs::remove(journal_file(), ec);
  clear_journal_folder();
  fs::remove(journal_folder(), ec);
  return true;
}

std::vector<int> with_register(std::vector<int> tables) {
  tables.push_back(9);
  return tables;
}

// The destination's rows of the CPF in the tables that an addition keeps, put aside in
// the journal folder before the journal names them.
bool keep_destination_rows(FolderTables& to, const Journal& j, Notices& notices) {
  std::error_code ec;
  fs::create_directories(journal_folder(), ec);
  clear_journal_folder();
  if (!j.add) return true;
  for (int n : j.tables) {
    if (one_set_table(n) || rows_of(*to.at(n), j.cpf).empty()) continue;
    if (!copy_rows(*to.at(n), j.cpf, kept_rows(n), true, notices)) return false;
  }
  return true;
}

}  // namespace

std::vector<int> transfer_tables(int movpart) {
  std::vector<int> tables;
  for (int n = 1; n <= 21; ++n) {
    if (n == 9) continue;
    if (movpart == 2 && n > 14 && n != 20) continue;
    if (movpart == 3 && n < 15) continue;
    tables.push_back(n);
  }
  return tables;
}

bool one_set_table(int number) { return number == 1 || number == 3 || number == 12 || number > 15; }

void set_transfer_stop_hook(TransferStopHook hook) { stop_hook = hook; }

TransferResult transfer_taxpayers(const TransferJob& job, const TransferProgress& progress) {
  TransferResult result;
  FolderTables from(job.from), to(job.to);
  const std::vector<int> tables = transfer_tables(job.movpart);
  if (!hold_tables(from, with_register(tables), result.notices) ||
      !hold_tables(to, with_register(tables), result.notices)) {
    result.failed = true;
    return result;
  }
  if (to.at(9)->field_index("HORAFIM") < 0) {
    result.notices.push_back({cp1252("O arquivo ") + year_table_name(9) +
                              cp1252(" não está atualizado. Faça a atualização para fazer a "
                                     "transferência")});
    result.failed = true;
    return result;
  }
  const BatchRun batch_run;
  BatchNote batch{.folder = from.folder(), .to = to.folder(), .flag = job.move, .cpfs = job.cpfs};
  for (std::size_t at = 0; at < job.cpfs.size(); ++at) {
    const std::string& cpf = job.cpfs[at];
    dbf::Table& origin = *from.at(9);
    dbf::Table& dest = *to.at(9);
    // A CPF change left unfinished has his rows split between two CPFs.
    if (!free_of_cpf_change(cpf, result.notices)) continue;
    if (!seek_taxpayer(origin, cpf)) continue;
    const std::string name = TRIM(origin.get("NOMECONTR").as_text());
    if (std::string held = held_by_terminal(origin); !held.empty()) {
      result.notices.push_back({held});
      continue;
    }
    const bool there = seek_taxpayer(dest, cpf);
    if (there && job.existing == Existing::skip) {
      ++result.skipped;
      continue;
    }
    if (there) {
      if (std::string held = held_by_terminal(dest); !held.empty()) {
        result.notices.push_back({held});
        continue;
      }
    }
    if (progress && !progress(cpf, name)) {
      result.stopped = true;
      break;
    }
    batch.at = at;
    if (sys::Status noted = write_batch_note(batch_file(), batch); !noted.ok()) {
      result.notices.push_back(noted.failure());
      result.failed = true;
      break;
    }
    Journal j{.from = from.folder(),
              .to = to.folder(),
              .cpf = TRIM(cpf),
              .tables = tables,
              .add = job.existing == Existing::add,
              .move = job.move,
              .whole = job.movpart == 1,
              .phase = "copia"};
    if (!keep_destination_rows(to, j, result.notices) || !write_journal(j, result.notices) ||
        !run_phases(from, to, j, result.notices)) {
      result.failed = true;
      break;
    }
    ++result.transferred;
  }
  return result;
}

namespace {

// The taxpayers of a stopped batch that did not go: those after the one in progress,
// and that one too when the destination has no register row of his.
std::vector<std::string> not_reached(const BatchNote& batch, bool current_done) {
  std::vector<std::string> left;
  for (std::size_t i = batch.at + (current_done ? 1 : 0); i < batch.cpfs.size(); ++i)
    left.push_back(batch.cpfs[i]);
  return left;
}

bool in_register(const std::string& folder, const std::string& cpf) {
  FolderTables tables(folder);
  Notices ignored;
  dbf::Table* master = tables.exists(9) ? tables.open(9, true, false, ignored) : nullptr;
  return master != nullptr && seek_taxpayer(*master, cpf);
}

}  // namespace

bool finish_interrupted_transfer(Notices& notices, Finished& finished) {
  const std::optional<BatchNote> batch =
      read_batch_note(batch_file(), "da transferência interrompida", false, notices);
  bool set_aside = false;
  const std::optional<std::string> text =
      stopped_run_journal(journal_file(), "da transferência interrompida", set_aside, notices);
  if (!text && set_aside) return false;
  std::vector<std::string> box;
  if (text) {
    Journal j;
    if (!parse(*text, j)) {
      set_journal_aside(journal_file(), "da transferência interrompida", notices);
      return false;
    }
    {
      FolderTables from(j.from), to(j.to);
      if (!hold_tables(from, with_register(j.tables), notices) ||
          !hold_tables(to, with_register(j.tables), notices) || !run_phases(from, to, j, notices))
        return false;
    }
    const std::vector<std::string> who = taxpayer_lines(j.to, {j.cpf}, 1);
    box.push_back(cp1252(j.move ? "A transferência interrompida de " : "A cópia interrompida de ") +
                  who.front() + cp1252(" foi terminada:"));
    box.push_back(cp1252("a declaração está inteira na pasta ") + path_text(j.to));
  }
  if (batch) {
    const bool current_done =
        text.has_value() || (!batch->cpfs.empty() && batch->at < batch->cpfs.size() &&
                             in_register(batch->to, batch->cpfs[batch->at]) &&
                             (!batch->flag || !in_register(batch->folder, batch->cpfs[batch->at])));
    // Only those the origin's register still has are told as left there.
    std::vector<std::string> left;
    for (const std::string& cpf : not_reached(*batch, current_done))
      if (in_register(batch->folder, cpf)) left.push_back(cpf);
    if (!left.empty()) {
      if (box.empty())
        box.push_back(cp1252("A transferência para a pasta ") + path_text(batch->to) +
                      cp1252(" foi interrompida."));
      box.push_back(std::to_string(left.size()) +
                    cp1252(left.size() == 1 ? " contribuinte marcado não foi transferido"
                                            : " contribuintes marcados não foram transferidos") +
                    cp1252(" e continua") + (left.size() == 1 ? "" : "m") + cp1252(" na pasta ") +
                    path_text(batch->folder) + ":");
      const std::vector<std::string> lines = taxpayer_lines(batch->folder, left, 8);
      box.insert(box.end(), lines.begin(), lines.end());
    }
    std::error_code ec;
    fs::remove(batch_file(), ec);
  }
  if (!box.empty()) finished.push_back(box);
  return true;
}

int mark_by_status(dbf::Table& master, int status) {
  int marked = 0;
  const bool ok = master.each([&] {
    const bool mark = static_cast<int>(master.get("ESTATUS").as_number()) == status;
    marked += mark;
    return master.lock_row() && master.put("IMPRE", Value(mark ? "S" : "N"));
  });
  master.unlock();
  return ok ? marked : -1;
}

int mark_by_closing(dbf::Table& master, std::string_view date, std::string_view hhmm) {
  int marked = 0;
  const bool ok = master.each([&] {
    const Value closed = master.get("DATAFIM");
    const std::string day = closed.is_date() ? DTOS(closed.as_date()) : std::string();
    const bool mark = day == date && LEFT(master.get("HORAFIM").as_text(), 5) >= hhmm;
    marked += mark;
    return master.lock_row() && master.put("IMPRE", Value(mark ? "S" : "N"));
  });
  master.unlock();
  return ok ? marked : -1;
}

sys::Result<std::vector<std::string>> marked_cpfs(dbf::Table& master, bool rural_only) {
  std::vector<std::string> cpfs;
  const bool read = master.each([&] {
    if (TRIM(master.get("IMPRE").as_text()) == "S" &&
        (!rural_only || TRIM(master.get("TEMRURAL").as_text()) == "S"))
      cpfs.push_back(TRIM(master.get("CPF").as_text()));
    return true;
  });
  if (!read) return as_failure(master.error());
  return cpfs;
}

}  // namespace kv
