// The CPF change form (menu code 30) and the status maintenance (code 27): the grids of
// the taxpayers' statuses and of the status list, and the status that locks a
// declaration against changes.
#include "dbf/workspace.h"
#include "grid/grid.h"
#include "office/cpfchange.h"
#include "office/forms.h"
#include "office/office.h"
#include "office/taxpayerkeys.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/picture.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/config.h"
#include "storage/docnum.h"
#include "storage/folders.h"
#include "storage/tables.h"
#include "term/keys.h"
#include "toolkit/form.h"
#include "toolkit/messages.h"
#include "toolkit/window.h"

namespace kv {
using office_forms::cpf_input;
using office_forms::local_input;

namespace {

std::string folder() { return TRIM(text_value(var::LOCARQ)); }

// The owner each dependant's gain keeps, asked gain by gain; an empty answer gives the
// gain the new CPF.
std::map<std::int64_t, std::string> ask_gain_owners(const std::string& old_cpf) {
  std::map<std::int64_t, std::string> owners;
  for (const DependantGain& g : dependant_gains(folder(), old_cpf)) {
    put_value("CPFGCAP", Value(PADR(g.owner, 11)));
    MensOptions prompt;
    prompt.choices = "CPFGCAP";
    prompt.picture = "99999999999";
    MENS(4, cp850("GCAP de Dependente - Informe o CPF: "), prompt);
    owners[g.row] = TRIM(text_value("CPFGCAP"));
  }
  return owners;
}

// The change run with the folder's tables of this terminal closed (the change holds
// them); a change that stays unfinished is told as such.
bool run_change(const CpfChange& change, bool again) {
  FECHA_TODO();
  work_areas().close(table::taxpayer_register);
  const sys::Status done = again ? finish_cpf_change(change) : change_cpf(change);
  // The register opens again for the form; a refusal has been told in its box.
  static_cast<void>(MUDADIR(folder()));
  if (done.ok()) {
    inform(cp1252("Pronto. CPF Trocado!"));
    return true;
  }
  // The box of a change left to be finished is of this change only.
  if (const std::optional<CpfChange> left = unfinished_cpf_change();
      left && left->old_cpf == change.old_cpf && left->new_cpf == change.new_cpf)
    AVISOSN(unfinished_cpf_change_box(*left, done.message()), AV_ERROR);
  else
    AVISOSN(done.message(), AV_ERROR);
  return false;
}

}  // namespace

void MUDA_CPF() {
  // A change of this terminal left unfinished is offered first: until it ends neither
  // of its CPFs opens.
  if (const std::optional<CpfChange> left = unfinished_cpf_change()) {
    const std::string from = TRANSFORM(Value(left->old_cpf), "@R 999.999.999-99");
    const std::string to = TRANSFORM(Value(left->new_cpf), "@R 999.999.999-99");
    if (ask({cp1252("A troca do CPF ") + from + cp1252(" para ") + to + cp1252(" não terminou."),
             cp1252("Nenhum dos dois CPFs pode ser aberto até que ela termine."),
             cp1252("Termina agora?")}) &&
        !run_change(*left, true))
      return;
  }
  Value old_cpf(std::string(11, ' ')), new_cpf(std::string(11, ' '));
  for (;;) {
    auto dialog = LDLGSHOW(0, 0, 5, 20, cp1252("Muda CPF"));
    ui_terminal().write(1, 1, cp850("CPF atual"));
    ui_terminal().write(3, 1, cp850("CPF novo"));
    GetList gets{cpf_input(2, 1, "M->CPF1", old_cpf), cpf_input(4, 1, "M->CPF2", new_cpf)};
    gets[1].valid = [](Get& g) { return VAL_CPF(g.edited_value().as_text(), true); };
    {
      const TaxpayerLookupKeys lists(true);
      dialog->readmodal(gets);
    }
    dialog->close();
    if (LASTKEY() == K_ESC) break;
    const std::string from = digits_of(old_cpf.as_text()), to = digits_of(new_cpf.as_text());
    if (const std::string why = check_cpf_change(folder(), from, to); !why.empty()) {
      AVISOSN(why, AV_ERROR);
      continue;
    }
    const CpfChange change{
        .folder = folder(), .old_cpf = from, .new_cpf = to, .gain_owners = ask_gain_owners(from)};
    if (!run_change(change, false)) continue;
    old_cpf = Value(std::string(11, ' '));
    new_cpf = Value(std::string(11, ' '));
  }
}

void MUDA_ESTATUS(int what) {
  dbf::Workspace& ws = work_areas();
  if (what == 1) {
    if (ws.at(table::taxpayer_register) == nullptr) return;
    ws.select(table::taxpayer_register);
    EDITA(52);
    return;
  }
  if (what == 2) {
    if (CatalogueTable statuses(66, CatalogueTable::keep_if_open); statuses) EDITA(29);
    return;
  }
  Value locking(int_value(var::STATRAVA));
  auto dialog = LDLGSHOW(0, 0, 5, 65, cp1252("Status para travar alteração"));
  ui_terminal().write(2, 2, cp850("Informe o status onde uma declaração passa ser inalteravel:"));
  GetList gets{local_input(2, 62, locking, "@z 99")};
  dialog->readmodal(gets);
  dialog->close();
  if (LASTKEY() == K_ESC) return;
  put_value(var::STATRAVA, Value(locking.is_number() ? locking.as_number() : 0));
  if (!store_office_settings({"STATRAVA"}))
    AVISOSN(cp1252("O status ficou guardado só neste terminal até a saída: o registro do "
                   "escritório está em uso"),
            AV_INFO);
}

}  // namespace kv
