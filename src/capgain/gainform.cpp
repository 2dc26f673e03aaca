// The capital-gain entry form (see gainform.h).
#include "capgain/gainform.h"

#include <functional>
#include <string>
#include <vector>

#include "capgain/gainrules.h"
#include "capgain/gainscreens.h"
#include "dbf/table.h"
#include "fields/identification.h"
#include "fields/notices.h"
#include "fields/parties.h"
#include "fields/postalcode.h"
#include "lookups/lookups.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/picture.h"
#include "rt/row.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "rt/vars.h"
#include "screens/frames.h"
#include "screens/gridopener.h"
#include "screens/templates.h"
#include "storage/docnum.h"
#include "storage/tables.h"
#include "tax/calc.h"
#include "tax/gain_totals.h"
#include "tax/values.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "toolkit/form.h"
#include "toolkit/get.h"
#include "toolkit/messages.h"
#include "toolkit/slots.h"
#include "toolkit/tkstate.h"
#include "workspace/declaration.h"

namespace kv::capgain {
namespace {

// Picture shared by the money inputs. It is a string_view, while GainField.picture is a
// std::string, hence the std::string(kMoney) in the lists below.
constexpr std::string_view kMoney = "@Ez 999,999,999.99";
// Has to be the slot in which MTELA5 opens the frame, because FormFrame closes the frame by this
// number.
constexpr int kFormSlot = 3;  // the slot of the form's frame
// The gain's mark while the form has it open: every write of the record during the input
// carries it, and the form's end clears it, so a gain left half typed by a program that
// stopped is known as such when the declaration is opened again.
constexpr std::string_view kUnfinished = "NEW";
constexpr int kGainsPage = 8;  // the declaration's page of the gains list

// Pads the text to the width given, so a form variable keeps the fixed length of its field even
// when set from a short literal: "N" with width 1 stays "N", "Venda" with width 30 gets 25 blanks.
void put_text(std::string_view name, std::string_view text, int width) {
  put_value(name, Value(PADR(text, width)));
}
int kind() { return tax::integer(var::TIPO_BEM); }
// Anything but "N" in BEMBRASIL counts as Brazil, a blank included. new_gain and filter_gain_list
// read the field the same way, so the three must change together.
bool abroad() { return kind() == kMovable && tax::txt(var::BEMBRASIL) == "N"; }
bool final_estate() { return tax::txt(var::DECFINAL) == "S"; }
// The limit comes from a two-digit year: with "23" in CANOANTER, a sale in 2022 is earlier and one
// in 2023 is not. An empty date is not earlier.
bool earlier_year(Date sale) {
  return !sale.empty() && YEAR(sale) < 2000 + static_cast<int>(VAL(text_value(var::CANOANTER)));
}
void say(int row, int col, std::string_view text) {
  // Without a terminal nothing is painted, and the rest of the form's logic still runs.
  if (RT().terminal) toolkit_terminal().write(row, col, std::string(text));
}

// One input of the form: place, value, picture, the rule that lets it be entered and
// the rule run when it is left.
struct GainField {
  // The first five members are filled by position in the lists below, so their order cannot change
  // without rewriting every list. A missing `when` or `valid` stays empty, and GANHO3 then leaves
  // that rule of the input unset.
  int row, col;
  std::string name, picture = {};
  std::function<bool()> when = {};
  std::function<bool()> valid = {};
};

// The text is read when the rule runs, not when the list is built, so the rule sees what was just
// typed. The lambda keeps the bare pointer: pass a literal or something else that outlives the
// form.
std::function<bool()> yes_no(const char* name) {
  return [name] { return ESIMOUNAO(text_value(name)); };
}
// Freezes the two switches of VEDIFE but reads DATA_ALI at each call, so a sale date typed earlier
// in the same input already decides whether the later fields open.
std::function<bool()> sale_date_allows(bool editable, int which = 0) {
  return [editable, which] { return VEDIFE(tax::date("DATA_ALI"), editable, which); };
}
// Opens the fields that concern a sale already made in an earlier year, going by the VENDAANT flag
// and not by the sale date itself.
auto earlier() {
  return [] { return tax::txt("VENDAANT") == "S"; };
}
auto percent_rule() {
  return [] { return CHECK_PERCENT(tax::num("PER_TRI")); };
}

// The acquirer inputs of row 4: the list of several, or the one acquirer.
void acquirers(std::vector<GainField>& f) {
  // Decided while the list is built. A new answer in MAISDE1 therefore cannot swap these inputs in
  // place: VARIOSCPF reports it through the relayout flag, and GANHO3 builds the whole list again.
  if (tax::txt(var::MAISDE1) == "S") {
    f.push_back({4, 1, "CPFNOME", "@s78", {}, [] {
                   return CHECANOME(text_value("CPFNOME"), "adquirente");
                 }});
  } else {
    f.push_back({4, 3, "CPFADQ", "@!", {}, [] { return CHECACPF(text_value("CPFADQ"), 1); }});
    f.push_back({4, 23, "NOME_ADQ", "", {}, [] { return VEJANON(text_value("NOME_ADQ")); }});
  }
}
GainField several(bool* relayout) {
  // The pointer goes on into the lambda, so the flag must live as long as the inputs do. GANHO3
  // declares it before the fields and the GetList of the same pass.
  return {3,    15, "MAISDE1",
          "@!", {}, [relayout] { return VARIOSCPF(text_value(var::MAISDE1), relayout); }};
}

// The order of the list is the order in which the inputs join the GetList, not their order on the
// screen. The common head comes first, then the acquirer inputs, whose number varies, then the
// rest. Rules lean on this order: VAL_PARTE and USA_ART31, for example, come before MAISUM, whose
// entry rule reads both.
std::vector<GainField> real_estate_fields(bool* relayout) {
  std::vector<GainField> f = {
      {2, 33, "NRO_ITEM", "@Z 999", {}, [] { return ACHA_BEM(tax::integer("NRO_ITEM")); }},
      {1, 40, "UNIC_IMOV", "@!", {}, [] { return VER_UNIC(text_value("UNIC_IMOV")); }},
      {1, 78, "PEQ_VALOR", "@!", [] { return tax::num("VAL_ALI") < 35000.01; },
       yes_no("PEQ_VALOR")},
      {2, 45, "CODNATUR", "@ 99", {}, [] { return MOSTRANAT(tax::integer(var::CODNATUR)); }},
      several(relayout)};
  acquirers(f);
  const std::vector<GainField> rest = {
      {6, 1, "ESPC_BEM", "@S60", {}, [] { return FILTRA_TEXTO(1, text_value("ESPC_BEM")); }},
      {9, 1, "DATA_ADQ", "@d", {}, [] { return VER_REDU(); }},
      {9, 13, "DATA_ALI", "@d", {}, [] { return VEIND_VEN(tax::date("DATA_ALI")); }},
      {10, 13, "PER_TRI", "@ez 999.999999", sale_date_allows(true, 1), percent_rule()},
      {8, 65, "VAL_ALI", std::string(kMoney), sale_date_allows(true), [] { return CHECK_VAL(); }},
      {9, 65, "VAL_CORR", std::string(kMoney), sale_date_allows(true), [] { return CHECK_CORR(); }},
      {11, 65, "VALOR_CUST", std::string(kMoney), [] { return VE_CUST(); },
       [] { return AJUS_TORNA(); }},
      {8, 43, "USA_ART31", "@!"},
      {9, 29, "VAL_PARTE", std::string(kMoney), [] { return PODE_31(); },
       [] { return CHECK_PARTE(tax::num("VAL_PARTE")); }},
      {11, 43, "MAISUM", "@!",
       [] { return tax::txt("USA_ART31") == "S" && tax::num("VAL_PARTE") > 0; }, yes_no("MAISUM")},
      {12,
       5,
       "RUAIMO",
       "",
       {},
       [] { return VELOGRA(text_value(var::RUAIMO), "M->RUAIMO", 12, 5); }},
      {12, 21, "ENDEIMO", "@s23"},
      {13, 5, "NUMIMO", ""},
      {13, 24, "COMPIMO", "@s20"},
      {14, 10, "BAIRIMO", ""},
      // A postal code left empty has nothing to look up: no box stops the typing there.
      {14,
       35,
       "CEPIMO",
       "@R 99999-999",
       {},
       [] { return tax::txt(var::CEPIMO).empty() || BUSCA_CEP(text_value(var::CEPIMO), 3); }},
      {15, 4, "UFIMO", "@!", {}, [] { return VESIGLA(text_value(var::UFIMO)); }},
      {15,
       13,
       "MUNICIMO",
       "@S28",
       {},
       [] { return VEESTADO(text_value(var::UFIMO), "M->MUNICIMO", 3); }},
      {16, 15, "PARCOMPRA", "@!", {}, [] { return VE_LETRAN("PARCOMPRA"); }},
      {16, 29, "VEN_PRAZO", "@!", sale_date_allows(false), [] { return VE_LETRAN("VEN_PRAZO"); }},
      {17, 30, "FOIDIFE", "@!", earlier(), yes_no("FOIDIFE")},
      {18, 30, "GANHOAN", std::string(kMoney), earlier()},
      {22, 65, "IMPPAGO", std::string(kMoney), [] { return tax::txt("VEN_PRAZO") != "S"; }},
  };
  f.insert(f.end(), rest.begin(), rest.end());
  // Tested once, when the list is built: a sale date typed now adds or removes these two inputs at
  // the next pass of GANHO3's loop. The `when` rules, by contrast, are asked during the input.
  if (earlier_year(tax::date("DATA_ALI"))) {
    f.push_back({20, 30, "VAL_ANTE", std::string(kMoney), earlier(),
                 [] { return CALCINVER(tax::num("VAL_ANTE"), 1); }});
    f.push_back({21, 30, "VAL_DIFE", std::string(kMoney), earlier(),
                 [] { return CALCINVER(tax::num("VAL_DIFE"), 2); }});
  }
  return f;
}

// Goods sold in Brazil. Unlike the real estate list, VAL_ANTE and VAL_DIFE are in the list
// whatever the sale date, and the earlier() rule alone decides whether they open.
std::vector<GainField> movable_fields(bool* relayout) {
  std::vector<GainField> f = {
      {1, 78, "PEQ_VALOR", "@!", [] { return tax::num("VAL_ALI") < 35000.01; },
       yes_no("PEQ_VALOR")},
      {2, 33, "NRO_ITEM", "@Z 999", {}, [] { return ACHA_BEM(tax::integer("NRO_ITEM")); }},
      {2, 45, "CODNATUR", "@ 99", {}, [] { return MOSTRANAT(tax::integer(var::CODNATUR)); }},
      several(relayout)};
  acquirers(f);
  const std::vector<GainField> rest = {
      {6, 1, "ESPC_BEM", "@S60", {}, [] { return FILTRA_TEXTO(1, text_value("ESPC_BEM")); }},
      {9, 1, "DATA_ADQ", "@d", {}, [] { return VER_REDU(); }},
      {9, 13, "DATA_ALI", "@d", {}, [] { return VEIND_VEN(tax::date("DATA_ALI")); }},
      {10, 13, "PER_TRI", "@ez 999.999999", sale_date_allows(true, 1), percent_rule()},
      {8, 65, "VAL_ALI", std::string(kMoney), sale_date_allows(false), [] { return CHECK_VAL(); }},
      {9, 65, "VAL_CORR", std::string(kMoney), sale_date_allows(true), [] { return CHECK_CORR(); }},
      {11, 65, "VALOR_CUST", std::string(kMoney), [] { return VE_CUST(); },
       [] { return AJUS_TORNA(); }},
      {9, 32, "SUJREG", "@!", {}, yes_no("SUJREG")},
      {12, 19, "VEN_PRAZO", "@!", sale_date_allows(false), [] { return VE_LETRAN("VEN_PRAZO"); }},
      {13, 39, "FOIDIFE", "@!", earlier(), yes_no("FOIDIFE")},
      {14, 30, "GANHOAN", std::string(kMoney), earlier()},
      {15, 65, "IMPPAGO", std::string(kMoney), [] { return tax::txt("VEN_PRAZO") != "S"; }},
      {16, 30, "VAL_ANTE", std::string(kMoney), earlier(),
       [] { return CALCINVER(tax::num("VAL_ANTE"), 1); }},
      {17, 30, "VAL_DIFE", std::string(kMoney), earlier(),
       [] { return CALCINVER(tax::num("VAL_DIFE"), 2); }},
  };
  f.insert(f.end(), rest.begin(), rest.end());
  return f;
}

std::vector<GainField> movable_abroad_fields(bool* relayout) {
  // With operation code 13 the purchase side (the dollar rate and both acquisition values) is
  // skipped, while the sale's rate stays open.
  auto not13 = [] { return tax::integer(var::CODNATUR) != 13; };
  // Each rate and acquisition value runs CALCPORC when it is left, so the figures derived from
  // them follow whichever of them was changed last.
  auto calc = [] { return CALCPORC(); };
  std::vector<GainField> f = {
      {1, 78, "PEQ_VALOR", "@!", [] { return tax::num("VAL_ALI") < 35000.01; },
       yes_no("PEQ_VALOR")},
      {2, 33, "NRO_ITEM", "@Z 999", {}, [] { return ACHA_BEM(tax::integer("NRO_ITEM")); }},
      {2, 45, "CODNATUR", "@ 99", {}, [] { return MOSTRANAT(tax::integer(var::CODNATUR)); }},
      several(relayout)};
  acquirers(f);
  // The sale value is typed into VALALIUS here, not VAL_ALI, yet the small-value input above still
  // tests VAL_ALI. IMP_PAGEX opens only once CODEXTE holds a country, which is why the country
  // comes earlier in the list.
  const std::vector<GainField> rest = {
      {6, 1, "ESPC_BEM", "@S60", {}, [] { return FILTRA_TEXTO(1, text_value("ESPC_BEM")); }},
      {9, 1, "DATA_ADQ", "@d", {}, [] { return VER_REDU(); }},
      {9, 13, "DATA_ALI", "@d", {}, [] { return VEIND_VEN(tax::date("DATA_ALI")); }},
      {10, 13, "PER_TRI", "@ez 999.999999", sale_date_allows(true, 1), percent_rule()},
      {9, 35, "DOLARAQU", "@ez 999.9999", not13, calc},
      {10, 35, "DOLARVEN", "@ez 999.9999", {}, calc},
      {12, 15, "AQUI_BR", std::string(kMoney), not13, calc},
      {13, 15, "AQUI_US", std::string(kMoney), not13, calc},
      {8, 65, "VALALIUS", std::string(kMoney), sale_date_allows(true), [] { return CHECK_VAL(); }},
      {9, 65, "VAL_CORR", std::string(kMoney),
       [] { return VEDIFE(tax::date("DATA_ALI"), true, 0) && tax::txt("VENDAANT") != "S"; },
       [] { return CHECK_CORR(); }},
      {14, 19, "VEN_PRAZO", "@!",
       [] { return VEDIFE(tax::date("DATA_ALI"), false, 0) && tax::integer(var::CODNATUR) != 12; },
       [] { return VE_LETRAN("VEN_PRAZO"); }},
      {15, 6, "CODEXTE", "", {}, [] { return VE_PAIS(2); }},
      {16, 30, "FOIDIFE", "@!", earlier(), yes_no("FOIDIFE")},
      {17, 30, "GANHOAN", std::string(kMoney), earlier()},
      {19, 30, "VAL_ANTE", std::string(kMoney), earlier(),
       [] { return CALCINVER(tax::num("VAL_ANTE"), 1); }},
      {20, 30, "VAL_DIFE", std::string(kMoney), earlier(), [] { return SOMADIFE(); }},
      {21, 65, "IMP_PAGEX", std::string(kMoney),
       [] { return tax::txt("VEN_PRAZO") != "S" && !tax::txt("CODEXTE").empty(); },
       [] { return refresh_gain(); }},
      {23, 65, "IMPPAGO", std::string(kMoney), [] { return tax::txt("VEN_PRAZO") != "S"; }},
  };
  f.insert(f.end(), rest.begin(), rest.end());
  return f;
}

// GANHOAN depends here on TIPOPART being 1 or 2, not on an earlier sale as in the other lists.
// LEI_11083 needs TIPOPART 1 and a sale not in instalments, so VEN_PRAZO has to be asked before
// it.
std::vector<GainField> participation_fields(bool* relayout) {
  std::vector<GainField> f = {
      {1, 35, "COD_OPER", "@Z 9", {}, [] { return QUENATUR(tax::integer("COD_OPER")); }},
      {1, 78, "PEQ_VALOR", "@!", {}, yes_no("PEQ_VALOR")},
      {2, 45, "CODNATUR", "@ 9", {}, [] { return MOSTRANAT(tax::integer(var::CODNATUR)); }},
      several(relayout)};
  acquirers(f);
  const std::vector<GainField> rest = {
      {7, 13, "DATA_ALI", "@d", {}, [] { return VEIND_VEN(tax::date("DATA_ALI")); }},
      {8, 13, "PER_TRI", "@ez 999.999999", sale_date_allows(true, 1), percent_rule()},
      {6, 29, "ESPC_BEM", "@S50"},
      {7,
       29,
       "CGC_SOCIE",
       "@R 99.999.999/9999-99",
       {},
       [] { return VAL_CGC(text_value("CGC_SOCIE"), true); }},
      {8, 29, "EST_SOCIE", "@!", {}, [] { return VESIGLA(text_value("EST_SOCIE")); }},
      {8,
       40,
       "CID_SOCIE",
       "@!",
       {},
       [] { return VEESTADO(text_value("EST_SOCIE"), "M->CID_SOCIE", 4); }},
      {10, 12, "CM_PONDER", "@ez 9999.999999", earlier()},
      {11, 12, "MOV_ACAO", "@ez 99 999 999", earlier()},
      {10, 65, "VAL_ALI", std::string(kMoney), sale_date_allows(true), [] { return CHECK_VAL(); }},
      {11, 65, "VAL_CORR", std::string(kMoney), sale_date_allows(true),
       [] { return CHECK_CORR(); }},
      {10, 42, "VEN_PRAZO", "@!", sale_date_allows(true),
       [] { return SO_A_VISTA(text_value("VEN_PRAZO")); }},
      {12, 39, "FOIDIFE", "@!", earlier(), yes_no("FOIDIFE")},
      {13, 30, "GANHOAN", std::string(kMoney),
       [] { return tax::integer(var::TIPOPART) == 1 || tax::integer(var::TIPOPART) == 2; }},
      {15, 30, "VAL_ANTE", std::string(kMoney), earlier(),
       [] { return CALCINVER(tax::num("VAL_ANTE"), 1); }},
      {16, 30, "VAL_DIFE", std::string(kMoney), earlier(),
       [] { return CALCINVER(tax::num("VAL_DIFE"), 2); }},
      {16, 65, "LEI_11083", std::string(kMoney),
       [] { return tax::integer(var::TIPOPART) == 1 && tax::txt("VEN_PRAZO") == "N"; },
       [] { return refresh_gain(); }},
      {18, 65, "IMPPAGO", std::string(kMoney), [] { return tax::txt("VEN_PRAZO") != "S"; }},
  };
  f.insert(f.end(), rest.begin(), rest.end());
  return f;
}

// Foreign cash has a single acquirer and no MAISDE1 input, so it takes no relayout flag and its
// input does not restart for a new layout. Both amounts simply compute the gain again when left.
std::vector<GainField> currency_fields() {
  return {
      {2, 45, "CODNATUR", "@ 99", {}, [] { return MOSTRANAT(tax::integer(var::CODNATUR)); }},
      {4, 3, "CPFADQ", "@!", {}, [] { return CHECACPF(text_value("CPFADQ"), 1); }},
      {4, 23, "NOME_ADQ", "", {}, [] { return VEJANON(text_value("NOME_ADQ")); }},
      {6, 65, "VAL_ALI", std::string(kMoney), {}, [] { return refresh_gain(); }},
      {10, 65, "IMPPAGO", std::string(kMoney), {}, [] { return refresh_gain(); }},
  };
}

// An unknown kind gives an empty list. Kind 0 does not arrive here from GANHO3, since
// prepare_opened has already turned it into real estate.
std::vector<GainField> fields_of_kind(bool* relayout) {
  switch (kind()) {
    case kRealEstate: return real_estate_fields(relayout);
    case kMovable: return abroad() ? movable_abroad_fields(relayout) : movable_fields(relayout);
    case kParticipation: return participation_fields(relayout);
    case kForeignCash: return currency_fields();
    default: return {};
  }
}

// What is shown before the input, by kind.
void show_before_input() {
  // Some branches below also set form values, so this must run before the inputs are built and
  // displayed. It runs again at each pass of the loop, which brings the flags back in line with
  // the amounts of the pass before.
  const int k = kind();
  say(2, 10, TRANSFORM(Value(double(tax::integer(var::BEM_NRO))), "99"));
  say(1, 11, TRANSFORM(Value(text_value("CPFALIEN")), "@R 999.999.999-99"));
  if (k == kRealEstate) {
    say(1, 40, tax::txt("UNIC_IMOV"));
    say(1, 54, tax::txt("OUTRAVEN"));
    // Shown reversed: "N" in USU_440 paints "S", and anything else, a blank included, paints "N".
    say(1, 64, tax::txt("USU_440") == "N" ? "S" : "N");
    say(1, 78, tax::txt("PEQ_VALOR"));
    if (tax::integer(var::CODNATUR) >= 1 && tax::integer(var::CODNATUR) <= 12)
      say(2, 48, RTRIM(text_value("NATUOPER")));
    say(17, 34, DTOC(tax::date("DATA_PAR")));
    if (tax::num("PERART31") > 0)
      say(10, 31, TRANSFORM(Value(tax::num("PERART31")), "@Z 999.999999"));
  } else if (k == kMovable) {
    // A sale of 40,000.00 forces "N" here, and the entry rule of PEQ_VALOR (VAL_ALI below
    // 35000.01) then keeps the input closed, so the forced answer stands.
    if (tax::num("VAL_ALI") > 35000.01) put_text("PEQ_VALOR", "N", 1);
    if (tax::integer(var::CODNATUR) >= 1 && tax::integer(var::CODNATUR) <= 15)
      say(2, 48, RTRIM(text_value("NATUOPER")));
    say(1, 78, tax::txt("PEQ_VALOR"));
    // A sale abroad paid at once has its payment date on the day of the sale.
    if (abroad() && tax::txt("VEN_PRAZO") == "N")
      put_value("DATA_PAR", Value(tax::date("DATA_ALI")));
    say(abroad() ? 14 : 12, 34, DTOC(tax::date("DATA_PAR")));
  } else if (k == kParticipation) {
    // The limit for participations is 20,000, not 35,000. Their PEQ_VALOR input has no entry rule,
    // so the "N" set here can still be typed over during the pass.
    if (tax::num("VAL_ALI") > 20000.01) put_text("PEQ_VALOR", "N", 1);
    put_text("PARCOMPRA", "S", 1);
    say(2, 48, RTRIM(text_value("NATUOPER")));
    say(1, 78, tax::txt("PEQ_VALOR"));
    say(11, 34, DTOC(tax::date("DATA_PAR")));
    if (tax::integer("COD_OPER") > 0) QUENATUR(tax::integer("COD_OPER"));
  } else if (k == kForeignCash) {
    put_text("PARCOMPRA", "S", 1);
    say(2, 48, RTRIM(text_value("NATUOPER")));
  }
}

// The dependant who sold, asked first on the dependants' side; false when the user
// abandons the gain.
bool ask_seller() {
  // The way out with true needs a CPF in CPFALIEN, so the code after it can count on a seller. An
  // empty one leads to the question, and declining to abandon asks for the CPF again.
  for (;;) {
    GetList gets;
    gets.push_back(Get::variable(1, 11, "M->CPFALIEN", "@R 999.999.999-99"));
    gets.back().valid = [](Get&) { return VERCPFDEPE("M->CPFALIEN"); };
    READ(gets);
    if (!tax::txt("CPFALIEN").empty()) return true;
    if (ask_afresh({box("E obrigatório o preenchimento do CPF do dependente!"),
                    box("Deseja abandonar esse ganho?")}))
      return false;
  }
}

// The confirmation pass: the cost rows (and their grid when bought in instalments or lots),
// the instalments of the sale or its single payment, the results.
void confirm_gain() {
  // Works on the stored records, not just on the form values: rows and record are written, then
  // loaded back into the form. The order matters, because costs come first, the gain is computed
  // from them, and the receipts or single payment rest on that result.
  dbf::Table* gains = gains_table();
  dbf::Table* costs = costs_table();
  if (!gains || !costs) return;
  const int number = tax::integer(var::BEM_NRO);
  const int k = kind();
  ensure_first_cost_row();
  if (tax::txt("PARCOMPRA") == "S") {
    std::vector<CostRow> rows = cost_rows(*costs, number);
    // This copy is handed to write_cost_rows beside the changed rows, so it must be taken before
    // `first` is altered.
    const std::vector<CostRow> before = rows;
    // Only a first row without a date is filled in. Once dated, it keeps what the user put into
    // the grid, however often the form is confirmed.
    if (!rows.empty() && rows.front().data_cust.empty()) {
      CostRow& first = rows.front();
      // Without a purchase date the row becomes an opening balance dated the last day of the year
      // in CANOANTES: "22" gives 31/12/2022. The form's DATA_ADQ takes that date too, so the form
      // and the row agree.
      if (tax::date("DATA_ADQ").empty()) {
        put_value(
            "DATA_ADQ",
            Value(make_date(2000 + static_cast<int>(VAL(text_value(var::CANOANTES))), 12, 31)));
        first.tipo_oper = kBalance;
      }
      first.data_cust = tax::date("DATA_ADQ");
      // For a sale of an earlier year the cost is the part not covered by PER_TRI: with PER_TRI 40
      // and VAL_RECOL 10,000.00 the row gets (1 - 0.40) * 10,000.00 = 6,000.00. With PER_TRI at
      // zero the cost is left as it was.
      if (tax::txt("VENDAANT") == "S" && tax::num("PER_TRI") > 0)
        first.valor_cust = cut((1 - tax::num("PER_TRI") / 100) * tax::num("VAL_RECOL"));
      if (k == kParticipation) {
        // TIPOPART 1 means shares (class 1), and anything else is entered as quotas (class 3).
        // Either way the first row is an opening balance.
        const bool shares = tax::integer(var::TIPOPART) == 1;
        first.tipo_acao = shares ? 1 : 3;
        first.lote = shares ? "Acao P.Nominativa" : "Quotas";
        first.tipo_oper = kBalance;
      } else if (k == kForeignCash) {
        // Any movement other than purchase or sale is named as a balance, which covers the row
        // just turned into one above for want of a purchase date.
        first.lote = first.tipo_oper == kPurchase ? "Compra"
                     : first.tipo_oper == kSale   ? "Venda"
                                                  : "Saldo ";
      }
      if (const std::string why = write_cost_rows(*costs, rows, &before); !why.empty())
        AVISOSN(box(why), AV_ERROR);
    }
    // Computed before the grid opens, so that it shows figures for the row just written, and again
    // after it, because the user may have changed the rows. If either fails, the confirmation ends
    // there.
    if (!refresh_gain()) return;
    open_grid(10, k);
  }
  if (!refresh_gain()) return;
  if (tax::txt("VEN_PRAZO") == "S") {
    // The receipts pass through the REC_GANHO array: it is filled first, the grid works on it, and
    // read_receipts takes it back. The record is then looked up and loaded again, so that the form
    // does not go on with values from before the grid.
    const ArrayRef matrix = array_value("REC_GANHO");
    fill_receipts(matrix);
    open_grid(12, k);
    read_receipts(matrix);
    if (GainRecord g; find_gain(*gains, number, g)) load_form(*gains);
  } else {
    GainRecord g;
    if (find_gain(*gains, number, g)) {
      // The payment date is cleared before single_payment_months works on the record, so no date
      // from a former sale in instalments is carried into the single payment.
      g.data_par = Date();
      single_payment_months(g);
      if (const std::string why = write_gain(*gains, g); !why.empty()) AVISOSN(box(why), AV_ERROR);
      // The form must take over what was just written. Otherwise its old values would go back into
      // the record at the next store_form.
      if (find_gain(*gains, number, g)) load_form(*gains);
    }
  }
  // Set after the record is loaded above, which would overwrite it. The description of foreign
  // cash is the first 36 characters of the currency's name.
  if (k == kForeignCash) put_text("ESPC_BEM", LEFT(text_value("NATUOPER"), 36), 100);
  refresh_gain();
}

// Every gain totalled again into the declaration values, and the list filtered again.
void total_gains() {
  GainRecord g;
  // The gain is read into its own record before recompute, so the dates noted afterwards do not
  // depend on where the table stands by then. With no gain open, they are left alone.
  const bool have = open_record(g);
  show_notices(recompute(Change::gain_records));
  // The dates of the last reinvested sale and of the last property sale follow the gain
  // the form stands on.
  if (have) note_sale_dates(g);
}

// The form values declared for the form's time: every field of the gains copy and the
// working values.
void declare_form_values(dbf::Table& gains) {
  // Everything here is declared in the scope GANHO3 has just opened, so it goes when the form
  // closes. These are only starting values: load_form and prepare_opened fill them next,
  // VALOR_CUST and CUST_ITOT for instance from CUS_ATUAL.
  scatter(FormRow(gains), RT().vars);
  RT().vars.declare("NMESMOANO", Value(false));
  RT().vars.declare("LEHTORNA", Value(false));
  RT().vars.declare("NIMOV", Value(0.0));
  RT().vars.declare("GETANT", Value("N"));
  RT().vars.declare("NLINDIF", Value(0.0));
  RT().vars.declare("DATA_ESPO", Value(Date()));
  RT().vars.declare(var::REFEREN, Value(0.0));
  RT().vars.declare("PARLAN", Value("N"));
  RT().vars.declare("VALOR_CUST", Value(0.0));
  RT().vars.declare("CUST_ITOT", Value(0.0));
}

// The form's frame stands at the screen's first row and column, while the page that opened
// it keeps its own origin: for the form's time the current page's origin is the screen's,
// so what the shared rules paint at the page's origin (the street type, the postal code's
// town, a look-up's columns) lands on the form's rows and not two rows further down.
void declare_form_origin() {
  const int page = int_value(var::NT);
  for (std::string_view name : {std::string_view(var::ALJ), std::string_view(var::ACJ)}) {
    const Value* list = RT().vars.find(name);
    if (!list || !list->is_array()) continue;
    // The list is copied before it is changed, because the page that opened the form still uses
    // its own. The copy declared below under the same name hides that one while the form's scope
    // lasts.
    auto origin = std::make_shared<Array>(*list->as_array());
    // Pages count from 1 and the array from 0: page 8 changes element 7. With a page outside the
    // list, the copy keeps the origins as they are.
    if (page >= 1 && page <= static_cast<int>(origin->size()))
      (*origin)[std::size_t(page - 1)] = Value(0.0);
    RT().vars.declare(name, Value(origin));
  }
}

// A new gain's record, appended with its number, kind and side; 0 when none can be made.
int new_gain(dbf::Table& gains) {
  // Zero stands for no number left. It is tested before anything is appended, so a full
  // declaration stays unchanged.
  const int number = next_gain_number(gains);
  if (number == 0) {
    error_box({box("Esta declaração já tem 99 ganhos de capital, o limite do programa."),
               box("Exclua um ganho antes de incluir outro.")});
    return 0;
  }
  // A new gain without a kind becomes real estate, as in prepare_opened and filter_gain_list, so
  // the record matches the list it will appear in.
  const int k = tax::integer(var::TIPO_BEM) == 0 ? kRealEstate : tax::integer(var::TIPO_BEM);
  dbf::RowWrite w;
  w.set("CPF", Value(text_value(var::CPF)));
  w.set("BEM_NRO", Value(number));
  w.set("TIPO_BEM", Value(k));
  if (k == kMovable) w.set("BEMBRASIL", Value(tax::txt(var::BEMBRASIL) == "N" ? "N" : "S"));
  // On the dependants' side CPFALIEN stays blank, and ask_seller asks for it before any other
  // input.
  if (holder_side()) w.set("CPFALIEN", Value(text_value(var::CPF)));
  w.set(kUnfinished, Value(true));
  if (k == kParticipation || k == kForeignCash) w.set("PARCOMPRA", Value("S"));
  if (k == kForeignCash) {
    w.set("CODNATUR", Value(10));
    w.set("NATUOPER", Value("Dolar (Estados Unidos)  "));
  }
  // Both ways out unlock the table, so a failed write leaves no lock behind. The caller learns of
  // the failure from the 0.
  if (!gains.append_blank() || !gains.write(w)) {
    show_failure(gains.error());
    gains.unlock();
    return 0;
  }
  gains.unlock();
  return number;
}

// The values of an opened gain before its first input.
void prepare_opened() {
  const int k = kind() == 0 ? kRealEstate : kind();
  put_value(var::TIPO_BEM, Value(k));
  // A blank answer means one acquirer. It is settled here because `acquirers` chooses its inputs
  // by this value.
  if (tax::txt(var::MAISDE1).empty()) put_text(var::MAISDE1, "N", 1);
  put_text("GETANT", tax::txt(var::MAISDE1), 1);
  const Date sale = tax::date("DATA_ALI"), bought = tax::date("DATA_ADQ");
  // Both dates must be filled before their years are compared, otherwise two empty dates could
  // pass for the same year.
  put_value("NMESMOANO", Value(!sale.empty() && !bought.empty() && YEAR(sale) == YEAR(bought)));
  put_text("PARLAN", "N", 1);
  put_value(var::REFEREN, Value(0.0));
  if (final_estate()) {
    put_value("DATA_ESPO", Value(partition_date()));
    put_text("CAUSA", "S", 1);
  } else {
    put_text("CAUSA", "N", 1);
  }
  // Applies only while UNIC_IMOV is unanswered, so an earlier answer is kept. With more than one
  // property among the assets, it cannot be the only one. If the declaration or its assets are not
  // open, the count is 0 and nothing is set.
  if (k == kRealEstate && tax::txt("UNIC_IMOV").empty()) {
    Declaration* d = open_declaration();
    dbf::Table* assets = d ? d->copy(table::assets) : nullptr;
    const int count = assets ? count_properties(*assets) : 0;
    put_value("NIMOV", Value(double(count)));
    if (count > 1) {
      put_text("USU_440", "S", 1);
      put_text("UNIC_IMOV", "N", 1);
    }
  }
  put_value("LEHTORNA", Value(k == kRealEstate && tax::integer(var::CODNATUR) == 11));
  put_value("VALOR_CUST", Value(tax::num("CUS_ATUAL")));
  put_value("CUST_ITOT", Value(tax::num("CUS_ATUAL")));
  put_value("NLINDIF", Value(k == kRealEstate      ? 4.0
                             : k == kParticipation ? -1.0
                             : abroad()            ? 3.0
                                                   : 0.0));
  // The operation code's default and its text.
  const int code = tax::integer(var::CODNATUR);
  // In a final estate declaration the code for these kinds is replaced whatever it was. In the
  // other cases a default is set only when the code is 0, so a code already chosen survives
  // reopening the gain.
  if ((k == kRealEstate || k == kMovable) && final_estate()) {
    put_value(var::CODNATUR, Value(12));
    put_text("NATUOPER", "Transmissao Causa Mortis     ", 30);
  } else if (k == kRealEstate || k == kMovable) {
    if (code == 0) {
      put_value(var::CODNATUR, Value(1));
      put_text("NATUOPER", "Venda", 30);
    }
  } else if (k == kParticipation && final_estate()) {
    put_value(var::CODNATUR, Value(1));
    put_text("NATUOPER", "Transmissao Causa Mortis     ", 30);
  } else if (k == kParticipation && code == 0) {
    put_value(var::CODNATUR, Value(1));
    put_text("NATUOPER", "Acoes", 30);
    put_value(var::TIPOPART, Value(1));
  } else if (k == kForeignCash && code == 0) {
    put_value(var::CODNATUR, Value(10));
    put_text("NATUOPER", "Dolar (Estados Unidos)  ", 30);
  }
}

// Closes the form's frame on every way out.
struct FormFrame {
  // The frame depends on TIPO_BEM, so prepare_opened must have settled the kind before. GANHO3
  // makes one at each pass of its loop: every `continue` closes the old frame, and the next pass
  // draws the right one.
  FormFrame() { MTELA5(9, int_value(var::TIPO_BEM)); }
  ~FormFrame() { FECHAJAN(kFormSlot); }
  // A copy would close the same slot a second time when it is destroyed.
  FormFrame(const FormFrame&) = delete;
  FormFrame& operator=(const FormFrame&) = delete;
};

}  // namespace

// An OPCIR_1 up to 84 is the holder's side and anything above it the dependants'. The answer
// decides whether the seller is asked, what new_gain stores in CPFALIEN and which gains the list
// shows.
bool holder_side() { return int_value(var::OPCIR_1) <= 84; }

void filter_gain_list(dbf::Table& gains) {
  const int k = int_value(var::TIPO_BEM) == 0 ? kRealEstate : int_value(var::TIPO_BEM);
  const std::string cpf = ALLTRIM(text_value(var::CPF));
  const bool holder = holder_side();
  const std::string where = k == kMovable ? (tax::txt(var::BEMBRASIL) == "N" ? "N" : "S") : "";
  const int kind_at = gains.field_index("TIPO_BEM");
  const int seller_at = gains.field_index("CPFALIEN");
  const int brazil_at = gains.field_index("BEMBRASIL");
  // If one of the three fields is missing, the filter is left as it was instead of testing a
  // position that does not exist.
  if (kind_at < 0 || seller_at < 0 || brazil_at < 0) return;
  // The test keeps copies of kind, CPF and side, because it runs long after this function has
  // returned. A change of any of them therefore has no effect until the filter is set again.
  gains.set_filter(
      [=](const RowView& row) {
        if (static_cast<int>(row.field(kind_at).as_number()) != k) return false;
        // On the holder's side the seller must be the declaration's CPF. On the other side every
        // other seller passes, a blank one included.
        if ((ALLTRIM(row.field(seller_at).as_text()) == cpf) != holder) return false;
        if (!where.empty()) {
          const std::string b = ALLTRIM(row.field(brazil_at).as_text());
          if ((b == "N" ? "N" : "S") != where) return false;
        }
        return true;
      },
      "ganhos da página");
}

// Opens gain `number`, or makes a new one for mode 0 or a number that is not found. The form then
// loops: draw, read the inputs, store or confirm, draw again. An ordinary confirmation does not
// leave the form; Esc, Tab or Shift+Tab, or giving the gain up does.
void GANHO3(int mode, int number) {
  dbf::Table* gains = gains_table();
  if (!gains || !costs_table()) return;
  const int page = int_value(var::NT);
  // The form works on every gain of the declaration: the page's filter is put back after.
  gains->clear_filter();
  if (mode == 0) number = 0;
  GainRecord found;
  if (number > 0 && !find_gain(*gains, number, found)) number = 0;
  const bool created = number == 0;
  if (created) number = new_gain(*gains);
  if (number == 0 || !find_gain(*gains, number, found)) {
    // The filter was cleared above, so this early way out has to put it back as well.
    filter_gain_list(*gains);
    return;
  }
  {
    // The scope must be open before any form value is declared, and load_form needs the declared
    // values. prepare_opened comes last because its defaults depend on what the record already
    // holds.
    ScopeFrame scope(RT().vars, "gain form");
    MRODAPE(13);  // the status line of the gain entry: Esc, Ins, Del
    declare_form_values(*gains);
    declare_form_origin();
    load_form(*gains);
    prepare_opened();
    // Set for a reopened gain too, not just a new one, so an input cut short is recognised in
    // either case.
    put_value(kUnfinished, Value(true));
    bool abandoned = false;
    for (;;) {
      FormFrame frame;
      show_before_input();
      if (!holder_side() && !ask_seller()) {
        abandoned = true;
        break;
      }
      if (kind() != kForeignCash) SOMADIFE();
      // Starts false at each pass; otherwise one change of the acquirer layout would restart the
      // input for good.
      bool relayout = false;
      const std::vector<GainField> fields = fields_of_kind(&relayout);
      GetList gets;
      for (const GainField& f : fields) {
        if (f.name == "PER_TRI") {
          // The taxable share of the sale is what each instalment is taxed by: a sale paid
          // at once defers nothing, and the field shows blank.
          GetAccess share{[] {
                            const bool deferred =
                                tax::txt("VEN_PRAZO") == "S" || tax::txt("VENDAANT") == "S";
                            return Value(deferred ? tax::num("PER_TRI") : 0.0);
                          },
                          [](const Value& v) { put_value("PER_TRI", v); }};
          gets.push_back(Get(f.row, f.col, "PER_TRI", std::move(share), f.picture));
        } else {
          gets.push_back(Get::variable(f.row, f.col, "M->" + f.name, f.picture));
        }
        if (f.when) {
          // The rule is copied into the input, so the Get does not depend on the GainField it came
          // from.
          auto rule = f.when;
          gets.back().when = [rule](Get&) { return rule(); };
        }
        if (f.valid) {
          auto rule = f.valid;
          gets.back().valid = [rule, &relayout, &gets](Get&) {
            const bool ok = rule();
            // A changed number of acquirers ends the input: the frame of the other
            // acquirer layout is drawn and the input starts again.
            if (ok && relayout) GETWRITE();
            // The rules fill other fields (the asset's description, cost, date and
            // address, the acquirer, the flags the sale value decides): every input
            // shows what it holds now, not what it held when the form was drawn.
            if (ok)
              for (Get& other : gets)
                if (!other.has_focus()) other.display();
            return ok;
          };
        }
      }
      display_gets(gets);
      paint_results();
      // Cleared right before the input, so a page change asked for in an earlier pass is not taken
      // for a new one.
      put_value(var::TECLAMUDA, Value(false));
      READ(gets);
      // Tab and Shift+Tab change the declaration's page: the input ends as if confirmed and
      // the form is left for the page the key asks for.
      if (flag_value(var::TECLAMUDA) &&
          (int_value(var::ULTTECLA) == K_TAB || int_value(var::ULTTECLA) == K_SH_TAB)) {
        // Without an acquirer the gain is incomplete: as with Esc, the user decides.
        if (tax::txt("CPFADQ").empty() && tax::txt("CPFNOME").empty()) {
          if (ask({box("Falta o CPF adquirente! Termina esse ganho incompleto?")})) {
            abandoned = true;
            break;
          }
          put_value(var::TECLAMUDA, Value(false));
          continue;
        }
        // Confirmed first, with the gain still marked as unfinished; the mark is cleared after
        // that and reaches the record with store_form. The gain is looked up again because the
        // steps of the confirmation may have moved the table.
        confirm_gain();
        put_value(kUnfinished, Value(false));
        if (find_gain(*gains, number, found))
          if (const std::string why = store_form(*gains); !why.empty()) AVISOSN(box(why), AV_ERROR);
        break;
      }
      // What was typed so far is stored before the restart, with the mark still set. The next pass
      // builds its inputs from the form values, which are kept in the scope.
      if (relayout) {
        if (dbf::Table* t = gains_table(); t && find_gain(*t, number, found)) {
          if (const std::string why = store_form(*t); !why.empty()) AVISOSN(box(why), AV_ERROR);
        }
        continue;
      }
      // Esc stores the form as it stands without the confirmation pass, so no grid opens on the
      // way out. A gain without an acquirer is not left this way unless the user agrees to drop
      // it.
      if (LASTKEY() == K_ESC) {
        if (tax::txt("CPFADQ").empty() && tax::txt("CPFNOME").empty()) {
          if (ask({box("Falta o CPF adquirente! Termina esse ganho incompleto?")})) {
            abandoned = true;
            break;
          }
          continue;
        }
        put_value(kUnfinished, Value(false));
        if (find_gain(*gains, number, found))
          if (const std::string why = store_form(*gains); !why.empty()) AVISOSN(box(why), AV_ERROR);
        break;
      }
      // Any other end of the input confirms the gain and goes round again, so the user sees the
      // results and can go on editing.
      confirm_gain();
    }
    // An abandoned gain leaves nothing behind: its record and its cost rows go.
    if (abandoned) delete_gain(number);
    // Runs after the deletion, so an abandoned gain is not in the totals, and still within the
    // form's scope, whose values are in use until here.
    total_gains();
  }
  // The form's frame took the window of the page's box: the page draws its box again
  // before its list opens again under it.
  if (page == kGainsPage) MOSTEL(page);
  if (dbf::Table* t = gains_table()) filter_gain_list(*t);
}

// Returns true only when the gain was really deleted: a number of 0, an unknown gain or a declined
// question gives false and leaves totals and position alone. After the deletion step the totals
// are computed again and the table goes to its first row, since the row it stood on may be gone.
bool DEL_GP(int number) {
  dbf::Table* gains = gains_table();
  GainRecord g;
  if (!gains || number == 0 || !find_gain(*gains, number, g)) {
    AVISOSN(box("Ganho de Capital não existente"), AV_ERROR);
    return false;
  }
  if (!ask_afresh(
          box("Deseja mesmo eliminar esse Ganho de Capital" + STR(double(number), 2) + "?")))
    return false;
  const bool deleted = delete_gain(number);
  show_notices(recompute(Change::gain_records));
  gains->go_top();
  return deleted;
}

// `number` is ignored for an insertion, which makes its own. The result of DEL_GP is dropped, as
// it has already told the user when the gain does not exist.
void open_from_gain_list(GainListKey key, int number) {
  switch (key) {
    case GainListKey::open: GANHO3(1, number); break;
    case GainListKey::insert: GANHO3(0); break;
    case GainListKey::remove: DEL_GP(number); break;
  }
}

}  // namespace kv::capgain
