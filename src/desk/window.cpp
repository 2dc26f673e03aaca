// Declaration window: what every declaration option code checks and presets before its
// page runs, the two menu styles built from one description each, the page keys and the
// page loop that walks the pages by the key that ended each one, the whole-declaration
// recomputation and the dollar converter of the amount fields.
#include "desk/window.h"

#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "dbf/workspace.h"
#include "export/lcdpr.h"
#include "grid/grid.h"
#include "pages/pages.h"
#include "rt/clock.h"
#include "rt/date.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/picture.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "toolkit/pending.h"
#include "storage/settings.h"
#include "storage/docnum.h"
#include "tax/calc.h"
#include "term/keys.h"
#include "toolkit/calculator.h"
#include "toolkit/datetime.h"
#include "toolkit/form.h"
#include "screens/background.h"
#include "screens/help.h"
#include "toolkit/menu.h"
#include "toolkit/messages.h"
#include "toolkit/slots.h"
#include "toolkit/tkstate.h"
#include "toolkit/window.h"
#include "desk/cycle.h"
#include "workspace/copies.h"
#include "workspace/declaration.h"
#include "workspace/yearconst.h"
#include "lookups/lookups.h"
#include "desk/selection.h"

namespace kv {
namespace {

// The master table and the working copies the options read.
constexpr int kMaster = 9;
constexpr int kDependantsCopy = copy_area(3);
constexpr int kSpouseCode = 11;

constexpr std::string_view kNoRural =
    "Esse contribuinte não esta selecionado que tenha necessidade da Atividade Rural. Se for "
    "o caso vá na tela de identificação e marque essa condição.";
constexpr std::string_view kPageKeyLine =
    "1=PJ 2=PF 3=Ise 4=Pgto 5=Bem 6=Iden 7=Cal 8=GCap 9=RVar 10=Balan 11=notas 12=ZUT";
constexpr std::string_view kRuralFilter = "TEMRURAL=='S'";
// The menu a taxpayer just created starts on: the identification.
constexpr int kNewTaxpayerMenu = 6;

// ---- values of the open declaration

int whole(std::string_view name) { return static_cast<int>(number_value(name)); }
void set(std::string_view name, Value v) { RT().vars.assign(name, std::move(v)); }

MessageText lines(std::initializer_list<std::string_view> utf8) {
  std::vector<std::string> out;
  for (std::string_view l : utf8) out.push_back(cp1252(l));
  return MessageText(std::move(out));
}

term::Terminal& terminal() { return toolkit_terminal(); }

// ---- zoom flags of the enlarged asset and debt pages

void set_zoom(int page, int code) {
  if (page == 22) {
    set("ZOOM_BEM", Value(code != 55));
    set("ZOOM_DIV", Value(code == 55));
  } else if (page == 23) {
    set("ZOOM_BEM2", Value(code != 53));
    set("ZOOM_DIV2", Value(code == 53));
  }
}

// ---- option checks

// The row of the dependants copy with the spouse's code, or "" with found false.
struct SpouseRow {
  bool found = false;
  std::string cpf;
};
SpouseRow spouse_dependant() {
  SpouseRow row;
  dbf::Workspace* ws = RT().areas;
  dbf::Table* deps = ws ? ws->at(kDependantsCopy) : nullptr;
  if (deps == nullptr) return row;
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

void clear_spouse_income() {
  set("I9_4", Value("N"));
  set("I9_5", Value("N"));
  for (int n = 1; n <= 5; ++n) set("I13_" + std::to_string(n) + "C", Value(0));
}

// Code 56: a joint declaration or a final estate declaration has no spouse page.
bool spouse_allowed() {
  const SpouseRow spouse = spouse_dependant();
  if (spouse.found) {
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
  const double limit = LIMDOA(fund);
  set("VALLIMDOA", Value(limit));
  const std::string_view title = "Doação Direta";
  const std::string form = TRIM(text_value(var::USAPADRAO));
  if (form == "S") {
    error_box(cp1252("Para fazer doação direta só na Declaração Completa."), cp1252(title));
    return false;
  }
  if (form.empty()) {
    error_box(cp1252("Defina o tipo de declaração na tela F7"), cp1252(title));
    return false;
  }
  if (limit <= 0) {
    error_box(cp1252("Não há valor disponível para a doação direta na declaração"), cp1252(title));
    return false;
  }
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

bool is_rural_code(int code) {
  return (code >= 101 && code <= 109) || (code >= 201 && code <= 206);
}

// The accountant of the digital rural cash book, over the Brazilian rural main row.
void accountant_form() {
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
  for (const auto& [name, picture] : fields) {
    const Value* v = RT().vars.find(name);
    if (v == nullptr) set(name, Value(std::string()));
    before.push_back(v ? *v : Value(std::string()));
  }
  term::Terminal& t = terminal();
  const term::Saved under = t.save({8, 2, 16, 77});
  t.box({8, 2, 16, 77}, BOX_SINGLE, -1);
  t.scroll({9, 3, 15, 76});
  t.write(8, 4, cp850(" Contador do Livro Caixa Digital "));
  GetList gets;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const int row = 10 + static_cast<int>(i);
    t.write(row, 4, cp850(labels[i]));
    gets.push_back(Get::variable(row, 22, fields[i].first, fields[i].second));
  }
  gets[1].valid = [](Get& g) {
    return CPFCGC(g.edited_value().is_text() ? g.edited_value().as_text() : std::string(), false);
  };
  READMODAL(gets);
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
  int first;
  int last;
  int page;
  bool needs_dependants;
  void (*preset)(int code, const Value& extra);
  bool (*check)(int code);
};

void preset_income(int code, const Value&) {
  set("I1_1", Value(code == 11 || code == 13 ? "J" : "A"));
  set("I1_11", Value(code <= 12 ? "S" : "N"));
}
void preset_zoom(int code, const Value&) { set_zoom(code <= 53 ? 23 : 22, code); }
void preset_gain(int code, const Value& extra) {
  const int base = code <= 84 ? 80 : 84;
  int kind = code - base;
  if (kind == 4) kind = 5;
  set("TIPO_BEM", Value(kind));
  if (kind == 2) set("BEMBRASIL", extra.is_text() ? extra : Value("S"));
}
void preset_variable_income(int code, const Value&) {
  set("DAY_TRADE", Value(std::to_string(code <= 93 ? code - 90 : code - 93)));
  set("TIPO_BEM", Value(4));
}
// A refused activity switch is shown once; the page opens on the values it has, as a
// preset cannot stop its option.
void preset_rural(int code, const Value&) {
  if (!ok_or_shown(MUDA_ATV(code >= 200 ? "N" : "S"))) return;
}

bool check_donation(int code) { return donation_allowed(code); }
bool check_heirs(int) {
  if (yes_value(var::DECFINAL)) return true;
  error_box(cp1252("Herdeiros só em declaração final de espólio"));
  return false;
}
bool check_spouse(int) { return spouse_allowed(); }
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

const Option* find_option(int code) {
  for (const Option& o : kOptions)
    if (code >= o.first && code <= o.last) return &o;
  return nullptr;
}

// Options that run no page of their own.
bool run_special_option(int code) {
  switch (code) {
    case 17:
    case 111:
    case 112:
      SAI_DA_DEC(code);
      set("ULTTECLA", Value(K_ESC));
      return true;
    case 63:
      EDITA(11, 2);
      GIRO(0);
      return true;
    case 107:
      if (!ok_or_shown(MUDA_ATV("S"))) return true;
      if (cash_book_allowed("Esse cadastro só é necessário para o")) EDITA(39);
      return true;
    case 108:
      if (!ok_or_shown(MUDA_ATV("S"))) return true;
      if (cash_book_allowed("Esse cadastro só é necessário para o")) accountant_form();
      return true;
    case 109:
      if (!ok_or_shown(MUDA_ATV("S"))) return true;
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

// Runs a page with the page keys unbound and NOGANHO set (capital-gain pages).
void run_gain_page(int page) {
  LIMPA_SET();
  set("NOGANHO", Value("S"));
  GIRO(page);
  set("NOGANHO", Value("N"));
  CHAMA_SET();
}

// The presets of an option that runs a page; returns the page.
int prepare_option(const Option& option, int code, const Value& extra) {
  if (option.preset != nullptr) option.preset(code, extra);
  set("OPCIR_1", Value(code));
  if (code >= 52 && code <= 55) return code <= 53 ? 23 : 22;
  return option.page;
}

// ---- a menu choice while a page runs

// The menus answer while a page waits for a key. A page chosen then is not run inside
// the page that waits (each choice would nest another page loop, and the pages left
// open underneath would hold the declaration when the user tries to leave it): the
// page that runs ends, and the page loop goes on with the choice, as after a page key.
struct MenuChoice {
  int code = 0;
  Value extra = Value(0);
};
struct PageLoopState {
  bool page_running = false;
  std::optional<MenuChoice> chosen;
};
PageLoopState& page_loop() { return RT().state<PageLoopState>(); }

// The key that ends a form for a menu choice: bound while the declaration's keys are,
// it ends the form as a page key does, keeping what was typed in the field; a grid cell
// being typed ends with its grid.
constexpr int kMenuChoiceKey = 0x10001;
void menu_choice_key(int) {
  READKILL();
  if (flag_value("NA_CELULA")) terminal().push_key(K_ESC);
}

// Ends the page that waits: a form through the key above, a grid or a page's own key
// loop through Esc.
void end_running_page() {
  terminal().push_key(GETACTIVE() != nullptr ? kMenuChoiceKey : K_ESC);
}

// The page of the option chosen while the last page ran, with its presets; 0 when none
// was chosen.
int take_menu_choice() {
  std::optional<MenuChoice>& chosen = page_loop().chosen;
  if (!chosen) return 0;
  const MenuChoice choice = *chosen;
  chosen.reset();
  const Option* option = find_option(choice.code);
  return option ? prepare_option(*option, choice.code, choice.extra) : 0;
}

// Marks a page as running while it runs (a page loop of a capital-gain page runs inside
// another's, between its pages).
class PageRunning {
 public:
  PageRunning() : before_(page_loop().page_running) { page_loop().page_running = true; }
  ~PageRunning() { page_loop().page_running = before_; }
  PageRunning(const PageRunning&) = delete;
  PageRunning& operator=(const PageRunning&) = delete;

 private:
  bool before_;
};

// ---- page keys

struct PageKey {
  int key;
  int page;
  int code;
};
constexpr PageKey kPageKeys[] = {
    {K_F1, 1, 11},      {K_F2, 2, 21},     {K_F3, 3, 31},       {K_F4, 4, 41},    {K_F5, 5, 51},
    {K_F6, 6, 61},      {K_F7, 7, 71},     {K_F8, 8, 81},       {K_F9, 9, 91},    {K_F10, 10, 72},
    {K_ALT_F1, 11, 62}, {K_F11, 11, 62},   {K_ALT_F2, 12, 101}, {K_F12, 12, 101}, {K_ALT_F3, 5, 56},
    {K_ALT_F7, 4, 43},  {K_ALT_X, 23, 52}, {K_ALT_Z, 22, 54},
};
const PageKey* find_page_key(int key) {
  for (const PageKey& k : kPageKeys)
    if (k.key == key) return &k;
  return nullptr;
}

// The other keys CHAMA_SET binds, with what they do.
void toggle_usage_clock(int) { set("SEMHORA", Value(!flag_value(var::SEMHORA))); }
void autosave_key(int) { SAL_DEC(); }
void leave_key(int) { SAI_DA_DEC(111); }
void calculator_key(int) { CHAMA_CALC(); }
void converter_key(int) { CALC_UFIR(); }
void tab_key(int key) { MUDATAB(key); }

struct OtherKey {
  int key;
  void (*action)(int key);
};
constexpr OtherKey kOtherKeys[] = {
    {K_ALT_K, calculator_key},     {K_ALT_T, leave_key},      {K_TAB, tab_key},
    {K_SH_TAB, tab_key},           {K_ALT_S, calculator_key}, {K_ALT_U, converter_key},
    {K_ALT_H, toggle_usage_clock}, {kMenuChoiceKey, menu_choice_key},
};

// Ends the form or page that is running so that the page loop takes over.
void end_current_form() {
  if (GETACTIVE() != nullptr) READKILL();
}

// ---- autosave timing: whole minutes since the last save reach TEMP_SAL (1 to 97)

void autosave_when_due() {
  const int minutes_setting = whole("TEMP_SAL");
  if (minutes_setting < 1 || minutes_setting > 97) return;
  const std::string last = text_value("SEM_SALV");
  if (TRIM(last).empty()) return;
  double elapsed = SECONDS() - HORA_SEG(last);
  if (elapsed < 0) elapsed += 24 * 3600;  // the session went past midnight
  if (static_cast<int>(elapsed / 60) >= minutes_setting) SAL_DEC();
}

// ---- what the declaration window shows around its pages

// Whether a declaration window runs the menu now: only then the pages show its title.
struct DeclarationTitle {
  bool shown = false;
};

bool native_style() { return TRIM(text_value(var::OPCIRPF)) == "J"; }

// The declaration window's title, as it was opened with it (the folder, the CPF and the
// name), with the name as it stands now. The window takes the whole screen, so its title
// bar is never seen: the window shows the title itself, centred on a row in the menu
// colours. The native style keeps it on the top row, which the pages leave free; the top
// bar takes that row itself, so there the title stands on the bottom row while the bar
// waits.
void show_title(int row) {
  if (!RT().state<DeclarationTitle>().shown) return;
  const std::string title = text_value(var::LOCARQ) + " CPF:" +
                            TRANSFORM(Value(PADR(text_value(var::CPF), 11)), "@R 999.999.999-99") +
                            " - " + TRIM(text_value(var::NOMECONTR));
  terminal().write(row, 0, PADC(LEFT(title, term::kCols), term::kCols), text_value(var::CORMENU));
}

// Between pages the window says whose declaration it is and, in the native style, which
// keys open pages (the top bar shows the page keys itself while a page runs).
void show_between_pages() {
  if (!RT().state<DeclarationTitle>().shown || flag_value(var::LSAI)) return;
  if (native_style()) {
    show_title(0);
    MENS(0, MessageText(std::string(kPageKeyLine)));
  } else {
    show_title(term::kRows - 1);
  }
}

// The title is shown while the menu loop runs.
class TitleShown {
 public:
  TitleShown() { RT().state<DeclarationTitle>().shown = true; }
  ~TitleShown() { RT().state<DeclarationTitle>().shown = false; }
  TitleShown(const TitleShown&) = delete;
  TitleShown& operator=(const TitleShown&) = delete;
};

// ---- menus as data: both menu styles are tables of rows, each saying which declarations
// offer it, walked by native_menu_tree and top_bar_tree

// Which declarations a menu or a row is offered in.
enum class Offered : char {
  always,
  with_dependants,
  without_dependants,
  with_cash_book,
  with_abroad,
  with_rural,
  rural_in_brazil_only,
  rural_abroad_too,
};

bool offered(Offered when, const DeclMenuFlags& f) {
  switch (when) {
    case Offered::with_dependants: return f.dependants;
    case Offered::without_dependants: return !f.dependants;
    case Offered::with_cash_book: return f.cash_book;
    case Offered::with_abroad: return f.abroad;
    case Offered::with_rural: return f.rural;
    case Offered::rural_in_brazil_only: return f.rural && !f.abroad;
    case Offered::rural_abroad_too: return f.rural && f.abroad;
    case Offered::always: break;
  }
  return true;
}

DeclMenuItem item(std::string_view label, int code, Value extra = Value(0)) {
  return DeclMenuItem{.label = cp1252(label), .code = code, .extra = std::move(extra)};
}
DeclMenuItem sub(std::string_view label, std::vector<DeclMenuItem> items) {
  return DeclMenuItem{.label = cp1252(label), .items = std::move(items)};
}
DeclMenuItem separator() { return DeclMenuItem{.separator = true}; }

// One row of the native menus: an option (code, and the text argument it passes, "" for
// none), a submenu (items) or, without label, a separator.
struct NativeRow {
  std::string_view label = {};
  int code = 0;
  std::string_view extra = {};
  Offered offered = Offered::always;
  std::span<const NativeRow> items = {};
};

constexpr Offered kWithDep = Offered::with_dependants;
constexpr Offered kWithoutDep = Offered::without_dependants;
constexpr Offered kCash = Offered::with_cash_book;
constexpr Offered kAbroad = Offered::with_abroad;

constexpr NativeRow kHolderLegalIncome[] = {{"&Rendimentos (F1)", 11}, {"recebido &Acumulado", 12}};
constexpr NativeRow kDependantLegalIncome[] = {{"&Rendimentos ", 13}, {"recebido &Acumulado", 14}};
constexpr NativeRow kLegalIncomeWithDependants[] = {
    {.label = "do &Titular", .items = kHolderLegalIncome},
    {.label = " do &Dependente", .items = kDependantLegalIncome}};
constexpr NativeRow kLegalIncomeAlone[] = {
    {"&Rendimentos (F1)", 11}, {"recebido &Acumulado", 12}, {}, {"&Fim da declaração", 17}};
constexpr NativeRow kPersonIncome[] = {{"rendimento do &Titular (F2)", 21},
                                       {"rendimento do &Dependente  ", 22}};
constexpr NativeRow kExempt[] = {{"rendimentos &Isentos e não tributáveis (F3)", 31},
                                 {"rendimentos de &Tributação exclusiva", 32}};
constexpr NativeRow kDependants[] = {
    {"&Dependentes  (F4)", 41}, {"&Alimentandos     ", 42}, {"&Herdeiros/Meeiro ", 45}};
constexpr NativeRow kPayments[] = {{"&Pagamentos/doações(Alt F7)", 43},
                                   {"&Doações diretas ao ECA", 44},
                                   {"&Doações diretas ao Idoso", 46}};
constexpr NativeRow kAssets[] = {{"decl. &Bens e dívidas (F5)", 51},
                                 {"&Só a declar. de bens (Alt X)", 52},
                                 {"&Zoom declar. de bens (Alt Z) ", 54},
                                 {},
                                 {"Só a Declar. de &Dívidas", 53},
                                 {"z&Oom Declar. de Dívidas", 55},
                                 {},
                                 {"&Informação do cônjuge(Alt F3)", 56}};
constexpr NativeRow kCalculation[] = {{"&Cálculo (F7)", 71},
                                      {"&Balanco (F10)", 72},
                                      {"&Avisos  (F11) ", 62},
                                      {"&Notas pessoais", 63}};
constexpr NativeRow kHolderMovables[] = {{"Gcap no Brasil           ", 82, "S"},
                                         {"Gcap no Exterior         ", 82, "N"}};
constexpr NativeRow kHolderGains[] = {
    {"Gcap em bens &Imóveis (F8)   ", 81},
    {.label = "Gcap em bens &Moveis         ", .items = kHolderMovables},
    {"Gcap participação &Societária", 83},
    {"Gcap em moeda &Estrangeira   ", 84},
    {},
    {"Renda Variável &Op.Comum  F9)", 91},
    {"Renda Variável &Day-Trade    ", 92},
    {"&Fundos de Investimento      ", 93}};
constexpr NativeRow kDependantMovables[] = {{"Gcap no Brasil           ", 86, "S"},
                                            {"Gcap no Exterior         ", 86, "N"}};
constexpr NativeRow kDependantGains[] = {
    {"Gcap em bens &Imóveis        ", 85},
    {.label = "Gcap em bens &Moveis         ", .items = kDependantMovables},
    {"Gcap participação &Societária", 87},
    {"Gcap em moeda &Estrangeira   ", 88},
    {},
    {"Renda Variável &Op.Comum ", 94},
    {"Renda Variável &Day-Trade", 95},
    {"Fundos de Investimento   ", 96}};
constexpr NativeRow kGainsWithDependants[] = {
    {.label = "&Ganhos do Titular", .items = kHolderGains},
    {.label = "&Ganhos do dependente", .items = kDependantGains}};
constexpr NativeRow kRuralBrazil[] = {{"&Identificação      ", 101},
                                      {"&Receita e Despesas ", 102},
                                      {"&Apuração           ", 103},
                                      {"&Mov. Rebanho       ", 104},
                                      {"&Bens Rural         ", 105},
                                      {"&Dívidas Rural      ", 106},
                                      {.offered = kCash},
                                      {"&Cadastro dos Bancos", 107, {}, kCash},
                                      {"c&Ontador   ", 108, {}, kCash},
                                      {"&Gera Arquivo LCDPR ", 109, {}, kCash}};
constexpr NativeRow kRuralAbroad[] = {{"&Identificação ", 201},
                                      {"&Apuração      ", 203},
                                      {"&Mov. Rebanho  ", 204},
                                      {"&Bens Rural    ", 205},
                                      {"&Dívidas Rural ", 206}};
constexpr NativeRow kRuralBothPlaces[] = {{.label = "no Brasil", .items = kRuralBrazil},
                                          {.label = "no Exterior", .items = kRuralAbroad}};
constexpr NativeRow kFinal[] = {{"&Espólio-Partilha", 57, "N"}, {"saída &Definitiva", 58}};
constexpr NativeRow kHelp[] = {
    {"&Calculadora (Alt K)", 120}, {"&Geral", 121}, {"&Funções", 122}, {"&Sobre", 123}};
constexpr NativeRow kLeave[] = {{"Sair salvando alterações ", 111},
                                {"Sair sem salvar as alterações", 112}};

// The income menus keep one caption whether the declaration has dependants or not, only
// their items differ: a bar that spells them otherwise once a dependant is typed reads as
// another menu.
constexpr std::string_view kLegalIncomeMenu = "Rend. P.&Jur.(F1)";
constexpr std::string_view kPersonIncomeMenu = "Rend. p&Fis(F2)";

constexpr NativeRow kNativeMenus[] = {
    {.label = kLegalIncomeMenu, .offered = kWithDep, .items = kLegalIncomeWithDependants},
    {.label = kPersonIncomeMenu, .offered = kWithDep, .items = kPersonIncome},
    {.label = kLegalIncomeMenu, .offered = kWithoutDep, .items = kLegalIncomeAlone},
    {kPersonIncomeMenu, 21, {}, kWithoutDep},
    {.label = "is&Ento(F3)", .items = kExempt},
    {.label = "&Dependente(F4)", .items = kDependants},
    {.label = "&Pagamentos(Alt F7)", .items = kPayments},
    {.label = "&Bens e dívidas(F5)", .items = kAssets},
    {"&Identificação (F6)", 61},
    {.label = "&Cálculo(F7)", .items = kCalculation},
    {.label = "&Ganhos de Capital(F8)", .offered = kWithDep, .items = kGainsWithDependants},
    {.label = "&Ganhos de Capital(F8)", .offered = kWithoutDep, .items = kHolderGains},
    {.label = "&Rural (F12)", .offered = Offered::rural_abroad_too, .items = kRuralBothPlaces},
    {.label = "&Rural (F12)", .offered = Offered::rural_in_brazil_only, .items = kRuralBrazil},
    {.label = "Dec. Final/Dec. &Saída", .items = kFinal},
    {.label = "&Ajuda", .items = kHelp},
    {.label = "sai&R(alt T)", .items = kLeave},
};

std::vector<DeclMenuItem> native_items(std::span<const NativeRow> rows, const DeclMenuFlags& f) {
  std::vector<DeclMenuItem> out;
  for (const NativeRow& r : rows) {
    if (!offered(r.offered, f)) continue;
    if (r.label.empty()) {
      out.push_back(separator());
    } else if (!r.items.empty()) {
      out.push_back(sub(r.label, native_items(r.items, f)));
    } else {
      out.push_back(
          item(r.label, r.code, r.extra.empty() ? Value(0) : Value(std::string(r.extra))));
    }
  }
  return out;
}

// Native menus fire their action through the menu's item; the top bar through its id.
void add_native(LMenu& menu, const std::vector<DeclMenuItem>& items) {
  for (const DeclMenuItem& e : items) {
    if (e.separator) {
      menu.separator();
    } else if (!e.items.empty()) {
      menu.subMenu(e.label);
      add_native(menu, e.items);
      menu.endMenu();
    } else {
      menu.menuItem(e.label, [code = e.code, extra = e.extra](LMenuItem&, LDialog*) {
        MENUOPC(code, extra);
      });
    }
  }
}

TopBarRow bar_separator() { return TopBarRow{}; }

// Native-style shortcuts of the top bar come from the item rows of its description.
std::vector<TopBarRow> to_bar_rows(const std::vector<DeclMenuItem>& items) {
  std::vector<TopBarRow> rows;
  for (const DeclMenuItem& e : items) {
    if (e.separator) {
      rows.push_back(bar_separator());
    } else {
      rows.push_back(TopBarRow{e.label, e.key, e.help, e.code});
    }
  }
  return rows;
}

DeclMenuItem bar(std::string_view label, int key, std::string_view help, int id) {
  return DeclMenuItem{.label = cp850(label), .code = id, .key = key, .help = cp1252(help)};
}

int first_digit(int code) {
  while (code >= 10) code /= 10;
  return code;
}

}  // namespace

// ---- the option dispatcher

void MENUCOMUM(int code, const Value& extra) {
  if (flag_value(var::LSAI)) return;
  const int dependants = NRODP();
  set("QTD_DEP", Value(dependants));
  set("TECLAMUDA", Value(true));
  set("NPOSMENU", Value(first_digit(code)));
  const bool rural = yes_value(var::TEMRURAL);
  if (is_rural_code(code) && !rural) {
    error_box(cp1252(kNoRural));
    set("ULTTECLA", Value(K_ESC));
    return;
  }
  if (rural && whole("TIPO_LANCA") == 1 && !ok_or_shown(SALVE35("S", 1))) return;
  if (run_special_option(code)) return;
  const Option* option = find_option(code);
  if (option == nullptr) return;
  if (option->needs_dependants && dependants == 0) {
    error_box(cp1252("Sem dependentes para usar essa opção"));
    return;
  }
  if (option->check != nullptr && !option->check(code)) return;
  if (page_loop().page_running) {
    // The presets wait for the page that runs to end: they would change what it shows.
    page_loop().chosen = MenuChoice{code, extra};
    end_running_page();
    return;
  }
  const int page = prepare_option(*option, code, extra);
  if (page == 8) {
    run_gain_page(page);
  } else {
    GIRO(page);
  }
}

void MENUOPC(int code, const Value& extra) {
  if (yes_value("NOGANHO")) {
    error_box(cp1252("Termine o ganho de capital para mudar de tela"));
    return;
  }
  MENUCOMUM(code, extra);
}

void MENU2SELECT(int id) {
  switch (id) {
    case 821: MENUCOMUM(82, Value("S")); break;
    case 822: MENUCOMUM(82, Value("N")); break;
    case 861: MENUCOMUM(86, Value("S")); break;
    case 862: MENUCOMUM(86, Value("N")); break;
    default: MENUCOMUM(id, Value(0)); break;
  }
}

// ---- menus

// The dependants are counted here, as the menus are built: a menu built from a count kept
// since the last choice would miss the dependants typed or loaded since.
DeclMenuFlags current_menu_flags() {
  set("QTD_DEP", Value(NRODP()));
  return DeclMenuFlags{.dependants = whole("QTD_DEP") > 0,
                       .rural = yes_value(var::TEMRURAL),
                       .abroad = yes_value(var::ZUT_EXTER),
                       .cash_book = whole("TIPO_LANCA") == 2};
}

std::vector<DeclMenuItem> native_menu_tree(const DeclMenuFlags& f) {
  return native_items(kNativeMenus, f);
}

namespace {

// One row of a top-bar menu: label (in the bar's code page once the menu is built),
// shortcut key, status-bar help and option code; a row without label is a separator.
// brazil: the label is marked "(BR)" when the rural activity abroad is declared as well.
struct BarRow {
  std::string_view label = {};
  int key = 0;
  std::string_view help = {};
  int code = 0;
  Offered offered = Offered::always;
  bool brazil = false;
};

struct BarMenu {
  std::string_view label;
  std::span<const BarRow> rows;
  Offered offered = Offered::always;
};

constexpr BarRow kLegalIncomeRows[] = {
    {"rendimento do &Titular   ", K_F1,
     "Rendimentos tributados ou isentos do titular recebidos de Pessoa Jurídica", 11},
    {"&Acumulado  do titular    ", 0,
     "(RRA) Rendimentos Tributáveis recebidos acumuladamente pelo titular", 12},
    {"rendimento do &Dependente", 0,
     "Rendimentos tributados ou isentos dos dependentes recebidos de Pessoa Jurídica", 13},
    {"a&Cumulado  do dependente ", 0,
     "(RRA) Rendimentos Tributáveis recebidos acumuladamente pelo Dependente", 14},
    {},
    {"&Fim da declaração", K_ALT_T, "Termina a declaração podendo ou não salvar os dados", 17},
};
constexpr BarRow kPersonIncomeRows[] = {
    {"rendimento do &Titular   ", K_F2,
     "Rendimentos do titular recebidos de Pessoa Física e do Exterior", 21},
    {"rendimento do &Dependente", 0,
     "Rendimentos dos dependentes recebidos de Pessoa Física e do Exterior", 22},
};
constexpr BarRow kExemptRows[] = {
    {"rendimentos &Isentos e não tributáveis", K_F3, "Rendimentos isentos e não tributáveis", 31},
    {"rendimentos de &Tributação exclusiva", 0,
     "Rendimentos sujeitos à tributação exclusiva/definitiva", 32},
};
constexpr BarRow kDependantRows[] = {
    {"De&pendentes     ", K_F4, "Relação dos dependentes", 41},
    {"&Alimentandos    ", 0, "Relação dos alimentandos", 42},
    {"&Pagamentos/doações(AltF7)", K_ALT_F7, "Pagamentos efetuados e doações", 43},
    {"&Doações diretas ao ECA", 0,
     "Doação direta na declaração ao fundo da criança e do adolescente", 44},
    {"&Doações diretas ao Idoso", 0, "Doação direta na declaração ao fundo do idoso", 46},
    {"&Herdeiros/Meeiro", 0, "Herdeiros e meeiros da declaração final de espólio", 45},
};
constexpr BarRow kAssetRows[] = {
    {"&Decl. Bens e dívidas   ", K_F5, "Declaração de bens e direitos e de dívidas e ônus reais",
     51},
    {"Só a Declar. de &Bens   ", 0, "Só a declaração de bens e direitos", 52},
    {"Só a Declar. de Dí&vidas", 0, "Só a declaração de dívidas e ônus reais", 53},
    {"&Zoom Declar. de Bens   ", 0, "Declaração de bens e direitos ampliada", 54},
    {"Z&oom Declar. de Dívidas", 0, "Declaração de dívidas e ônus reais ampliada", 55},
    {},
    {"&Informação do Cônjugue(AltF3)", K_ALT_F3, "Informações do cônjuge ou companheiro", 56},
    {"&Espólio - Partilha", 0, "Dados do espólio e da partilha", 57},
    {"&Saída definitiva", 0, "Dados da saída definitiva do país", 58},
};
constexpr BarRow kIdentificationRows[] = {
    {"&Identificação ", K_F6, "Identificação do contribuinte", 61},
};
constexpr BarRow kCalculationRows[] = {
    {"&Cálculo       ", K_F7, "Cálculo do imposto", 71},
    {"&Balanco       ", K_F10, "Balanço: recursos e aplicações do ano", 72},
    {"&Avisos        ", K_F11, "Avisos e pendências da declaração", 62},
    {"&Notas pessoais", K_ALT_F1, "Notas pessoais sobre o contribuinte", 63},
};
constexpr BarRow kGainRows[] = {
    {"Gcap em bens &Imóveis        ", K_F8, "Ganho de capital do titular em bens imóveis", 81},
    {"Gcap bens Móveis no &Brasil  ", 0, "Ganho de capital do titular em bens móveis no Brasil",
     821},
    {"Gcap bens Móveis no E&xterior", 0,
     "Ganho de capital do titular em bens móveis no exterior", 822},
    {"Gcap participação &Societária", 0,
     "Ganho de capital do titular em participações societárias", 83},
    {"Gcap em moeda &Estrangeira   ", 0, "Ganho de capital do titular em moeda estrangeira", 84},
    {.offered = kWithDep},
    {"Gcap Imóveis do dependente   ", 0, "Ganho de capital dos dependentes em bens imóveis", 85,
     kWithDep},
    {"Gcap Móveis Brasil dependente", 0,
     "Ganho de capital dos dependentes em bens móveis no Brasil", 861, kWithDep},
    {"Gcap Móveis Exterior depend. ", 0,
     "Ganho de capital dos dependentes em bens móveis no exterior", 862, kWithDep},
    {"Gcap Societária do dependente", 0,
     "Ganho de capital dos dependentes em participações societárias", 87, kWithDep},
    {"Gcap Moeda Estrang. depend.  ", 0, "Ganho de capital dos dependentes em moeda estrangeira",
     88, kWithDep},
    {},
    {"Renda Variável &Op.Comum     ", K_F9, "Renda variável do titular: operações comuns", 91},
    {"Renda Variável &Day-Trade    ", 0, "Renda variável do titular: day-trade", 92},
    {"&Fundos de Investimento      ", 0, "Fundos de investimento imobiliário do titular", 93},
    {"R.Variável Op.Comum depend.  ", 0, "Renda variável dos dependentes: operações comuns", 94,
     kWithDep},
    {"R.Variável Day-Trade depend. ", 0, "Renda variável dos dependentes: day-trade", 95, kWithDep},
    {"Fundos de Invest. dependente ", 0, "Fundos de investimento imobiliário dos dependentes", 96,
     kWithDep},
};
constexpr BarRow kRuralRows[] = {
    {"&Identificação      ", K_F12, "Atividade rural no Brasil: identificação dos imóveis", 101,
     Offered::always, true},
    {"&Receita e Despesas ", 0, "Atividade rural no Brasil: receitas e despesas", 102,
     Offered::always, true},
    {"&Apuração           ", 0, "Atividade rural no Brasil: apuração do resultado", 103,
     Offered::always, true},
    {"&Mov. Rebanho       ", 0, "Atividade rural no Brasil: movimentação do rebanho", 104,
     Offered::always, true},
    {"&Bens Rural         ", 0, "Atividade rural no Brasil: bens", 105, Offered::always, true},
    {"&Dívidas Rural      ", 0, "Atividade rural no Brasil: dívidas", 106, Offered::always, true},
    {.offered = kCash},
    {"&Cadastro dos Bancos", 0, "Bancos do Livro Caixa Digital do Produtor Rural", 107, kCash},
    {"c&Ontador   ", 0, "Contador do Livro Caixa Digital do Produtor Rural", 108, kCash},
    {"&Gera Arquivo LCDPR ", 0, "Gera o arquivo do Livro Caixa Digital do Produtor Rural", 109,
     kCash},
    {.offered = kAbroad},
    {"Identificação  (EX)", 0, "Atividade rural no exterior: identificação", 201, kAbroad},
    {"Apuração       (EX)", 0, "Atividade rural no exterior: apuração do resultado", 203, kAbroad},
    {"Mov. Rebanho   (EX)", 0, "Atividade rural no exterior: movimentação do rebanho", 204,
     kAbroad},
    {"Bens Rural     (EX)", 0, "Atividade rural no exterior: bens", 205, kAbroad},
    {"Dívidas Rural  (EX)", 0, "Atividade rural no exterior: dívidas", 206, kAbroad},
};
constexpr BarRow kHelpRows[] = {
    {"&Calculadora", 0, "Calculadora", 120},
    {"&Geral", 0, "Ajuda geral do programa", 121},
    {"&Funcoes", 0, "Ajuda das teclas especiais", 122},
    {"&Sobre", 0, "Versão do programa", 123},
};
constexpr BarRow kLeaveRows[] = {
    {"Sai da declaração", K_ALT_T, "Sai da declaração salvando os dados", 111},
    {"&Fim da declaração", K_ALT_T, "Termina a declaração podendo ou não salvar os dados", 17},
};

constexpr BarMenu kTopBar[] = {
    {"p.&Jur", kLegalIncomeRows},
    {"p.&Fis", kPersonIncomeRows},
    {"is&Ento", kExemptRows},
    {"de&Pendente", kDependantRows},
    {"&Bem", kAssetRows},
    {"&Iden.", kIdentificationRows},
    {"&Cálculo", kCalculationRows},
    {"&Ganho", kGainRows},
    {"&Rural", kRuralRows, Offered::with_rural},
    {"&Ajuda", kHelpRows},
    {"s&Ai", kLeaveRows},
};

}  // namespace

std::vector<DeclMenuItem> top_bar_tree(const DeclMenuFlags& f) {
  std::vector<DeclMenuItem> tree;
  for (const BarMenu& m : kTopBar) {
    if (!offered(m.offered, f)) continue;
    DeclMenuItem menu{.label = cp850(m.label)};
    for (const BarRow& r : m.rows) {
      if (!offered(r.offered, f)) continue;
      if (r.label.empty()) {
        menu.items.push_back(separator());
      } else {
        const std::string label = std::string(r.label) + (r.brazil && f.abroad ? "(BR)" : "");
        menu.items.push_back(bar(label, r.key, r.help, r.code));
      }
    }
    tree.push_back(std::move(menu));
  }
  return tree;
}

TopBarMenu CREATEMAINMENU(std::string_view colors) {
  TopBarMenu menu(0, 0, term::kCols - 1, std::string(colors));
  for (const DeclMenuItem& m : top_bar_tree(current_menu_flags())) {
    menu.add(TopBarPopup{m.label, [](const TopBarRow& row) { MENU2SELECT(row.id); },
                         to_bar_rows(m.items)});
  }
  return menu;
}

void MENU_IRJAN() {
  auto window = LWINDOWLAST();
  if (!window) return;
  term::Terminal& t = terminal();
  const int old_bar = window->oMenu ? window->oMenu->nMenu() : 0;
  auto menu = LMenu::New(window);
  add_native(*menu, native_menu_tree(current_menu_flags()));
  menu->create();
  if (old_bar > 0) t.destroy_menu(old_bar);
}

void declaration_menu_loop(int first_menu) {
  term::Terminal& t = terminal();
  const TitleShown title;
  page_loop().chosen.reset();
  set("NPOSMENU", Value(first_menu));
  if (native_style()) {
    // Native bar: a page key pressed before the bar was shown starts its page first; a
    // taxpayer just created starts on his identification, the item the top bar opens
    // on for him (the native bar cannot open an item by itself).
    const int pending = t.next_key();
    if (pending == K_F1 || pending == K_F2 || pending == K_F3) {
      t.inkey();
      MUDATEL(pending);
      GIRO(whole("TELA"));
    } else if (first_menu == kNewTaxpayerMenu) {
      MENU_IRJAN();
      MENUCOMUM(61);
    }
    // Esc at the bar does nothing: the leaving requests push an Esc to end the page that
    // runs, and one that finds no page must not ask to leave again. The declaration is
    // left through Alt+T or the "saiR" menu.
    while (!flag_value(var::LSAI)) {
      MENU_IRJAN();
      show_between_pages();
      const int key = t.inkey(0);
      if (key == K_ESC) continue;
      set("TECLAMUDA", Value(false));
      if (t.run_hot_key(key) && flag_value(var::TECLAMUDA) && whole("TELA") > 0 &&
          find_page_key(key) != nullptr) {
        GIRO(whole("TELA"));
      }
    }
    return;
  }
  while (!flag_value(var::LSAI)) {
    TopBarMenu bar = CREATEMAINMENU(text_value(var::CORMENU));
    bar.display();
    show_between_pages();
    if (bar.modal(whole("NPOSMENU")) == 0 && !flag_value(var::LSAI)) {
      SAI_DA_DEC(17);
      // The Esc the request pushed for a running page finds none here.
      if (t.next_key() == K_ESC) t.inkey();
    }
  }
}

// ---- page keys

void CHAMA_SET() {
  term::Terminal& t = terminal();
  for (const PageKey& k : kPageKeys) t.set_key(k.key, [](int key) { MUDATEL(key); });
  for (const OtherKey& k : kOtherKeys) t.set_key(k.key, k.action);
  if (whole("TEMP_SAL") < 99) t.set_key(K_ALT_W, autosave_key);
}

void LIMPA_SET() {
  term::Terminal& t = terminal();
  for (const PageKey& k : kPageKeys) t.set_key(k.key, {});
  for (const OtherKey& k : kOtherKeys) t.set_key(k.key, {});
  t.set_key(K_ALT_W, {});
}

bool MUDATEL(int key) {
  const PageKey* k = find_page_key(key);
  if (k == nullptr) return false;
  end_current_form();
  // The rural key of a taxpayer without rural activity goes to the calculation page, as
  // it does when it ends a page.
  const bool no_rural = k->page == 12 && !yes_value(var::TEMRURAL);
  set("TELA", Value(no_rural ? 7 : k->page));
  set("OPCIR_1", Value(no_rural ? 71 : k->code));
  set("TECLAMUDA", Value(true));
  set("ULTTECLA", Value(key));
  if (k->code == 11) {
    set("I1_1", Value("J"));
    set("I1_11", Value("S"));
  }
  set_zoom(k->page, k->code);
  if (flag_value(var::LSAI)) SAI_DA_DEC(17);
  return true;
}

// Alt+Z (enlarged list) and Alt+X (only one list) from the asset and debt grid.
namespace {
bool switch_asset_page(int enlarged_page) {
  const int page = whole("TELA");
  if (page != 5 && page != 22 && page != 23) return false;
  const int screen = whole("OPC");
  int next = 0, code = 0;
  if (page == 22 || page == 23) {
    next = 5, code = 51;
  } else if (screen == 5 || screen == 30) {
    next = enlarged_page, code = enlarged_page == 22 ? 54 : 52;
  } else if (screen == 6 || screen == 31) {
    next = enlarged_page, code = enlarged_page == 22 ? 55 : 53;
  } else {
    return false;
  }
  end_current_form();
  set("TELA", Value(next));
  set("OPCIR_1", Value(code));
  set("TECLAMUDA", Value(true));
  set_zoom(next, code);
  return true;
}
}  // namespace

bool MUDATEL12() { return switch_asset_page(22); }
bool MUDATEL14() { return switch_asset_page(23); }

bool MUDATAB(int key) {
  end_current_form();
  const bool tab = key == K_TAB || key == K_SH_TAB;
  set("ULTTECLA", Value(key));
  set("TECLAMUDA", Value(tab));
  return tab;
}

// ---- the page loop

int last_page(bool rural) { return rural ? 17 : 11; }

int page_code(int page, bool abroad) {
  switch (page) {
    case 10: return 72;
    case 11: return 62;
    case 22: return 54;
    case 23: return 52;
    default: break;
  }
  if (page >= 12 && page <= 17) return (abroad && page != 13 ? 200 : 100) + page - 11;
  return page * 10 + 1;
}

namespace {

PageMove move_to(const PageState& s, int page, int code = -1) {
  return PageMove{page, code < 0 ? page_code(page, s.abroad) : code, false};
}
PageMove stay(const PageState& s) { return PageMove{0, s.code, false}; }
// A new taxpayer's first pass leaves the identification for the first income page.
bool first_pass(const PageState& s) { return s.new_taxpayer && s.page == 6; }
constexpr PageMove kFirstIncome{1, 11, true};
// Page 3 steps from the exempt list to the exclusive one and then to the dependants.
PageMove page3_forward(const PageState& s) {
  return s.code == 31 ? move_to(s, 3, 32) : move_to(s, 4, 41);
}

// Page 1 shows the company income and then the accumulated income (RRA) of the same
// person: Tab goes from the first to the second before it leaves the page.
bool accumulated_income(int code) { return code == 12 || code == 14; }

// Shift+Tab and PgUp: the page (or the list of a page) before.
PageMove page_back(const PageState& s) {
  switch (s.page) {
    case 1: return accumulated_income(s.code) ? move_to(s, 1, s.code - 1) : move_to(s, 11, 62);
    case 2: return move_to(s, 1, 12);
    case 3: return s.code == 32 ? move_to(s, 3, 31) : move_to(s, 2, 21);
    case 22:
      if (s.code == 51 && s.debts_zoomed) return move_to(s, 22, 52);
      if (s.code == 55) return move_to(s, 22, 54);
      return move_to(s, 4, 43);
    case 23: return s.code == 51 || s.code == 53 ? move_to(s, 23, 52) : move_to(s, 4, 43);
    case 8:
    case 9:
    case 10: return move_to(s, 7, 71);
    default: break;
  }
  if (s.page < 2 || s.page > last_page(s.rural)) return stay(s);
  int before = s.page - 1;
  if (before == 13 && s.abroad) before = 12;
  return before == 4 ? move_to(s, 4, 43) : move_to(s, before);
}

// Tab and PgDn: the page (or the list of a page) after.
PageMove page_forward(const PageState& s) {
  if (first_pass(s)) return kFirstIncome;
  switch (s.page) {
    case 1: return accumulated_income(s.code) ? move_to(s, 2, 21) : move_to(s, 1, s.code + 1);
    case 3: return page3_forward(s);
    case 4:
      if (s.code == 41) return move_to(s, 4, 42);
      if (s.code == 42) return move_to(s, 4, 43);
      return move_to(s, 5, 51);
    case 7: return move_to(s, 10, 72);
    case 8:
    case 9: return move_to(s, 7, 71);
    case 10: return move_to(s, 11, 62);
    case 11: return move_to(s, 1, 11);
    case 22:
      if (s.code == 51 || s.code == 52 || s.code == 54) return move_to(s, 22, 55);
      return move_to(s, 6, 61);
    case 23: return s.code == 51 || s.code == 52 ? move_to(s, 23, 53) : move_to(s, 6, 61);
    default: break;
  }
  const int last = last_page(s.rural);
  if (s.page == last) return last == 17 ? move_to(s, 12) : move_to(s, 1, 11);
  int after = s.page + 1;
  if (after == 13 && s.abroad) after = 14;
  return move_to(s, after);
}

}  // namespace

PageMove next_page(const PageState& s) {
  switch (s.key) {
    case K_ESC: return stay(s);
    case K_F1: return move_to(s, 1, 11);
    case K_F2: return move_to(s, 2, 21);
    case K_F3: return move_to(s, 3, 31);
    case K_F11: return move_to(s, 11, 62);
    case K_F4:
    case K_F5:
    case K_F6:
    case K_F7:
    case K_F8:
    case K_F9:
    case K_F10: {
      const PageKey* k = find_page_key(s.key);
      return move_to(s, k->page, k->code);
    }
    case K_ALT_F2:
    case K_F12: return s.rural ? move_to(s, 12, 101) : move_to(s, 7, 71);
    case K_ALT_F7: return move_to(s, 4, 43);
    case K_ALT_F3:
      if (s.grid_screen < 40) return move_to(s, 5, 56);
      break;
    case K_SH_TAB:
    case K_PGUP: return page_back(s);
    case K_TAB:
    case K_PGDN: return page_forward(s);
    case K_ENTER:
      if (first_pass(s)) return kFirstIncome;
      if (s.page == 3) return page3_forward(s);
      return stay(s);
    default: break;
  }
  // The page ended without a moving key.
  if (s.page_key_used) return move_to(s, s.chosen_page, s.chosen_code);
  if (first_pass(s)) return kFirstIncome;
  if (s.page == 3) return page3_forward(s);
  if (s.page >= 7 && s.page <= 10) return stay(s);
  int after = s.page + 1;
  if (after == 12 && !s.rural) after = 10;
  return move_to(s, after);
}

namespace {
struct PageRunnerState {
  PageRunner runner;
};
void run_page(int page) {
  const PageRunner& runner = RT().state<PageRunnerState>().runner;
  if (runner) {
    runner(page);
  } else {
    GTELA(page);
  }
}
}  // namespace

PageRunner set_page_runner(PageRunner runner) {
  PageRunner& current = RT().state<PageRunnerState>().runner;
  PageRunner before = std::move(current);
  current = std::move(runner);
  return before;
}

bool GIRO(int page) {
  term::Terminal& t = terminal();
  for (;;) {
    const bool rural = yes_value(var::TEMRURAL);
    if (page == 0 || flag_value(var::LSAI)) break;
    if (page > last_page(rural)) {
      if (page == 12) {
        error_box(cp1252(kNoRural));
        break;
      }
      if (page == 18) {
        page = 12;
      } else if (page != 22 && page != 23) {
        break;
      }
    }
    t.set_key(K_ALT_U, {});
    if (native_style())
      show_title(0);
    else
      MOS_IND();
    set("TELA", Value(page));
    set("NT", Value(page));
    MTELA(page);
    VETEMPO(1);
    VETAMHO(1);
    show_failures(declaration().take_notices());
    if (page != 10) set("TELANT", Value(page));
    set("TECLAMUDA", Value(false));
    {
      const PageRunning running;
      run_page(page);
    }
    MENS();
    t.scroll({1, 0, term::kRows - 1, term::kCols - 1});
    autosave_when_due();
    if (flag_value(var::LSAI)) {
      page_loop().chosen.reset();
      break;
    }
    // A page chosen from the menu while this one ran comes next.
    if (const int chosen = take_menu_choice(); chosen > 0) {
      page = chosen;
      set_zoom(page, whole("OPCIR_1"));
      if (page == 8) {
        run_gain_page(page);
        page = 0;
      }
      continue;
    }

    const int key = whole("ULTTECLA") != 0 ? whole("ULTTECLA") : t.last_key();
    PageState s{.page = page,
                .code = whole("OPCIR_1"),
                .key = key,
                .page_key_used = flag_value(var::TECLAMUDA),
                .chosen_page = whole("TELA"),
                .chosen_code = whole("OPCIR_1"),
                .new_taxpayer = flag_value("PVEZ"),
                .rural = rural,
                .abroad = TRIM(text_value(var::CATVATUAL)) == "N",
                .debts_zoomed = flag_value(var::ZOOM_DIV),
                .grid_screen = whole("OPC")};
    const PageMove move = next_page(s);
    if (move.first_pass_done) set("PVEZ", Value(false));
    page = move.page;
    if (page > 0) {
      set("OPCIR_1", Value(move.code));
      set_zoom(page, move.code);
      // Page 1 shows the kind of income its code names, whichever key brought the user.
      if (page == 1) preset_income(move.code, Value(0));
    }
  }
  // A menu choice runs its pages inside the menu's wait, which does not draw again.
  if (!page_loop().page_running) show_between_pages();
  return false;
}

// ---- recomputation

void BALANCO() { show_notices(recompute(Change::whole)); }

// ---- calculator and dollar converter

namespace {

// The numeric input being read outside a grid cell, with at least `digits` positions.
Get* numeric_input(int digits) {
  Get* g = GETACTIVE();
  if (g == nullptr || g->type() != 'N' || flag_value("NA_CELULA")) return nullptr;
  if (g->width() < digits) return nullptr;
  return g;
}

// Alt+U is not entered again while the converter runs.
struct ConverterState {
  bool running = false;
};

}  // namespace

void CHAMA_CALC() {
  if (flag_value("NA_CELULA")) return;
  CALCULADORA(9, int_value(var::LCAL, 5), int_value(var::CCAL, 40));
}

bool ATUAVAL(int mode, double amount, int month) {
  if (mode == 0) {
    if (month < 1 || month > 12) return false;
    terminal().write(13, 40, PADR(TRAZ_MES(month), 12));
    return true;
  }
  const double rate = dollar_rate(month);
  if (mode == 1) {
    set("VAL_DOLAR", Value(rate > 0 ? ROUND(amount / rate, 2) : 0.0));
  } else {
    set("VAL_REAIS", Value(ROUND(amount * rate, 2)));
  }
  return true;
}

double MUDATEL13(int month, double amount) {
  if (month == 0) month = 1;
  if (month > 12) return amount;
  const int screen = whole("OPC");
  const bool form = screen == 12 || screen == 16 || variable_key(READVAR()) == "VAL_ALI" ||
                    variable_key(READVAR()) == "M->VAL_ALI";
  LIMPA_SET();
  double result = amount;
  if (form) {
    term::Terminal& t = terminal();
    const term::Rect box{9, 18, 15, 61};
    const term::Saved under = t.save(box);
    t.box(box, BOX_SINGLE, -1);
    t.scroll({box.top + 1, box.left + 1, box.bottom - 1, box.right - 1});
    t.write(box.top, box.left + 2, cp850(" Conversor do Dólar "));
    t.write(11, 20, cp850("Valor em reais  :"));
    t.write(12, 20, cp850("Valor em dólares:"));
    t.write(13, 20, cp850("Mês             :"));
    set("VAL_REAIS", Value(amount));
    set("VAL_MES", Value(month));
    ATUAVAL(1, amount, month);
    ATUAVAL(0, 0, month);
    GetList gets;
    gets.push_back(Get::variable(11, 38, "VAL_REAIS", "@Ez 999,999,999.99"));
    gets.push_back(Get::variable(12, 38, "VAL_DOLAR", "@Ez 999,999,999.99"));
    gets.push_back(Get::variable(13, 38, "VAL_MES", "@ 99"));
    gets[0].valid = [](Get& g) {
      const bool ok = ATUAVAL(1, g.edited_value().as_number(), whole("VAL_MES"));
      return ok;
    };
    gets[1].valid = [](Get& g) {
      return ATUAVAL(2, g.edited_value().as_number(), whole("VAL_MES"));
    };
    gets[2].valid = [](Get& g) {
      const int m = static_cast<int>(g.edited_value().as_number());
      if (!ATUAVAL(0, 0, m)) return false;
      return ATUAVAL(1, number_value("VAL_REAIS"), m);
    };
    // Every input shows what the rules left in the other one.
    for (;;) {
      READMODAL(gets);
      if (LASTKEY() == K_ESC || gets.empty()) break;
      display_gets(gets);
      if (LASTKEY() == K_ENTER || LASTKEY() == K_PGDN || LASTKEY() == K_CTRL_W) break;
    }
    result = number_value("VAL_REAIS");
    t.restore(under);
  } else {
    EDITA(7);
  }
  CHAMA_SET();
  return result;
}

void CALC_UFIR() {
  bool& running = RT().state<ConverterState>().running;
  if (running) return;
  Get* g = numeric_input(10);
  if (g == nullptr) return;
  running = true;
  const std::string field = variable_key(READVAR());
  if (whole("TELA") == 7 && (field == "I13_31" || field == "M->I13_31")) {
    MENS(0, cp1252("Tecle antes CTRL ENTER para acionar o conversor mensal do DOLAR        "));
  } else if (field == "VAL_ALI" || field == "M->VAL_ALI" || field == "I13_4" ||
             field == "M->I13_4") {
    const Date when = date_value(var::DATA_ALI);
    const double amount = MUDATEL13(when.empty() ? 0 : MONTH(when), g->edited_value().as_number());
    if (amount > 0) {
      g->var_put(Value(amount));
      g->update_buffer();
    }
  } else {
    EDITA(7);
  }
  running = false;
}

// ---- selection-screen keys

// The mode is not read (the folder dialog has one form); MOS_DIR's one-argument form is a
// fixed name of the system, so it stays.
bool MOS_DIR(int /*mode*/) {
  // The selection draws its key line again after the key.
  LDLGSHOW(2, 16, 18, 73, "Pastas");
  EDITA(40);
  LDLGCLOSE();
  // A folder chosen in the list is the current one now: the frame names it.
  show_current_folder();
  return true;
}

void SO_ZUT() {
  dbf::Workspace* ws = RT().areas;
  dbf::Table* master = ws ? ws->at(kMaster) : nullptr;
  if (master == nullptr) return;
  if (master->filter() == kRuralFilter) {
    master->clear_filter();
  } else if (!master->set_filter(kRuralFilter)) {
    // A register without the rural mark cannot be filtered on it: the list stays as it was.
    show_failure(master->error());
    return;
  }
  master->go_top();
  ws->select(kMaster);
  GERAL1();
}

void MOS_IND() {
  terminal().write(0, 0, PADR(cp850(kPageKeyLine), term::kCols), text_value(var::CORMENU));
}

}  // namespace kv
