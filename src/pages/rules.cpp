// The rules of the page forms bound to the names the forms give them: the recalculations
// a page runs when a value is left, and the checks of the donation, spouse, estate,
// departure, summary, balance, office and rural forms, each called with the arguments
// its field gives it. The identification page's own checks are entered by the shell.
#include <string>
#include <string_view>

#include "fields/identification.h"
#include "fields/limits.h"
#include "lookups/lookups.h"
#include "pages/bodies.h"
#include "pages/dialogs.h"
#include "pages/paint.h"
#include "rt/named.h"
#include "rt/text.h"
#include "screens/pageforms.h"
#include "screens/repaint.h"
#include "storage/docnum.h"
#include "tax/brackets.h"
#include "tax/calc.h"
#include "tax/rural.h"
#include "toolkit/datetime.h"
#include "toolkit/get.h"
#include "toolkit/messages.h"

namespace kv::page {
namespace {

// The number a field stands for among the fields that share one rule: the rule's second
// argument (0 for a field not in the list).
struct Which {
  std::string_view field;
  int which;
};
int which_of(const Get& g, std::initializer_list<Which> fields) {
  const std::string name = UPPER(g.name);
  for (const Which& w : fields)
    if (name == w.field) return w.which;
  return 0;
}

// A rule that recomputes after the value is written back; it never refuses.
template <class F>
FieldRule recompute(F f) {
  return [f](Get& g) {
    g.assign();
    f();
    return true;
  };
}

// The herd rule's argument: the kind and the row of the field ("I7_1B" and "I7_1Be" give
// "1B", "I7_5V1" gives "5V1").
std::string herd_cell(const Get& g) {
  std::string cell = UPPER(g.name).substr(3);
  if (!cell.empty() && cell.back() == 'E') cell.pop_back();
  return cell;
}

bool cpf_rule(Get& g, bool required) { return VAL_CPF(TIRA_PONTO(typed_text(g)), required); }

}  // namespace

void register_page_rules() {
  static bool done = false;
  if (done) return;
  done = true;
  // Page 3 and the summary: the tax of the group again.
  set_field_rule("CALC3", recompute([] { pages::show_calc(3); }));
  set_field_rule("CALC7", recompute([] { pages::show_calc(7); }));
  // Direct donations: not above the room left.
  set_field_rule("VELIMD", [](Get& g) {
    Told told;
    const bool within = VELIMD(g.edited_value().as_number(), told);
    pages::show_notices(told);
    return within;
  });
  // Page 5: the spouse.
  set_field_rule("CPF_CONJU", [](Get& g) { return CPF_CONJU("M->" + g.name, 3); });
  set_field_rule("BUSCA_CONJU", [](Get& g) { return BUSCA_CONJU(typed_text(g), 1); });
  set_field_rule("PRENC_MANU", rule_on_text(PRENC_MANU));
  set_field_rule("ESIMOUNAO", [](Get& g) { return ESIMOUNAO(typed_text(g)); });
  set_field_rule("SOMA_CONJ", [](Get& g) {
    g.assign();
    return SOMA_CONJ();
  });
  // Page 5: the estate and the departure.
  set_field_rule("VESEFINAL", [](Get& g) {
    return VESEFINAL(typed_text(g), which_of(g, {{"DECFINAL", 1},
                                                 {"DECJUDI", 2},
                                                 {"INDSOBRE", 3},
                                                 {"DECJUDI2", 4},
                                                 {"INDSFIM", 5},
                                                 {"INDPES", 6}}));
  });
  set_field_rule("VAL_DATDEC", [](Get& g) {
    g.assign();
    return VAL_DATDEC(
        which_of(g, {{"DATADECIS", 1}, {"DATALAVRA", 2}, {"DATADECIS2", 3}, {"DATALAVRA2", 4}}));
  });
  set_field_rule("VAL_CPF_INVENT", [](Get& g) { return cpf_rule(g, true); });
  set_field_rule("VAL_CPF_PROCURADOR_SAIDA", [](Get& g) { return cpf_rule(g, false); });
  set_field_rule("VAL_CGC", [](Get& g) { return VAL_CGC(TIRA_PONTO(typed_text(g)), true); });
  set_field_rule("VECONJ", rule_on_text(VECONJ));
  set_field_rule("VEMORTE", rule_on_text(VEMORTE));
  set_field_rule("VESESAIDA", rule_on_text(VESESAIDA));
  // Their one-letter answers refuse a wrong key as it is typed, with the rule's words.
  set_field_answers("ESIMOUNAO", {"SN", yes_no_refusal()});
  set_field_answers("VESEFINAL", {"SN", yes_no_refusal()});
  set_field_answers("BUSCA_CONJU",
                    {"SN", cp1252("Digite (S)im ou N)ão caso deseje transportar automáticamente "
                                  "os valores da declaração do conjuge.")});
  set_field_answers("VECONJ", {"SN", yes_no_refusal(cp1252("se conjuge/parceiro(a) é Meeiro(a)"))});
  set_field_answers("VEMORTE", {"SN", yes_no_refusal("se Morte de Ambos")});
  set_field_answers("VESESAIDA", {"SN", yes_no_refusal(cp1252("se é uma declaração saída."))});
  set_field_rule("ANO_CERTO_1", [](Get& g) { return ANO_CERTO(g.edited_value().as_date(), 1); });
  set_field_rule("ANO_CERTO_2", [](Get& g) { return ANO_CERTO(g.edited_value().as_date(), 2); });
  // Page 6 (the age) and the notices to the mobile.
  set_field_rule("DIZANOS", [](Get& g) { return DIZANOS(g.edited_value().as_date()); });
  set_field_rule("MOSOUNAO", MOSOUNAO);
  set_field_answers("MOSOUNAO", {"SN", yes_no_refusal()});
  // Page 7: the form, the quotas, the foreign tax and the simulations.
  set_field_rule("VIRA_COMP", rule_on_text(VIRA_COMP));
  set_field_rule("CONF_PADR", rule_on_text(CONF_PADR));
  // Page 10: the balance painted again; the check of the declaration.
  set_field_rule("MOS_BALAN", recompute([] { MOS_BALAN(); }));
  // Page 11: a status typed is looked up (the list opens when the table lacks it);
  // passing over the field, or status 0 (none yet), looks nothing up.
  set_field_rule("VE_STAT", [](Get& g) {
    g.assign();
    const int code = static_cast<int>(g.edited_value().as_number());
    // Mode 1 shows the description or opens the list; the field keeps what was typed.
    if (code != 0 && g.changed()) static_cast<void>(VE_STAT(code, 1));
    return true;
  });
  // Pages 14 and 15: the rural result and the herd.
  set_field_rule("FI4R_04", [](Get& g) {
    g.assign();
    return FI4R_04();
  });
  set_field_rule("OPTOU20", rule_on_text(OPTOU20));
  set_field_answers("OPTOU20",
                    {"SN", cp1252("Informe com 'S'(Sim) ou 'N'(Não) se optará pelos 20% da "
                                  "receita bruta.")});
  set_field_rule("CALCRUR14", recompute([] { CALCRUR(14, Value(0)); }));
  set_field_rule("FI6_10", recompute([] { FI6_10(); }));
  set_field_rule("CALCRUR15", [](Get& g) {
    g.assign();
    if (CALCRUR(15, Value(herd_cell(g)))) return true;
    AVISOSN(MessageText(cp1252("Atenção! Estoque Final negativo")));
    return false;
  });
  // The tax rules of the summary, donation and exempt-gain fields.
  register_tax_rules();
}

}  // namespace kv::page
