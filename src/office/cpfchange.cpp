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
#include "office/journal_lines.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/picture.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/tables.h"
#include "sys/fs.h"
#include "sys/path.h"
#include "toolkit/messages.h"
#include "toolkit/paths.h"

namespace kv {
namespace fs = std::filesystem;

namespace {

std::string journal_file() {
  return folder_native(text_value(var::ARQDEF)) + "MUDACPF" + text_value(var::NUSU) + ".JRN";
}

std::string text_of(const CpfChange& c) {
  std::ostringstream out;
  out << "pasta=" << folder_native(c.folder) << "\nantigo=" << c.old_cpf << "\nnovo=" << c.new_cpf
      << "\n";
  for (const auto& [row, owner] : c.gain_owners) out << "ganho=" << row << ":" << owner << "\n";
  out << "fim\n";
  return out.str();
}

bool parse(const std::string& text, CpfChange& c) {
  const bool complete =
      read_journal_lines(text, [&](const std::string& key, const std::string& value) {
        if (key == "pasta") c.folder = value;
        if (key == "antigo") c.old_cpf = value;
        if (key == "novo") c.new_cpf = value;
        if (key == "ganho") {
          const auto colon = value.find(':');
          if (colon != std::string::npos)
            c.gain_owners[std::stoll(value.substr(0, colon))] = value.substr(colon + 1);
        }
      });
  return complete && !c.folder.empty() && !c.old_cpf.empty() && !c.new_cpf.empty();
}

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

std::string cpf_text(const std::string& cpf) {
  return TRANSFORM(Value(TRIM(cpf)), "@R 999.999.999-99");
}

std::string change_text(const CpfChange& c) {
  return cp1252("A troca do CPF ") + cpf_text(c.old_cpf) + cp1252(" para ") + cpf_text(c.new_cpf);
}

sys::Status run(const CpfChange& c, bool journal_written) {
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
    dbf::Table& master = *tables.at(table::taxpayer_register);
    if (!seek_taxpayer(master, c.old_cpf))
      return sys::Failure{cp1252("CPF original não encontrado. Confira o número digitado")};
    if (std::string held = held_by_terminal(master); !held.empty()) return sys::Failure{held};
    if (sys::Status written = sys::write_file_atomic(journal_file(), text_of(c)); !written.ok())
      return written;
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
  if (!text || !parse(text.value(), c)) return std::nullopt;
  return c;
}

sys::Status finish_cpf_change(const CpfChange& change) { return run(change, true); }

std::vector<std::string> unfinished_cpf_change_box(const CpfChange& c, const std::string& cause) {
  return {change_text(c) + cp1252(" não terminou:"), cause,
          cp1252("Ela fica registrada e será terminada ao entrar de novo no programa"),
          cp1252("neste terminal ou ao escolher Mudar CPF outra vez, resolvido o problema."),
          cp1252("Até lá nenhum dos dois CPFs pode ser aberto.")};
}

std::vector<std::string> cpf_change_refusal(std::string_view cpf) {
  const std::string wanted = TRIM(cpf);
  if (wanted.empty()) return {};
  const std::string folder = folder_native(text_value(var::ARQDEF));
  sys::Result<std::vector<std::string>> names = sys::list_folder(folder, "MUDACPF*.JRN");
  if (!names) return {};
  for (const std::string& name : names.value()) {
    sys::Result<std::string> text = sys::read_file(folder + name, 1u << 20, sys::Links::refuse);
    CpfChange c;
    if (!text || !parse(text.value(), c)) continue;
    if (TRIM(c.old_cpf) != wanted && TRIM(c.new_cpf) != wanted) continue;
    const std::string terminal = name.size() >= 13 ? name.substr(7, name.size() - 11) : name;
    return {change_text(c) + cp1252(" não terminou"),
            cp1252("(pasta ") + path_text(c.folder) + cp1252(", terminal ") + terminal + ").",
            cp1252("Nenhum dos dois CPFs pode ser aberto até que ela termine: ela termina"),
            cp1252("quando o terminal ") + terminal +
                cp1252(" entrar de novo no programa ou escolher Mudar CPF.")};
  }
  return {};
}

bool finish_interrupted_cpf_change(Notices& notices, Finished& finished) {
  bool set_aside = false;
  const std::optional<std::string> text =
      stopped_run_journal(journal_file(), "da troca de CPF interrompida", set_aside, notices);
  if (!text) return !set_aside;
  CpfChange c;
  if (!parse(*text, c)) {
    set_journal_aside(journal_file(), "da troca de CPF interrompida", notices);
    return false;
  }
  sys::Status done = run(c, true);
  if (!done.ok()) {
    const std::vector<std::string> box = unfinished_cpf_change_box(c, done.message());
    std::string joined;
    for (const std::string& line : box) joined += (joined.empty() ? "" : " ") + line;
    notices.push_back({joined});
    return false;
  }
  finished.push_back({change_text(c) + cp1252(", interrompida, foi terminada:"),
                      cp1252("todos os dados do contribuinte estão no CPF novo.")});
  return true;
}

}  // namespace kv
