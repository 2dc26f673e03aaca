// The identification page's rules bound to its field names. Each binding takes the value
// the field holds when it is left (the input has written it back already) and calls the
// rule with the arguments that field gives it.
#include "shell/fieldrules.h"

#include <string>

#include "fields/identification.h"
#include "fields/postalcode.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/text.h"
#include "screens/pageforms.h"
#include "storage/docnum.h"

namespace kv {
void register_identification_rules() {
  set_field_rule("VEJARUR_BRASIL", [](Get&) { return VEJARUR("M->TEMRURAL", 1); });
  set_field_rule("VEJARUR_EXTERIOR", [](Get&) { return VEJARUR("M->ZUT_EXTER", 2); });
  set_field_rule("VE_TEMCONJ", rule_on_name(VE_TEMCONJ));
  set_field_rule("VE_TIPREL", rule_on_number(VE_TIPREL));
  set_field_rule("VAL_CPF_CONJU", [](Get& g) { return VAL_CPF(TIRA_PONTO(typed_text(g)), false); });
  set_field_rule("VE_RETIF", rule_on_name(VE_RETIF));
  set_field_rule("VENROREC_1", [](Get&) { return VENROREC("M->NRORECIBO", 1); });
  set_field_rule("VENROREC_2", [](Get&) { return VENROREC("M->RECIBOATU", 2); });
  set_field_rule("VENROREC_3", [](Get&) { return VENROREC("M->RECIBOANT", 3); });
  set_field_rule("VE_LETRSN", rule_on_name(VE_LETRSN));
  set_field_rule("VE_TIPBAN", rule_on_number(VE_TIPBAN));
  set_field_rule("QUALBAN", [](Get& g) { return QUALBAN(typed_text(g), 1); });
  set_field_rule("VEJAAG", rule_on_text(VEJAAG));
  set_field_rule("VE_CONTACC", [](Get&) { return VE_CONTACC(); });
  set_field_rule("CECK_EXTERIOR_1", [](Get& g) { return CECK_EXTERIOR(typed_text(g), 1); });
  set_field_rule("CECK_EXTERIOR_2", [](Get& g) { return CECK_EXTERIOR(typed_text(g), 2); });
  set_field_rule("VAL_CPF_PROCURADOR",
                 [](Get& g) { return VAL_CPF(TIRA_PONTO(typed_text(g)), true); });
  set_field_rule("BUSCA_CEP", [](Get& g) {
    return BUSCA_CEP(TIRA_PONTO(typed_text(g)), 1, text_value(var::BAIRRO));
  });
  set_field_rule("VELOGRA", [](Get& g) { return VELOGRA(typed_text(g), "M->TIPOEND", 12, 18); });
  set_field_rule("VESIGLA", rule_on_text(VESIGLA));
  set_field_rule("VEESTADO_MUNICIPIO",
                 [](Get&) { return VEESTADO(text_value(var::UF), "M->MUNICIPIO", 1); });
  set_field_rule("VE_PAIS", [](Get&) { return VE_PAIS(1); });
  set_field_rule("CHECKEMAIL", rule_on_text(CHECKEMAIL));
  set_field_rule("NAT_OCU", rule_on_name(NAT_OCU));
  set_field_rule("VERPROF", rule_on_name(VERPROF));
  set_field_rule("VAL_NIT", [](Get& g) { return VAL_NIT(typed_text(g), 2); });
  // The one-letter answers refuse a wrong key as it is typed, with the rule's own words:
  // a letter kept in the field until it is left would take the keys typed after it.
  for (const char* rule :
       {"VEJARUR_BRASIL", "VEJARUR_EXTERIOR", "VE_TEMCONJ", "VE_RETIF", "VE_LETRSN"})
    set_field_answers(rule, {"SN ", letter_sn_refusal()});
  for (const char* rule : {"CECK_EXTERIOR_1", "CECK_EXTERIOR_2"})
    set_field_answers(rule, {"SN", yes_no_refusal("Se Brasil ou Exterior")});
}

}  // namespace kv
