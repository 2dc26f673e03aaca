// Row work of the pages over the working copies of the open declaration.
#include "pages/rows.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "dbf/row_write.h"
#include "dbf/table.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/text.h"
#include "storage/docnum.h"
#include "storage/tables.h"
#include "tax/values.h"
#include "tax/varincome.h"
#include "toolkit/messages.h"
#include "workspace/declaration.h"

namespace kv {
namespace {

dbf::Table* copy_of(int table) {
  Declaration* d = open_declaration();
  return d ? d->copy(table) : nullptr;
}

}  // namespace

std::string cpf_digits(std::string_view text) { return TRIM(TIRA_PONTO(text)); }

bool add_payment(std::string_view name, std::string_view cnpj, int code, double value) {
  dbf::Table* t = copy_of(table::payments);
  // Whether the append got its row: a refused append is told apart from a refused write.
  bool filled = false;
  const bool ok = t != nullptr && t->append([&] {
    filled = true;
    return t->put("CPF", Value(open_declaration()->cpf())) &&
           t->put("I6_1", Value(std::string(name))) && t->put("I6_2", Value(std::string(cnpj))) &&
           t->put("I6_3", Value(code)) && t->put("I6_4", Value(value));
  }) && t->commit();
  if (!ok && !filled) {
    error_box(cp1252("Não foi possível incluir o pagamento da doação."));
    return false;
  }
  if (!ok) {
    // A refused write leaves no row; a payment in the copy but not on the disk would be
    // declared without being kept: take it back, and say so when even that is refused.
    if (!t->eof() && !t->delete_row()) show_failure(t->error());
    error_box(cp1252("Não foi possível gravar o pagamento da doação."));
  }
  return ok;
}

int remove_orphan_months() {
  dbf::Table* deps = copy_of(table::dependants);
  dbf::Table* months = copy_of(table::carne_leao_months);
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

namespace {

// The statement lines a kind stores: the funds' ten, the day trade's first twenty-six
// (its tax paid is the ordinary statement's), the ordinary twenty-eight.
int stored_lines(const tax::Statement& s) {
  if (s.kind == tax::kDayTrade) return 26;
  return int(s.lines.size());
}

// Whether a stored line belongs to the person: the holder's lines have a blank CPF_DEPE
// or the holder's own CPF.
bool line_of(const tax::CopyRow& row, const std::string& person, const std::string& holder) {
  const std::string cpf = row.txt("CPF_DEPE");
  if (person.empty() || person == holder) return cpf.empty() || cpf == holder;
  return cpf == person;
}

// Takes back the lines appended before a refusal; the refusal is what the user is told.
void take_back(dbf::Table& t, const std::vector<std::int64_t>& appended) {
  for (std::int64_t recno : appended)
    if (t.go_to(recno) && t.lock_row()) static_cast<void>(t.delete_row());
  t.unlock();
}

}  // namespace

bool GRAVA_RV() {
  Declaration* d = open_declaration();
  dbf::Table* t = copy_of(table::gains);
  if (d == nullptr || t == nullptr) {
    error_box(
        cp1252("A tabela de renda variável da declaração não está aberta: nada foi gravado."));
    return false;
  }
  std::string kind = TRIM(text_value(var::DAY_TRADE));
  if (kind.empty()) kind = std::string(tax::kOrdinary);
  const tax::Statement s = tax::matrix_statement(kind);
  const std::string person = cpf_digits(text_value("CPF_DEPE"));
  const std::string holder = cpf_digits(d->cpf());

  std::vector<std::int64_t> old_lines;
  tax::each_row(table::gains, [&](const tax::CopyRow& row) {
    if (row.num("TIPO_BEM") == 4 && row.txt("DAY_TRADE") == s.kind && line_of(row, person, holder))
      old_lines.push_back(row.table().recno());
  });

  std::vector<std::int64_t> appended;
  for (int line = 1; line <= stored_lines(s); ++line) {
    const auto& months = s.lines[std::size_t(line - 1)];
    if (std::all_of(months.begin(), months.end(), [](double v) { return v == 0; })) continue;
    dbf::RowWrite row{{"CPF", Value(d->cpf())},    {"BEM_NRO", Value(0)},
                      {"RVAR_NRO", Value(line)},   {"DAY_TRADE", Value(s.kind)},
                      {"CPF_DEPE", Value(person)}, {"TIPO_BEM", Value(4)}};
    for (int m = 1; m <= 12; ++m)
      row.set("REC_MES" + STRZERO(m, 2), Value(months[std::size_t(m - 1)]));
    const bool added = t->append([&] { return t->write(row); });
    if (added) appended.push_back(t->recno());
    if (!added) {
      const dbf::Error why = t->error();
      take_back(*t, appended);
      show_failure(why);
      return false;
    }
  }
  for (std::int64_t recno : old_lines) {
    if (!t->go_to(recno) || !t->lock_row() || !t->delete_row()) {
      // The copy is this terminal's own, held exclusively: a refused deletion is a damaged
      // copy, which the user is shown; the new lines are kept beside what remains.
      show_failure(t->error());
      t->unlock();
      return false;
    }
  }
  t->unlock();
  if (!t->commit()) {
    show_failure(t->error());
    return false;
  }
  return true;
}

int count_heirs() {
  dbf::Table* deps = copy_of(table::dependants);
  if (deps == nullptr) return 0;
  int heirs = 0;
  for (deps->go_top(); !deps->eof(); deps->skip(1))
    heirs += deps->get("CODIDEPEN").as_number() == kHeirCode;
  return heirs;
}

}  // namespace kv
