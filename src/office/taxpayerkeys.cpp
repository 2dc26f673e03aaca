// The taxpayer look-ups of the office forms' CPF inputs.
#include "office/taxpayerkeys.h"

#include <string>

#include "dbf/table.h"
#include "dbf/workspace.h"
#include "lookups/lookups.h"
#include "rt/named.h"
#include "rt/vars.h"
#include "storage/catalogue.h"
#include "storage/tables.h"
#include "term/keys.h"
#include "toolkit/form.h"
#include "toolkit/get.h"
#include "toolkit/tkstate.h"

namespace kv {
namespace {

// The list of the active input in the register's name order (F1) or CPF order (F2). The
// list writes its pick into the variable of the input's name: the variable starts with
// what the input holds, so a list closed without a pick changes nothing.
void list_taxpayers(int key, const TaxpayerLookupKeys::After& after) {
  Get* active = GETACTIVE();
  if (active == nullptr) return;
  const Lookup* list = find_lookup(active->name, 0);
  if (list == nullptr || list->table != table::taxpayer_register) return;
  const std::string name = memvar_key(active->name);
  const Value before = active->edited_value();
  put_value(name, before);
  // The lists leave the register in the CPF order: the order it had comes back.
  dbf::Workspace& areas = work_areas();
  const int selected = areas.selected();
  dbf::Table* master = areas.at(table::taxpayer_register);
  const int order = master != nullptr ? master->order() : -1;
  if (key == K_F1)
    GERAL5();
  else
    GERAL1();
  if (order >= 0 && (master = areas.at(table::taxpayer_register)) != nullptr)
    master->set_order(order);
  if (selected > 0) areas.select(selected);
  active->var_put(named_value(name));
  active->update_buffer();
  if (after) after(active->edited_value().as_text() != before.as_text());
}

}  // namespace

TaxpayerLookupKeys::TaxpayerLookupKeys(bool by_cpf, After after) : by_cpf_(by_cpf) {
  term::Terminal& t = toolkit_terminal();
  f1_ = t.set_key(K_F1, [after](int key) { list_taxpayers(key, after); });
  if (by_cpf_) f2_ = t.set_key(K_F2, [after](int key) { list_taxpayers(key, after); });
}

TaxpayerLookupKeys::~TaxpayerLookupKeys() {
  term::Terminal& t = toolkit_terminal();
  t.set_key(K_F1, std::move(f1_));
  if (by_cpf_) t.set_key(K_F2, std::move(f2_));
}

}  // namespace kv
