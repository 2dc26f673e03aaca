// The CPF change. Its journal (in the program folder, one per terminal) names the folder,
// the two CPFs and the owners chosen for the dependants' gains; running the change again
// from it changes only the rows still under the old CPF, so a change cut short at any
// instant is finished by running it again.
#include "office/cpfchange.h"

#include <filesystem>
#include <memory>
#include <sstream>
#include <system_error>

#include "dbf/table.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/picture.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/journal_lines.h"
#include "storage/tables.h"
#include "sys/fs.h"
#include "sys/path.h"
#include "toolkit/messages.h"
#include "toolkit/paths.h"

namespace kv {
namespace fs = std::filesystem;

namespace {

std::string journal_file() { return cpf_change_journal(text_value(var::NUSU)); }

// A program-folder table with its catalogue orders, held alone; nullptr when it does not
// exist (nothing to change), with `failure` set when it exists and cannot be had.
std::unique_ptr<dbf::Table> hold_program_table(int number, sys::Failure& failure) {
  const std::string file = sys::resolve_case(native_path(catalogue_file(number) + ".DBF"));
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(file, ec))) return nullptr;
  dbf::Error error;
  auto t = dbf::Table::open(file, dbf::Mode::exclusive, error);
  if (!t) {
    failure = error.fault == dbf::Fault::busy
                  ? sys::Failure{cp1252("O arquivo ") + fs::path(file).filename().string() +
                                 cp1252(" está sendo usado em outro terminal. Nada foi trocado.")}
                  : as_failure(error);
    return nullptr;
  }
  const CatalogueEntry* e = catalogue_entry(number);
  const std::vector<std::string> bags = catalogue_bags(number);
  const std::string_view keys[] = {e->key1, e->key2, e->key3};
  std::size_t bag = 0;
  for (std::string_view key : keys) {
    if (key.empty() || bag >= bags.size()) continue;
    if (!t->open_order(sys::resolve_case(native_path(bags[bag++] + ".cdx")), key)) {
      failure = as_failure(t->error());
      return nullptr;
    }
  }
  return t;
}

bool put_rows(dbf::Table& t, const std::vector<std::int64_t>& rows, const CpfChange& c,
              const char* field, bool gains, sys::Failure& failure) {
  for (std::int64_t r : rows) {
    if (!t.go_to(r) || !t.lock_row()) {
      failure = as_failure(t.error());
      return false;
    }
    dbf::RowWrite w{{field, Value(PADR(c.new_cpf, 11))}};
    if (gains) {
      const std::string owner = TRIM(t.get("CPFALIEN").as_text());
      if (owner.empty() || owner == TRIM(c.old_cpf)) {
        w.set("CPFALIEN", Value(PADR(c.new_cpf, 11)));
      } else {
        auto chosen = c.gain_owners.find(r);
        const std::string to = chosen == c.gain_owners.end() || TRIM(chosen->second).empty()
                                   ? c.new_cpf
                                   : chosen->second;
        w.set("CPFALIEN", Value(PADR(to, 11)));
      }
    }
    if (!t.write(w)) {
      failure = as_failure(t.error());
      return false;
    }
  }
  if (!t.commit()) {
    failure = as_failure(t.error());
    return false;
  }
  t.unlock();
  return true;
}

// The change itself, over tables already held.
sys::Status apply(FolderTables& tables, std::vector<std::unique_ptr<dbf::Table>>& keepers,
                  const CpfChange& c) {
  sys::Failure failure;
  for (int n = 1; n <= 21; ++n) {
    dbf::Table& t = *tables.at(n);
    if (!put_rows(t, rows_of(t, c.old_cpf), c, "CPF", n == 7, failure)) return failure;
  }
  const std::vector<CpfKeeper>& list = program_cpf_keepers();
  for (std::size_t k = 0; k < keepers.size(); ++k) {
    if (!keepers[k]) continue;
    dbf::Table& t = *keepers[k];
    const int field = t.field_index(list[k].field);
    if (field < 0) continue;
    std::vector<std::int64_t> rows;
    // Natural order needs no index, and the rows are visited by number anyway.
    static_cast<void>(t.set_order(0));
    for (std::int64_t r = 1, count = t.record_count(); r <= count; ++r)
      if (t.go_to(r) && !t.deleted() && TRIM(t.field(field).as_text()) == TRIM(c.old_cpf))
        rows.push_back(r);
    if (!put_rows(t, rows, c, list[k].field, false, failure)) return failure;
  }
  return {};
}

// The rows of the two CPFs in every year table, which the change only moves between them.
std::map<int, std::int64_t> rows_of_both(FolderTables& tables, const CpfChange& c) {
  std::map<int, std::int64_t> rows;
  for (int n = 1; n <= 21; ++n) {
    dbf::Table& t = *tables.at(n);
    rows[n] =
        static_cast<std::int64_t>(rows_of(t, c.old_cpf).size() + rows_of(t, c.new_cpf).size());
  }
  return rows;
}

// Why finishing the change would merge two declarations or go on over rows that are no
// longer the taxpayer's (a journal left from a change long finished, one copied from
// elsewhere or written by hand): empty when his rows are as the change left them.
std::string foreign_rows(FolderTables& tables, const CpfChange& c) {
  dbf::Table& master = *tables.at(table::taxpayer_register);
  const std::string folder = path_text(c.folder);
  const bool has_old = seek_taxpayer(master, c.old_cpf);
  if (seek_taxpayer(master, c.new_cpf) && has_old)
    return cp1252("o CPF novo já é de outro contribuinte na pasta ") + folder + ": " +
           cp850_to_cp1252(TRIM(master.get("NOMECONTR").as_text())) + ".";
  if (!seek_taxpayer(master, c.new_cpf) && !has_old)
    return cp1252("nenhum dos dois CPFs está no cadastro da pasta ") + folder + ".";
  if (c.rows.empty()) return {};
  for (const auto& [n, count] : rows_of_both(tables, c)) {
    const auto began = c.rows.find(n);
    const std::int64_t expected = began == c.rows.end() ? 0 : began->second;
    if (count != expected)
      return cp1252("o arquivo ") + year_table_name(n) + cp1252(" tem ") + std::to_string(count) +
             cp1252(" linhas dos dois CPFs e tinha ") + std::to_string(expected) +
             cp1252(" quando ela começou.");
  }
  return {};
}

// The journal of a change that must not be finished, kept aside for the office to look
// at; the two CPFs are free again.
sys::Failure refuse_finish(const CpfChange& c, const std::string& why) {
  const std::string aside = journal_file() + ".recusado";
  std::error_code ec;
  fs::rename(journal_file(), aside, ec);
  return sys::Failure{cpf_change_text(c) + cp1252(" não foi terminada: ") + why + "\r\n" +
                      cp1252("Para não juntar duas declarações, nada foi trocado. O registro da") +
                      "\r\n" + cp1252("troca foi guardado como ") +
                      fs::path(aside).filename().string() +
                      cp1252(": confira os dados dos dois CPFs.")};
}

sys::Status run(const CpfChange& given, bool journal_written) {
  CpfChange c = given;
  FolderTables tables(c.folder);
  Notices notices;
  if (!hold_tables(tables, all_year_tables(), notices))
    return sys::Failure{notices.front().message + cp1252(" Nada foi trocado.")};
  std::vector<std::unique_ptr<dbf::Table>> keepers;
  for (const CpfKeeper& k : program_cpf_keepers()) {
    sys::Failure failure;
    keepers.push_back(hold_program_table(k.table, failure));
    if (!failure.message.empty()) return failure;
  }
  if (!journal_written) {
    // Under the tables' hold no other change of the folder can begin meanwhile.
    for (const std::string& cpf : {c.old_cpf, c.new_cpf})
      if (sys::Status held = cpf_change_hold(cpf); !held.ok()) return held;
    // One journal a terminal: a change of its own left unfinished ends before another begins.
    if (const std::optional<CpfChange> left = unfinished_cpf_change())
      return sys::Failure{cpf_change_text(*left) +
                          cp1252(" deste terminal não terminou: ela termina antes que outra "
                                 "troca comece.")};
    dbf::Table& master = *tables.at(table::taxpayer_register);
    if (!seek_taxpayer(master, c.old_cpf))
      return sys::Failure{cp1252("CPF original não encontrado. Confira o número digitado")};
    if (std::string held = held_by_terminal(master); !held.empty()) return sys::Failure{held};
    c.rows = rows_of_both(tables, c);
    if (sys::Status written = sys::write_file_atomic(journal_file(), cpf_change_journal_text(c));
        !written.ok())
      return written;
  } else if (const std::string why = foreign_rows(tables, c); !why.empty()) {
    return refuse_finish(c, why);
  }
  if (sys::Status done = apply(tables, keepers, c); !done.ok()) return done;
  std::error_code ec;
  fs::remove(journal_file(), ec);
  return {};
}

}  // namespace

const std::vector<CpfKeeper>& program_cpf_keepers() {
  static const std::vector<CpfKeeper> keepers = {
      {44, "CPF"}, {63, "CPF"}, {67, "CPFSAC"}, {73, "CPF"}, {80, "CPF"}};
  return keepers;
}

std::vector<DependantGain> dependant_gains(std::string_view folder, std::string_view old_cpf) {
  std::vector<DependantGain> gains;
  FolderTables tables(folder);
  Notices ignored;
  dbf::Table* t = tables.open(7, true, false, ignored);
  if (t == nullptr) return gains;
  for (std::int64_t r : rows_of(*t, old_cpf)) {
    if (!t->go_to(r)) continue;
    const std::string owner = TRIM(t->get("CPFALIEN").as_text());
    if (!owner.empty() && owner != TRIM(old_cpf)) gains.push_back({r, owner});
  }
  return gains;
}

std::string check_cpf_change(std::string_view folder, std::string_view old_cpf,
                             std::string_view new_cpf) {
  for (std::string_view cpf : {old_cpf, new_cpf})
    if (sys::Status held = cpf_change_hold(cpf); !held.ok()) return held.message();
  FolderTables tables(folder);
  Notices notices;
  dbf::Table* master = tables.open(9, true, false, notices);
  if (master == nullptr) return notices.empty() ? std::string() : notices.front().message;
  if (seek_taxpayer(*master, new_cpf))
    return cp1252("CPF novo já\u00a0 existente. Não é possível a troca");
  if (!seek_taxpayer(*master, old_cpf))
    return cp1252("CPF original não encontrado. Confira o número digitado");
  return {};
}

sys::Status change_cpf(const CpfChange& change) {
  const std::string problem = check_cpf_change(change.folder, change.old_cpf, change.new_cpf);
  if (!problem.empty()) return sys::Failure{problem};
  return run(change, false);
}

std::optional<CpfChange> unfinished_cpf_change() {
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(journal_file(), ec))) return std::nullopt;
  sys::Result<std::string> text = sys::read_file(journal_file(), 1u << 20, sys::Links::refuse);
  CpfChange c;
  if (!text || !parse_cpf_change_journal(text.value(), c)) return std::nullopt;
  return c;
}

sys::Status finish_cpf_change(const CpfChange& change) { return run(change, true); }

std::vector<std::string> unfinished_cpf_change_box(const CpfChange& c, const std::string& cause) {
  return {cpf_change_text(c) + cp1252(" não terminou:"), cause,
          cp1252("Ela fica registrada e será terminada ao entrar de novo no programa"),
          cp1252("neste terminal ou ao escolher Mudar CPF outra vez, resolvido o problema."),
          cp1252("Até lá nenhum dos dois CPFs pode ser aberto.")};
}

bool finish_interrupted_cpf_change(Notices& notices, Finished& finished) {
  bool set_aside = false;
  const std::optional<std::string> text =
      stopped_run_journal(journal_file(), "da troca de CPF interrompida", set_aside, notices);
  if (!text) return !set_aside;
  CpfChange c;
  if (!parse_cpf_change_journal(*text, c)) {
    set_journal_aside(journal_file(), "da troca de CPF interrompida", notices);
    return false;
  }
  sys::Status done = run(c, true);
  std::error_code ec;
  if (!done.ok() && !fs::exists(fs::symlink_status(journal_file(), ec))) {
    // Refused and set aside: the box says why.
    notices.push_back(done.failure());
    return false;
  }
  if (!done.ok()) {
    const std::vector<std::string> box = unfinished_cpf_change_box(c, done.message());
    std::string joined;
    for (const std::string& line : box) joined += (joined.empty() ? "" : " ") + line;
    notices.push_back({joined});
    return false;
  }
  finished.push_back({cpf_change_text(c) + cp1252(", interrompida, foi terminada:"),
                      cp1252("todos os dados do contribuinte estão no CPF novo.")});
  return true;
}

}  // namespace kv
