// Declaration window: what every declaration option code checks and presets before its
// page runs, as one table of options, and the dispatcher MENUCOMUM that both menu styles
// and the page loop's menu choices run through.
#include "desk/window.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dbf/workspace.h"
#include "desk/converters.h"
#include "desk/leave.h"
#include "desk/pageloop.h"
#include "desk/window_parts.h"
#include "export/lcdpr.h"
#include "grid/grid.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "screens/help.h"
#include "storage/docnum.h"
#include "storage/tables.h"
#include "tax/calc.h"
#include "term/keys.h"
#include "toolkit/form.h"
#include "toolkit/messages.h"
#include "toolkit/slots.h"
#include "toolkit/tkstate.h"
#include "workspace/copies.h"
#include "workspace/declaration.h"

namespace kv {

using namespace window_parts;

namespace {

// The dependants copy the spouse check reads, and the spouse's dependant code.
constexpr int kDependantsCopy = copy_area(table::dependants);
constexpr int kSpouseCode = 11;

// A fractional value is cut toward zero, not rounded.
int whole(std::string_view name) { return static_cast<int>(number_value(name)); }
void set(std::string_view name, Value v) { RT().vars.assign(name, std::move(v)); }
term::Terminal& terminal() { return toolkit_terminal(); }

// Converts the UTF-8 lines of this source to cp1252, one entry per line of the message box.
MessageText lines(std::initializer_list<std::string_view> utf8) {
  std::vector<std::string> out;
  for (std::string_view l : utf8) out.push_back(cp1252(l));
  return MessageText(std::move(out));
}

// ---- option checks

// The row of the dependants copy with the spouse's code, or "" with found false.
struct SpouseRow {
  // Kept apart from cpf because a spouse row may exist with its CPF still blank, and that row
  // alone makes the declaration joint.
  bool found = false;
  std::string cpf;
};
// Scans the dependants copy from the top and stops at the first row whose CODIDEPEN is 11. Without
// a workspace or an open copy the answer is "not found", so spouse_allowed goes on to its other
// test.
SpouseRow spouse_dependant() {
  SpouseRow row;
  dbf::Workspace* ws = RT().areas;
  dbf::Table* deps = ws ? ws->at(kDependantsCopy) : nullptr;
  if (deps == nullptr) return row;
  // The scan moves the row pointer of a copy that others use too, so the current row is noted here
  // and restored before returning.
  const std::int64_t at = deps->recno();
  for (deps->go_top(); !deps->eof(); deps->skip()) {
    if (static_cast<int>(deps->get("CODIDEPEN").as_number()) == kSpouseCode) {
      row.found = true;
      row.cpf = deps->get("CPFDEPEN").as_text();
      break;
    }
  }
  deps->go_to(at);
  return row;
}

// Takes back what the spouse page may have filled: both marks go to "N" and the amounts I13_1C to
// I13_5C to 0. spouse_allowed calls it after its message.
void clear_spouse_income() {
  set("I9_4", Value("N"));
  set("I9_5", Value("N"));
  for (int n = 1; n <= 5; ++n) set("I13_" + std::to_string(n) + "C", Value(0));
}

// Code 56: a joint declaration or a final estate declaration has no spouse page.
bool spouse_allowed() {
  // The joint test comes first: a spouse among the dependants refuses the page whatever DECFINAL
  // says.
  const SpouseRow spouse = spouse_dependant();
  if (spouse.found) {
    // A differing CPF only adds a warning; the joint-declaration box follows in either case, so
    // the user answers two boxes. Both sides are trimmed so that padding does not count as a
    // difference.
    if (TRIM(text_value(var::CPFCONJU)) != TRIM(spouse.cpf)) {
      error_box(lines({"Atenção! O cpf do conjuge nos dependentes está diferente",
                       "daquele marcado no CPF do conjuge na tela F6.",
                       "Confira o que está errado: Código ou CPF"}));
    }
    error_box(lines({"Essa declaração é uma declaração em conjunto!",
                     "Os valores dos rendimentos devem ser lançados",
                     "nos campos reservados para os dependentes"}));
    clear_spouse_income();
    return false;
  }
  // A final estate declaration is refused either way, but the box and the clearing come only when
  // I9_4 or I9_5 is still marked. With both unmarked the refusal is silent.
  if (yes_value(var::DECFINAL)) {
    if (yes_value(var::I9_4) || yes_value(var::I9_5)) {
      error_box(
          lines({"Essa declaração está marcada como uma  ",
                 "Declaração final de espólio e não pode", "ter mais os rendimentos do conjuge"}));
      clear_spouse_income();
    }
    return false;
  }
  return true;
}

// Codes 44 and 46: direct donations to the children's (fund 1) or elderly (fund 2) funds.
bool donation_allowed(int code) {
  const int fund = code == 44 ? 1 : 2;
  // Computed and stored in VALLIMDOA before the tests, so the variable is refreshed even when the
  // option is then refused.
  const double limit = LIMDOA(fund);
  set("VALLIMDOA", Value(limit));
  const std::string_view title = "Doação Direta";
  // The tests run from the form type to the limit to the deadline, and the first that fails shows
  // its box and ends the check, so one refusal gives one message.
  if (simplified_form()) {
    error_box(cp1252("Para fazer doação direta só na Declaração Completa."), cp1252(title));
    return false;
  }
  if (form_not_chosen()) {
    error_box(cp1252("Defina o tipo de declaração na tela F7"), cp1252(title));
    return false;
  }
  if (limit <= 0) {
    error_box(cp1252("Não há valor disponível para a doação direta na declaração"), cp1252(title));
    return false;
  }
  // An empty deadline sets no limit in time. The deadline day itself still passes, since only a
  // later date is refused.
  const Date deadline = date_value(var::DDIAENTRA);
  if (!deadline.empty() && DATE() > deadline) {
    error_box(MessageText({cp1252("A doação direta só é permitida até ") + DTOC(deadline),
                           cp1252("Caso já tenha entregue a declaração com doações diretas"),
                           cp1252("e não foi pago o Darf no prazo deve-se retificar a declaração"),
                           cp1252("retirando a doação nos pagamentos efetuados. Código ") +
                               (code == 44 ? "39" : "49")}),
              cp1252(title));
    return false;
  }
  return true;
}

// Codes 107 to 109 exist only for the digital rural cash book (entry mode 2).
bool cash_book_allowed(std::string_view what) {
  if (whole("TIPO_LANCA") == 2) return true;
  error_box(MessageText({cp1252(what), cp1252("Livro Caixa Digital do Produtor Rural (LCDPR)")}));
  return false;
}

// Wider than the option table: 107 to 109 are handled by run_special_option, and 202 has no entry,
// so with rural activity it ends in MENUCOMUM without opening a page.
bool is_rural_code(int code) {
  return (code >= 101 && code <= 109) || (code >= 201 && code <= 206);
}

// The accountant of the digital rural cash book, over the Brazilian rural main row.
void accountant_form() {
  // Variable name and edit picture of each input. The labels below pair with these by position,
  // and the validation further down picks the CPF/CNPJ by index 1, so a change of order must be
  // made in all three places.
  const std::vector<std::pair<std::string_view, std::string_view>> fields = {
      {"NOME_CONT", "@S50"},
      {"CPFCNPJ_CO", "@S18"},
      {"FONE_CONT", "@R (99)!9999-9999"},
      {"CRC_CONT", "@S15"},
      {"EMAIL_CONT", "@S60"}};
  const std::vector<std::string_view> labels = {"Nome do contador", "CPF/CNPJ", "Telefone", "CRC",
                                                "E-mail"};
  // Esc gives the values back as they were: only a confirmed form reaches the row.
  std::vector<Value> before;
  // A variable that does not exist yet is created as empty text so that its input has something to
  // edit; its saved value is then empty text too.
  for (const auto& [name, picture] : fields) {
    const Value* v = RT().vars.find(name);
    if (v == nullptr) set(name, Value(std::string()));
    before.push_back(v ? *v : Value(std::string()));
  }
  term::Terminal& t = terminal();
  // The rectangle saved here is the same one the box is drawn over, and it is put back at the end
  // on both the Esc and the confirmed path.
  const term::Saved under = t.save({8, 2, 16, 77});
  t.box({8, 2, 16, 77}, BOX_SINGLE, -1);
  t.scroll({9, 3, 15, 76});
  t.write(8, 4, cp850(" Contador do Livro Caixa Digital "));
  GetList gets;
  // The five inputs stand on rows 10 to 14, inside the box that spans rows 8 to 16.
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const int row = 10 + static_cast<int>(i);
    t.write(row, 4, cp850(labels[i]));
    gets.push_back(Get::variable(row, 22, fields[i].first, fields[i].second));
  }
  // Checks the CPF/CNPJ as it is being typed, from the edited value and not from the variable. A
  // value that is not text is checked as empty text.
  gets[1].valid = [](Get& g) {
    return CPFCGC(g.edited_value().is_text() ? g.edited_value().as_text() : std::string(), false);
  };
  READMODAL(gets);
  // Esc restores the variables and skips SALVE35, so nothing is saved on that path.
  if (LASTKEY() == K_ESC) {
    for (std::size_t i = 0; i < fields.size(); ++i) set(fields[i].first, before[i]);
  } else if (!ok_or_shown(SALVE35("S", 1))) {
    // The refusal is shown; the form's values stay as typed for another try.
  }
  t.restore(under);
}

// ---- the option table

// What an option needs and presets before its page runs. check returns false to refuse
// (after its message); page 0 runs no page.
struct Option {
  // first and last are both inclusive; a single code has the same number in each.
  int first;
  int last;
  int page;
  bool needs_dependants;
  void (*preset)(int code, const Value& extra);
  bool (*check)(int code);
};

}  // namespace

// Two independent choices: 11 gives "J" and "S", 12 gives "A" and "S", 13 gives "J" and "N", 14
// gives "A" and "N".
void window_parts::preset_income(int code, const Value&) {
  set("I1_1", Value(code == 11 || code == 13 ? "J" : "A"));
  set("I1_11", Value(code <= 12 ? "S" : "N"));
}

namespace {

// Codes 52 and 53 belong to page 23, 54 and 55 to page 22. prepare_option repeats this split, so
// the two must change together.
void preset_zoom(int code, const Value&) { set_zoom(code <= 53 ? 23 : 22, code); }
// Codes 81 to 84 and 85 to 88 are counted from their own base, so 82 and 86 both give kind 2. For
// that kind, extra carries the asset's location as text; a choice without text, such as the
// default number 0, counts as "S".
void preset_gain(int code, const Value& extra) {
  const int base = code <= 84 ? 80 : 84;
  int kind = code - base;
  // The fourth kind is stored as 5 (codes 84 and 88), because TIPO_BEM 4 is what
  // preset_variable_income sets.
  if (kind == 4) kind = 5;
  set(var::TIPO_BEM, Value(kind));
  if (kind == 2) set("BEMBRASIL", extra.is_text() ? extra : Value("S"));
}
// DAY_TRADE is stored as text, "1" to "3": 91 and 94 both give "1", 93 and 96 both give "3".
void preset_variable_income(int code, const Value&) {
  set(var::DAY_TRADE, Value(std::to_string(code <= 93 ? code - 90 : code - 93)));
  set(var::TIPO_BEM, Value(4));
}
// A refused activity switch is shown once; the page opens on the values it has, as a
// preset cannot stop its option.
void preset_rural(int code, const Value&) {
  // The 200 series asks for activity "N" and the 100 series for "S": code 203 switches to "N", 103
  // to "S".
  if (!ok_or_shown(MUDA_ATV(code >= 200 ? "N" : "S"))) return;
}

bool check_donation(int code) { return donation_allowed(code); }
bool check_heirs(int) {
  if (yes_value(var::DECFINAL)) return true;
  error_box(cp1252("Herdeiros só em declaração final de espólio"));
  return false;
}
bool check_spouse(int) { return spouse_allowed(); }
// Estate (57) and departure (58) exclude each other: this check refuses on DECSAIDA,
// check_departure on DECFINAL.
bool check_estate(int) {
  if (!yes_value(var::DECSAIDA)) return true;
  error_box(
      lines({"Essa declaração está marcada como uma  ", "Declaração de saída definitiva do país ",
             " e não pode, portanto, ser uma de Espólio"}));
  return false;
}
bool check_departure(int) {
  if (!yes_value(var::DECFINAL)) return true;
  error_box(lines({"Essa declaração está marcada como uma  ", "Declaração final de espólio ",
                   " e não pode, portanto, ser uma de Saída definitiva"}));
  return false;
}

// The ranges do not overlap, so the order of the rows does not matter to find_option. A code that
// run_special_option handles never reaches this table from MENUCOMUM.
const Option kOptions[] = {
    {11, 12, 1, false, preset_income, nullptr},
    {13, 14, 1, true, preset_income, nullptr},
    {21, 21, 2, false, nullptr, nullptr},
    {22, 22, 2, true, nullptr, nullptr},
    {31, 32, 3, false, nullptr, nullptr},
    {41, 43, 4, false, nullptr, nullptr},
    {44, 44, 4, false, nullptr, check_donation},
    {45, 45, 4, false, nullptr, check_heirs},
    {46, 46, 4, false, nullptr, check_donation},
    {51, 51, 5, false, nullptr, nullptr},
    {52, 55, 0, false, preset_zoom, nullptr},  // page 23 or 22, below
    {56, 56, 5, false, nullptr, check_spouse},
    {57, 57, 5, false, nullptr, check_estate},
    {58, 58, 5, false, nullptr, check_departure},
    {61, 61, 6, false, nullptr, nullptr},
    {62, 62, 11, false, nullptr, nullptr},
    {71, 71, 7, false, nullptr, nullptr},
    {72, 72, 10, false, nullptr, nullptr},
    {81, 84, 8, false, preset_gain, nullptr},
    {85, 88, 8, true, preset_gain, nullptr},
    {91, 93, 9, false, preset_variable_income, nullptr},
    {94, 96, 9, true, preset_variable_income, nullptr},
    {101, 101, 12, false, preset_rural, nullptr},
    {201, 201, 12, false, preset_rural, nullptr},
    {102, 102, 13, false, preset_rural, nullptr},
    {103, 103, 14, false, preset_rural, nullptr},
    {203, 203, 14, false, preset_rural, nullptr},
    {104, 104, 15, false, preset_rural, nullptr},
    {204, 204, 15, false, preset_rural, nullptr},
    {105, 105, 16, false, preset_rural, nullptr},
    {205, 205, 16, false, preset_rural, nullptr},
    {106, 106, 17, false, preset_rural, nullptr},
    {206, 206, 17, false, preset_rural, nullptr},
};

// The pointer refers to the static table and stays valid; a code in a gap, such as 202, gives
// null, which both callers test.
const Option* find_option(int code) {
  for (const Option& o : kOptions)
    if (code >= o.first && code <= o.last) return &o;
  return nullptr;
}

// Options that run no page of their own.
bool run_special_option(int code) {
  // True means the code was dealt with, even if it was refused, and MENUCOMUM then stops. Only the
  // default case lets it go on to the option table.
  switch (code) {
    case 17:
    case 111:
    // The three ways of ending share one call, which receives the code and so can tell them apart.
    case 112: SAI_DA_DEC(code); return true;
    case 63:
      EDITA(11, 2);
      GIRO(0);
      return true;
    case 107:
      // The activity is switched before the entry mode is tested; a refused switch has shown its
      // message and ends the option here.
      if (!ok_or_shown(MUDA_ATV("S"))) return true;
      if (cash_book_allowed("Esse cadastro só é necessário para o")) EDITA(39);
      return true;
    case 108:
      if (!ok_or_shown(MUDA_ATV("S"))) return true;
      if (cash_book_allowed("Esse cadastro só é necessário para o")) accountant_form();
      return true;
    case 109:
      if (!ok_or_shown(MUDA_ATV("S"))) return true;
      // The file is generated only when the cash book test passes, so a wrong entry mode shows
      // that test's box alone and the second box tells of a failed generation.
      if (cash_book_allowed("Esse arquivo só é gerado para quem usa o") && !GERA_LCDPR())
        error_box(cp1252("Arquivo não foi criado devido a pendências."));
      return true;
    case 120: CHAMA_CALC(); return true;
    case 121: HELPGER(); return true;
    case 122: HELPFUN(); return true;
    case 123:
      AVISOSN(MessageText({cp1252("KV20") + text_value(var::CANOATUAL) + cp1252(" Versão ") +
                               text_value(var::VERSAO),
                           cp1252("de ") + text_value(var::CULTIMAVER)}),
              AV_INFO, {}, cp1252("Sobre o IR"));
      return true;
    default: return false;
  }
}

}  // namespace

// Runs a page with the page keys unbound and NOGANHO set (capital-gain pages).
void window_parts::run_gain_page(int page) {
  // The keys are unbound before the page starts and bound again after it ends, so a page key
  // cannot leave a gain halfway. While NOGANHO is "S", MENUOPC refuses menu choices as well; it
  // returns to "N" once GIRO is back.
  LIMPA_SET();
  set("NOGANHO", Value("S"));
  GIRO(page);
  set("NOGANHO", Value("N"));
  CHAMA_SET();
}

namespace {

// The presets of an option that runs a page; returns the page.
int prepare_option(const Option& option, int code, const Value& extra) {
  // The preset runs before OPCIR_1 takes the new code.
  if (option.preset != nullptr) option.preset(code, extra);
  set("OPCIR_1", Value(code));
  // Codes 52 to 55 share one table row with page 0, so their page is worked out here: 52 and 53
  // give 23, 54 and 55 give 22.
  if (code >= 52 && code <= 55) return code <= 53 ? 23 : 22;
  return option.page;
}

// For example 72 gives 7, and 101 goes through 10 to 1.
int first_digit(int code) {
  while (code >= 10) code /= 10;
  return code;
}

}  // namespace

// Applies presets only: neither the dependants test nor the option's check runs here, unlike in
// MENUCOMUM.
int window_parts::prepare_option_code(int code, const Value& extra) {
  const Option* option = find_option(code);
  return option ? prepare_option(*option, code, extra) : 0;
}

// ---- the option dispatcher

void MENUCOMUM(int code, const Value& extra) {
  // Once the declaration is being left, a late choice must not open another page.
  if (flag_value(var::LSAI)) return;
  // Counted anew on each choice, so a dependant typed since the last one is seen by the test
  // further down, and QTD_DEP is brought up to date.
  const int dependants = NRODP();
  set("QTD_DEP", Value(dependants));
  set("TECLAMUDA", Value(true));
  set("NPOSMENU", Value(first_digit(code)));
  const bool rural = yes_value(var::TEMRURAL);
  // This refusal comes before the save and the special options, so codes 107 to 109 are covered
  // too. ULTTECLA is left as Esc, as if the user had given up.
  if (is_rural_code(code) && !rural) {
    error_box(cp1252(kNoRural));
    set("ULTTECLA", Value(K_ESC));
    return;
  }
  // With rural activity and entry mode 1 the data is saved first, whichever code was chosen, not
  // just for rural ones. A failed save is shown and the choice is dropped.
  if (rural && whole("TIPO_LANCA") == 1 && !ok_or_shown(SALVE35("S", 1))) return;
  if (run_special_option(code)) return;
  const Option* option = find_option(code);
  if (option == nullptr) return;
  if (option->needs_dependants && dependants == 0) {
    error_box(cp1252("Sem dependentes para usar essa opção"));
    return;
  }
  // The check runs even while another page is open, so a refused choice never reaches
  // choose_after_page.
  if (option->check != nullptr && !option->check(code)) return;
  if (page_running()) {
    // The presets wait for the page that runs to end: they would change what it shows.
    choose_after_page(code, extra);
    return;
  }
  const int page = prepare_option(*option, code, extra);
  // Page 8 belongs to codes 81 to 88 and needs the page keys unbound while it runs.
  if (page == 8) {
    run_gain_page(page);
  } else {
    GIRO(page);
  }
}

void MENUOPC(int code, const Value& extra) {
  // The mark is set by run_gain_page for as long as its page runs.
  if (yes_value("NOGANHO")) {
    error_box(cp1252("Termine o ganho de capital para mudar de tela"));
    return;
  }
  MENUCOMUM(code, extra);
}

// The last digit of the four special ids becomes the extra value: 821 runs option 82 with "S" and
// 822 with "N", which preset_gain stores in BEMBRASIL. Other ids are option codes already.
void MENU2SELECT(int id) {
  switch (id) {
    case 821: MENUCOMUM(82, Value("S")); break;
    case 822: MENUCOMUM(82, Value("N")); break;
    case 861: MENUCOMUM(86, Value("S")); break;
    case 862: MENUCOMUM(86, Value("N")); break;
    default: MENUCOMUM(id, Value(0)); break;
  }
}

}  // namespace kv
