// The folder's taxes and refunds corrected by the SELIC: the rate of the months since the
// filing deadline (the tax engine's interest of an annual-tax quota paid this month), the
// register's taxpayers with a tax or a refund copied into the list table (44) with their
// corrected amounts, and the list shown in its grid.
#include "shell/corrections.h"

#include <string>

#include "dbf/workspace.h"
#include "fields/notices.h"
#include "grid/grid.h"
#include "rt/date.h"
#include "rt/money.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/tables.h"
#include "tax/selic.h"
#include "toolkit/messages.h"
#include "toolkit/window.h"

namespace kv {
namespace {

constexpr int kCorrectionsScreen = 26;

double number_of(dbf::Table& t, const char* field) {
  const Value v = t.get(field);
  return v.is_number() ? v.as_number() : 0.0;
}

// The SELIC table's last month is this month's or the one before: the rates are current.
bool selic_current(Date today) {
  dbf::Workspace& ws = *RT().areas;
  const int caller = ws.selected();
  std::string last_month;
  if (ws.at(table::selic_rates) != nullptr || ABERTURA(table::selic_rates)) {
    dbf::Table& selic = *ws.at(table::selic_rates);
    selic.go_bottom();
    const Value key = selic.get("ANOMES");
    if (key.is_text()) last_month = TRIM(key.as_text());
  }
  ws.select(caller);
  const int year = last_month.size() == 6 ? static_cast<int>(VAL(last_month.substr(0, 4))) : 0;
  const int month = last_month.size() == 6 ? static_cast<int>(VAL(last_month.substr(4, 2))) : 0;
  const int previous = MONTH(today) == 1 ? 12 : MONTH(today) - 1;
  return year >= YEAR(today) && month >= previous;
}

// The register's rows with a tax or a refund, copied into the list and corrected at
// `rate` percent: a refund in full, a tax by its quota.
bool fill_list(dbf::Table& list, dbf::Table& master, double rate) {
  if (!list.zap()) return false;
  const bool copied = list.append_from(master, [](const RowView& row) {
    if (row.deleted()) return false;
    for (int i = 0; i < row.field_count(); ++i) {
      if (variable_key(row.field_name(i)) != "IMPPGRE") continue;
      const Value v = row.field(i);
      return v.is_number() && v.as_number() != 0;
    }
    return false;
  });
  if (!copied) return false;
  for (bool at = list.go_top(); at && !list.eof(); at = list.skip()) {
    const double balance = number_of(list, "IMPPGRE");
    if (balance < 0) {
      const double refund = -balance;
      if (!list.put("RESTITU", Value(refund)) ||
          !list.put("CORRIGI", Value(DESPREZA(refund + refund * rate / 100, 15))))
        return false;
    } else {
      const double quotas = number_of(list, "QTD_QUOTA");
      // No quota count recorded: the whole tax is one quota.
      const double quota = DESPREZA(balance / (quotas > 0 ? quotas : 1), 15);
      if (!list.put("IMPOSTO", Value(quota)) ||
          !list.put("CORRIGI", Value(DESPREZA(quota + quota * rate / 100, 15))))
        return false;
    }
  }
  return list.commit();
}

}  // namespace

void IMPCORRIG() {
  const Date today = DATE();
  const int exercise = 2000 + static_cast<int>(VAL("0" + text_value(var::CANOATUAL)));
  if (YEAR(today) < exercise || (YEAR(today) == exercise && MONTH(today) < 5)) {
    AVISOSN(cp1252("Função só utilizavel após mês de Maio de 20") + text_value(var::CANOATUAL),
            AV_INFO, {}, YEAR(today) < exercise ? cp1252("Ver a correção do Imposto") : "");
    return;
  }
  dbf::Workspace* ws = RT().areas;
  if (ws == nullptr) return;
  if (!selic_current(today)) {
    AVISOSN(MessageText({cp1252("Atenção! A tabela da Selic não está atualizada."),
                         cp1252("Atualize-a para o cálculo ficar correto!")}),
            AV_INFO);
    return;
  }
  // The interest of a quota of the annual tax due at the filing deadline and paid today.
  put_value("QUEDARF", Value(5));
  put_value(var::DF_VCTO, named_value(var::DDIAENTRA));
  put_value(var::DF_PGTO, Value(today));
  const tax::Interest interest = tax::ACHAJURO(2, STRZERO(MONTH(today), 2));
  show_notices(interest.told);
  if (!interest.computed) return;
  if (!interest.status_line.empty()) MENS(0, cp1252(interest.status_line));

  const int caller = ws->selected();
  if (!ABERTURA(table::corrections, true)) {
    AVISOSN(cp1252("Opção sendo usada em outro terminal"), AV_ERROR);
    ws->select(caller);
    return;
  }
  dbf::Table& list = *ws->at(table::corrections);
  dbf::Table* master = ws->at(table::taxpayer_register);
  if (master == nullptr) {
    AVISOSN(cp1252("O cadastro de contribuintes da pasta não está aberto."), AV_ERROR);
  } else if (!fill_list(list, *master, interest.percent)) {
    show_failure(list.error());
  } else {
    list.go_top();
    ws->select(table::corrections);
    LDLGSHOW(2, 1, 20, 79,
             cp1252("Imposto ou devolução atualizado. Ctrl Enter acessa a Receita para ver a "
                    "Restituição."));
    EDITA(kCorrectionsScreen);
    LDLGCLOSE();
  }
  ws->close(table::corrections);
  ws->select(caller);
}

}  // namespace kv
