// Look-up windows: the catalogue of look-ups as data (which table, columns, window,
// footer and what a pick writes, per input field), the list that shows one of them on the
// toolkit's browse engine with its searches and orders, the taxpayer list with the office
// statistics, the taxpayer details with the portal credentials masked, the pending
// findings and the status and dependant-CPF checks that the field rules call.
#include "lookups/lookups.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <utility>

#include "dbf/workspace.h"
#include "rt/date.h"
#include "rt/expr.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/picture.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "screens/background.h"
#include "screens/gridopener.h"
#include "storage/catalogue.h"
#include "storage/docnum.h"
#include "storage/secretstore.h"
#include "storage/settings.h"
#include "storage/structures.h"
#include "storage/tables.h"
#include "term/keys.h"
#include "toolkit/browse.h"
#include "toolkit/form.h"
#include "toolkit/messages.h"
#include "toolkit/paths.h"
#include "toolkit/pending.h"
#include "toolkit/slots.h"
#include "toolkit/tkstate.h"
#include "toolkit/window.h"
#include "workspace/declaration.h"

namespace kv {
namespace {

// The working copies of the year tables the lists show or fill.
constexpr int kIncomeCopy = copy_area(table::income);
constexpr int kDependantsCopy = copy_area(table::dependants);
constexpr int kAssetCopy = copy_area(table::assets);
constexpr int kDebtCopy = copy_area(table::debts);
constexpr int kPaymentsCopy = copy_area(table::payments);
constexpr int kGainsCopy = copy_area(table::gains);
constexpr int kFindingsCopy = copy_area(table::findings);
constexpr int kMonthlyCopy = copy_area(table::carne_leao_months);
constexpr int kRuralPropertyCopy = copy_area(table::rural_properties);
constexpr int kRuralAssetCopy = copy_area(table::rural_assets);

constexpr std::string_view kListTitle = "F1- Ordena pelo nome Nro F2 - Ordena pelo Número";

// Picks with a rule of their own.
enum Special : int {
  kPlain = 0,
  kTaxpayer = 1,
  kPayee = 2,
  kIncomeSource = 3,
  kMunicipality = 4,
  kAssetBank = 5,
  kGains = 6,
  kAccountBank = 7,
  kCrypto = 8,
};

// State of the window while it is open (PROG) and what the pick left.
struct LookupState {
  bool open = false;
  const Lookup* current = nullptr;
  std::string field;  // QUALHLP as served
  bool picked = false;
};
LookupState& state() { return RT().state<LookupState>(); }

std::string text_of(const Value& v) { return v.is_text() ? v.as_text() : std::string(); }
void set(std::string_view name, Value v) { RT().vars.assign(name, std::move(v)); }
dbf::Workspace* areas() { return RT().areas; }
dbf::Table* area(int n) { return areas() ? areas()->at(n) : nullptr; }
term::Terminal& terminal() { return toolkit_terminal(); }

LookupColumn col(std::string_view header, std::string_view expr, std::string_view picture = {}) {
  return LookupColumn{std::string(header), std::string(expr), std::string(picture)};
}
LookupAssign to_var(std::string_view target, std::string_view source) {
  return LookupAssign{std::string(target), std::string(source), 0};
}
LookupAssign to_field(int area_number, std::string_view target, std::string_view source) {
  return LookupAssign{std::string(target), std::string(source), area_number};
}

constexpr std::string_view kMoney = "@Ez 9999,999.99";
// The descriptions of the occupation tables are longer than the declaration's fields that
// take them: a pick takes (and paints on the identification page) what the field holds.
constexpr std::string_view kOccupation = "SUBSTR(OCUPACAO,1,69)";
constexpr std::string_view kNature = "SUBSTR(DESCRAT,1,58)";

// The catalogue: one row per list, in the order find_lookup walks it (for a field served
// in every mode, the first row naming it). A list of a few columns shows them whole: their
// widths and separators fit its window, and the window leaves the screen's last column to
// its right border.
const Lookup kCatalogue[] = {
    // Short taxpayer list of the name look-up.
    Lookup{.fields = {"M->CPF", "M->NOMECONTR"},
           .mode = 1,
           .table = table::taxpayer_register,
           .columns = {col("Nome do Contribuinte", "NOMECONTR", "@S49"),
                       col("CPF", "CPF", "@R 999.999.999-99"),
                       col("status", "ve_stat(ESTATUS,3)", "@s13")},
           .window = {1, 1, 14, 78},
           .search = LookupSearch::taxpayer,
           .special = kTaxpayer},
    // The taxpayer list with the office statistics.
    Lookup{.fields = {"M->CPF", "M->CPF1", "M->CPF2", "M->NOMECONTR", "M->DIRCONJU", "M->CPFEMAIL"},
           .table = table::taxpayer_register,
           .columns = {col("Nome do Contribuinte F1 ", "SUBSTR(NOMECONTR,1,24)", "@S24"),
                       col("CPF F2", "CPF", "@R 999.999.999-99"),
                       col("Estatus F3 ", "ve_stat(ESTATUS,3)", "@S13"),
                       col("Estatus", "ESTATUS", "@Z99"),
                       col("Nro. Recibo", "RECIBOATU", "@R 9999999999-99"),
                       col("ZUT", "TEMRURAL", "@!"), col("Sim", "USAPADRAO", "@!"),
                       col("Impo/Rest.", "IMPPGRE", "@Ez 99,999,999.99"),
                       col("Ret", "NRETIF", "@z 999"), col("Qt", "NRQUOTA", "@Z9"),
                       col("Quota IR", "DFQUOTA", kMoney), col("Qt", "NRCLEAO", "@Z99"),
                       col("Carne Leao", "DFCLEAO", kMoney), col("Qt", "NRGCAPIT", "@Z99"),
                       col("Gan.Capital", "DFGCAPIT", kMoney), col("Qt", "NRRVARIV", "@Z99"),
                       col("R.Variável", "DFRVARIV", kMoney), col("Sobra", "INDGAS", "@z 999.99"),
                       col("Operador", "NOMEAG", "@!")},
           .window = {3, 1, 16, 78},
           .footer = LookupFooter::taxpayer_statistics,
           .search = LookupSearch::taxpayer,
           .special = kTaxpayer},
    Lookup{.fields = {"M->CPFSAC"},
           .table = table::taxpayer_register,
           .from_top = true,
           .columns = {col("Nome do Contribuinte", "SUBSTR(NOMECONTR,1,30)", "@S30"),
                       col("CPF", "CPF", "@R 999.999.999-99"),
                       col("Cobrar", "VALOREC", "@EZ 999,999.99")},
           .window = {8, 1, 21, 57},
           .search = LookupSearch::taxpayer,
           .assigns = {to_var("CPFSAC", "CPF"), to_var("NOMESAC", "SUBSTR(NOMECONTR,1,30)"),
                       to_var("VALORDOC", "VALOREC")}},
    Lookup{.fields = {"M->CGCPAGADOR"},
           .table = kIncomeCopy,
           .filter = "I1_1=='J'",
           .columns = {col(" Firma pagadora ", "substr(I1_2,1,28)", "@S28"),
                       col("CGC/CPF", "I1_3", "@s18"), col("Valor", "I1_4", "@Ez 999,999,999.99")},
           .window = {8, 6, 18, 70},
           .assigns = {to_var("CGCPAGADOR", "I1_3")}},
    Lookup{.fields = {"M->CDPRO", "M->OCUPACAO"},
           .table = table::occupations,
           .columns = {col("Cód", "CDPRO", "@S3"), col(" Nome da Ocupacao ", "OCUPACAO", "@S69")},
           .window = {8, 1, 18, 76},
           .search = LookupSearch::code,
           .assigns = {to_var("CDPRO", "CDPRO"), to_var("OCUPACAO", kOccupation)},
           .shows = {{20, 5, "CDPRO", "999"}, {20, 9, std::string(kOccupation), ""}},
           .close_table = true},
    Lookup{.fields = {"I1_8", "M->CPFDEPEN", "M->CPFALIEN", "M->CPFDEP", "M->NROBEN2"},
           .table = kDependantsCopy,
           .from_top = true,
           .columns = {col("Nome Dependente ", "substr(NOMEDEPEN,1,28)", "@S28"),
                       col("CPF", "CPFDEPEN", "@R 999.999.999-99")},
           .window = {8, 6, 18, 50},
           .assigns = {to_var("@FIELD", "CPFDEPEN")}},
    Lookup{.fields = {"I1_2", "I1_3"},
           .table = table::banks,
           .columns = {col("Nro.", "NUMBAN", "@S3"), col(" Nome do Banco ", "NOMEBAN", "@S48"),
                       col("CNPJ", "CNPJBAN", "@S18")},
           .window = {8, 6, 18, 78},
           .search = LookupSearch::code,
           .assigns = {to_field(kIncomeCopy, "I1_3", "CNPJBAN"),
                       to_field(kIncomeCopy, "I1_2", "NOMEBAN")}},
    Lookup{.fields = {"M->CODAT", "M->DESCRAT"},
           .table = table::occupation_natures,
           .columns = {col("Cód", "CODAT", "@S3"), col(" Nome da Ocupacao ", "DESCRAT", "@S58")},
           .window = {8, 1, 18, 66},
           .assigns = {to_var("CODAT", "CODAT"), to_var("DESCRAT", kNature)},
           // Painted in the nature's own fields of the identification page.
           .shows = {{19, 6, "CODAT", "99"}, {19, 9, std::string(kNature), ""}},
           .close_table = true},
    Lookup{.fields = {"M->BANCO", "M->NROBANCO"},
           .table = table::banks,
           .order = 2,
           .columns = {col("Nro.", "NUMBAN", "@S3"), col(" Nome do Banco ", "NOMEBAN", "@S48")},
           .window = {8, 6, 18, 64},
           .search = LookupSearch::code,
           .assigns = {to_var("@FIELD", "NUMBAN")},
           .special = kAccountBank},
    Lookup{.fields = {"NRO_BANCO", "NOM_BANCO"},
           .table = table::banks,
           .order = 2,
           .columns = {col("Nro.", "NUMBAN", "@S3"), col(" Nome do Banco ", "NOMEBAN", "@S48")},
           .window = {8, 6, 18, 64},
           .search = LookupSearch::code,
           .assigns = {to_field(copy_area(table::rural_bank_accounts), "NRO_BANCO", "NUMBAN"),
                       to_field(copy_area(table::rural_bank_accounts), "NOM_BANCO", "NOMEBAN"),
                       to_field(copy_area(table::rural_bank_accounts), "PAIS_CTA", "'BR '")}},
    Lookup{.fields = {"CODIDEPEN"},
           .table = table::dependency_codes,
           .columns = {col("Cod.", "CODDEP", "@Z 99"),
                       col("Relação de dependência", "DESCRICAO", "@S60")},
           .window = {8, 6, 22, 72},
           .assigns = {to_var("COD", "CODDEP")},
           .close_table = true,
           .select_after = kDependantsCopy},
    Lookup{.fields = {"NDESINI", "NDESFIM"},
           .table = table::asset_codes,
           .columns = {col("Cod.", "GRPBEM", "@ !!"), col("Bens e Direitos", "DESCBENS", "@S45")},
           .window = {8, 6, 21, 57},
           .assigns = {to_var("@FIELD", "CODBEM")}},
    Lookup{.fields = {"CODB"},
           .table = table::asset_codes,
           .columns = {col("Cod.", "GRPBEM", "@ !!"), col("@GROUP", "DESCBENS", "@S45")},
           .window = {8, 6, 21, 57},
           .assigns = {to_field(kAssetCopy, "CODB", "GRPBEM")},
           .close_table = true},
    Lookup{.fields = {"I8_5"},
           .table = table::debt_codes,
           .columns = {col("Cod.", "CODDIV", "@Z 99"), col("Dividas e Onus", "DESCDIV", "@S45")},
           .window = {8, 6, 21, 57},
           .assigns = {to_field(kDebtCopy, "I8_5", "CODDIV")}},
    Lookup{
        .fields = {"I6_3"},
        .table = table::payment_codes,
        .columns = {col("Cod.", "CODDES", "@Z 99"), col("Doação ou Pagamento", "DESCDOA", "@S65")},
        .window = {8, 6, 21, 77},
        .assigns = {to_field(kPaymentsCopy, "I6_3", "CODDES")}},
    Lookup{
        .fields = {"CODIGO"},
        .table = table::payment_codes,
        .columns = {col("Cod.", "CODDES", "@Z 99"), col("Doação ou Pagamento", "DESCDOA", "@S65")},
        .window = {8, 6, 21, 77},
        .assigns = {to_field(kAssetCopy, "CODIGO", "CODDES")}},
    Lookup{.fields = {"M->ORIGEM", "M->DESTINO"},
           .table = table::taxpayer_folders,
           .columns = {col("Nome dos diretórios", "DIRETOR", "@S40")},
           .window = {8, 6, 21, 47},
           .assigns = {to_var("@FIELD", "DIRETOR"), to_var("DIRCONJU", "DIRETOR")}},
    Lookup{.fields = {"M->TIPO_BEM"},
           .table = kGainsCopy,
           .columns = {col("Nr", "BEM_NRO", "@Z 99"), col("Item", "NRO_ITEM", "@Z 999"),
                       col("Descrição do Bem", "ESPC_BEM", "@s24"),
                       col("Tributado", "VAL_TRIBU", "@Ez 999,999,999.99"),
                       col("Nao Tribu.", "VAL_NAOTRI", "@Ez 999,999,999.99"),
                       col("Imposto", "VAL_IMPOSV", "@Ez 999,999,999.99")},
           .window = {6, 2, 19, 78},
           .footer = LookupFooter::gains,
           .special = kGains},
    Lookup{.fields = {"I7_8"},
           .table = table::countries,
           .columns = {col("Cod.", "CODPAIS", "@s3"), col("Nome do País", "NOMPAIS", "@S40")},
           .window = {8, 6, 21, 57},
           .assigns = {to_field(kAssetCopy, "I7_8", "CODPAIS")},
           .select_after = kAssetCopy},
    Lookup{.fields = {"M->CODPAIS", "CODPAIS", "M->CODEXTE", "I8R_3"},
           .table = table::countries,
           .columns = {col("Cod.", "CODPAIS", "@s3"), col("Nome do País", "NOMPAIS", "@S40")},
           .window = {8, 6, 21, 57},
           .assigns = {to_var("@FIELD", "CODPAIS"), to_var("COD", "CODPAIS")}},
    Lookup{
        .fields = {"M->CODEMB"},
        .table = table::embassies,
        .columns = {col("Cod.", "CD_EX"), col("Cidade", "NM_CIDADE", "@S20"),
                    col("Nome do País", "NM_PAIS", "@s22"), col("Representaçao", "NM_REP", "@S29")},
        .window = {8, 1, 21, 78},
        .assigns = {to_var("CODEMB", "CD_EX")}},
    Lookup{.fields = {"M->ESTATUS", "M->OPC_TRAN"},
           .table = table::statuses,
           .columns = {col("Cod.", "COD", "@s2"), col("Estatus", "DESCRICAO", "@S13")},
           .window = {8, 6, 21, 25},
           .assigns = {to_var("@FIELD", "COD")},
           .select_after = kFindingsCopy},
    Lookup{.fields = {"M->TIPOEND", "M->RUAIMO"},
           .table = table::street_types,
           .columns = {col("Tipo Endereço", "NOMELOGRA", "@S11")},
           .window = {8, 16, 21, 29},
           .search = LookupSearch::code,
           .assigns = {to_var("@FIELD", "NOMELOGRA")},
           .close_table = true},
    Lookup{.fields = {"M->MUNICIPIO", "M->MUNICIMO", "M->MUNICAL", "MUNICIMO", "M->CID_SOCIE",
                      "M->DISTR_IMR"},
           .table = table::municipalities,
           .columns = {col("@MUNICIPALITY", "NOMEMUNI", "@S30")},
           .window = {8, 6, 21, 37},
           .search = LookupSearch::code,
           .special = kMunicipality},
    Lookup{.fields = {"M->CIDDOA"},
           .table = table::city_funds,
           .columns = {col("Nome dos municípios", "CIDADE", "@S30"), col("CNPJ", "CNPJ", "@S18")},
           .window = {8, 6, 21, 56},
           .assigns = {to_var("CIDDOA", "CIDADE"), to_var("CNJPDOA", "CNPJ")}},
    Lookup{.fields = {"M->CDCONTA", "CDCONTA"},
           .table = table::chart_of_accounts,
           .columns = {col("Código", "CDCONTA", "@s6"), col("Descriçao", "NMDESCRICA", "@s60")},
           .window = {6, 8, 19, 76},
           .assigns = {to_var("@FIELD", "CDCONTA")}},
    Lookup{.fields = {"CODIGOA"},
           .table = table::rural_asset_codes,
           .columns = {col("Cod.", "CODBEM"), col("  Tipo  ", "DESCBENS", "@S45")},
           .window = {5, 20, 19, 71},
           .assigns = {to_field(kRuralAssetCopy, "CODIGO", "CODBEM")}},
    Lookup{.fields = {"M->CPF_CNPJ", "M->REG_AVI"},
           .table = table::banks_and_brokers,
           .columns = {col("Descrição", "NOME", "@S30"), col("CNPJ", "CNPJ", "@S18")},
           .window = {3, 2, 14, 77},
           .search = LookupSearch::code,
           .assigns = {to_var("@FIELD", "IIF(M->QUALHLP=='M->REG_AVI',NOME,CNPJ)"),
                       to_var("CPF_CNPJ", "CNPJ")}},
    Lookup{.fields = {"LISTABANCO"},
           .table = table::banks_and_brokers,
           .columns = {col("Banco F1", "NOME", "@S30"),
                       col("CNPJ F2", "CNPJ", "@r 99.999.999/9999-99"),
                       col("BOLSA", "SUBSTR(DVBAN,1,1)"), col("Codigo F3", "CONTABAN", "@S12")},
           .window = {10, 1, 22, 72},
           .search = LookupSearch::code,
           .select_after = kAssetCopy,
           .special = kAssetBank},
    Lookup{.fields = {"AUXPAG"},
           .table = table::payees,
           .columns = {col("Descrição F1", "NOME", "@S49"), col("CPF/CNPJ F2", "CGCCPF", "@S18"),
                       col("Codigo F3", "CODIGO", "@Z 99")},
           .window = {3, 1, 14, 78},
           .search = LookupSearch::code,
           .special = kPayee},
    Lookup{.fields = {"AUXFON"},
           .table = table::income_sources,
           .columns = {col("Fonte Pagadora", "NOME", "@S50"), col("CPF/CNPJ", "CGCCPF", "@S18")},
           .window = {3, 2, 14, 77},
           .search = LookupSearch::code,
           .special = kIncomeSource},
    Lookup{.fields = {"M->CODALTC"},
           .table = table::crypto_asset_names,
           .columns = {col("Nome do Bitcoin", "DESCRICAO", "@S250")},
           .window = {6, 2, 19, 29},
           .assigns = {to_var("COD", "DESCRICAO")},
           .special = kCrypto},
    Lookup{.fields = {"M->CODSTAB"},
           .table = table::stable_coin_names,
           .columns = {col("Nome do Bitcoin", "DESCRICAO", "@S250")},
           .window = {6, 2, 19, 29},
           .assigns = {to_var("COD", "DESCRICAO")},
           .special = kCrypto},
};

// ---- values shown by the columns

// Header of the asset-code list in the group being edited.
std::string group_header() {
  static constexpr std::string_view kGroups[] = {
      "01 - Bens Imoveis                ", "02 - Bens Moveis                 ",
      "03 - Participacoes Societarias   ", "04 - Aplicacoes e Investimentos  ",
      "05 - Creditos                    ", "06 - Deposito a Vista e Numerario",
      "07 - Fundos                      ", "08 - Criptoativos                ",
      "99 - Outros Bens e Direitos      "};
  int group = static_cast<int>(number_value("GRUPO"));
  if (group == 99) group = 9;
  if (group >= 1 && group <= 9) return std::string(kGroups[group - 1]);
  return "Bens e Direitos";
}

std::string header_text(const LookupColumn& c) {
  if (c.header == "@GROUP") return group_header();
  if (c.header == "@MUNICIPALITY")
    return variable_key(text_value("QUALHLP_EDIT")) == "M->UF" ? "Nome dos Estados"
                                                               : "Nome dos municípios";
  return c.header;
}

// ---- the list on screen

// The list of a look-up on the toolkit's browse engine: one column per catalogue column
// (its header, its expression over the row and its picture), drawn as every look-up is: a
// separator between the headings, a double rule under them, the current row highlighted
// whole, empty rows blank, and the footers under a single rule.
std::vector<std::string> footers_for(const Lookup& l, dbf::Table& table);

GainListAction& gain_list_action() {
  static GainListAction action;
  return action;
}

class LookupList {
 public:
  LookupList(dbf::Table& table, const Lookup& lookup, term::Rect rect,
             const std::vector<std::string>& footers)
      : t_(table),
        l_(lookup),
        source_(table),
        browse_(source_, rect.top, rect.left, rect.bottom, rect.right) {
    for (const LookupColumn& c : lookup.columns) {
      Compiled compiled = compile(c.expr, &table);
      cells_.push_back({compiled ? std::optional<Expr>(*compiled.expr) : std::nullopt, c.picture});
    }
    // Widths are measured on the row the table stands on: the widest of the header, the
    // footer and the picture's scroll width, or of the text of that row without one.
    for (std::size_t i = 0; i < lookup.columns.size(); ++i) {
      BrowseColumn column;
      column.heading = cp850(header_text(lookup.columns[i]));
      column.text = [this, i] { return cell(i); };
      int w = LEN(column.heading);
      if (i < footers.size()) {
        column.footing = footers[i];
        w = std::max(w, LEN(column.footing));
      }
      const Picture p = parse_picture(cells_[i].picture);
      w = std::max(w, p.scroll_width > 0 ? p.scroll_width : LEN(cell(i)));
      column.width = std::max(1, w);
      browse_.add_column(std::move(column));
    }
    browse_.head_sep = "\xCD\xCD";                         // ══
    browse_.foot_sep = footers.empty() ? "" : "\xC1\xC4";  // ┴─
    browse_.separate_headings = true;
    browse_.separate_empty_rows = false;
    browse_.highlight_row = true;
    // Lists open on the row the table stands on, or from the top when the entry says so
    // (or when that row is one the list hides).
    if (l_.from_top || t_.eof() || (t_.deleted() && areas() && areas()->settings().hide_deleted))
      t_.go_top();
    // A taxpayer list opens on the last taxpayer used: he is shown as low in the window as
    // he can be, so the taxpayers before him fill the window from the top and none seems
    // missing. The other lists open with the row sought at the top, the rows after it below.
    if (l_.special == kTaxpayer) browse_.set_row_pos(browse_.rows_shown());
  }
  LookupList(const LookupList&) = delete;
  LookupList& operator=(const LookupList&) = delete;

  // Keys until a pick (true) or Esc (false).
  bool run();

 private:
  struct Cell {
    std::optional<Expr> expr;
    std::string picture;
  };

  // The text of column i on the current row; none past the last row (an empty list), where
  // a picture would show its points and dashes alone.
  std::string cell(std::size_t i) {
    const Cell& c = cells_[i];
    if (!c.expr || t_.eof()) return {};
    try {
      return TRANSFORM(c.expr->eval(t_), c.picture);
    } catch (const RtError&) {
      return {};
    }
  }
  // The list's colours: the normal pair, and the selection pair for the current row. A
  // selection pair on the background of the normal one would tell the current row only by
  // its letters: the row is then drawn bright white on blue (black on white over blue rows).
  void set_colors() {
    int normal = term::color_attribute(text_value(var::CORNORM));
    if (normal < 0) normal = 0x07;
    int selected = term::color_attribute(text_value(var::CORSELE));
    if (selected < 0 || (selected & 0xF0) == (normal & 0xF0))
      selected = (normal & 0x70) == 0x10 ? 0x70 : 0x1F;
    browse_.colors = term::color_string(normal) + "," + term::color_string(selected);
  }
  // The row the table stands on becomes the first of the window (the last row at the end).
  void show_current() {
    if (t_.eof()) {
      browse_.go_bottom();
    } else {
      browse_.set_row_pos(1);
    }
  }
  void search(int key) {
    const unsigned char ch = static_cast<unsigned char>(key);
    const bool digit = is_digit(ch);
    if (l_.search == LookupSearch::taxpayer) {
      t_.set_order(digit || t_.order_count() < 2 ? 1 : 2);
    } else if (digit) {
      if (t_.order_count() < 2) {
        AVISOSN(cp1252("Sem indice númerico para pesquisa"), AV_ERROR);
        return;
      }
      t_.set_order(2);
    } else {
      t_.set_order(1);
    }
    // A soft seek: found or not, the list stands on the first key from the typed letter.
    static_cast<void>(t_.seek(Value(std::string(1, static_cast<char>(upper_cp850(ch)))), true));
    show_current();
  }
  void set_order(int order) {
    if (order > t_.order_count()) return;
    const std::int64_t at = source_.empty() ? 0 : t_.recno();
    t_.set_order(order);
    if (at > 0) t_.go_to(at);
    show_current();
  }
  void delete_row() {
    if (source_.empty()) return;
    if (!(AVISOSN(cp1252("Exclui essa linha?"), AV_YESNO) == "S")) return;
    if (!t_.lock_row()) {
      show_failure(t_.error());
      return;
    }
    if (!t_.delete_row()) {
      show_failure(t_.error());
      t_.unlock();
      return;
    }
    t_.unlock();
    if (!t_.commit()) {
      show_failure(t_.error());
      return;
    }
    // The row above the deleted one becomes current; near the top the list starts again.
    if (browse_.row_pos() <= 2) {
      browse_.go_top();
    } else {
      browse_.up();
    }
  }
  // A key of the gains list ends the list with the key and the gain under the cursor:
  // the form it opens needs the whole screen, so the list's window closes first and the
  // list opens again afterwards, on the table as the form left it.
  void gain_key(GainListKey key) {
    if (!gain_list_action()) {
      show_not_available("o ganho de capital");
      return;
    }
    const int number =
        source_.empty() || t_.eof() ? 0 : static_cast<int>(t_.get("BEM_NRO").as_number());
    pending_ = PendingGainKey{key, number};
  }

 public:
  struct PendingGainKey {
    GainListKey key;
    int number;
  };
  std::optional<PendingGainKey> pending_;

 private:
  void click(int row) {
    int window_row = 0;
    if (browse_.data_row_at(row, window_row)) browse_.to_window_row(window_row);
  }

  dbf::Table& t_;
  const Lookup& l_;
  std::vector<Cell> cells_;
  TableSource source_;
  Browse browse_;
};

bool LookupList::run() {
  term::Terminal& term = terminal();
  const bool master = t_.field_index("NOMECONTR") >= 0 && t_.field_index("NUSUAT") >= 0;
  const bool editable_list = l_.special == kPayee || l_.special == kIncomeSource;
  for (;;) {
    // Drawn whole at every key: the details and findings windows open over the list.
    set_colors();
    browse_.refresh_all();
    browse_.stabilize();
    if (pending_) return false;
    const int key = term.inkey(0, INKEY_KEYBOARD | INKEY_LDOWN | INKEY_LUP);
    switch (key) {
      case K_ENTER:
      case K_CTRL_ENTER:
        if (l_.special == kGains) {
          gain_key(GainListKey::open);
          break;
        }
        return !source_.empty();
      case K_ESC: return false;
      case K_DOWN: browse_.down(); break;
      case K_UP: browse_.up(); break;
      // A page key takes the current row to the edge of the window and one row beyond it,
      // as the lists always did.
      case K_PGDN:
        for (int i = browse_.row_pos(); i <= browse_.rows_shown(); ++i) browse_.down();
        break;
      case K_PGUP:
        for (int i = browse_.row_pos(); i >= 1; --i) browse_.up();
        break;
      case K_CTRL_PGUP: browse_.go_top(); break;
      case K_CTRL_PGDN: browse_.go_bottom(); break;
      case K_HOME:
      case K_CTRL_HOME: browse_.pan_home(); break;
      case K_END:
      case K_CTRL_END: browse_.pan_end(); break;
      case K_RIGHT:
      case K_CTRL_RIGHT: browse_.pan_right(); break;
      case K_LEFT:
      case K_CTRL_LEFT: browse_.pan_left(); break;
      case K_F1: set_order(1); break;
      case K_F2: set_order(2); break;
      case K_F3: set_order(3); break;
      case K_F6:
        if (master) MOS_DETAL(0);
        break;
      case K_F11:
        if (master) MOS_PEND();
        break;
      case K_DEL:
        if (editable_list) delete_row();
        if (l_.special == kGains) gain_key(GainListKey::remove);
        break;
      case K_INS:
        if (l_.special == kGains) gain_key(GainListKey::insert);
        break;
      case K_LBUTTONDOWN:
      case K_LBUTTONUP: click(term.mouse_row()); break;
      default:
        if (key >= 32 && key <= 255 && l_.search != LookupSearch::none) search(key);
        break;
    }
  }
}

// ---- picks

Value evaluate(dbf::Table& row, std::string_view expr) {
  Compiled c = compile(expr, &row);
  if (!c) return Value();
  try {
    return c.expr->eval(row);
  } catch (const RtError&) {
    return Value();
  }
}

// Fields of a pick written into the current row of a work area's table, under a record
// lock; fields the table lacks are passed over, and a table not open or at its end takes
// nothing. A refused lock or write is shown once and false returned: the pick stops.
bool write_into(int area_number, const dbf::RowWrite& fields) {
  dbf::Table* table = area(area_number);
  if (table == nullptr || table->eof() || fields.empty()) return true;
  if (!table->lock_row()) {
    show_failure(table->error());
    return false;
  }
  const bool written = write_row(*table, fields);
  table->unlock();
  return written;
}

dbf::RowWrite passing_over(std::initializer_list<dbf::RowWrite::Item> items) {
  return dbf::RowWrite(items, dbf::RowWrite::Absent::pass_over);
}

// The origin of the page that asked for the list: ALJ[NT], ACJ[NT].
std::pair<int, int> page_origin() {
  const int index = static_cast<int>(number_value(var::NT));
  auto element = [&](std::string_view name) {
    const Value* list = RT().vars.find(name);
    if (!list || !list->is_array() || index < 1 ||
        index > static_cast<int>(list->as_array()->size()))
      return 0;
    const Value& v = (*list->as_array())[static_cast<std::size_t>(index - 1)];
    return v.is_number() ? static_cast<int>(v.as_number()) : 0;
  };
  return {element("ALJ"), element("ACJ")};
}

void paint_shows(const Lookup& l, dbf::Table& row) {
  const auto [top, left] = page_origin();
  for (const LookupShow& show : l.shows) {
    const Value v = evaluate(row, show.source);
    const std::string text = show.picture.empty() ? text_of(v) : TRANSFORM(v, show.picture);
    terminal().write(top + show.row, left + show.col, text);
  }
}

// The assignments of the entry: variables at once, fields as one write per work area.
// False when a write was refused (and shown).
bool apply_assigns(const Lookup& l, dbf::Table& row, std::string_view field) {
  std::vector<std::pair<int, dbf::RowWrite>> writes;
  for (const LookupAssign& a : l.assigns) {
    const Value v = evaluate(row, a.source);
    if (a.area == 0) {
      set(a.target == "@FIELD" ? memvar_key(field) : a.target, v);
      continue;
    }
    auto into = std::find_if(writes.begin(), writes.end(),
                             [&](const auto& w) { return w.first == a.area; });
    if (into == writes.end())
      into = writes.insert(writes.end(), {a.area, dbf::RowWrite(dbf::RowWrite::Absent::pass_over)});
    into->second.set(a.target, v);
  }
  return std::all_of(writes.begin(), writes.end(),
                     [](const auto& w) { return write_into(w.first, w.second); });
}

// The row a payee or income-source list appends into a working copy: the taxpayer's CPF
// and the fields of the pick. A refused append or write is shown once; false then.
bool append_into(int area_number, dbf::RowWrite fields) {
  dbf::Table* copy = area(area_number);
  if (copy == nullptr) return true;
  dbf::RowWrite row{{"CPF", Value(text_value(var::CPF))}};
  for (const dbf::RowWrite::Item& item : fields.items()) row.set(item.field, item.value);
  return append_filled(*copy, row);
}

// The taxpayer picked goes into the CPF the field stands for; the taxpayer's own CPF
// also repaints the taxpayer frame.
void pick_taxpayer(dbf::Table& row, const std::string& f) {
  const Value cpf = row.get("CPF");
  if (f == "M->CPF1" || f == "M->CPF2") {
    set(memvar_key(f), cpf);
  } else if (f == "M->CPFEMAIL") {
    set("CPFEMAIL", cpf);
    set("CEMAIL_ENV", row.get("EMAIL"));
  } else if (f == "M->DIRCONJU") {
    set(var::CPFCONJU, cpf);
  } else {
    set(var::CPF, cpf);
    MOSTR_PAG(1);
  }
}

// The municipality (or, from the state field, the state) picked goes into the variables
// and the row of the form that asked; false when the row's write was refused (and shown).
bool pick_municipality(dbf::Table& row, const std::string& f) {
  const std::string name = text_of(row.get("NOMEMUNI"));
  if (f == "M->MUNICIPIO") {
    if (variable_key(text_value("QUALHLP_EDIT")) == "M->UF" && SUBSTR(name, 4, 1) == "-") {
      set("UF", Value(LEFT(name, 2)));
    } else {
      set("MUNICIPIO", Value(name));
      set("CODMUNI", row.get("NROMUNI"));
    }
  } else if (f == "M->MUNICAL") {
    set("MUNICAL", Value(name));
    set("CODMUAL", row.get("NROMUNI"));
    return write_into(kDependantsCopy,
                      passing_over({{"MUNICAL", Value(name)}, {"CODMUAL", row.get("NROMUNI")}}));
  } else if (f == "MUNICIMO") {
    return write_into(kAssetCopy,
                      passing_over({{"MUNICIMO", Value(name)}, {"CODMIMO", row.get("NROMUNI")}}));
  } else if (f == "M->DISTR_IMR") {
    set("DISTR_IMR", Value(name));
    set("CODM_IMR", row.get("CODCID"));
    return write_into(kRuralPropertyCopy,
                      passing_over({{"DISTR_IMR", Value(name)}, {"CODM_IMR", row.get("CODCID")}}));
  } else {
    set(memvar_key(f), Value(name));
    if (areas()) areas()->select(kGainsCopy);
  }
  return true;
}

// The bank picked for an asset: its name, its trading code when it is a broker, and its
// CNPJ unless the asset row has I7_7 "S".
bool pick_asset_bank(dbf::Table& row) {
  dbf::RowWrite fields = passing_over({{"REG_AVI", row.get("NOME")}});
  if (LEFT(text_of(row.get("DVBAN")), 1) == "S") {
    fields.set("BOLSA", Value("S"));
    fields.set("CODNEGO", row.get("CONTABAN"));
  }
  dbf::Table* assets = area(kAssetCopy);
  if (assets && assets->field_index("I7_7") >= 0 && TRIM(text_of(assets->get("I7_7"))) != "S")
    fields.set("CPF_CNPJ", row.get("CNPJ"));
  return write_into(kAssetCopy, fields);
}

// The pick's own rule; false when a write was refused (and shown).
bool special_pick(const Lookup& l, dbf::Table& row, std::string_view field) {
  const std::string f = variable_key(field);
  switch (l.special) {
    case kTaxpayer: pick_taxpayer(row, f); return true;
    case kPayee:
      return append_into(
          kPaymentsCopy,
          {{"I6_1", row.get("NOME")}, {"I6_2", row.get("CGCCPF")}, {"I6_3", row.get("CODIGO")}});
    case kIncomeSource: {
      dbf::RowWrite fields{{"I1_2", row.get("NOME")},
                           {"I1_3", row.get("CGCCPF")},
                           {"I1_1", Value(text_value(var::I1_1))},
                           {"I1_11", Value(text_value(var::I1_11))}};
      if (TRIM(text_value(var::I1_11)) == "D") fields.set("I1_8", Value(text_value(var::CPFDEPEN)));
      return append_into(kIncomeCopy, std::move(fields));
    }
    case kMunicipality: return pick_municipality(row, f);
    case kAssetBank: return pick_asset_bank(row);
    case kAccountBank:
      if (f == "M->NROBANCO") {
        set("REG_AVI", Value(LEFT(text_of(row.get("NOMEBAN")), 30)));
        const std::string cnpj = TRIM(text_of(row.get("CNPJBAN")));
        if (!cnpj.empty()) set(var::CPF_CNPJ, Value(TIRA_PONTO(cnpj)));
      }
      return true;
    default: return true;
  }
}

// Gives the table back the filter a list or a count put aside. The text was the table's
// filter a moment ago and compiles again; a filter set in code, whose text only names it,
// does not, and the table is then left unfiltered rather than under the list's filter.
void restore_filter(dbf::Table& table, const std::string& previous) {
  if (previous.empty() || !table.set_filter(previous)) table.clear_filter();
}

// The table a look-up shows, selected; opened_here tells the caller to close it when the
// entry says so. False when it cannot be shown (a working copy of no open declaration).
bool select_table(const Lookup& l, bool& opened_here) {
  dbf::Workspace* ws = areas();
  if (ws == nullptr) return false;
  opened_here = false;
  if (l.table == 0) return ws->current() != nullptr;
  if (ws->at(l.table) != nullptr) return ws->select(l.table);
  // Working copies belong to the open declaration: never opened from here.
  if (l.table >= copy_area(table::first_year_table) && l.table <= copy_area(table::last_year_table))
    return false;
  if (!ABERTURA(l.table)) return false;
  opened_here = true;
  return ws->at(l.table) != nullptr;
}

std::vector<std::string> footers_for(const Lookup& l, dbf::Table& table) {
  if (l.footer == LookupFooter::taxpayer_statistics)
    return statistics_footers(taxpayer_statistics(table));
  if (l.footer == LookupFooter::gains) {
    int count = 0;
    double taxed = 0, untaxed = 0, tax = 0;
    const std::int64_t at = table.recno();
    for (table.go_top(); !table.eof(); table.skip()) {
      ++count;
      taxed += table.get("VAL_TRIBU").as_number();
      untaxed += table.get("VAL_NAOTRI").as_number();
      tax += table.get("VAL_IMPOSV").as_number();
    }
    table.go_to(at);
    const std::string money = "@Ez 999,999,999.99";
    return {STR(count, 2),
            number_value(var::TIPO_BEM) == 3 ? "...." : "...",
            "Totais........",
            TRANSFORM(Value(taxed), money),
            TRANSFORM(Value(untaxed), money),
            TRANSFORM(Value(tax), money)};
  }
  return {};
}

void run_lookup(const Lookup& l, std::string_view field) {
  bool opened_here = false;
  if (!select_table(l, opened_here)) return;
  dbf::Workspace& ws = *areas();
  dbf::Table& table = *ws.current();
  const std::string previous_filter = table.filter();
  // A list with a filter of its own starts at its first row: the row the table stood on
  // may be outside it.
  if (!l.filter.empty() && table.set_filter(l.filter)) table.go_top();
  // A row the list would never show (outside a filter the caller set) is no place to open
  // on: the list starts at its first row instead.
  if (!table.eof() && !table.visible()) table.go_top();
  if (l.order > 0 && l.order <= table.order_count()) table.set_order(l.order);
  register_lookup_functions();
  const term::Rect box = l.window;
  const bool untitled = l.special == kCrypto || l.special == kGains;
  bool picked = false;
  const int list_area = ws.selected();
  for (;;) {
    const std::vector<std::string> footers = footers_for(l, table);
    // A single line all round the list: a caption bar would stand where its top border
    // is. The keys' title is the first row inside the frame.
    auto dialog = LDialog::New(box.top, box.left, box.bottom, box.right);
    dialog->lCaption = false;
    dialog->lBorder = true;
    dialog->showWindow();
    term::Terminal& t = terminal();
    term::Rect cells = t.window_rect(t.current_window());
    if (!untitled) {
      // Cut to the window: a narrow list (the street types) would leave the rest of it
      // on the page under the list when the list's window closes.
      t.write(cells.top, cells.left + 1,
              LEFT(cp850(kListTitle), std::max(cells.right - cells.left, 0)));
      ++cells.top;
    }
    LookupList list(table, l, cells, footers);
    picked = list.run();
    const auto pending = list.pending_;
    LDLGCLOSE();
    if (!pending) break;
    // The gains list's key runs with the list's window closed; the list then opens again,
    // from its first row after a deletion or when the row it stood on is no longer shown.
    gain_list_action()(pending->key, pending->number);
    ws.select(list_area);
    // A page key used in the form (Tab, Shift+Tab) ends the list as well.
    if (flag_value(var::TECLAMUDA)) break;
    if (pending->key == GainListKey::remove || table.eof() || !table.visible()) table.go_top();
  }
  if (picked) {
    // A refused write has been shown: nothing more of the pick is done.
    if (apply_assigns(l, table, field) && special_pick(l, table, field)) paint_shows(l, table);
  } else if (l.special == kCrypto) {
    set(var::COD, Value(SPACE(25)));
    set(memvar_key(field), Value(SPACE(25)));
  }
  state().picked = picked;
  if (!l.filter.empty()) restore_filter(table, previous_filter);
  if (l.close_table && opened_here) ws.close(l.table);
  if (l.select_after > 0) ws.select(l.select_after);
}

std::string cpf_of_current_master() {
  dbf::Table* master = area(table::taxpayer_register);
  return master ? text_of(master->get("CPF")) : std::string();
}

int age_on(Date birth, Date today) {
  int years = YEAR(today) - YEAR(birth);
  if (MONTH(today) < MONTH(birth) || (MONTH(today) == MONTH(birth) && DAY(today) < DAY(birth)))
    --years;
  return std::max(0, years);
}

}  // namespace

// "ve_stat(ESTATUS,3)" in a column expression.
void register_lookup_functions() {
  if (RT().functions.count("VE_STAT")) return;
  register_function("VE_STAT",
                    NativeFunction{[](std::span<const Value> a) {
                                     const int code =
                                         a[0].is_number() ? static_cast<int>(a[0].as_number()) : 0;
                                     return VE_STAT(code, static_cast<int>(a[1].as_number()));
                                   },
                                   2, 2});
}

void set_gain_list_action(GainListAction action) { gain_list_action() = std::move(action); }

// ---- catalogue

std::span<const Lookup> lookup_catalogue() { return kCatalogue; }

const Lookup* find_lookup(std::string_view field, int mode) {
  const std::string key = variable_key(field);
  const Lookup* any_mode = nullptr;
  for (const Lookup& l : lookup_catalogue()) {
    for (const std::string& f : l.fields) {
      if (variable_key(f) != key) continue;
      if (l.mode == mode) return &l;
      if (l.mode < 0 && any_mode == nullptr) any_mode = &l;
    }
  }
  return any_mode;
}

// ---- the window

bool GERAL(int mode) {
  LookupState& st = state();
  if (st.open) return true;
  dbf::Workspace* ws = areas();
  set("TEMPE", Value(false));
  set("PROG", Value(1));
  if (ws) ws->settings().hide_deleted = true;
  const bool prepared = flag_value(var::TEMHLP);
  if (!prepared) {
    set("QUALHLP", Value(READVAR()));
    set("CL_AREA", Value(ws ? ws->selected() : 0));
  }
  const std::string field = text_value(var::QUALHLP);
  const Lookup* l = find_lookup(field, mode);
  if (l == nullptr) {
    set("PROG", Value(0));
    set("TEMHLP", Value(false));
    return true;
  }
  st.open = true;
  st.current = l;
  st.field = field;
  const int caller = static_cast<int>(number_value(var::CL_AREA));
  run_lookup(*l, field);
  st.open = false;
  st.current = nullptr;
  terminal().clear_keys();
  if (ws && caller > 0 && l->select_after == 0 && !prepared) ws->select(caller);
  set("TEMHLP", Value(false));
  set("PROG", Value(0));
  // The income lists keep the filter their pick set; any other list leaves none behind,
  // except on the master, whose rural-only filter (F8 of the selection) stays until F8 is
  // pressed again.
  const std::string key = variable_key(field);
  if (key != "I1_3" && key != "I1_2" && key != "I1_8" && key != "AUXFON" && ws && ws->current() &&
      ws->selected() != table::taxpayer_register)
    ws->current()->clear_filter();
  return true;
}

namespace {
// A taxpayer list in the given order of the master for the current field.
void taxpayer_list(int order) {
  dbf::Workspace* ws = areas();
  if (ws == nullptr) return;
  if (ws->at(table::taxpayer_register) == nullptr && !ABERTURA(table::taxpayer_register)) return;
  ws->select(table::taxpayer_register);
  dbf::Table& master = *ws->current();
  if (order <= master.order_count()) master.set_order(order);
  std::string field = READVAR();
  if (field.empty() || find_lookup(field, 0) == nullptr ||
      find_lookup(field, 0)->table != table::taxpayer_register)
    field = "M->CPF";
  set("QUALHLP", Value(field));
  set("CL_AREA", Value(table::taxpayer_register));
  set("TEMHLP", Value(true));
  GERAL(0);
  if (ws->at(table::taxpayer_register)) ws->at(table::taxpayer_register)->set_order(1);
}
}  // namespace

void GERAL1() { taxpayer_list(1); }
void GERAL4() { taxpayer_list(3); }
void GERAL5() { taxpayer_list(2); }

Value GERAL2() {
  set("TEMHLP", Value(true));
  set(var::COD, Value(0));
  dbf::Workspace* ws = areas();
  const int caller = static_cast<int>(number_value(var::CL_AREA));
  GERAL(0);
  if (ws && caller > 0) ws->select(caller);
  const Value* code = RT().vars.find(var::COD);
  return code ? *code : Value(0);
}

// ---- statistics

TaxpayerStatistics taxpayer_statistics(dbf::Table& master) {
  TaxpayerStatistics s;
  const std::int64_t at = master.recno();
  const std::string filter = master.filter();
  master.clear_filter();
  for (master.go_top(); !master.eof(); master.skip()) {
    ++s.total;
    if (!TRIM(text_of(master.get("RECIBOATU"))).empty()) ++s.delivered;
    if (TRIM(text_of(master.get("TEMRURAL"))) == "S") ++s.rural;
    const std::string form = text_of(master.get("USAPADRAO"));
    if (simplified_form(form)) ++s.simplified;
    if (complete_form(form)) ++s.complete;
  }
  restore_filter(master, filter);
  master.go_to(at);
  return s;
}

std::vector<std::string> statistics_footers(const TaxpayerStatistics& s) {
  auto share = [&](int part) {
    // A division by zero gives 0, which the picture shows blank.
    const double value = s.total == 0 ? 0.0 : part * 100.0 / s.total;
    return TRANSFORM(Value(value), "@Z 999.99");
  };
  auto count = [](int n) { return TRANSFORM(Value(n), "@e 999"); };
  return {TRANSFORM(Value(s.total), "@e 9999") + " Decla." + count(s.delivered) + " Entregues",
          share(s.simplified) + "% Simples",
          share(s.complete) + "% Compl",
          " ",
          count(s.delivered),
          count(s.rural),
          count(s.simplified),
          "simp. " + count(s.complete) + " comp."};
}

// ---- taxpayer frame and details

void MOSTR_PAG(int mode) {
  if (mode == 1 && !flag_value("LRECUPERA")) {
    if (dbf::Table* master = area(table::taxpayer_register); master && !master->eof()) {
      set(var::CPF, master->get("CPF"));
      set(var::NOMECONTR, master->get("NOMECONTR"));
    }
  }
  // The frame's lower rows carry what the caller wrote there (the selection's key line);
  // they are kept over the repaint.
  term::Terminal& t = terminal();
  const bool shown = slot_is_open(3);
  const term::Saved lower = t.save({20, 2, 21, 71});
  draw_taxpayer_frame();
  if (shown) t.restore(lower);
}

std::string masked_credential(std::string_view stored, int width) {
  if (TRIM(stored).empty()) return std::string(static_cast<std::size_t>(width), ' ');
  return PADR("********", width);
}

bool MOS_DETAL(int mode) {
  dbf::Workspace* ws = areas();
  dbf::Table* master = area(table::taxpayer_register);
  if (master == nullptr) return true;
  if (mode == 1) {
    master->set_order(1);
    // A CPF not in the folder leaves the master at its end: the window shows empty fields.
    static_cast<void>(seek_found(*master, Value(text_value(var::CPF))));
  }
  auto field = [&](std::string_view name) { return master->eof() ? Value() : master->get(name); };
  auto text = [&](std::string_view name) { return TRIM(text_of(field(name))); };
  // A field with a picture shows nothing while it is empty: the picture's points and
  // dashes alone would read as a value.
  auto shown = [&](std::string_view name, std::string_view picture) {
    return text(name).empty() ? std::string() : TRIM(TRANSFORM(field(name), picture));
  };
  // The address from the parts that are filled.
  auto address = [&]() {
    std::string line = text("TIPOEND");
    if (!text("ENDERECO").empty()) line += (line.empty() ? "" : " ") + text("ENDERECO");
    if (!text("NUMERO").empty()) line += (line.empty() ? "" : ", ") + text("NUMERO");
    return line;
  };
  const Value birth_value = field("NASCIMENTO");
  const Date birth = birth_value.is_date() ? birth_value.as_date() : Date{};
  const std::string access = text_of(field("CODACESSO"));
  const std::string password = text_of(field("SENACESSO"));

  term::Terminal& t = terminal();
  auto dialog = LDLGSHOW(6, 1, 19, 78, "Detalhes");
  const int r = 7, c = 3;
  auto put = [&](int row, const std::string& line) {
    t.write(r + row, c, PADR(LEFT(line, 74), 74));
  };
  auto draw = [&](bool reveal) {
    std::string shown_access = masked_credential(access, 12);
    std::string shown_password = masked_credential(password, 15);
    if (reveal) {
      const auto code = load_secret(access);
      const auto secret = load_secret(password);
      shown_access = code ? PADR(*code, 12) : cp850("(ilegível)");
      shown_password = secret ? PADR(*secret, 15) : cp850("(ilegível)");
    }
    put(0, "CPF: " + shown("CPF", "@r 999.999.999-99") + "  " + LEFT(text("NOMECONTR"), 50));
    const std::string age = birth.empty() ? std::string() : std::to_string(age_on(birth, DATE()));
    put(1, cp850("Nascimento: ") + DTOC(birth) + "  Idade: " + age + cp850("  Título: ") +
               shown("TITULO", "@r 99999999999-99") + "  Rural: " + text("TEMRURAL"));
    put(2, cp850("CPF do cônjuge: ") + text("CPFCONJU") + "  Brasil: " + text("EBRASIL") +
               "  Exterior: " + text("EXTERIOR") + "  Retificadora: " + text("RETIFICA"));
    put(3, "Recibo: " + text("NRORECIBO") + "  Atual: " + text("RECIBOATU") +
               "  Anterior: " + shown("RECIBOANT", "@r 999999999999"));
    put(4, "Banco: " + shown("BANCO", "@r ###") + cp850("  Agência: ") +
               shown("AGENCIA", "@r !!!!!-!") +
               "  Conta: " + shown("CONTACO", "@r !!!!!!!!!!!!!-!!"));
    put(5, cp850("Endereço: ") + address() + "  Novo: " + text("NOVOEND"));
    put(6, "Compl.: " + text("COMPLEM") + "  Bairro: " + text("BAIRRO") +
               "  CEP: " + shown("CEP", "@r 99999-999"));
    put(7, "UF: " + text("UF") + cp850("  Município: ") + text("MUNICIPIO") + cp850("  País: ") +
               text("CODPAIS") + "  Embaixada: " + text("CODEMB"));
    put(8, "Telefone: " + shown("DDDTEL", "@R #999") + " " + shown("TELEFO", "@R 99999-9999") +
               "  Fax: " + shown("NROFAX", "@R 99999-9999"));
    put(9, "E-mail: " + text("EMAIL"));
    put(10, cp850("Código de acesso: ") + shown_access + "  Senha: " + shown_password);
    put(11, reveal ? cp850("Tecle algo para fechar")
                   : cp850("F2=Mostra o código e a senha de acesso   Outra tecla fecha"));
  };
  draw(false);
  if (t.inkey(0) == K_F2) {
    draw(true);
    t.inkey(0);
  }
  LDLGCLOSE();
  if (ws) ws->select(table::taxpayer_register);
  return true;
}

// ---- pending findings

namespace {
// The findings grid (screen 11, variant 1), through the opener the grid registers.
void open_findings_grid() { open_grid(11, 1); }
}  // namespace

bool MOS_PEND() {
  dbf::Workspace* ws = areas();
  if (ws == nullptr) return true;
  const std::string cpf = cpf_of_current_master();
  // The list is copied into a viewing file of its own: the terminal's findings copy of
  // the declaration (TMP_11) may hold the findings and notes of a declaration left open
  // by a crash, which the recovery still needs.
  const std::string view = text_value(var::LOCTRAB) + "TMP_11V" + text_value(var::NUSU);
  const TableDef* def = table_structure(table::findings);
  if (def == nullptr) return true;
  dbf::Error error;
  if (!dbf::Table::create(native_path(view), def->fields, error)) {
    show_failure(error);
    return true;
  }
  const int caller = ws->selected();
  if (!ABERTURA(table::findings)) {
    AVISOSN(cp1252("Terminal com esse nro aberto em outro local"), AV_ERROR);
    ws->select(caller);
    return true;
  }
  dbf::Table& findings = *ws->at(table::findings);
  findings.set_order(1);
  const bool any = seek_found(findings, Value(cpf));
  if (any) {
    const std::string wanted = cpf;
    ws->select(kFindingsCopy);
    const bool copy_open = ws->current() != nullptr;
    if (!copy_open && ws->use(native_path(view), "TMP11V", dbf::Mode::exclusive)) {
      dbf::Table& list = *ws->current();
      const bool copied = list.append_from(findings, [wanted](const RowView& row) {
        for (int i = 0; i < row.field_count(); ++i) {
          if (variable_key(row.field_name(i)) != "CPF") continue;
          const Value v = row.field(i);
          return !row.deleted() && v.is_text() && v.as_text() == wanted;
        }
        return false;
      });
      if (copied && list.create_order(native_path(view), "codERR")) {
        list.go_top();
        open_findings_grid();
      } else {
        show_failure(list.error());
      }
      ws->close(kFindingsCopy);
    } else if (copy_open) {
      // A declaration is open on this terminal: its own findings page shows them.
      open_findings_grid();
    }
  } else {
    AVISOSN(MessageText({cp1252("Não existem pendências nesse CPF"),
                         cp1252("ou a declaração ainda não foi processada")}),
            AV_INFO);
  }
  ws->close(table::findings);
  ws->select(table::taxpayer_register);
  return true;
}

// ---- status

Value VE_STAT(int code, int mode) {
  dbf::Workspace* ws = areas();
  if (ws == nullptr) return Value(true);
  const int caller = ws->selected();
  if (ws->at(table::statuses) == nullptr && !ABERTURA(table::statuses)) {
    AVISOSN(cp1252("Arquivo Status não existente!"), AV_ERROR);
    ws->select(caller);
    return Value(true);
  }
  dbf::Table& status = *ws->at(table::statuses);
  status.set_order(1);
  const bool found = seek_found(status, Value(code));
  const std::string description = found ? text_of(status.get("DESCRICAO")) : SPACE(13);
  term::Terminal& t = terminal();
  switch (mode) {
    case 1:
    case 5:
    case 7:
      if (!found) {
        set("QUALHLP", Value("M->ESTATUS"));
        set("TEMHLP", Value(true));
        ws->select(table::statuses);
        GERAL(2);
      }
      if (mode == 1) t.write(2, 14, found ? description : SPACE(13));
      if (mode == 7) {
        set("DESCRTATUS", Value(description));
        t.write(1, 12, description);
      }
      ws->select(caller);
      return Value(true);
    case 2:
      set("DESCRTATUS", Value(description));
      ws->select(kFindingsCopy);
      t.write(2, 14, description);
      return Value(true);
    case 3:
    case 4:
      set("DESCRTATUS", Value(description));
      ws->select(mode == 3 ? table::taxpayer_register : kMarkerArea);
      return Value(description);
    default: ws->select(caller); return Value(true);
  }
}

// ---- dependant checks

bool VERCPFDEPE(std::string_view field) {
  const std::string name = memvar_key(field);
  std::string value;
  if (const Value* v = RT().vars.find(name); v && v->is_text()) {
    value = v->as_text();
  } else if (dbf::Workspace* ws = areas();
             ws && ws->current() && ws->current()->field_index(name) >= 0) {
    value = text_of(ws->current()->get(name));
  }
  if (!TRIM(value).empty() && !VAL_CPF(value, true)) return false;
  VE_RELDEP(value, field, 1);
  if (dbf::Workspace* ws = areas()) {
    const std::string key = variable_key(field);
    if (key == "I1_8") ws->select(kIncomeCopy);
    if (key == "M->CPFDEP") ws->select(kAssetCopy);
  }
  return true;
}

bool VE_RELDEP(std::string_view cpf, std::string_view field, int kind) {
  dbf::Workspace* ws = areas();
  dbf::Table* deps = area(kDependantsCopy);
  if (ws == nullptr || deps == nullptr) return true;
  const std::string previous_filter = deps->filter();
  if (!deps->set_filter(kind == 1 ? "codidepen <98" : "codidepen >97 .AND. CODIDEPEN <100")) {
    show_failure(deps->error());  // the copy keeps its filter; the CPF is not checked
    return true;
  }
  const std::string key = variable_key(field);
  auto open_list = [&]() {
    set("QUALHLP", Value(std::string(field)));
    set("TEMHLP", Value(true));
    ws->select(kDependantsCopy);
    GERAL(0);
  };
  const std::string wanted = TRIM(cpf);
  if (wanted.empty()) {
    open_list();
  } else {
    bool found = false;
    for (deps->go_top(); !deps->eof(); deps->skip()) {
      if (TRIM(text_of(deps->get("CPFDEPEN"))) == wanted) {
        found = true;
        break;
      }
    }
    if (found) {
      if (key == "I1_8") {
        if (dbf::Table* income = area(kIncomeCopy);
            income && !income->set_filter("I1_1 == M->I1_1"))
          show_failure(income->error());
        ws->select(kIncomeCopy);
      } else if (key == "M->CPFALIEN") {
        set("CPFALIEN", Value(std::string(cpf)));
        ws->select(kGainsCopy);
      } else if (key == "M->CPFDEPEN") {
        set("CPFDEPEN", Value(std::string(cpf)));
        ws->select(kMonthlyCopy);
      } else if (key == "M->CPFDEP") {
        set("CPFDEPEN", Value(std::string(cpf)));
        ws->select(kIncomeCopy);
      }
    } else {
      AVISOSN(cp1252("CPF digitado não consta na relação dos ") +
                  (kind == 1 ? "dependentes" : "alimentandos"),
              AV_ERROR);
      open_list();
    }
  }
  restore_filter(*deps, previous_filter);
  return true;
}

}  // namespace kv
