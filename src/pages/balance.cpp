// The balance page's screens: field help, the living-expense grid and the detail lists,
// each written into this terminal's detail table (68) and shown in its grid.
#include "pages/balance.h"

#include <string>
#include <string_view>
#include <vector>

#include "dbf/table.h"
#include "dbf/workspace.h"
#include "grid/grid.h"
#include "pages/paint.h"
#include "rt/names.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "rt/vars.h"
#include "storage/catalogue.h"
#include "storage/tables.h"
#include "tax/balance.h"
#include "tax/values.h"
#include "toolkit/form.h"
#include "toolkit/messages.h"

namespace kv {
namespace {

using namespace tax;

// The grid screens of the living expenses and of the detail lists.
constexpr int kLivingExpenseScreen = 15, kDetailScreen = 32;

std::string two_digit_year(std::string_view name) {
  const Value* v = RT().vars.find(name);
  return v && v->is_text() ? TRIM(v->as_text()) : std::string();
}

// Writes the list into this terminal's detail table, which the balance page's detail grid
// shows.
bool show_detail(int list) {
  const std::vector<DetailRow> rows = balance_detail(list);
  if (rows.empty()) {
    AVISOSN(MessageText("Nada declarado"));
    return true;
  }
  dbf::Workspace& areas = work_areas();
  const int previous = areas.selected();
  if (!ABERTURA(table::balance_details, true)) return false;
  dbf::Table* t = areas.current();
  bool ok = t->zap();
  for (const DetailRow& r : rows) {
    if (!ok) break;
    ok = t->append([&] {
      return t->put("DESCRICAO", Value(r.description)) && t->put("VALORDOC", Value(r.amount)) &&
             t->put("PERCRECE", Value(r.of_receipts)) && t->put("PERCDESP", Value(r.of_uses));
    });
  }
  if (ok) ok = t->commit();
  if (!ok) AVISOSN(MessageText(cp850_to_cp1252(t->error().message)), AV_ERROR);
  areas.close();
  areas.select(previous);
  // Lists of receipts show their share of the receipts only; lists with uses also their
  // share of the uses.
  const bool receipts_only = list == 1 || list == 2 || list == 3 || list == 5;
  if (ok) EDITA(kDetailScreen, receipts_only ? 1 : 0);
  return ok;
}

}  // namespace

bool MOSTEX(int field) {
  if (!GETACTIVE()) return true;
  if (field == 3 && num(var::VALFUTUR) == 0) return false;
  std::string help;
  switch (field) {
    case 1: help = "Tecle Ctrl Enter para editar as despesas para a manutenção dos bens."; break;
    case 2:
      help = "Impostos pagos p/ Receita em 20" + two_digit_year("CANOANTER") +
             " como IRPF, G.Capital atrasado, etc";
      break;
    case 3: help = "Informe com S (sim) ou N (não) deseja a soma desse valor como receita."; break;
    case 4: help = "Informe receitas não previstas ou valor p/compensar despesas."; break;
    case 5: help = "Informe valor de gastos usuais para sua manutenção."; break;
    case 6: help = "Informe o percentual para o alerta."; break;
    case 7: help = "Informe o valor a ser cobrado por essa declaração."; break;
    case 8:
      help =
          "Informe os prejuízos na vendas bens de pequeno valor que não tenha feito Ganho de "
          "Capital.";
      break;
    case 10: help = "Digite S para conferir, N para Não ou A para conferência automática."; break;
    case 11:
      help = "Se S o BALANÇO usa como despesa só desconto padrão. Se N usa todas lançadas";
      break;
    default: return true;
  }
  MENS(0, MessageText(cp1252(help)));
  return true;
}

void POEDESP() {
  if (UPPER(READVAR()) != "DESPNAO") return;
  {
    // The expense kinds stay open for the grid's look-up while it runs; without them the
    // rows can still be typed.
    const CatalogueTable codes(table::payment_codes, CatalogueTable::keep_if_open);
    EDITA(kLivingExpenseScreen);
  }
  show_notices(recompute(Change::expenses));
  // The field being read takes the new total, or leaving it would write the old one back.
  if (Get* g = GETACTIVE()) g->update_buffer();
  MOS_BALAN();
}

bool B_DETAL_1() { return show_detail(1); }
bool B_DETAL_2() { return show_detail(2); }
bool B_DETAL_3() { return show_detail(3); }
bool B_DETAL_4() { return show_detail(4); }
bool B_DETAL_5() { return show_detail(5); }
bool B_DETAL_6() { return show_detail(6); }
bool B_DETAL_7() { return show_detail(7); }
bool B_DETAL_8() { return show_detail(8); }
bool B_DETAL_9() { return show_detail(9); }

}  // namespace kv
