// Row work of the pages over the working copies of the open declaration.
#include "pages/rows.h"

#include <set>
#include <string>
#include <vector>

#include "dbf/table.h"
#include "rt/named.h"
#include "rt/text.h"
#include "storage/docnum.h"
#include "toolkit/messages.h"
#include "workspace/declaration.h"

namespace kv {
namespace {

// Working copies of the year tables the pages write.
constexpr int kDependants = 3;  // dependants, alimony beneficiaries and heirs
constexpr int kAssets = 4;
constexpr int kPayments = 6;
constexpr int kLeaoMonths = 12;  // carnê-leão months, one row per person
constexpr int kHeirShares = 20;

dbf::Table* copy_of(int table) {
  Declaration* d = open_declaration();
  return d ? d->copy(table) : nullptr;
}

}  // namespace

std::string cpf_digits(std::string_view text) { return TRIM(TIRA_PONTO(text)); }

bool add_payment(std::string_view name, std::string_view cnpj, int code, double value) {
  dbf::Table* t = copy_of(kPayments);
  if (t == nullptr || !t->append_blank()) {
    error_box(cp1252("Não foi possível incluir o pagamento da doação."));
    return false;
  }
  const bool ok = t->put("CPF", Value(open_declaration()->cpf())) &&
                  t->put("I6_1", Value(std::string(name))) &&
                  t->put("I6_2", Value(std::string(cnpj))) && t->put("I6_3", Value(code)) &&
                  t->put("I6_4", Value(value)) && t->commit();
  t->unlock();
  if (!ok) {
    // A half-written payment would be declared with a wrong value: take it back, and say
    // so when even that is refused.
    if (!t->delete_row()) show_failure(t->error());
    error_box(cp1252("Não foi possível gravar o pagamento da doação."));
  }
  return ok;
}

int remove_orphan_months() {
  dbf::Table* deps = copy_of(kDependants);
  dbf::Table* months = copy_of(kLeaoMonths);
  if (deps == nullptr || months == nullptr) return 0;
  // The same dependants the month grid offers: a dependant whose months can be typed
  // keeps them.
  std::set<std::string> kept;
  for (deps->go_top(); !deps->eof(); deps->skip(1)) {
    if (deps->get("CODIDEPEN").as_number() < kFirstNonDependantCode)
      kept.insert(cpf_digits(deps->get("CPFDEPEN").as_text()));
  }
  int removed = 0;
  for (months->go_top(); !months->eof(); months->skip(1)) {
    const std::string cpf = cpf_digits(months->get("CPFDEPEN").as_text());
    if (cpf.empty() || kept.count(cpf) != 0) continue;
    if (months->lock_row() && months->delete_row()) ++removed;
  }
  months->unlock();
  return removed;
}

int count_heirs() {
  dbf::Table* deps = copy_of(kDependants);
  if (deps == nullptr) return 0;
  int heirs = 0;
  for (deps->go_top(); !deps->eof(); deps->skip(1))
    heirs += deps->get("CODIDEPEN").as_number() == kHeirCode;
  return heirs;
}

}  // namespace kv
