// The page dispatcher GTELA: runs one visit of one page of the open declaration — paints
// its values, reads its form or opens its grids, recomputes what the page feeds — and
// returns how it ended, read from the page protocol its forms and grids follow (ULTTECLA,
// TECLAMUDA, TELA). MTELA draws the page's template first.
#include "pages/pages.h"
#include "capgain/gainform.h"
#include "fields/ecac.h"
#include "fields/identification.h"
#include "fields/links.h"
#include "fields/portal.h"

#include <cstdlib>
#include <string>

#include "dbf/table.h"
#include "dbf/workspace.h"
#include "grid/grid.h"
#include "lookups/lookups.h"
#include "pages/bodies.h"
#include "pages/income.h"
#include "pages/paint.h"
#include "pages/rows.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/picture.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "screens/pageforms.h"
#include "screens/templates.h"
#include "shell/agenda.h"
#include "storage/catalogue.h"
#include "storage/secretstore.h"
#include "storage/tables.h"
#include "tax/calc.h"
#include "tax/rural.h"
#include "tax/varincome.h"
#include "term/keys.h"
#include "toolkit/datetime.h"
#include "toolkit/form.h"
#include "toolkit/messages.h"
#include "toolkit/pending.h"
#include "toolkit/slots.h"
#include "toolkit/tkstate.h"
#include "workspace/copies.h"
#include "workspace/declaration.h"

namespace kv {
namespace {

struct PageTitle {
  int page;
  std::string_view title;
};

constexpr PageTitle kTitles[] = {
    {1, "Rendimentos recebidos de Pessoa Jurídica"},
    {2, "Rendimentos recebidos de Pessoa Física e do Exterior"},
    {3, "Rendimentos isentos e de tributação exclusiva"},
    {4, "Dependentes, alimentandos, pagamentos e doações"},
    {5, "Declaração de bens e dívidas"},
    {6, "Identificação do contribuinte"},
    {7, "Cálculo do imposto"},
    {8, "Ganhos de capital"},
    {9, "Renda variável"},
    {10, "Balanço: recursos e aplicações"},
    {11, "Controle do escritório, avisos e notas"},
    {12, "Atividade rural: identificação dos imóveis"},
    {13, "Atividade rural: receitas e despesas"},
    {14, "Atividade rural: apuração do resultado"},
    {15, "Atividade rural: movimentação do rebanho"},
    {16, "Atividade rural: bens"},
    {17, "Atividade rural: dívidas"},
    {22, "Bens e dívidas ampliados"},
    {23, "Só a declaração de bens ou de dívidas"},
};

using page::kAmount;
using page::last_key;
using page::leaving;
using page::option;
using page::origin_col;
using page::origin_row;
using page::page_key_used;
using page::set_last_key;
using page::show;

term::Terminal& screen() { return toolkit_terminal(); }

// ---- Page 3: exempt and exclusively taxed income.

struct Shown {
  int row;
  std::string_view name;
};
constexpr Shown kExclusiveShown[] = {
    {1, "I4_01"}, {2, "I4_02"}, {3, "I4_11"}, {4, "I4_12"},  {5, "I4_03"},  {6, "I4_04"},
    {7, "I4_05"}, {8, "I4_06"}, {9, "I4_07"}, {10, "I4_08"}, {11, "I4_09"}, {12, "I4_10"},
};
constexpr Shown kExemptShown[] = {
    {0, "I3_01"},  {1, "I3_15"},  {3, "I3_03"},  {5, "I3_05"},  {6, "I3_06"},  {7, "I3_07"},
    {8, "I3_08"},  {9, "I3_09"},  {10, "I3_10"}, {11, "I3_11"}, {12, "I3_12"}, {13, "I3_13"},
    {14, "I3_14"}, {15, "I3_17"}, {16, "I3_18"}, {17, "I3_19"}, {18, "I3_20"},
};
const PageField kExemptFields[] = {
    {.name = "I3_02", .row = 2, .col = 65, .picture = kAmount, .rule = "CALC3"},
    {.name = "I3_04", .row = 4, .col = 65, .picture = kAmount, .rule = "MOS_CAL_I3_04"},
    {.name = "I3_21", .row = 19, .col = 65, .picture = kAmount, .rule = "CALC3"},
    {.name = "I3_22", .row = 20, .col = 65, .picture = kAmount, .rule = "CALC3"},
    {.name = "I3_23", .row = 21, .col = 65, .picture = kAmount, .rule = "CALC3"},
};

double number(std::string_view name) { return number_value(name); }

void exempt_gain_total() {
  const double d =
      number("I3_04GCPV") + number("I3_04UNIC") + number("I3_04REDU") + number("I3_04EXTR");
  const double c =
      number("I3_04GCPVC") + number("I3_04UNICC") + number("I3_04REDUC") + number("I3_04EXTRC");
  put_value(var::I3_04D, Value(d));
  put_value(var::I3_04C, Value(c));
  put_value(var::I3_04, Value(d + c));
}

void page3() {
  MRODA2("TAB Proxima pagina ");
  exempt_gain_total();
  pages::show_calc(3);
  const int top = origin_row(3);
  if (option() == 32) {
    // Exclusively taxed income is only shown here: the page ends by Tab, Shift+Tab or Esc,
    // and the declaration's keys act as on every other page (the page keys, the autosave,
    // the leave request); any other key shows the values again.
    for (;;) {
      for (const Shown& s : kExclusiveShown) show(top + s.row, 65, s.name);
      const int key = screen().inkey(0);
      if (key == K_TAB || key == K_SH_TAB || key == K_ESC) {
        set_last_key(key);
        break;
      }
      if (SETKEYEVAL(key) && (leaving() || page_key_used())) break;
    }
  } else {
    for (const Shown& s : kExemptShown) show(top + s.row, 65, s.name);
    show(top + 22, 14, "I3_25");
    show(top + 22, 38, "I3_26");
    show(top + 22, 65, "I3_24");
    const int key = read_page_form(3, kExemptFields, Columns::absolute);
    set_last_key(key == K_ESC || key == K_TAB || key == K_SH_TAB ? key : last_key());
  }
  screen().set_key(K_ALT_U, {});
  const int key = last_key();
  if (key != K_ESC && !page_key_used() && !leaving()) show_notices(recompute(Change::exempt));
}

// ---- Page 4: dependants, alimony, payments, direct donations, heirs.

struct Fund {
  std::string_view name;      // "ECA " / "Idoso "
  std::string_view national;  // CNPJ of the national fund
  int code;                   // payment code
  int limit_kind;             // LIMDOA argument
};
constexpr Fund kChildrenFund{"ECA ", "19.091.798/0001-52", 39, 1};
constexpr Fund kElderlyFund{"Idoso ", "19.091.758/0001-00", 49, 2};

void donation_form(const Fund& fund) {
  if (form_not_chosen()) {
    error_box(cp1252("Marque o tipo de declaração na tela F7"));
    return;
  }
  const double limit = LIMDOA(fund.limit_kind);
  put_value(var::VALLIMDOA, Value(limit));
  if (limit <= 0) {
    error_box(cp1252("Não há valor disponível para a doação direta na declaração"));
    FECHAJAN(3);
    return;
  }
  MTELA(4);
  const int top = origin_row(4);
  const int left = origin_col(4);
  show(top + 1, left + 44, "VALLIMDOA");
  put_value("UFDOA", Value(std::string(2, ' ')));
  put_value("VALDOA", Value(limit));
  put_value(var::CIDDOA, Value(std::string(47, ' ')));
  put_value("CNPJDOA", Value(std::string(18, ' ')));
  put_value(var::CNJPDOA, Value(std::string(18, ' ')));
  for (;;) {
    const Answer level = AVISOSN(
        MessageText(cp1252("Para Fundo Nacional ;Para Fundo Estadual ;Para Fundo Municipal; ")),
        AV_CAPTIONS, {"Nacional", "Estadual", "Municipal"},
        cp1252("Doação direta para o " + std::string(fund.name)));
    if (level.button == 0) return;
    put_value(var::CIDDOA, Value(std::string(47, ' ')));
    screen().write(top + 2, left + 11, std::string(47, ' '));
    std::vector<PageField> fields;
    if (level.button == 1) {
      put_value("UFDOA", Value(std::string(2, ' ')));
      put_value("CNPJDOA", Value(std::string(fund.national)));
      screen().write(top + 3, left + 34, std::string(fund.national));
    } else if (level.button == 2) {
      fields.push_back(
          {.name = "UFDOA", .row = 1, .col = 7, .picture = "@!", .rule = "VEEST_STATE"});
    } else {
      fields.push_back({.name = "UFDOA", .row = 1, .col = 7, .picture = "@!!", .rule = "VESIGLA"});
      fields.push_back(
          {.name = "CIDDOA", .row = 2, .col = 11, .picture = "@s40!", .rule = "VEEST_CITY"});
    }
    fields.push_back({.name = "VALDOA", .row = 3, .col = 11, .picture = kAmount, .rule = "VELIMD"});
    const int key = read_page_form(4, fields, Columns::relative);
    if (leaving() || key == K_ESC || key == K_TAB || key == K_SH_TAB) {
      set_last_key(key);
      return;
    }
    // The state's or the city's fund: its CNPJ as the funds look-up leaves it.
    if (level.button != 1 && !TRIM(text_value(var::CNJPDOA)).empty())
      put_value("CNPJDOA", Value(text_value(var::CNJPDOA)));
    const double value = number("VALDOA");
    if (value <= 0) return;
    // The limit is the law's: a value above it is never accepted, whatever the rule said.
    if (value > limit) {
      error_box(cp1252("O valor da doação passa do disponível para a doação direta"));
      continue;
    }
    // A payment without its fund's CNPJ would be declared to no fund.
    if (TRIM(text_value("CNPJDOA")).empty()) {
      error_box(cp1252("Escolha o fundo da doação: sem o CNPJ do fundo a doação não é lançada"));
      continue;
    }
    if (!ask(cp1252("Confirma a doação"))) continue;
    const std::string state = TRIM(text_value("UFDOA"));
    std::string who = std::string(fund.name);
    if (level.button == 1)
      who += "Nacional ";
    else if (level.button == 2)
      who += "Estadual - " + state;
    else
      who += TRIM(text_value(var::CIDDOA)) + " - " + state;
    if (!add_payment(who, text_value("CNPJDOA"), fund.code, value)) return;
    FECHAJAN(3);
    return;
  }
}

// The direct donation; the funds table its look-ups open is closed when it ends.
void donation(const Fund& fund) {
  donation_form(fund);
  work_areas().close(table::city_funds);
}

void dependants_page() {
  show_notices(recompute(Change::dependants));  // the deductions of the dependants
  EDITA(3);
  // The months of removed dependants go first, so the carnê-leão totals recomputed below
  // never count them.
  static_cast<void>(remove_orphan_months());
  show_notices(recompute(Change::dependants | Change::income_totals));
}

void heirs_page() {
  EDITA(3);
  FECHAJAN(3);
  screen().set_key(K_ALT_U, {});
  if (count_heirs() == 0) {
    error_box(cp1252("Cadastre antes o(s) nome(s) e/OU CPF/CNPJ do(s) herdeiro(s)"));
    return;
  }
  // Every asset takes the heirs' default shares again when the user agrees; the shares
  // are paired with the heirs by CPF. The answer only says whether they were given; the
  // question has told how many assets took them.
  static_cast<void>(offer_default_shares());
}

void page4() {
  switch (option()) {
    case 45: heirs_page(); break;
    case 41: dependants_page(); break;
    case 42:
      EDITA(3);
      show_notices(recompute(Change::dependants));
      break;
    case 43:
      show_notices(recompute(Change::dependants));
      show(origin_row(4) + 21, origin_col(4) + 67, "I13_14D", "@Ez 9999,999.99");
      EDITA(4);
      screen().set_key(K_ALT_U, {});
      show_notices(recompute(Change::payments));
      break;
    case 44: donation(kChildrenFund); break;
    case 46: donation(kElderlyFund); break;
    default: EDITA(3); break;
  }
}

// ---- Page 8: capital gains list; page 9: variable income.

void gains_page() {
  // The list of the page's gains (its kind and side); Enter, Ins and Del open the gain
  // form or delete a gain. The page ends as the list ends, with Esc, so the page loop goes
  // back to the declaration.
  Declaration* d = open_declaration();
  dbf::Table* gains = d ? d->copy(table::gains) : nullptr;
  if (gains == nullptr) {
    set_last_key(K_ESC);
    return;
  }
  // The kind follows the page's option (F8 comes here without the menu's preset): 81 to
  // 84 the holder's real estate, movable assets, participations and currency, 85 to 88
  // the dependants' of the same kinds.
  if (const int code = option(); code >= 81 && code <= 88) {
    const int kind = code - (code <= 84 ? 80 : 84);
    put_value(var::TIPO_BEM, Value(kind == 4 ? 5 : kind));
  }
  capgain::filter_gain_list(*gains);
  gains->go_top();
  work_areas().select(copy_area(table::gains));
  put_value(var::QUALHLP, Value("M->TIPO_BEM"));
  put_value(var::CL_AREA, Value(copy_area(table::gains)));
  put_value(var::TEMHLP, Value(true));
  put_value(var::TECLAMUDA, Value(false));
  MRODAPE(13);
  GERAL(0);
  gains->clear_filter();
  // A page key used in the gain form goes on to the page it asks for.
  if (!page_key_used()) set_last_key(K_ESC);
}

void variable_income_page() {
  put_value("QUAL_MES", Value(1));
  if (VAL(text_value(var::DAY_TRADE)) > 3) put_value(var::DAY_TRADE, Value("1"));
  put_value("CPF_DEPE", Value(std::string(11, ' ')));
  put_value(var::TIPO_BEM, Value(4));
  if (option() > 93) {
    // A dependant's operations: the dependant is chosen first; none chosen ends the page.
    if (int_value(var::QTD_DEP) <= 0) return;
    screen().write(1, 1, "CPF Dependente" + std::string(62, ' '));
    std::string cpf, name;
    if (!choose_dependant(cpf, name)) {
      put_value(var::TECLAMUDA, Value(true));
      ENCHETELA(' ', text_value(var::COR_ENCH_C));
      return;
    }
    put_value("CPF_DEPE", Value(cpf));
    screen().write(1, 17, TRANSFORM(Value(cpf), "@R 999.999.999-99"));
    screen().write(1, 32, LEFT(cp850(name), 40));
  }
  const std::string person = text_value("CPF_DEPE");
  for (;;) {
    MRODAPE(16);
    set_last_key(0);
    tax::PRENCHE_MAT(text_value(var::DAY_TRADE), person);
    const GridEnd end = EDITA(14);
    screen().set_key(K_ALT_U, {});
    // The statement goes back into the stored lines, and the year's totals and tax follow
    // them; a refused store has been shown and the lines stay as they were.
    MENS(3, cp850("Gravando.."));
    const bool stored = GRAVA_RV();
    FECHAJAN(10);
    if (stored) show_notices(recompute(Change::gains));
    if (leaving() || end.page_chosen || end.key == K_ESC || end.key == 0) break;
  }
  put_value(var::TIPO_BEM, Value(1));
}

// ---- Page 11: office control data, findings and notes.

// The government-portal password: the values keep its protected form (as the register
// stores it); the page shows a mask, and Alt+V shows the password itself while the page is
// open. A password typed over the mask is protected before it goes into the values, so
// it is never held, saved or logged in the clear.
bool g_show_password = false;

constexpr std::string_view kPasswordName = "SENGOV";
constexpr int kPasswordWidth = 40;  // the register's field
constexpr int kPasswordShown = 30;

std::string password_mask() {
  return TRIM(text_value(kPasswordName)).empty() ? std::string() : std::string(8, '*');
}

Get password_input(int top, int left) {
  GetAccess access{[] {
                     if (!g_show_password) return Value(PADR(password_mask(), kPasswordShown));
                     const auto plain = load_secret(text_value(kPasswordName));
                     return Value(PADR(plain ? *plain : cp850("(ilegível)"), kPasswordShown));
                   },
                   [](const Value& v) {
                     const std::string typed = TRIM(v.as_text());
                     // The mask (or the unreadable marker) given back unchanged keeps the stored value.
                     if (typed == password_mask() || typed == TRIM(cp850("(ilegível)"))) return;
                     if (g_show_password) {
                       const auto plain = load_secret(text_value(kPasswordName));
                       if (plain && TRIM(*plain) == typed) return;
                     }
                     const auto stored =
                         store_secret(kPasswordWidth, typed, text_value(kPasswordName));
                     if (!stored) {
                       error_box(stored.message());
                       return;
                     }
                     put_value(kPasswordName, Value(*stored));
                   }};
  return Get(top + 7, left + 14, std::string(kPasswordName), access, "@S30");
}

// Ctrl+Enter on the page: on the mobile or the office phone the chat with that phone, on
// the portal password the portal's login page, elsewhere nothing.
void office_shortcut() {
  const std::string field = UPPER(TRIM(READVAR()));
  // A browser that did not open has said why in its box; the page goes on either way.
  if (field == "TELCELU" || field == "TELESCR") {
    static_cast<void>(ACESSOSITE("M->" + field));
  } else if (field == kPasswordName) {
    const auto code = load_secret(text_value("CODACESSO"));
    const auto password = load_secret(text_value("SENACESSO"));
    static_cast<void>(WEB_ECAC(text_value(var::CPF), code ? *code : std::string(),
                               password ? *password : std::string(), date_value("VALIDSENA"),
                               date_value(var::NASCIMENTO)));
  }
}

const PageField kOffice[] = {
    {.name = "ESTATUS", .row = 1, .col = 9, .picture = "99", .rule = "VE_STAT"},
    {.name = "EMPRESA", .row = 1, .col = 35},
    {.name = "DDDFAX", .row = 2, .col = 5, .picture = "@R 99"},
    {.name = "TELCELU", .row = 2, .col = 16, .picture = "@R #9999-9999"},
    {.name = "TELESCR", .row = 2, .col = 44, .picture = "@R #9999-9999"},
    {.name = "TELSECR", .row = 2, .col = 66, .picture = "@R #9999-9999"},
    {.name = "ULTRESI", .row = 3, .col = 50, .picture = "@D"},
    {.name = "ULTIMOV", .row = 4, .col = 50, .picture = "@D"},
    {.name = "PROCOK", .row = 5, .col = 25, .picture = "@!", .rule = "VE_LETRSN"},
    {.name = "VALIDSENA", .row = 5, .col = 39, .picture = "@D"},
    {.name = "NROBEN1", .row = 6, .col = 31, .picture = "@ 99999999999"},
    {.name = "NROBEN2", .row = 6, .col = 64, .picture = "@ 99999999999"},
};

void office_page() {
  // The findings listed under the form are those of a check run on entering the page.
  CONFERE(3);
  MRODAPE(20);
  g_show_password = false;
  const int top = origin_row(11);
  const int left = origin_col(11);
  draw_grid(11);  // the findings, shown under the form while it is read
  // Mode 2 only shows the status's description; its answer tells nothing more.
  static_cast<void>(VE_STAT(int_value("ESTATUS"), 2));
  screen().set_key(K_CTRL_ENTER, [](int) { office_shortcut(); });
  screen().set_key(K_ALT_V, [](int) {
    g_show_password = !g_show_password;
    if (Get* g = GETACTIVE()) g->update_buffer();
  });
  for (;;) {
    GetList gets = page_gets(11, kOffice, Columns::relative);
    gets.push_back(password_input(top, left));
    display_gets(gets);
    READ(gets);
    const int key = LASTKEY();
    // Tab, like Enter and PgDn, goes on to the findings under the form: the page's parts
    // are walked before Tab leaves the page (the Tab key's binding has marked the page as
    // ended, which the break below takes back).
    if (!leaving() && (key == K_TAB || ((key == K_ENTER || key == K_PGDN) && !page_key_used())))
      break;
    if (key == K_ESC || leaving()) {
      put_value(var::LTEMERR, Value(false));
      put_value(var::TELA, Value(0));
      screen().set_key(K_ALT_V, {});
      screen().set_key(K_CTRL_ENTER, {});
      g_show_password = false;
      return;
    }
    if (page_key_used()) {
      put_value(var::LTEMERR, Value(false));
      screen().set_key(K_ALT_V, {});
      screen().set_key(K_CTRL_ENTER, {});
      g_show_password = false;
      return;
    }
  }
  screen().set_key(K_ALT_V, {});
  screen().set_key(K_CTRL_ENTER, {});  // the findings grid takes Ctrl+Enter for itself
  g_show_password = false;
  put_value(var::TECLAMUDA, Value(false));
  MRODAPE(18);
  put_value(var::OPCIR_1, Value(62));
  set_last_key(0);
  GridEnd end = EDITA(11, 0);
  // Tab from the findings goes on to the notes: the page goes on.
  if (end.key == K_TAB && !leaving()) {
    put_value(var::TECLAMUDA, Value(false));
    set_last_key(0);
    end = GridEnd{};
  }
  if (end.key != K_CTRL_ENTER && !leaving() && !end.page_chosen) {
    put_value(var::OPCIR_1, Value(63));
    end = EDITA(11, 2);
  }
  screen().set_key(K_ALT_U, {});
  if (end.key == K_ESC || leaving()) put_value(var::TELA, Value(0));
}

// ---- Rural pages 12 to 17 and the zoomed lists 22 and 23.

void queue_escape_on_exit() {
  if (leaving()) screen().push_key(K_ESC);
}

bool rural_abroad() { return TRIM(text_value(var::CATVATUAL)) == "N"; }

// Page 14: the rural result form (rows relative, columns absolute).
void rural_result() {
  CALCRUR(14, Value(0));
  put_value("ATIVO", Value(false));
  FI4R_04();
  FI4R_06();
  MRODAPER(3);
  put_value(var::TECLAMUDA, Value(false));
  const bool abroad = rural_abroad();
  const std::string e = abroad ? "E" : "";
  const std::string names[] = {"I4R_04" + e, "OPT_20" + e, "I5_09" + e, "I5_10" + e};
  const PageField fields[] = {
      {.name = names[0], .row = 1, .col = 63, .picture = "@EZ 9999,999,999.99", .rule = "FI4R_04"},
      {.name = names[1], .row = 7, .col = 56, .picture = "@!", .rule = "OPTOU20"},
      {.name = names[2],
       .row = 15,
       .col = 63,
       .picture = "@EZ 9999,999,999.99",
       .rule = "CALCRUR14"},
      {.name = names[3], .row = 16, .col = 63, .picture = "@EZ 9999,999,999.99", .rule = "FI6_10"},
  };
  for (;;) {
    FI4R_06();
    const int key = read_page_form(14, fields, Columns::absolute);
    if (leaving() || page_key_used() || key == K_ESC) break;
  }
  // The page's last step: a refused write of the rural rows is shown once.
  if (!ok_or_shown(SALVE35(text_value(var::CATVATUAL, "S"), 1))) return;
}

// The movement rows of the herd form: the row letter of the fields (I7_1B ... I7_5B) and
// the screen row.
struct HerdRow {
  std::string_view letter;
  int row;
};
constexpr HerdRow kHerdRows[] = {{"B", 5}, {"S", 7}, {"C", 9}, {"A", 11}, {"V1", 13}};

// The herd of the activity shown, from its record of the rural main copy into the values
// the form edits (with "E" abroad); SALVE35 writes them back.
void load_herd(bool abroad) {
  Declaration* d = open_declaration();
  dbf::Table* rural = d ? d->copy(table::rural_result) : nullptr;
  if (rural == nullptr) return;
  const std::string activity = text_value(var::CATVATUAL, "S");
  const std::int64_t at = rural->recno();
  for (rural->go_top(); !rural->eof(); rural->skip()) {
    if (rural->deleted() || cpf_digits(rural->get("CPF").as_text()) != cpf_digits(d->cpf()) ||
        TRIM(rural->get("ATV_BRASIL").as_text()) != activity)
      continue;
    for (int kind = 1; kind <= 5; ++kind)
      for (const HerdRow& r : kHerdRows) {
        const std::string field = "I7_" + std::to_string(kind) + std::string(r.letter);
        d->put(field + (abroad ? "E" : ""), rural->get(field));
      }
    break;
  }
  rural->go_to(at);
}

// Page 15: the herd, five kinds of animal by the movement rows of the form.
void herd() {
  MRODAPER(4);
  const bool abroad = rural_abroad();
  load_herd(abroad);
  CALCRUR(15, Value(0));
  constexpr int kColumns[] = {31, 39, 47, 55, 63};
  std::vector<std::string> names;
  names.reserve(25);
  std::vector<PageField> fields;
  for (const HerdRow& r : kHerdRows)
    for (int kind = 1; kind <= 5; ++kind) {
      names.push_back("I7_" + std::to_string(kind) + std::string(r.letter) + (abroad ? "e" : ""));
      fields.push_back({.name = names.back(),
                        .row = r.row,
                        .col = kColumns[kind - 1],
                        .picture = "@Ez 999,999",
                        .rule = "CALCRUR15"});
    }
  for (;;) {
    const int key = read_page_form(15, fields, Columns::absolute);
    if (leaving() || page_key_used() || key == K_ESC || key == K_TAB || key == K_SH_TAB) break;
  }
  // The page's last step: a refused write of the rural rows is shown once.
  if (!ok_or_shown(SALVE35(text_value(var::CATVATUAL, "S"), 1))) return;
}

void rural_page(int page) {
  switch (page) {
    case 12:
      CALCRUR(12, Value(0));
      MRODAPER(1);
      for (;;) {
        set_last_key(0);
        const GridEnd end = EDITA(34);
        if (end.key != K_SH_TAB || end.page_chosen || leaving()) break;
      }
      break;
    case 13:
      put_value(var::TECLAMUDA, Value(false));
      CALCRUR(13, Value(0));
      EDITA(37);
      put_value(var::I4R_03, Value(number_value(var::I4R_01) - number_value(var::I4R_02)));
      FI4R_05();
      FI4R_06();
      FI4R_07();
      CALC_PREJU();
      break;
    case 14: rural_result(); break;
    case 15: herd(); break;
    case 16:
      MRODAPER(5);
      EDITA(35);
      break;
    case 17:
      SOMA_DIV(text_value(var::CATVATUAL, "S"));
      pages::paint_rural_debt_totals();
      MRODAPER(6);
      EDITA(36);
      break;
    default: break;
  }
  // The properties and the monthly pages hand the exit request on to the page loop.
  if (page == 12 || page == 13) queue_escape_on_exit();
}

void zoom_page(int page) {
  if (page == 22) {
    if (flag_value(var::ZOOM_BEM))
      EDITA(8);
    else if (flag_value(var::ZOOM_DIV))
      EDITA(9);
    return;
  }
  // The list ends by the page protocol like any page: a page key opens its page and Tab
  // the other list, so nothing is queued after it that would close the next page at once.
  if (flag_value(var::ZOOM_BEM2))
    EDITA(22);
  else if (flag_value(var::ZOOM_DIV2))
    EDITA(23);
}

}  // namespace

namespace page {

int option() { return int_value(var::OPCIR_1); }
bool leaving() { return flag_value(var::LSAI); }
bool page_key_used() { return flag_value(var::TECLAMUDA); }
int last_key() { return int_value(var::ULTTECLA); }
void set_last_key(int key) { put_value(var::ULTTECLA, Value(key)); }
int origin_row(int page) { return list_number(var::ALJ, page); }
int origin_col(int page) { return list_number(var::ACJ, page); }
void show(int row, int col, std::string_view name, std::string_view picture) {
  toolkit_terminal().write(row, col, TRANSFORM(named_value(name, Value(0)), picture));
}
bool page_ends(int key) {
  return leaving() || page_key_used() || key == K_ESC || key == K_TAB || key == K_SH_TAB;
}

}  // namespace page

void MTELA(int page) {
  if (page == 1) {
    const int opt = option();
    JANPJUR(opt == 13 || opt == 14 ? 2 : 1);
  } else if (page == 2) {
    JANPFIS(2);
  } else {
    MOSTEL(page);
  }
}

PageEnd GTELA(int page) {
  // The agenda's alarms of the day are looked at on every page, so a user typing a
  // declaration still sees them; the answer only says whether one was shown.
  static_cast<void>(VE_AGEN());
  set_last_key(0);
  put_value(var::SO_MOS, Value(1));
  switch (page) {
    case 5: page::assets_page(); break;
    case 6: page::identification_page(); break;
    case 7: page::summary_page(); break;
    case 8: gains_page(); break;
    case 9: variable_income_page(); break;
    case 10: page::balance_page(); break;
    case 11: office_page(); break;
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
    case 17: rural_page(page); break;
    case 22:
    case 23: zoom_page(page); break;
    case 1: RENDPJ(); break;
    case 2: RENDPF(2); break;
    case 3: page3(); break;
    case 4: page4(); break;
    default: break;
  }
  // The page's template slot is given back, so whoever opens slot 3 next (another page,
  // the taxpayer frame of the selection) saves and restores the screen it really covers.
  FECHAJAN(3);
  // A page left without a key of its own (a grid that ended on a key the protocol does not
  // name) ended on the last key the terminal read.
  const int key = last_key();
  return PageEnd{.key = key != 0 ? key : toolkit_terminal().last_key(),
                 .page_chosen = page_key_used(),
                 .page = int_value(var::TELA),
                 .code = option()};
}

}  // namespace kv
