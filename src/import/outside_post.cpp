// One taxpayer posted through the working copies: load, the importer's changes, save.
#include "import/outside_post.h"

#include <cerrno>
#include <filesystem>

#include "dbf/workspace.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/folders.h"
#include "toolkit/paths.h"
#include "workspace/copies.h"
#include "workspace/declaration.h"

namespace kv {

namespace fs = std::filesystem;

namespace {

// Keeps just the message text of each failure, as the callers' notes are plain strings.
void take(std::vector<std::string>& notes, const Notices& notices) {
  for (const sys::Failure& f : notices) notes.push_back(f.message);
}

}  // namespace

// Leaves the register unfiltered, in order 1 and standing on the row found. False covers both a
// register that would not open and a CPF without a row, and `name` is then left as it was.
bool registered_taxpayer(const std::string& cpf, std::string* name) {
  dbf::Table* master = open_master();
  if (!master) return false;
  master->clear_filter();
  master->set_order(1);
  if (!seek_found(*master, Value(cpf))) return false;
  if (name) *name = TRIM(master->get("NOMECONTR").as_text());
  return true;
}

// The three folder variables are read here, before find can change folder, so the destructor has
// the values to return to.
FolderReturn::FolderReturn()
    : locarq_(text_value(var::LOCARQ)),
      rota_(text_value(var::ROTA)),
      rotadoano_(text_value(var::ROTADOANO)) {}

FolderReturn::~FolderReturn() {
  if (!moved_) return;
  // Area 9 is closed while the other folder is still current, before the folder changes below.
  work_areas().close(9);
  // The folder list's row of the folder current before makes it current again, as the
  // search made the other one; a folder not on the list is put back by hand.
  if (dbf::Table* list = work_areas().at(50)) {
    // TROCASIM runs only on a row whose directory matches. If it answers no, the scan goes on, and
    // the end of the list leads to the restore by hand below.
    for (list->go_top(); !list->eof(); list->skip(1))
      if (BAR_DIR(TRIM(list->get("DIRETOR").as_text())) == locarq_ && TROCASIM(0)) return;
  }
  put_value(var::LOCARQ, Value(locarq_));
  put_value(var::ROTA, Value(rota_));
  put_value(var::ROTADOANO, Value(rotadoano_));
  work_areas().default_folder = native_path(rota_);
  // A destructor cannot act on a refusal, and MUDADIR has told it in its box.
  static_cast<void>(MUDADIR(BAR_FORA(locarq_)));
}

// The search is given the CPF through a program variable, by name, not as an argument. Its answer
// is kept in moved_, which decides whether the destructor has a folder to restore.
bool FolderReturn::find(const std::string& cpf) {
  RT().vars.assign("CPFBUSCA", Value(cpf), Where::program);
  moved_ = BUSCA_OUTRO("CPFBUSCA", 1, 0);
  return moved_;
}

bool has_rows(int table, const std::string& cpf) {
  CatalogueTable t(table, CatalogueTable::keep_if_open);
  if (!t) return false;
  t->clear_filter();
  // Order 0 walks the rows in their physical order, without an index. The CPF is compared exactly,
  // untrimmed, so it must be passed in the form the table stores.
  t->set_order(0);
  for (t->go_top(); !t->eof(); t->skip(1))
    if (t->get("CPF").as_text() == cpf) return true;
  return false;
}

bool post_taxpayer(const std::string& cpf, const std::string& name,
                   const std::function<bool(Declaration&, std::vector<std::string>&)>& build,
                   std::vector<std::string>& notes) {
  // Asked before the register is opened or anything is loaded, so a refusal here needs no cleanup.
  if (!free_of_cpf_change(cpf, {}, notes)) return false;
  dbf::Table* master = open_master();
  if (!master) {
    notes.push_back(cp1252("O cadastro da pasta não abriu"));
    return false;
  }
  master->clear_filter();
  master->set_order(1);
  const bool registered = seek_found(*master, Value(cpf));
  if (registered) {
    // A declaration open on another terminal may be half edited there: it is left alone.
    if (const std::string hold = ALLTRIM(master->get("NUSUAT").as_text());
        !hold.empty() && hold != ALLTRIM(text_value(var::NUSU))) {
      notes.push_back(cp1252("O CPF ") + cpf + cp1252(" está aberto no terminal ") + hold);
      return false;
    }
  }
  Declaration d(11);
  // The load takes no CPF argument, so the CPF is put first. It is put again after the load,
  // before the importer's changes see the declaration.
  d.put("CPF", Value(cpf));
  Notices notices;
  if (!load_declaration(registered ? 1 : 0, notices)) {
    take(notes, notices);
    d.close_copies();
    return false;
  }
  d.put("CPF", Value(cpf));
  if (!registered) d.put("NOMECONTR", Value(name));
  bool built = build(d, notes);
  // The save is tried only after `build` succeeds, and a refused save turns `built` false, so both
  // cases leave by the one exit below.
  if (built && !save_tables(2, nullptr, notices)) built = false;
  take(notes, notices);
  if (!built) {
    if (d.held()) release_hold();
    d.close_copies();
    return false;
  }
  d.close_copies();
  return true;
}

void post_file_taxpayer(ImportOutcome& outcome, const std::string& file, const std::string& cpf,
                        const std::string& name,
                        const std::function<bool(Declaration&, std::vector<std::string>&)>& build) {
  std::vector<std::string> notes;
  const bool posted = post_taxpayer(cpf, name, build, notes);
  for (const std::string& n : notes) outcome.notes.push_back(file + ": " + n);
  if (posted) {
    ++outcome.converted;
  } else {
    outcome.notes.push_back(file + cp1252(": não convertido"));
    ++outcome.not_converted;
  }
}

// The numbers are gathered before the caller changes anything, so he may delete or append while
// walking them. With rows 1 to 3 and row 2 deleted the result is 1 and 3. The table is left
// unfiltered and off its former row: go_to comes before any read.
std::vector<std::int64_t> copy_rows(dbf::Table& t) {
  t.clear_filter();
  std::vector<std::int64_t> rows;
  for (std::int64_t r = 1; r <= t.record_count(); ++r) {
    t.go_to(r);
    if (!t.deleted()) rows.push_back(r);
  }
  return rows;
}

sys::Result<std::string> origin_file(const std::string& folder, const std::string& name) {
  const sys::Failure refused{cp1252("O nome ") + name +
                             cp1252(" não é de um arquivo da pasta de origem")};
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
      name.find('\\') != std::string::npos || name.find('\0') != std::string::npos)
    return refused;
  std::error_code ec;
  const fs::path path = fs::path(folder) / name;
  // symlink_status looks at the entry itself and does not follow it, so a link to a regular file
  // is not taken for one and falls under the refusal below.
  const fs::file_status status = fs::symlink_status(path, ec);
  // A file gone since the folder was listed cannot be opened: said as the system says it.
  if (status.type() == fs::file_type::not_found)
    return sys::Failure{cp1252("O arquivo ") + name + cp1252(": arquivo ou pasta não encontrado"),
                        ENOENT};
  if (!fs::is_regular_file(status)) return refused;
  return path.string();
}

}  // namespace kv
