// The declaration menus: both menu styles (the native bar and the character-cell top
// bar) built from one description each, as tables of rows saying which declarations
// offer them, and the menu loop that runs until the declaration is left.
#include "desk/menus.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "desk/leave.h"
#include "desk/pageloop.h"
#include "desk/window.h"
#include "desk/window_parts.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "tax/calc.h"
#include "term/keys.h"
#include "toolkit/menu.h"
#include "toolkit/tkstate.h"
#include "toolkit/window.h"
#include "workspace/declaration.h"

namespace kv {

using namespace window_parts;

namespace {

// The menu a taxpayer just created starts on: the identification.
constexpr int kNewTaxpayerMenu = 6;

// The cast drops the fraction towards zero, so a stored 2.9 reads as 2; the counts, modes and menu
// positions read through it are meant to be whole numbers.
int whole(std::string_view name) { return static_cast<int>(number_value(name)); }
void set(std::string_view name, Value v) { RT().vars.assign(name, std::move(v)); }
term::Terminal& terminal() { return toolkit_terminal(); }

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
  // This value and the next split with_rural in two: when rural activity is declared exactly one
  // of them holds, and without it neither does. The native bar relies on that to show a single
  // rural menu, either the plain one or the one divided by place.
  rural_in_brazil_only,
  rural_abroad_too,
};

// Answers from the flags alone, so one DeclMenuFlags gives a consistent tree. with_dependants and
// without_dependants are exact opposites, which lets two rows with the same caption stand in for
// each other.
bool offered(Offered when, const DeclMenuFlags& f) {
  switch (when) {
    case Offered::with_dependants: return f.dependants;
    case Offered::without_dependants: return !f.dependants;
    case Offered::with_cash_book: return f.cash_book;
    case Offered::with_abroad: return f.abroad;
    case Offered::with_rural: return f.rural;
    case Offered::rural_in_brazil_only: return f.rural && !f.abroad;
    case Offered::rural_abroad_too: return f.rural && f.abroad;
    // Leaves the switch for the final return. A value added to Offered without a case here would
    // take the same way out and be offered in all declarations.
    case Offered::always: break;
  }
  return true;
}

// The label comes in the source's encoding and is converted here, so the tables must hold
// unconverted text. An extra of numeric 0 stands for "no argument".
DeclMenuItem item(std::string_view label, int code, Value extra = Value(0)) {
  return DeclMenuItem{.label = cp1252(label), .code = code, .extra = std::move(extra)};
}
// Leaves code at 0, because add_native recognises a submenu by its non-empty items. With an empty
// list the entry would turn into an option that fires code 0.
DeclMenuItem sub(std::string_view label, std::vector<DeclMenuItem> items) {
  return DeclMenuItem{.label = cp1252(label), .items = std::move(items)};
}
DeclMenuItem separator() { return DeclMenuItem{.separator = true}; }

// One row of the native menus: an option (code, and the text argument it passes, "" for
// none), a submenu (items) or, without label, a separator.
struct NativeRow {
  // An empty label is tested before items, so a row with items but no label becomes a separator
  // and its submenu is lost.
  std::string_view label = {};
  int code = 0;
  // Tells apart rows that share a code: 82 with "S" and 82 with "N" are two different options.
  std::string_view extra = {};
  Offered offered = Offered::always;
  // A view of another table, which must therefore have static storage and be defined above the row
  // that names it.
  std::span<const NativeRow> items = {};
};

constexpr Offered kWithDep = Offered::with_dependants;
constexpr Offered kWithoutDep = Offered::without_dependants;
constexpr Offered kCash = Offered::with_cash_book;
constexpr Offered kAbroad = Offered::with_abroad;

// Within a person the accumulated income is the plain code plus one (11 and 12, 13 and 14). The
// page loop steps between the two lists by adding or subtracting 1, so the pairs must stay
// consecutive.
constexpr NativeRow kHolderLegalIncome[] = {{"&Rendimentos (F1)", 11}, {"recebido &Acumulado", 12}};
constexpr NativeRow kDependantLegalIncome[] = {{"&Rendimentos ", 13}, {"recebido &Acumulado", 14}};
constexpr NativeRow kLegalIncomeWithDependants[] = {
    {.label = "do &Titular", .items = kHolderLegalIncome},
    {.label = " do &Dependente", .items = kDependantLegalIncome}};
// Used when there are no dependants: the holder's two options move up one level, and the request
// to end the declaration (17) joins them after a separator.
constexpr NativeRow kLegalIncomeAlone[] = {
    {"&Rendimentos (F1)", 11}, {"recebido &Acumulado", 12}, {}, {"&Fim da declaração", 17}};
constexpr NativeRow kPersonIncome[] = {{"rendimento do &Titular (F2)", 21},
                                       {"rendimento do &Dependente  ", 22}};
// Both options belong to page 3 of the page loop, where the code picks the list: going forward
// leads from 31 to 32 and then to the dependants, 41.
constexpr NativeRow kExempt[] = {{"rendimentos &Isentos e não tributáveis (F3)", 31},
                                 {"rendimentos de &Tributação exclusiva", 32}};
constexpr NativeRow kDependants[] = {
    {"&Dependentes  (F4)", 41}, {"&Alimentandos     ", 42}, {"&Herdeiros/Meeiro ", 45}};
constexpr NativeRow kPayments[] = {{"&Pagamentos/doações(Alt F7)", 43},
                                   {"&Doações diretas ao ECA", 44},
                                   {"&Doações diretas ao Idoso", 46}};
// The code also decides which list is shown. set_zoom takes 55 on page 22 and 53 on page 23 as the
// debts, and other codes there as the assets: 54 on page 22 sets ZOOM_BEM true and ZOOM_DIV false.
constexpr NativeRow kAssets[] = {{"decl. &Bens e dívidas (F5)", 51},
                                 {"&Só a declar. de bens (Alt X)", 52},
                                 {"&Zoom declar. de bens (Alt Z) ", 54},
                                 {},
                                 {"Só a Declar. de &Dívidas", 53},
                                 {"z&Oom Declar. de Dívidas", 55},
                                 {},
                                 {"&Informação do cônjuge(Alt F3)", 56}};
// The grouping is for the user and does not follow the numbers: 72 is page 10 and 62 is page 11 in
// the page-key table, though 62 looks like a neighbour of the identification, 61.
constexpr NativeRow kCalculation[] = {{"&Cálculo (F7)", 71},
                                      {"&Balanco (F10)", 72},
                                      {"&Avisos  (F11) ", 62},
                                      {"&Notas pessoais", 63}};
// Both rows fire 82 and differ only in the text argument. The top bar passes nothing but a number,
// so it uses 821 and 822 for the same pair.
constexpr NativeRow kHolderMovables[] = {{"Gcap no Brasil           ", 82, "S"},
                                         {"Gcap no Exterior         ", 82, "N"}};
// Serves twice: as the holder's submenu when there are dependants, and as the whole capital gains
// menu when there are none. A change here shows in both.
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
// Repeats the holder's table with the dependants' codes: 81 to 84 become 85 to 88, and 91 to 93
// become 94 to 96. An option added to one table usually needs its partner in the other.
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
// The separator before the cash book rows carries their condition, so without a cash book the menu
// ends at 106 and not on a stray line.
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
// There is no 202: page_code gives 201 for page 12 and 203 for page 14 when the activity is
// abroad, but keeps 102 for page 13, and Tab steps over that page.
constexpr NativeRow kRuralAbroad[] = {{"&Identificação ", 201},
                                      {"&Apuração      ", 203},
                                      {"&Mov. Rebanho  ", 204},
                                      {"&Bens Rural    ", 205},
                                      {"&Dívidas Rural ", 206}};
constexpr NativeRow kRuralBothPlaces[] = {{.label = "no Brasil", .items = kRuralBrazil},
                                          {.label = "no Exterior", .items = kRuralAbroad}};
// The "N" travels with 57 as its text argument. The top bar offers 57 too, but hands on the number
// alone.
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

// Table order is the order on the bar. Captions that appear twice have conditions that exclude
// each other; if these overlapped, the bar would show the same menu twice. Without dependants the
// second income menu is a direct option, 21, with no submenu.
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

// Walks the table recursively and keeps its order. With no dependants, for example, the capital
// gains row for them is skipped and its twin opens straight onto the holder's table.
std::vector<DeclMenuItem> native_items(std::span<const NativeRow> rows, const DeclMenuFlags& f) {
  std::vector<DeclMenuItem> out;
  for (const NativeRow& r : rows) {
    // Tested first, so a hidden row takes its whole submenu with it. The submenus in the tables
    // each have at least one unconditional row, so none comes out empty and gets mistaken for an
    // option.
    if (!offered(r.offered, f)) continue;
    if (r.label.empty()) {
      out.push_back(separator());
    } else if (!r.items.empty()) {
      out.push_back(sub(r.label, native_items(r.items, f)));
    } else {
      // An empty extra becomes numeric 0 and not an empty string, matching the default of
      // DeclMenuItem, so the action receives the same value for "no argument" however the item was
      // built.
      out.push_back(
          item(r.label, r.code, r.extra.empty() ? Value(0) : Value(std::string(r.extra))));
    }
  }
  return out;
}

// Native menus fire their action through the menu's item; the top bar through its id.
void add_native(LMenu& menu, const std::vector<DeclMenuItem>& items) {
  // The menu keeps a current level: what is added between subMenu and endMenu lands in that
  // submenu, which is why the recursion passes the same menu object.
  for (const DeclMenuItem& e : items) {
    if (e.separator) {
      menu.separator();
    } else if (!e.items.empty()) {
      menu.subMenu(e.label);
      add_native(menu, e.items);
      // Must pair with the subMenu call above; without it the rows that follow would be added
      // inside this submenu.
      menu.endMenu();
    } else {
      // Code and extra are captured by copy because the item tree is a temporary of MENU_IRJAN,
      // gone long before the user picks anything. Capturing the item by reference would leave the
      // action reading freed memory.
      menu.menuItem(e.label, [code = e.code, extra = e.extra](LMenuItem&, LDialog*) {
        MENUOPC(code, extra);
      });
    }
  }
}

TopBarRow bar_separator() { return TopBarRow{}; }

// Native-style shortcuts of the top bar come from the item rows of its description.
std::vector<TopBarRow> to_bar_rows(const std::vector<DeclMenuItem>& items) {
  // The result is flat: nested items and the extra value are not carried over. The code is all
  // that reaches MENU2SELECT, so two different options of the top bar need two different codes.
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

// Label and help end in different code pages because they are drawn by different means; using one
// conversion for both would garble accented letters in one of them.
DeclMenuItem bar(std::string_view label, int key, std::string_view help, int id) {
  return DeclMenuItem{.label = cp850(label), .code = id, .key = key, .help = cp1252(help)};
}

}  // namespace

// ---- menus

// The dependants are counted here, as the menus are built: a menu built from a count kept
// since the last choice would miss the dependants typed or loaded since.
DeclMenuFlags current_menu_flags() {
  set("QTD_DEP", Value(NRODP()));
  // Reads back the count stored just above, so that line must come first. The flags are
  // independent: abroad or cash_book can be true without rural, and the rural menus still stay
  // hidden because their own condition asks for rural.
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
  // 0 means no shortcut. The page keys themselves are bound in CHAMA_SET from separate tables, so
  // changing a key here does not move the binding.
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

// Unlike the native tables, these rows carry no condition, so the dependants' options 13 and 14
// appear even when no dependant is declared.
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
// Also holds the payments and donations (43, 44, 46), which the native bar keeps in a menu of
// their own.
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
// The top bar has no submenus, so holder and dependants share one list. The first separator
// depends on the dependants as their rows do; otherwise two separators would meet when those rows
// are hidden.
constexpr BarRow kGainRows[] = {
    {"Gcap em bens &Imóveis        ", K_F8, "Ganho de capital do titular em bens imóveis", 81},
    {"Gcap bens Móveis no &Brasil  ", 0, "Ganho de capital do titular em bens móveis no Brasil",
     821},
    {"Gcap bens Móveis no E&xterior", 0, "Ganho de capital do titular em bens móveis no exterior",
     822},
    {"Gcap participação &Societária", 0, "Ganho de capital do titular em participações societárias",
     83},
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
// Brazil and abroad share this one list. With both declared the rows read "(BR)" and "(EX)"; with
// Brazil alone the suffix and the second group disappear. Each optional group brings its own
// separator under the same condition.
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

// Position matters: the loop opens the bar on a menu number, and kNewTaxpayerMenu (6) counts to
// the identification here. Inserting or hiding a menu before it would open a new taxpayer on the
// wrong one; the conditional rural menu comes after it and shifts only the later entries.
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

// Two levels are enough, menus and their rows. Conditions are tested on both, so the rural menu
// goes as a whole without rural activity, while its cash book rows can go by themselves.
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
        // The suffix is added before bar converts the label, and only to rows marked brazil. The
        // apuração row, for example, ends in "(BR)" beside its "(EX)" counterpart when abroad is
        // set.
        const std::string label = std::string(r.label) + (r.brazil && f.abroad ? "(BR)" : "");
        menu.items.push_back(bar(label, r.key, r.help, r.code));
      }
    }
    tree.push_back(std::move(menu));
  }
  return tree;
}

// Builds a fresh bar from the flags of the moment. It neither displays it nor waits: the caller
// does both, and has to build another to show changed data.
TopBarMenu CREATEMAINMENU(std::string_view colors) {
  TopBarMenu menu(0, 0, term::kCols - 1, std::string(colors));
  for (const DeclMenuItem& m : top_bar_tree(current_menu_flags())) {
    // The action needs no capture because the chosen row brings its id, the option code set by
    // to_bar_rows.
    menu.add(TopBarPopup{m.label, [](const TopBarRow& row) { MENU2SELECT(row.id); },
                         to_bar_rows(m.items)});
  }
  return menu;
}

// Replaces the bar of the last window and returns at once; waiting for keys is left to
// declaration_menu_loop. With no window open it does nothing.
void MENU_IRJAN() {
  auto window = LWINDOWLAST();
  if (!window) return;
  term::Terminal& t = terminal();
  // Read before the new menu is made, while the window still refers to the bar on show. 0 means
  // there is none to remove.
  const int old_bar = window->oMenu ? window->oMenu->nMenu() : 0;
  auto menu = LMenu::New(window);
  add_native(*menu, native_menu_tree(current_menu_flags()));
  menu->create();
  // The old bar goes only once the new one exists. As the loop comes here on each round, skipping
  // this would pile up native menus.
  if (old_bar > 0) t.destroy_menu(old_bar);
}

Leave declaration_menu_loop(int first_menu) {
  term::Terminal& t = terminal();
  // Its lifetime is what keeps the title enabled: the destructor turns it off on either return. It
  // must stay a named variable, since a temporary would end on this same line.
  const TitleShown title;
  // A choice left over from earlier would otherwise be taken by GIRO after the first page and open
  // a page nobody asked for now.
  forget_menu_choice();
  set("NPOSMENU", Value(first_menu));
  if (native_style()) {
    // Native bar: a page key pressed before the bar was shown starts its page first; a
    // taxpayer just created starts on his identification, the item the top bar opens
    // on for him (the native bar cannot open an item by itself).
    const int pending = t.next_key();
    // next_key looks at the waiting key without removing it, so other keys stay queued for the
    // loop below. A waiting F1 to F3 also takes precedence over the new taxpayer's identification.
    if (pending == K_F1 || pending == K_F2 || pending == K_F3) {
      t.inkey();
      // MUDATEL stores the presets and returns the page, so F2 gives page 2 with option 21. GIRO
      // returns when that chain of pages is over.
      GIRO(MUDATEL(pending));
    } else if (first_menu == kNewTaxpayerMenu) {
      // The bar has to be put up here because the identification runs before the loop below builds
      // its first one.
      MENU_IRJAN();
      MENUCOMUM(61);
    }
    // Esc at the bar does nothing: the leaving requests push an Esc to end the page that
    // runs, and one that finds no page must not ask to leave again. The declaration is
    // left through Alt+T or the "saiR" menu.
    while (!flag_value(var::LSAI)) {
      // Rebuilt on each round because a page may have added a dependant or marked rural activity,
      // which changes the menus on offer.
      MENU_IRJAN();
      show_between_pages();
      const int key = t.inkey(0);
      // Goes back to the LSAI test, so an Esc pushed by a leave request that was accepted ends the
      // loop, and one after a refusal just waits again.
      if (key == K_ESC) continue;
      set("TECLAMUDA", Value(false));
      // run_page_key also carries out the bound keys that are not page keys, such as Alt+T, and
      // returns 0 for them; GIRO is then not called.
      if (const int page = run_page_key(key); page > 0) GIRO(page);
    }
    return declaration().leave();
  }
  while (!flag_value(var::LSAI)) {
    // A new bar for each round picks up changed dependants, rural activity and colours.
    TopBarMenu bar = CREATEMAINMENU(text_value(var::CORMENU));
    bar.display();
    show_between_pages();
    // 0 means the bar was closed without a choice, which counts as a wish to leave. LSAI is tested
    // as well because an option may already have settled the leaving, and the user must not be
    // asked again.
    if (bar.modal(whole("NPOSMENU")) == 0 && !flag_value(var::LSAI)) {
      // If the user declines, LSAI stays false and the loop shows the bar again.
      SAI_DA_DEC(17);
      // The Esc the request pushed for a running page finds none here.
      if (t.next_key() == K_ESC) t.inkey();
    }
  }
  return declaration().leave();
}

}  // namespace kv
