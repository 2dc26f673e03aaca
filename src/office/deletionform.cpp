// Deletion and recovery from the menu (code 16): one taxpayer chosen through the
// taxpayer selection, several marked in the selection grid (all their data or only their
// rural activity), and the recovery of the deleted ones. The work is deletion.h's; this
// file asks and tells.
#include "dbf/table.h"
#include "dbf/workspace.h"
#include "grid/grid.h"
#include "office/deletion.h"
#include "office/forms.h"
#include "office/office.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/picture.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/folders.h"
#include "storage/locks.h"
#include "storage/tables.h"
#include "toolkit/messages.h"
#include "toolkit/paths.h"

namespace kv {
namespace {

TaxpayerChooser taxpayer_chooser = nullptr;

std::string folder() { return TRIM(text_value(var::LOCARQ)); }
std::string plural(std::size_t n, std::string_view many) {
  return n > 1 ? std::string(many) : std::string();
}

// The register of the current folder is closed while the deletion holds the folder, and
// opened again afterwards with the current CPF cleared.
void reopen_register() {
  put_value(var::CPF, Value(std::string(11, ' ')));
  // A refusal to open the register again has been told in its box.
  static_cast<void>(MUDADIR(folder()));
}

void run_deletion(const std::vector<std::string>& cpfs, bool rural_only) {
  FECHA_TODO();
  work_areas().close(table::taxpayer_register);
  // The progress frame names each taxpayer as his rows go.
  const std::string doing = rural_only ? cp850("Excluindo os dados da Atividade Rural...")
                                       : cp850("Excluindo os dados...");
  const DeletionResult r = delete_taxpayers(
      folder(), cpfs, rural_only, [&doing](const std::string& cpf, const std::string& name) {
        office_forms::progress(TRANSFORM(Value(cpf), "@R 999.999.999-99"), name, doing);
      });
  close_message_window();
  office_forms::show_all(r.notices);
  reopen_register();
}

void delete_one(const std::string& title) {
  if (taxpayer_chooser == nullptr) return;
  const std::string cpf = taxpayer_chooser();
  if (cpf.empty()) return;
  dbf::Table* master = work_areas().at(table::taxpayer_register);
  std::string name;
  // Looked for in the CPF order: the register stands in the name order at the main menu.
  if (master != nullptr && master->set_order(1) && seek_found(*master, Value(PADR(cpf, 11))))
    name = LEFT(TRIM(master->get("NOMECONTR").as_text()), 20);
  if (!ask_afresh(
          {cp1252("Confirma exclusao do CPF ") + TRANSFORM(Value(cpf), "@R 999.999.999-99"),
           cp1252("Nome:") + cp850_to_cp1252(name), cp1252("Na pasta ") + path_text(folder())},
          title))
    return;
  FECHA_TODO();
  work_areas().close(table::taxpayer_register);
  const DeletionResult r = delete_taxpayers(folder(), {cpf}, false);
  office_forms::show_all(r.notices);
  if (r.deleted == 1) inform(cp1252("Excluida a declaração de ") + cp850_to_cp1252(name));
  reopen_register();
}

void delete_marked(bool rural_only, std::string_view title) {
  dbf::Table* master = work_areas().at(table::taxpayer_register);
  if (master == nullptr) return;
  master->clear_filter();
  if (!master->go_top() || master->eof()) {
    AVISOSN(cp1252("Não há registro para ser selecionado"), AV_ERROR);
    return;
  }
  bool any_rural = false;
  const bool cleared = master->each([&] {
    any_rural = any_rural || TRIM(master->get("TEMRURAL").as_text()) == "S";
    return master->lock_row() && master->put("IMPRE", Value("N"));
  });
  master->unlock();
  if (!cleared) {
    show_failure(master->error());
    return;
  }
  if (rural_only && any_rural && !master->set_filter("TEMRURAL=='S'")) {
    show_failure(master->error());
    return;
  }
  put_value(var::OPCAO_1, Value(16));
  master->go_top();
  work_areas().select(table::taxpayer_register);
  edit_titled_grid(51, 0, title);
  std::vector<std::string> cpfs;
  // A register that fails to read part-way gives fewer CPFs, and the question below names
  // how many: nothing goes that the user has not counted.
  static_cast<void>(master->each([&] {
    if (TRIM(master->get("IMPRE").as_text()) == "S")
      cpfs.push_back(TRIM(master->get("CPF").as_text()));
    return true;
  }));
  master->clear_filter();
  if (cpfs.empty()) return;
  if (!ask_afresh({cp1252("Confirma a Exclusão de ") + std::to_string(cpfs.size()) +
                       cp1252(" contribuinte") + plural(cpfs.size(), "s") + "?",
                   cp1252("da pasta ") + path_text(folder())},
                  cp1252(title)))
    return;
  run_deletion(cpfs, rural_only);
}

void offer_recovery(const std::string& title) {
  const std::size_t n = recoverable_taxpayers(folder()).size();
  if (n == 0) {
    inform(cp1252("Não há contribuinte para ser recuperado."), title);
    return;
  }
  if (ask_afresh(cp1252("Confirme! ") + std::to_string(n) + cp1252(" contribuinte") +
                     plural(n, "s") + cp1252(" pode") + plural(n, "m") + cp1252(" ser recuperado") +
                     plural(n, "s"),
                 title))
    DES_DELETA();
}

}  // namespace

void set_taxpayer_chooser(TaxpayerChooser chooser) { taxpayer_chooser = chooser; }

void EXCLUI(int mode, std::string_view title, int kind) {
  // The boxes take native text; the grid its title as written.
  const std::string native = cp1252(title);
  if (mode == 3) {
    offer_recovery(native);
  } else if (mode == 1 && kind == 2) {
    delete_one(native);
  } else {
    delete_marked(mode == 2, title);
  }
}

bool DES_DELETA() {
  FECHA_TODO();
  // The register is packed at the end, which needs it closed here too.
  work_areas().close(table::taxpayer_register);
  const RecoveryResult r = recover_taxpayers(folder());
  office_forms::show_all(r.notices);
  reopen_register();
  return !r.failed;
}

}  // namespace kv
