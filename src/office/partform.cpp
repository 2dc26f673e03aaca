// The copy of part of a declaration from the menu (code 31): the source and destination
// CPFs, the checks, the confirmation, whether to add to the destination's data, and for
// the estate the heirs found nowhere, created on request. The work is parts.h's.
#include <memory>

#include "dbf/table.h"
#include "dbf/workspace.h"
#include "office/forms.h"
#include "office/office.h"
#include "office/parts.h"
#include "office/taxpayerkeys.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/docnum.h"
#include "storage/folders.h"
#include "storage/tables.h"
#include "term/keys.h"
#include "toolkit/form.h"
#include "toolkit/messages.h"
#include "toolkit/paths.h"
#include "toolkit/window.h"

namespace kv {
using office_forms::cpf_input;

namespace {

std::shared_ptr<LDialog> part_dialog;

std::string folder() { return TRIM(text_value(var::LOCARQ)); }

// The register's row of the CPF as current (looked for in the CPF order, the register's
// own order kept).
bool registered(const std::string& cpf) {
  dbf::Table* master = work_areas().at(table::taxpayer_register);
  if (master == nullptr || cpf.empty()) return false;
  const int order = master->order();
  master->set_order(1);
  const bool found = seek_found(*master, Value(PADR(cpf, 11)));
  const std::int64_t row = master->recno();
  master->set_order(order);
  master->go_to(row);
  return found;
}

std::string name_of(const std::string& cpf) {
  if (!registered(cpf)) return {};
  return cp850_to_cp1252(
      TRIM(work_areas().at(table::taxpayer_register)->get("NOMECONTR").as_text()));
}

// The heirs found in no registered folder, created in this one on request (an heir of
// another folder of the list gets his share there).
void settle_heirs(const std::string& estate) {
  for (const Heir& heir : estate_heirs(folder(), estate)) {
    if (heir.registered || !heir.elsewhere.empty()) continue;
    if (!ask({cp850_to_cp1252(heir.name) + " - " + heir.cpf_text + cp1252(" não foi localizado !"),
              cp1252("Cria esse CPF apenas com a Declaração dos bens herdados?")}))
      continue;
    if (sys::Status made = register_heir(folder(), heir); !made.ok())
      AVISOSN(made.message(), AV_ERROR);
  }
}

}  // namespace

void SAI_FORA(int failed) {
  if (part_dialog) {
    part_dialog->close();
    part_dialog.reset();
  }
  if (failed) {
    AVISOSN(cp1252("Dados não transferidos"), AV_ERROR);
  } else {
    inform(cp1252("Dados  transferidos"));
  }
}

bool TRANF_PARTE(int part) {
  Value from(std::string(11, ' ')), to(std::string(11, ' '));
  for (;;) {
    part_dialog =
        LDLGSHOW(0, 0, 5, 20, cp1252("Transfere parte da declaração - ") + part_name(part));
    ui_terminal().write(1, 1, cp850("CPF original"));
    GetList gets{cpf_input(2, 1, "M->CPF1", from)};
    gets[0].valid = [](Get& g) { return VAL_CPF(g.edited_value().as_text(), true); };
    if (part != 9) {
      ui_terminal().write(3, 1, cp850("CPF destino"));
      gets.push_back(cpf_input(4, 1, "M->CPF2", to));
      gets[1].valid = [](Get& g) { return VAL_CPF(g.edited_value().as_text(), true); };
    }
    {
      const TaxpayerLookupKeys lists(true);
      part_dialog->readmodal(gets);
    }
    if (LASTKEY() == K_ESC) {
      part_dialog->close();
      part_dialog.reset();
      return false;
    }
    PartRequest q{.folder = folder(),
                  .from = digits_of(from.as_text()),
                  .to = digits_of(to.as_text()),
                  .part = part};
    if (!registered(q.from)) {
      AVISOSN({cp1252("CPF original não encontrado."), cp1252("Confira o número digitado")},
              AV_ERROR);
      continue;
    }
    if (part != 9 && !registered(q.to)) {
      AVISOSN({cp1252("CPF Destino ") + cpf_form(q.to) + cp1252(" não foi encontrado nessa pasta."),
               cp1252("Cadastre-o ou se ele existe em outra pasta transfira-o para:"),
               path_text(folder()) + cp1252(" para fazer essa cópia.")},
              AV_ERROR);
      continue;
    }
    if (const std::string why = part_refusal(q); !why.empty()) {
      AVISOSN(why, AV_ERROR);
      continue;
    }
    dbf::Table* master = work_areas().at(table::taxpayer_register);
    const bool rural = registered(q.from) && TRIM(master->get("TEMRURAL").as_text()) == "S";
    std::vector<std::string> lines = {cp1252("Confirme.."), part_description(part, rural),
                                      cp1252("De   ") + name_of(q.from)};
    if (part == 9) {
      settle_heirs(q.from);
      // One heir a line, the lines before each name ended by a comma.
      lines.push_back(cp1252("para os seguintes herdeiros"));
      for (const Heir& h : estate_heirs(folder(), q.from)) {
        if (!h.registered && h.elsewhere.empty()) continue;
        lines.back() += ",";
        lines.push_back(cp850_to_cp1252(h.name));
      }
    } else {
      lines.push_back(cp1252("para ") + name_of(q.to));
    }
    if (!ask(lines)) continue;
    q.add = ask({cp1252(" Encontrando Dados na declaração? "),
                 cp1252(" Sim - Acrecente os novos dados   "),
                 cp1252(" Não - Retire os dados anteriores ")});
    if (part == 13 && only_monthly_totals(q)) {
      if (!ask({cp1252("Esse contribuinte não tem o Livro Caixa Rural!"),
                cp1252("Faz a cópia das receitas e as despesas mensais?")}))
        continue;
      q.monthly_totals = true;
    }
    // The folder's tables are held by the copy: this terminal's are closed meanwhile.
    FECHA_TODO();
    work_areas().close(table::taxpayer_register);
    const PartOutcome out = part == 9 ? share_estate(q.folder, q.from, q.add) : copy_part(q);
    // The register opens again for the form; a refusal has been told in its box.
    static_cast<void>(MUDADIR(folder()));
    office_forms::show_all(out.notices);
    if (!out.nothing.empty()) AVISOSN(out.nothing, AV_ERROR);
    SAI_FORA(out.copied ? 0 : 1);
    return out.copied;
  }
}

}  // namespace kv
