// The screens of the grid catalogue. Each screen is built by one function from its column
// list; the texts are the ones the user reads, in UTF-8 (converted when drawn).
#include "grid/catalogue.h"

#include <algorithm>
#include <array>

#include "capgain/gainscreens.h"
#include "grid/rows.h"
#include "storage/tables.h"
#include "workspace/declaration.h"

namespace kv::grid {
namespace {

// Builds the description of a grid from its screen number: the table or matrix it reads, its
// window, filter, columns, and the switches for its keys and totals. grid_screen is the way in: it
// settles the variant and calls one builder. A builder starts from screen(), which sets what
// follows from the number alone, then overrides it, fills the columns and closes with finish().
// Filters and shown expressions are only texts at this stage, meant for evaluation against the
// table's fields and the M-> variables. No state is kept between calls; what varies with the
// declaration arrives in GridContext.
constexpr std::string_view M9 = "@Ez 999,999,999.99";    // nine whole digits
constexpr std::string_view M8 = "@Ez 99,999,999.99";     // eight
// The leading group takes four digits with no comma among them, so ten whole digits fit in 15
// characters, one more than M9 needs: 1234567890.12 fills 9999,999,999.99 exactly.
constexpr std::string_view M10 = "@EZ 9999,999,999.99";  // ten
// The same nine digits as M9 with two more spaces before them, which widens the columns drawn with
// it.
constexpr std::string_view MD9 = "@ez   999,999,999.99";
// Seven whole digits in 11 characters, the width of a carnê-leão matrix cell: 1250.50 is kept
// there as three spaces and 1.250,50. A wider picture would no longer match those cells.
constexpr std::string_view MMES = "@Ez 9999,999.99";
// With @R the points and the dash belong to the display and not to the value, so the field behind
// it must hold the eleven bare digits. A field that already holds the punctuation needs PAYER_CPF
// instead.
constexpr std::string_view CPF = "@R 999.999.999-99";
// The payer's CPF of an income row is stored punctuated, as typed in the income form: it
// is shown as it stands, in the width of a punctuated CPF (a template would put its points
// among the digits a second time).
constexpr std::string_view PAYER_CPF = "@S14";

// The number of arguments decides what the third one means: with four it is the expression shown
// in place of the bare field, with three it is the picture. Dropping an argument from a
// four-argument call still compiles and turns the shown expression into a picture.
GridColumn col(std::string header, std::string field, std::string shown, std::string_view picture) {
  GridColumn c;
  c.header = std::move(header);
  c.field = std::move(field);
  c.shown = std::move(shown);
  c.picture = std::string(picture);
  return c;
}

// Leaves the shown expression empty, so the column carries only its field and picture.
GridColumn col(std::string header, std::string field, std::string_view picture) {
  return col(std::move(header), std::move(field), {}, picture);
}

// Pads to two digits for the column labels: 0 gives 00, 7 gives 07, 31 stays 31.
std::string two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// Indexed from 0 while months count from 1, so readers subtract one: month 3 is entry 2, Março.
// The names are also the column headers of the variable income screen.
constexpr const char* kMonthNames[] = {"Janeiro",  "Fevereiro", "Março",    "Abril",
                                       "Maio",     "Junho",     "Julho",    "Agosto",
                                       "Setembro", "Outubro",   "Novembro", "Dezembro"};

// Every builder starts from this function, directly or through dialog() or office_list(). The
// switches set from the number are defaults, and a builder that needs another value must assign it
// after the call. A new screen number therefore inherits behaviour from the range it falls in,
// which should be checked before choosing the number.
GridScreen screen(int code, int variant, int table, GridWindow window) {
  GridScreen s;
  s.code = code;
  s.variant = variant;
  s.table = table;
  s.window = window;
  // Screen 16 is not among the listed codes and switches its separator on in its own builder.
  s.footing_separator = has_footing_separator(code);
  // The families of screens by their numbers: the declaration's screens (below 40) end on
  // the page keys; rows of the declaration's tables carry its CPF, those of the rural
  // activity (34-39) its country mark too; the pick and selection lists (50-58) take no
  // new rows, and the lists of taxpayers (51-58) delete none.
  s.page_keys = code < 40;
  // Codes 28 to 33 fall between the two ranges, so the chart of accounts (28), the status names
  // (29), the descriptions (31) and the balance details (32) carry no taxpayer's CPF in their
  // rows.
  s.taxpayer_rows = code < 28 || (code >= 34 && code <= 39);
  s.rural_rows = code >= 34 && code <= 39;
  // This limit and the next differ by one on purpose of screen 50: it gets no appending at the
  // bottom but keeps deletion, while 51 to 58 get neither and 59 gets both.
  s.append_at_bottom = code < 50 || code == 59;
  s.delete_rows = code < 51 || code == 59;
  return s;
}

// Alt+U on these columns: the months behind the amount.
void months_on(GridScreen& s, std::initializer_list<std::string_view> fields,
               GridColumn::Months months) {
  // Works on the columns already in the screen, so it must run after they are filled. The field
  // name has to match exactly, case included, and a name with no matching column is passed over
  // silently: the month rows ask for I1_4 and I1_6 although they show no I1_6 column.
  for (GridColumn& c : s.columns)
    if (std::find(fields.begin(), fields.end(), c.field) != fields.end()) c.months = months;
}

// The orders by column of the screens sorted with Alt+O.
const std::vector<SortKey> kIncomeKeys = {{"DT_LC", "DTOS(DT_LC)"}, {"I1_2", "upper(I1_2)"},
                                          {"I1_4", "str(I1_4)"},    {"I1_3", "I1_3"},
                                          {"I1_40", "I1_40"},       {"I1_41", "I1_41"}};
// Each pair gives the column the user stands on and the index expression that orders by it. Group
// and code share one key because a code has meaning only inside its group: ordering by the code
// alone would mix code 01 of group 01 with code 01 of group 02.
const std::vector<SortKey> kAssetKeys = {
    {"I7_1", "I7_1"}, {"I7_0", "I7_0"}, {"GRPO", "GRPO+CODB"}, {"CODB", "GRPO+CODB"}};
const std::vector<SortKey> kDebtKeys = {{"I8_1", "I8_1"}, {"I8_5", "I8_5"}, {"I8_0", "I8_0"}};
const std::vector<SortKey> kRuralKeys = {
    {"CODIGO", "CODIGO"}, {"ITEM", "ITEM"}, {"I8R_0", "I8R_0"}};
// The expressions yield texts that sort in the order of the values: DTOS turns a date into year,
// month, day, so that 20230315 comes before 20230401, and str() right-aligns amounts so that 90
// comes before 1000. upper() keeps small and capital letters from sorting apart.
const std::vector<SortKey> kCashBookKeys = {
    {"DT_LC", "DTOS(DT_LC)"}, {"DESCR", "upper(DESCR)"},     {"VALOR", "str(VALOR)"},
    {"NROIMO", "(NROIMO)"},   {"TEMITR", "upper(TEMITR)"},   {"ID_PARTIC", "(ID_PARTIC)"},
    {"TIPODOC", "(TIPODOC)"}, {"NUM_DOC", "upper(NUM_DOC)"}, {"COD_CONTA", "(COD_CONTA)"}};

// The income screens' rows: kind and holder, the dependant's CPF.
void income_rows(GridScreen& s, bool dependant_by_holder) {
  s.income_rows = true;
  // Screens 1 and 2 pass false: their kind alone, J or D, tells the holder's rows from a
  // dependant's. Screens 17, 18, 20 and 24 use one kind for both persons and pass true; their
  // filters compare the holder mark I1_11 as well.
  s.dependant_by_holder = dependant_by_holder;
}

// The legal-entity income rows (screens 1, 2 and 20): their payers' look-ups and list,
// the banks, and the detail form of the row.
void payer_rows(GridScreen& s) {
  s.office_list = OfficeList::payers;
  s.payer_list = s.bank_list = s.detail_form = true;
}

// ult_pos counts columns from 1 and names the one after which Enter goes on to the next row. A
// number past the last column means that input never wraps, as with 3 for the two columns of the
// folders. Many callers pass literals, so adding or moving a column means going over both numbers.
void finish(GridScreen& s, int ult_pos, int n_cam) {
  s.ult_pos = ult_pos;
  s.n_cam = n_cam;
}

// The 31 amount and text columns of the income from legal entities.
std::vector<GridColumn> legal_entity_columns(bool dependants) {
  // The order of this list is visible to the user: the footings number the columns by position,
  // and help texts and findings quote those numbers. A column inserted in the middle renumbers
  // those after it. The payer's name is cut to 25 characters instead of 34 on the dependants'
  // screen, where a CPF column stands before it.
  return {
      col("Fonte pagadora", "I1_2", dependants ? "substr(I1_2,1,25)" : "substr(I1_2,1,34)", "@S40"),
      col("Rendimentos", "I1_4", M9),
      col("Previdência", "I1_6", M8),
      col("Imposto Fonte", "I1_5", M8),
      col("13ro salário=>", "I1_7", M8),
      col("IR 13ro Sal.", "I1_39", M8),
      col("CNPJ/CPF Fonte", "I1_3", "@S18"),
      col("I01-Bolsa Estudo", "I1_29", M8),
      col("I02-Bolsa Médico", "I1_24", M8),
      col("I04-Indenizações", "I1_30", M9),
      col("I09-Lucro Distr.", "I1_15", M9),
      col("I10-Apos.> 65", "I1_17", M8),
      col("I11-Apos. Moléstia", "I1_18", M8),
      col("I12-Poupanca", "I1_37", M9),
      col("E06-Aplicacao", "I1_38", M9),
      col(dependants ? "E10-J.C. Proprio" : "E10-J.Capital Proprio", "I1_32", M9),
      col("E11-Part. Lucros", "I1_33", M9),
      col("I18-Bonificação", "I1_14", M8),
      col("I13-Sócio ME/EPP", "I1_16", M8),
      col("I14-Doação/Heran", "I1_23", M8),
      col("I16-IR Compensado", "I1_31", M8),
      col("I17-75% Exter ", "I1_13", M8),
      col("I19-Divorcio", "I1_26", M8),
      col("I20-Ação <20mil", "I1_27", M9),
      col("I21-Ouro <20mil", "I1_28", M9),
      col("Descrição do outros", "I1_35", "SUBSTR(I1_35,1,18)", "@S18"),
      col("I99-Outros Isento", "I1_9", M9),
      col("E12-Outros Tributado", "I1_34", M9),
      col("I28-Pensão Alimenticia", "I1_44", M8),
      col("Exig. Suspensa", "I1_19", M8),
      col("Depo.Judicial", "I1_20", M8),
  };
}

// Screens 1 (holder) and 2 (dependants) are one layout over the income table. They differ in the
// kind of row they take, in the dependant's CPF column, and in the departure date, which only the
// holder's screen can show.
GridScreen income_legal_entities(int code, const GridContext& cx) {
  GridScreen s = screen(code, 0, copy_area(table::income), {1, 0, 15, 78, 0});
  s.kind = code == 1 ? "J" : "D";
  // M-> names the memory variable; the bare name is the table's field. Without the prefix the
  // field would be compared with itself and rows of every kind would pass.
  s.filter = "I1_1 == M->I1_1";
  // Several screens open this same table with different conditions, so a filter left behind would
  // hide rows from the next one.
  s.clear_filter_after = true;
  s.help_line = 2;
  const bool dependants = code == 2;
  income_rows(s, false);
  payer_rows(s);
  s.form_dependant_cpf = dependants;
  s.footings_list = "MATINDI";
  s.income_origin = !dependants;
  s.insert_rows = s.insert_before = true;
  s.count_entries = true;
  s.freeze_on_right = dependants ? 2 : 1;  // the payer (and the dependant's CPF) stay
  s.totals = Totals::legal_income;
  s.totals_mode = 1;
  // The CPF goes in front and moves the other columns one place, which the label loop below makes
  // up for: Rendimentos has index 1 on screen 1 and index 2 on screen 2, and is Coluna 02 on both.
  if (dependants) s.columns.push_back(col("CPF Dependente", "I1_8", CPF));
  for (auto& c : legal_entity_columns(dependants)) s.columns.push_back(std::move(c));
  // Appended after the 31 common columns, so it is labelled Coluna 32 and disturbs none of the
  // other numbers.
  if (!dependants && cx.departure) s.columns.push_back(col("Data Saida", "DT_LC", "@D"));
  // Footings name the columns as help texts and findings refer to them: the dependants'
  // CPF column is column 00.
  for (std::size_t i = 0; i < s.columns.size(); ++i)
    s.columns[i].footing = "Coluna " + two(int(dependants ? i : i + 1));
  months_on(s, {"I1_4", "I1_5", "I1_6"}, GridColumn::Months::stored);
  // Taken once the last column is in: 31 on the holder's screen, 32 with the departure date, and
  // 32 on the dependants' screen. Enter then runs through the whole row before it wraps.
  const int n = int(s.columns.size());
  finish(s, n, n);
  return s;
}

// One table holds three kinds of persons, told apart by CODIDEPEN: below 98 the dependants (list
// 41), 98 and 99 the alimony recipients (42), above 99 the heirs (45). The three filters do not
// overlap, so a row shows in one list only, and changing a limit in one of them means changing its
// neighbour.
GridScreen persons(int option, const GridContext& cx) {
  if (option == 42) {
    GridScreen s = screen(3, option, copy_area(table::dependants), {5, 0, 20, 79, 1});
    s.filter = "codidepen >97 .AND. CODIDEPEN <100";
    s.clear_filter_after = true;
    s.persons = s.persons_in_payments = true;
    s.persons_name = "Alimentandos";
    // A new row needs a code inside this list's filter or it would disappear as soon as it was
    // added; 99 lies within 98 to 99.
    s.new_row_values = {{"CODIDEPEN", Value(99)}};
    s.help_line = 6;
    s.frozen = 1;
    s.columns = {col("Nro", "NRODEPEN", "@ez 99"),
                 col("Nome Completo do Alimentando", "NOMEDEPEN", "@S40"),
                 col("Cd", "CODIDEPEN", "@EZ 99"),
                 col("Nascim.", "DATADEPEN", "@d"),
                 col("CPF", "CPFDEPEN", CPF),
                 col("Tit", "TIT_DEPE", "@!"),
                 col("Responsavel", "CPFRESPON", CPF)};
    finish(s, 7, 7);
    return s;
  }
  if (option == 45) {
    GridScreen s = screen(3, option, copy_area(table::dependants), {5, 3, 20, 75, 1});
    s.filter = "codidepen >99";
    s.clear_filter_after = true;
    s.persons = true;
    s.persons_name = "Herdeiros";
    // The heirs' filter asks for a code above 99, so the new row is given the heirs' code from the
    // start.
    s.new_row_values = {{"CODIDEPEN", Value(kHeirCode)}};
    s.preparation = Preparation::heirs;
    s.help_line = 6;
    s.columns = {col("Nome Completo do Herdeiro", "NomeDepen", "@S41"),
                 col("CPF/CNPJ", "CPFHERDE", "@s18"), col("% Herdado", "PERCENT", "@EZ 999.99")};
    finish(s, 3, 3);
    return s;
  }
  GridScreen s = screen(3, 41, copy_area(table::dependants), {5, 0, 21, 79, 1});
  // No starting code is set for this list: a blank code counts as 0, which already passes the
  // filter.
  s.filter = "codidepen <98";
  s.clear_filter_after = true;
  s.persons = s.persons_own_belongings = s.persons_in_payments = true;
  s.persons_name = "Dependentes";
  s.help_line = 6;
  s.frozen = 1;
  // Only the displayed text is shortened when the departure column needs room, from 39 characters
  // to 26; the field is still edited in full through its own picture.
  const std::string width = cx.departure ? "26" : "39";
  s.columns = {
      col("N.", "NroDepen", "@ez 99"),
      col("Nome Completo do Dependente", "NomeDepen", "SUBSTR(NomeDepen,1," + width + ")", "@S39"),
      col("Cód", "CODIDEPEN", "@EZ 99"),
      col("Nascim.", "DATADEPEN", "@d"),
      col("CPF", "CPFDEPEN", CPF),
      col("Mora", "MORAJUNT", "@!"),
      col("NIT/PIS", "NITDEPEN", "@R 999.99999.99-9"),
      col("Celular", "TEL_DEPEN", "@R (99)99999-9999"),
      col("E-mail - opcional", "EMAIL_DEPE", "@S20"),
      col("Nro. INSS", "NROBEND", "@ 99999999999"),
      col("SenhaGov", "SENGOVD", "@S20")};
  // back() is SenhaGov only while it is the last column. This has to stay before the departure
  // column is appended, otherwise the mark would land on that column and leave the password
  // unmarked.
  s.columns.back().secret = true;
  finish(s, 7, 11);
  if (cx.departure) {
    s.columns.push_back(col("Sai", "SAIUJUNT", "@!"));
    // Replaces the two numbers set just above, now that the list has twelve columns.
    finish(s, 8, 12);
  }
  return s;
}

GridScreen payments() {
  GridScreen s = screen(4, 0, copy_area(table::payments), {3, 0, 23, 79, 1});
  s.help_line = 1;
  s.office_list = OfficeList::payees;
  s.payee_list = true;
  s.columns = {col("Nome do beneficiário", "I6_1", "substr(I6_1,1,26)", "@S50"),
               col("Cod", "I6_3", "@99"),
               col("Nr", "I6_6", "@99"),
               col(" CPF/CNPJ/NIT", "I6_2", "@S18"),
               col("Total Pago", "I6_4", M8),
               col("N.Dedutível", "I6_5", "@Ez 9999,999.99"),
               col("Descricao", "I6_9", "substr(I6_9,1,50)", "@S50")};
  months_on(s, {"I6_4"}, GridColumn::Months::stored);
  // The wrap comes after N.Dedutível, the sixth column; the description lies beyond it and is not
  // part of the quick entry of a row.
  finish(s, 6, 7);
  return s;
}

std::string original(const GridContext& cx, std::string_view tail = " Original") {
  // Expects a two-digit year: 22 gives 2022 Original.
  return "20" + cx.year_before + std::string(tail);
}

// The asset rows (screens 5, 8 and 22): lines and items, the descriptions list, the
// instalments and losses, the dollar converter, the orders, the totals.
void asset_rows(GridScreen& s, int totals_mode) {
  // Shared by the three asset layouts, so a change reaches all of them. The caller supplies only
  // the totals mode, which is not the screen's number throughout: screens 5 and 8 pass their own,
  // screen 22 passes 6.
  s.office_list = OfficeList::asset_descriptions;
  s.asset_rows = true;
  s.line_field = "I7_0";
  s.item_field = "I7_1";
  s.lines_follow_rows = true;
  s.insert_rows = s.insert_several = true;
  s.sort_keys = kAssetKeys;
  s.totals = Totals::assets;
  s.totals_mode = totals_mode;
}

// Three layouts of the same rows: 8 leads with the description over the full width, 5 is the upper
// half of the page shared with the debts, and 22 is the single full-height grid. They must agree
// on the fields, since they edit the same table.
GridScreen assets(int code, const GridContext& cx) {
  const YearCaptions y = year_captions(cx);
  if (code == 8) {
    GridScreen s = screen(8, 0, copy_area(table::assets), {1, 0, 24, 79, 0});
    s.help_line = 9;
    asset_rows(s, 8);
    s.confirm_cells = true;
    s.columns = {col("Discriminação, data da aquis. e venda ", "I7_2", "@S69"),
                 col("Gr", "GRPO", "@ 99"),
                 col("Cd", "CODB", "@ 99"),
                 col("OK", "ja_fez", "@!"),
                 col("Item", "I7_1", "@z 999"),
                 col(y.assets_earlier, "I7_3", M10),
                 col(y.assets_later, "I7_4", M10),
                 col("Ext.", "I7_7", "@!"),
                 col("País", "I7_8", "@S3"),
                 col("Linha", "I7_0", "@Z 9999"),
                 col(original(cx), "I7_9", M10)};
    // The months of an asset's amounts go through the dollar converter, unlike income and
    // payments, whose months are stored with the row.
    months_on(s, {"I7_3", "I7_4"}, GridColumn::Months::converter);
    // Enter moves to the next row straight after the description, so the descriptions can be typed
    // one below the other without passing the ten columns behind them.
    finish(s, 1, 11);
    return s;
  }
  const bool single = code == 22;
  // Screen 5 ends on row 12 because the debts of screen 6 take rows 13 to 21 of the same page.
  // Moving one edge without the other would make the two grids overlap or leave a gap.
  GridScreen s = screen(code, 0, copy_area(table::assets),
                        single ? GridWindow{1, 0, 21, 79, 0} : GridWindow{1, 0, 12, 79, 0});
  s.help_line = 3;
  asset_rows(s, single ? 6 : 5);
  s.produces_income = true;
  s.confirm_cells = single;
  // A 9 takes digits only, an exclamation mark takes any character and turns letters into
  // capitals, so the single grid accepts letters in the group and code where screen 5 does not.
  const std::string_view code_picture = single ? "@ !!" : "@ 99";
  s.columns = {col("Item", "I7_1", "@Ez 999"),
               col("Discriminação, data aquisição ou venda ", "I7_2", "Substr(I7_2,1,39)",
                   single ? "@S73" : "@S72"),
               col(y.assets_earlier, "I7_3", M10),
               col(y.assets_later, "I7_4", M10),
               col("Gr", "GRPO", code_picture),
               col("Cod", "CODB", code_picture),
               col("OK", "JA_FEZ", "@!"),
               col("Ext.", "I7_7", "@!"),
               col("País", "I7_8", "@s3"),
               col("Linha", "I7_0", "@Z 9999"),
               col(original(cx), "I7_9", M10)};
  // Only screen 5 shows the old code, hence twelve columns against eleven in the call below. It
  // stands last, so it does not move the wrap column, JA_FEZ, which is the seventh on both
  // screens.
  if (!single) s.columns.push_back(col("Cod.antigo", "i7_5", "I7_5", "@99"));
  months_on(s, {"I7_3", "I7_4"}, GridColumn::Months::converter);
  finish(s, 7, single ? 11 : 12);
  return s;
}

// The debt rows (screens 6, 9 and 23): lines and items, the descriptions list, the totals.
void debt_rows(GridScreen& s, int totals_mode) {
  // Follows asset_rows with one difference to keep in mind: no sort keys are set, because only one
  // of the three debt screens gets them.
  s.office_list = OfficeList::debt_descriptions;
  s.line_field = "I8_0";
  s.item_field = "I8_1";
  s.lines_follow_rows = true;
  s.insert_rows = s.insert_several = true;
  s.totals = Totals::debts;
  // The mode is read together with the kind of totals: 6 stands for the paired debts and also for
  // the single asset grid, so the number alone does not identify a screen.
  s.totals_mode = totals_mode;
}

// The counterpart of assets(): 9 leads with the description, 6 is the lower half of the shared
// page, 23 the single grid.
GridScreen debts(int code, const GridContext& cx) {
  const YearCaptions y = year_captions(cx);
  const std::string paid = "Pago em 20" + cx.base_year;
  if (code == 9) {
    GridScreen s = screen(9, 0, copy_area(table::debts), {1, 0, 24, 79, 0});
    s.help_line = 9;
    debt_rows(s, 9);
    s.confirm_cells = true;
    s.columns = {col("Discriminação", "I8_2", "@S73"), col("Item", "I8_1", "@z 999"),
                 col("Cod.", "I8_5", "@ez 99"),        col(y.debts_earlier, "I8_3", M9),
                 col(y.debts_later, "I8_4", M9),       col(paid, "I8_7", M9),
                 col("Linha", "I8_0", "@Z 9999"),      col(original(cx), "I8_6", M9)};
    finish(s, 1, 7);
    return s;
  }
  const bool single = code == 23;
  GridScreen s = screen(code, 0, copy_area(table::debts),
                        single ? GridWindow{1, 0, 21, 79, 0} : GridWindow{13, 0, 21, 79, 0});
  s.help_line = 5;
  debt_rows(s, single ? 7 : 6);
  s.confirm_cells = single;
  // Screens 9 and 23 stay without orders by column.
  if (!single) s.sort_keys = kDebtKeys;
  s.columns = {col("Item", "I8_1", "@Ez 999"),
               col(" Discriminação                         ", "I8_2", "substr(I8_2,1,39)", "@S73"),
               col(y.debts_earlier, "I8_3", MD9),
               col(y.debts_later, "I8_4", MD9),
               col(single ? "total Pago Ano" : paid, "I8_7", MD9),
               col("Cod.", "I8_5", "@Z 99"),
               col("Linha", "I8_0", "@Z 9999"),
               col(original(cx, single ? " Original" : " original"), "I8_6", M9)};
  // Enter wraps to the next row after the debt's code, which follows the amount paid:
  // a row is typed through to its code.
  finish(s, 6, single ? 7 : 8);
  return s;
}

GridScreen monthly_values() {
  // A framed dialog over the window it is opened from (the payer's row, the page), wide
  // enough for the month, the real and the dollar columns side by side.
  GridScreen s = screen(7, 0, 0, {5, 9, 21, 43, 6});
  s.dialog_title = "Valores Mensais - Alt B busca valor - Alt L Libera a Coluna Dolar";
  s.array = true;
  s.matrix = "CALC_MENS";
  s.lists_suffix = "1";
  s.closed_row = 13;
  // Counted from 1, so 3 is the DOLAR column, the last one. REAL and DOLAR carry the same field
  // name, which means that code handling this grid has to tell them apart by position.
  s.unlocked_column = 3;  // the dollars, once Alt+L unlocks them
  s.matrix_calculator = true;
  s.frozen = 1;
  s.columns = {col(" Mês ", "", "@s10"), col("  REAL  ", "CALCUFIR", MMES),
               col("  DOLAR  ", "CALCUFIR", MMES)};
  finish(s, 3, 3);
  return s;
}

// Variant 2 lists the user's own notes, the others the program's findings; both live in one table.
// Variant 0 also serves the declaration itself, where its heading points to the notes.
GridScreen notes(int variant, const GridContext& cx) {
  GridScreen s = screen(11, variant, copy_area(table::findings), {9, 2, 23, 78, 0});
  s.ctrl_enter = CtrlEnter::finding;
  s.findings = true;
  s.insert_rows = s.insert_before = s.insert_several = true;
  // Zero in CODERR is exactly what the notes' filter asks for, so a note inserted on that screen
  // stays in view.
  s.inserted_values = {{"CODERR", Value(0)}, {"PAGINA", Value(0)}};
  // The findings of a taxpayer listed from outside his declaration: the main menu's
  // consistency check, the pending list.
  s.taxpayer_dialog = variant == 1 || (variant == 0 && cx.menu_code == 13);
  if (variant == 2) {
    // The notes take the page frame's side columns too, so that beside the OK column a
    // note is read whole: the notices the receipt import writes and the pieces a paste
    // cuts (up to 74 characters) would lose their ends in the frame's 75 cells.
    s.window = {9, 1, 23, 79, 0};
    s.filter = "CODERR==0";
    s.columns = {col("  Notas Pessoais", "NOTAS", "substr(NOTAS,1,74)", "@s74"),
                 col("OK", "IMPRE", "@ !")};
    finish(s, 1, 2);
    return s;
  }
  // Rows without a finding's text, such as plain notes, are left out of this list.
  s.filter = "!empty(OBSERV)";
  s.columns = {col(variant == 0 ? "  Avisos do programa . Para notas pessoais use o TAB"
                                : "  Avisos do programa ",
                   "OBSERV", "@S77")};
  finish(s, 1, 1);
  return s;
}

GridScreen losses() {
  GridScreen s = screen(13, 0, copy_area(table::losses), {1, 3, 10, 48, 6});
  s.columns = {col("Origem do Prejuizo", "DESCRICAO", "@S30"), col("Prejuizo", "PREJUIZO", M8)};
  s.columns[0].footing = "Total.....";
  // The label stands under the description and the sum of the PREJUIZO field under the amounts; a
  // column takes either a fixed footing or a summed one. The footing's picture repeats the
  // column's, which keeps the total aligned with the figures above it.
  s.columns[1].footing_sum = "PREJUIZO";
  s.columns[1].footing_picture = "@Ez 99,999,999.99";
  s.footings_list = "MATAUX";
  s.losses = true;
  s.preparation = Preparation::losses;
  finish(s, 2, 2);
  return s;
}

GridScreen maintenance() {
  GridScreen s = screen(15, 0, copy_area(table::living_expenses), {8, 10, 19, 73, 0});
  s.preparation = Preparation::upkeep;
  s.columns = {col("Descricao bem", "DESCRITEM", "@s25"), col("Tipo", "DESCDESP", "@S25"),
               col("V.Mensal ", "VALODESP", "@EZ 999,999.99")};
  finish(s, 3, 3);
  return s;
}

// Shows the REC_MENSAL matrix of twelve months and a total row instead of a table. The amounts may
// come from income rows behind the cells, which month_rows and cash_book_rows list for one column
// at a time.
GridScreen carne_leao() {
  GridScreen s = screen(16, 0, 0, {5, 0, 22, 79, 0});
  s.array = true;
  s.matrix = "REC_MENSAL";
  s.footing_separator = true;
  // Row 13 holds the year's totals: with 1000 and 250.50 in January and nothing else in the
  // column, it shows 1.250,50 as January does. A total is worked out from the months and is not
  // for typing.
  s.closed_row = 13;
  // Typing stops at Leão Pago. The two columns after it, the due and the corrected tax, are
  // results.
  s.last_open_column = 6;
  s.rows_behind = RowsBehind::carne_leao;
  // The fifth column keeps the dependants' deduction and social security as one amount, which has
  // to be taken apart again. With one dependant at 189.59, a cell of 1,189.59 splits into 189.59
  // of deduction and 1,000.00 of social security.
  s.split_social_security = true;
  s.carne_leao_heading = true;
  s.matrix_calculator = true;
  s.help_line = 12;
  s.frozen = 1;
  // Runs in step with heads: entry i of both describes column i + 1, so DEPREVPEN at index 4 is
  // Dep+Pre+Pen, the fifth column. A change to one array needs the same change in the other, and
  // both have a fixed size of eight.
  const std::array<std::string_view, 8> keys = {"",          "RENPF",  "RENDEXT", "LCAIXA",
                                                "DEPREVPEN", "LEOPAG", "LEODEV",  "LEOCOR"};
  const std::array<std::string_view, 8> heads = {"Mês ",        "Pes.Física",  "Exterior",
                                                 "Livro Caixa", "Dep+Pre+Pen", "Leão Pago",
                                                 "L. DEVIDO *", "Corrigido"};
  for (std::size_t i = 0; i < keys.size(); ++i)
    s.columns.push_back(
        col(std::string(heads[i]), std::string(keys[i]), i == 0 ? std::string_view("@s6") : MMES));
  finish(s, 6, 8);
  return s;
}

// Screens 17 and 18 over the income rows behind one carnê-leão column.
std::string month_filter(bool dependant) {
  // The holder's form leaves CPFDEPEN out on purpose of his rows: they have a blank I1_8, while
  // the variable may still hold a CPF from an earlier visit to a dependant's page. Comparing the
  // two would hide his income. For a dependant the CPF is needed, since the holder mark N is
  // shared by all dependants.
  return dependant ? "(I1_1==m->I1_1 .AND. i1_11==M->I1_11 .AND. I1_8==M->CPFDEPEN)"
                   : "(I1_1==M->I1_1 .AND. i1_11==M->I1_11)";
}

// The column is the one of the carnê-leão grid whose rows are listed, and each has its kind: 2 is
// F, 3 is E, 4 is L, 5 is P and 6 is I. Summing by kind must use the same pairing, or an amount
// would turn up in the wrong column.
GridScreen month_rows(int column, const GridContext& cx) {
  GridScreen s = screen(17, column, copy_area(table::income), {8, 2, 21, 55, 1});
  income_rows(s, true);
  s.sort_keys = kIncomeKeys;
  s.totals = Totals::carne_leao;
  s.clear_filter_after = true;
  // The context says whether the person is the holder and month_filter asks whether he is a
  // dependant, hence the negation.
  s.filter = month_filter(!cx.holder);
  s.start_column = 2;
  if (column == 2) {
    s.kind = "F";
    // Replaces the narrower window set above, since five columns need nearly the full width.
    s.window = {8, 1, 21, 78, 1};
    s.columns = {col("Nome da fonte pagadora", "I1_2", "substr(I1_2,1,28)", "@s40"),
                 col(" Valor   ", "I1_4", MMES), col("CPF Pagador", "I1_3", PAYER_CPF),
                 col("Beneficiario", "I1_40", CPF), col("Tipo", "I1_41", "@!")};
    s.columns[1].enter_opens_months = true;
    months_on(s, {"I1_4", "I1_6"}, GridColumn::Months::stored);
    finish(s, 5, 5);
    return s;
  }
  struct Kind {
    const char* kind;
    const char* name;
    const char* total;
    int bottom;
    int help;
  };
  // The entries stand for columns 3 to 6 in that order, so the index is the column less three:
  // column 5 reads entry 2, kind P. The last two members are the window's bottom row and the help
  // line.
  static constexpr Kind kinds[] = {{"E", "Nome fonte no exterior", "Total R$  ", 21, 0},
                                   {"L", "Descrição da despesa", "Total R$ ", 21, 0},
                                   {"P", "Nome da Previdência", "Total R$ ", 16, 15},
                                   {"I", "Nome do Recebedor", "Total R$  ", 16, 0}};
  // The clamp keeps the index within the four entries whatever column is passed: 9 reads the entry
  // of column 6. grid_screen already turns numbers outside 2 to 6 into 2.
  const Kind& k = kinds[std::clamp(column, 3, 6) - 3];
  s.variant = std::clamp(column, 3, 6);
  s.kind = k.kind;
  s.window.bottom = k.bottom;
  s.help_line = k.help;
  s.columns = {col(k.name, "I1_2", "@s40"), col(k.total, "I1_4", MMES)};
  s.columns[1].enter_opens_months = true;
  months_on(s, {"I1_4", "I1_6"}, GridColumn::Months::stored);
  finish(s, 3, 2);  // the wrap column lies past the last one: input never wraps
  return s;
}

// In the cash book a row belongs to the month of its date and not to a month field: a payment of
// 1000 dated 15 March counts in March even when its January field holds the amount, and an undated
// row counts in no month. That is why the date is the first column here and absent from
// month_rows.
GridScreen cash_book_rows(int column, const GridContext& cx) {
  GridScreen s = screen(18, column, copy_area(table::income), {8, 1, 21, 78, 1});
  income_rows(s, true);
  // The expenses of the cash book are debits, the rest credits.
  s.new_row_values = {{"TIPOCR", Value(column == 4 ? "D" : "C")}};
  s.base_year_dates = true;
  s.subtotal_field = "I1_4";
  s.sort_keys = kIncomeKeys;
  // These rows run through the whole year in one list, so the screen prepares the start of the
  // month and opens on the current row instead of the top.
  s.preparation = Preparation::month_start;
  s.totals = Totals::carne_leao;
  s.start_on_current = true;  // on the month the user came from
  s.clear_filter_after = true;
  s.filter = month_filter(!cx.holder);
  if (column == 3) {
    s.kind = "E";
    s.window.right = 65;
    s.columns = {col("Data", "DT_LC", "@D"), col("Nome da fonte pagadora", "I1_2", "@s40"),
                 col(" Valor   ", "I1_4", MMES)};
    finish(s, 3, 3);
    return s;
  }
  if (column == 4) {
    s.kind = "L";
    s.columns = {col("Data", "DT_LC", "@D"),
                 col("Descrição das despesas", "I1_2", "substr(I1_2,1,34)", "@S44"),
                 col("Valor ", "I1_4", MMES), col("CPF ou CNPJ", "I1_3", "@S18")};
    finish(s, 3, 4);
    return s;
  }
  // Reached by any column other than 3 and 4, so the variant is fixed at 2 to agree with the
  // layout that follows.
  s.variant = 2;
  s.kind = "F";
  // Only the first five characters of the date are displayed, 15/03 of 15/03/2023, while the
  // picture still lets the whole date be typed.
  s.columns = {col("Data", "DT_LC", "substr(dtoc(DT_LC),1,5)", "@D"),
               col("Nome da fonte pagadora", "I1_2", "substr(I1_2,1,22)", "@s40"),
               col(" Valor   ", "I1_4", MMES),
               col("CPF Pagador", "I1_3", PAYER_CPF),
               col("Beneficiario", "I1_40", CPF),
               col("Tipo", "I1_41", "@!")};
  finish(s, 6, 6);
  return s;
}

// Option 14 is the dependants' screen; any other value gives the holder's, recorded as variant 12.
GridScreen accumulated(int option) {
  const bool dependants = option == 14;
  GridScreen s = screen(20, dependants ? 14 : 12, copy_area(table::income), {1, 0, 14, 78, 0});
  income_rows(s, true);
  payer_rows(s);
  s.accumulated_form = s.form_ends_grid = true;
  s.totals = Totals::accumulated;
  s.totals_mode = 1;
  s.kind = "A";
  // Both persons' rows have kind A, so the holder mark separates them. There is no condition on
  // the CPF: the rows of several dependants appear together and the CPF column tells whose they
  // are.
  s.filter = "(I1_1==M->I1_1 .AND. I1_11==M->I1_11)";
  s.clear_filter_after = true;
  s.help_line = 2;
  if (dependants) s.columns.push_back(col("CPF Dependente", "I1_8", CPF));
  std::vector<GridColumn> body = {col("Fonte pagadora", "I1_2", "substr(I1_2,1,32)", "@S40"),
                                  col("Rendimentos", "I1_4", M8),
                                  col("Previdência", "I1_6", M8),
                                  col("Imposto Fonte =>", "I1_5", M8),
                                  col("Isento 65 anos", "I1_17", M8),
                                  col("Juros Recebido", "I1_42", M8),
                                  col("CNPJ/CPF Fonte", "I1_3", "@S18"),
                                  col("Pensao Jud.", "I1_12", M8),
                                  col("CPF Aliment.", "I1_22", CPF),
                                  col("Mes ", "I1_36", "99"),
                                  col("AA/EF", "TIPOCR", "@!"),
                                  col("Qtd. meses", "I1_21", "@Ez 999.9"),
                                  col("IR Devido", "I1_20", M8),
                                  col("Total Tributavel", "I1_25", M8)};
  // The arrow in the header belongs to the fourth column shown. The CPF in front moves the others
  // by one, so the arrow passes from Imposto Fonte (index 3) to Previdência (index 2). Both are
  // addressed by index, so reordering the list above means adjusting these lines.
  if (dependants) {
    body[2].header = "Previdência =>";
    body[3].header = "Imposto Fonte";
  }
  for (auto& c : body) s.columns.push_back(std::move(c));
  // Fourteen columns for the holder, fifteen with the dependant's CPF.
  const int n = int(s.columns.size());
  finish(s, n, n);
  return s;
}

// The window grows with the number of heirs: three end it on row 11, eleven on row 19, and from
// there the bottom stays at 19. grid_screen passes at least 1. The variant carries this number and
// is not a choice of layout.
GridScreen heirs_shares(int heirs) {
  GridScreen s =
      screen(21, heirs, copy_area(table::heir_shares), {5, 9, std::min(19, 5 + heirs + 3), 60, 1});
  s.frozen = 1;
  s.columns = {col("Nome Completo", "NomeDepen", "@S41"), col("Perct.", "PERCENT", "@EZ 999.99")};
  finish(s, 2, 2);
  return s;
}

// A short entry of the year's total for two carnê-leão columns: column 5 gives the social security
// rows of kind P, any other value the tax rows of kind I. The kinds match those of month_rows, so
// both screens work on the same rows.
GridScreen month_totals(int column, const GridContext& cx) {
  const bool inss = column == 5;
  GridScreen s = screen(24, inss ? 5 : 6, copy_area(table::income), {8, 20, 14, 55, 1});
  income_rows(s, true);
  s.preparation = Preparation::month_total;
  s.total_name = inss ? "INSS - Grps" : "Receita Federal";
  s.totals = Totals::carne_leao;
  s.kind = inss ? "P" : "I";
  s.filter = month_filter(!cx.holder);
  s.clear_filter_after = true;
  s.help_line = inss ? 15 : 0;
  s.columns = {col("Nome", "I1_2", "substr(I1_2,1,15)", "@S15"),
               col(inss ? "Total INSS" : "Total Leao", "I1_4", M9)};
  // Enter leads to the months from the name as well as from the amount, while in month_rows only
  // the amount does.
  for (GridColumn& c : s.columns) c.enter_opens_months = true;
  months_on(s, {"I1_4"}, GridColumn::Months::stored);
  finish(s, 2, 2);
  return s;
}

GridScreen instalments() {
  GridScreen s = screen(27, 0, copy_area(table::heir_shares), {5, 2, 17, 49, 6});
  s.filter = "referen==m->referen";
  // The pair is the field to fill and the variable it is filled from. The filter shows only rows
  // with the current REFEREN, so a new instalment without it would vanish from the list.
  s.new_row_from_values = {{"REFEREN", "REFEREN"}};
  s.footings_list = "TABSOMA";
  s.preparation = Preparation::instalments;
  s.clear_filter_after = true;
  s.columns = {col("Data", "DATPARCE", "@D"), col("Valor", "VALPARCE", M9),
               col("Observacao", "NOMEDEPEN", "@s20"), col("Ok", "PARCELAN", "@!")};
  s.columns[0].footing = "Total...";
  s.columns[1].footing_sum = "VALPARCE";
  s.columns[1].footing_picture = "@Ez 999,999,999.99";
  finish(s, 2, 4);
  return s;
}

GridScreen descriptions() {
  GridScreen s = screen(31, 0, table::asset_descriptions, {3, 4, 14, 66, 6});
  s.ctrl_enter = CtrlEnter::pick;
  s.help_line = 19;
  s.columns = {col("Descrição", "DESCRICAO", "@S55"), col("Cod.", "CODIGO", "@Z 999")};
  finish(s, 2, 2);
  return s;
}

// ---- capital gains, variable income and rural activity

GridColumn calculated(std::string header, std::string expression, std::string_view picture) {
  // The field stays empty and the value comes from the expression alone, so such a column has
  // nothing of its own to store in the row.
  GridColumn c = col(std::move(header), "", std::move(expression), picture);
  c.calculated = true;
  return c;
}

// The kind of gain picks the window and the columns over one table of costs. Kind 2 lists plain
// instalments, 3 the movements of shares or quotas, 5 those of foreign currency, and the remaining
// kinds share the default layout with its reduction factors.
GridScreen gain_costs(const GridContext& cx) {
  GridScreen s = screen(10, cx.gain_kind, copy_area(table::gain_costs), {0, 0, 8, 79, 6});
  // Both conditions are needed: assets of different types may have the same number.
  s.filter = "bem_nro == m->bem_nro .AND. TIPO_BEM==M->TIPO_BEM";
  switch (cx.gain_kind) {
    case 2:
      s.window = {2, 25, 11, 44, 6};
      s.columns = {col("Valor da Parcela", "VALOR_CUST", M9)};
      finish(s, 1, 1);
      return s;
    case 3:
      s.window = {18, 2, 24, 79, 6};
      s.frozen = 2;
      s.columns = {col("C.M.Pond.", "CM_PONDER", "@ez 9999.999999"),
                   col("Espécie", "LOTE", "@s17"),
                   col("Tipo", "TIPO_ACAO", "@Z9"),
                   col("Mov.", "TIPO_OPER", "@Z9"),
                   col("Data", "DATA_CUST", "@d"),
                   col(cx.shares ? "Qtd.Ação" : "Qtd.Quotas", "MOV_ACAO", "@Ez 99,999,999"),
                   col("Custo Total", "VALOR_CUST", M8)};
      finish(s, 7, 7);
      return s;
    case 5:
      s.window = {15, 2, 24, 79, 6};
      s.frozen = 2;
      s.columns = {
          col("C.M.Pond.", "CM_PONDER", "@ez 9999.999999"), col("Operação", "LOTE", "@s10"),
          col("Mov.", "TIPO_OPER", "@Z9"), col("Data", "DATA_CUST", "@d"),
          // The quantity field holds whole units only: a picture with cents
          // would take digits the row cannot keep.
          col("Qtd. Moeda", "MOV_ACAO", "@Ez 999,999,999"), col("Custo Total", "VALOR_CUST", M9)};
      finish(s, 6, 6);
      return s;
    default:
      s.variant = 1;
      s.frozen = 6;
      s.status_line = "Após qualquer mudança recalcule todas linhas";
      // The percentage is cut and not rounded: 12.3456 becomes the eight characters of 12.3456
      // with a leading space, and the first six leave 12.34. A full 100 shows as 100.00.
      s.columns = {calculated("%Custo", "substr(str(PER_CUST,8,4),1,6)", "@!"),
                   col("%Red", "PER_RED", "@z 999"),
                   calculated("FR 1", "PER_RED1*100", "@EZ 99.99"),
                   calculated("FR 2", "PER_RED2*100", "@EZ 99.99"),
                   col("Passível red", "CUST_UNI", M8),
                   col("Valor Redução", "VALOR_REDU", M8),
                   col("Data ", "DATA_CUST", "@D"),
                   col("Custo ", "VALOR_CUST", M8)};
      finish(s, 8, 8);
      return s;
  }
}

// The number of columns depends on the gain: six in the plain case and up to nine for an asset
// abroad with brokerage left. As the columns have no field names, code that reads the matrix has
// to know which optional ones are present.
GridScreen instalment_receipts(const GridContext& cx) {
  GridScreen s = screen(12, cx.gain_kind, 0, {3, 1, 19, 78, 6});
  s.matrix = "REC_GANHO";
  s.stored_picture = "@Ez 999,999,999.99";
  s.matrix_calculator = true;
  // The day check, the month's brokerage, reinvestment and tax paid, and the gain of the
  // month.
  s.typed_cell = capgain::receipt_cell;
  s.array = true;
  s.frozen = 3;
  // What is left after earlier use: brokerage of 1000 with 400 used leaves 600 and the column
  // appears, while with 1000 used nothing is left and it does not.
  const double rc = cx.brokerage - cx.brokerage_used;
  const double ra = cx.reinvested - cx.reinvested_used;
  std::vector<std::string> heads = {"Val.Tributável", "Imposto devido", "Mês Recebim.", "Dia",
                                    "Val. Recebido",  "Imposto Pago"};
  if (cx.gain_kind == 2 && !cx.asset_in_brazil) {
    heads = {"Tributável R$", "Imposto devido",
             "Mês Recebim.",  "Dia",
             "Recebido US$",  rc > 0 ? "V. Dolar" : "V.Dolar",
             "Imposto Pago",  rc > 0 ? "IMP. EXT.R$" : "IMP.EXT.R$"};
    if (rc > 0) heads.push_back("Corretagem US$");
  } else if (cx.gain_kind == 3 && cx.participation == 1) {
    // The last header is added whether or not brokerage is left, so it is the seventh column
    // without Corretagem and the eighth with it.
    heads = {"Val.Tributável", "Imposto devido", "Mês Recebim", "Dia", "Val. Recebido", "Imp.Pago"};
    if (rc > 0) heads.push_back("Corretagem");
    heads.push_back("I.Lei 11.033");
  } else if (cx.gain_kind == 1) {
    // Brokerage and reinvestment columns only while something of them is left to use.
    if (cx.brokerage > 0 && rc > 0) heads.push_back("Corretagem");
    if (cx.reinvested > 0 && ra > 0) heads.push_back("Aplicado");
  } else if (rc > 0) {
    heads.push_back("Corretagem");
  }
  for (std::size_t i = 0; i < heads.size(); ++i) {
    // Amounts are the rule and the exceptions follow. The month and the day are found by position,
    // which works because each header list above has them third and fourth. The dollar rate is
    // found by its header text, so both spellings must be compared; a renamed header would
    // silently get the picture for amounts.
    std::string_view picture = M9;
    if (i == 2) picture = "@s10";
    if (i == 3) picture = "@z 99";
    if (heads[i] == "V.Dolar" || heads[i] == "V. Dolar") picture = "@EZ 9999.9999";
    s.columns.push_back(col(heads[i], "", picture));
  }
  const int n = int(s.columns.size());
  finish(s, n, n);
  return s;
}

// Three kinds share the layout of one name column and twelve months. An empty mark counts as 1,
// common operations; 2 is day trade and uses the same matrix; 3 reads a matrix of its own with
// fewer rows, hence the lower window edge at 15 instead of 23.
GridScreen variable_income(const GridContext& cx) {
  const std::string kind = cx.day_trade.empty() ? "1" : cx.day_trade;
  GridScreen s =
      screen(14, 0, 0, kind == "3" ? GridWindow{2, 1, 15, 78, 6} : GridWindow{2, 1, 23, 78, 6});
  s.array = true;
  s.matrix = kind == "3" ? "MRENFIN" : "MRENVAR";
  s.stored_picture = "@Ez 999,999,999.99";
  s.statement_cells = true;
  s.matrix_calculator = true;
  s.frozen = 1;
  s.columns.push_back(col(kind == "2"   ? "Mercado/Ativo em Oper. DayTrade"
                          : kind == "3" ? "  Operação em FII ou Fiagro   "
                                        : "Mercado/Ativo em Operacao Comum",
                          "MESRVAR", "@s31"));
  for (int m = 1; m <= 12; ++m)
    s.columns.push_back(col(m == 1 ? "Janeiro  " : kMonthNames[m - 1], "MESRVAR", M9));
  finish(s, 13, 13);
  return s;
}

// Brazilian and foreign properties share the first six columns and part after them: nine in all
// for Brazil, fourteen abroad with the country and the amounts in foreign currency.
GridScreen rural_properties(const GridContext& cx) {
  GridScreen s =
      screen(34, cx.rural_brazil ? 0 : 1, copy_area(table::rural_properties), {3, 0, 22, 78, 0});
  s.rural_spot_row = 1;  // the entry mode's title
  s.rural_spot_first = s.rural_spot_last = 65;
  s.rural_spot_mode = 1;
  s.columns = {col("Cod", "I2R_07", "@z 99"),
               col("% Part", "I2R_04", "@EZ 999.99"),
               col("Cond", "I2R_05", "@z 9"),
               col("Nome do Imóvel", "I2R_01", "substr(I2R_01,1,18)", "@s54"),
               col("Local do Imóvel", "I2R_06", "SUBSTR(I2R_06,1,18)", "@S35"),
               col("Area (ha)", "I2R_02", "@ez 999,999.9")};
  if (cx.rural_brazil) {
    s.columns.push_back(col("CIB ", "I2R_03", "@r 9999999.9"));
    s.columns.push_back(col("Nro", "I2R_00", "@z 999"));
    s.columns.push_back(col("CPF(s) e Nome(s) do(s) participante(s) separados por virgula",
                            "CPF_NOME", "SUBSTR(CPF_NOME,1,61)", "@S61"));
    finish(s, 9, 9);
    return s;
  }
  s.window.bottom = 19;
  s.columns.push_back(col("País", "CODPAIS", "@s3"));
  s.columns.push_back(col("Rec.moeda País", "RECEXT", M9));
  s.columns.push_back(col("Des.moeda País", "DESEXT", M9));
  // Pictures no wider than their fields (N 7,2): a fifth whole digit would not fit.
  s.columns.push_back(col("Valor US$", "VALUSE", "@EZ 9,999.99"));
  s.columns.push_back(col("Resultado US$", "RESUS", M9));
  s.columns.push_back(col("Opc.20% em US$", "OPC20US", M9));
  s.columns.push_back(col("Opc.20% em R$ ", "OPC20RS", M9));
  // Indexes 10 to 12 are the three columns just added: the result and the two 20 % options. They
  // have fields but are worked out, so they are marked afterwards. A column put in before them
  // would shift the marks, and the loop cannot run before they exist.
  for (int i = 10; i < 13; ++i) s.columns[std::size_t(i)].calculated = true;
  s.columns.push_back(col("CPF(s) e Nome(s) do(s) participante(s) separados por virgula",
                          "CPF_NOME", "SUBSTR(CPF_NOME,1,50)", "@S61"));
  finish(s, 14, 14);
  return s;
}

GridScreen rural_assets(const GridContext& cx) {
  const YearCaptions y = year_captions(cx);
  GridScreen s = screen(35, 0, copy_area(table::rural_assets), {2, 1, 21, 79, 0});
  s.office_list = OfficeList::rural_asset_descriptions;
  s.line_field = "I8R_0";
  s.item_field = "ITEM";
  s.insert_rows = s.insert_several = true;
  s.sort_keys = kRuralKeys;
  s.totals = Totals::rural_assets;
  s.columns = {col("Item", "ITEM", "@EZ 9999"),
               col("Discriminação    ", "I8R_1", "Substr(I8R_1,1,30)", "@S29"),
               col("Cd", "CODIGO", "@EZ 99"),
               col(y.assets_earlier, "I8R_2", M10),
               col(y.assets_later, "I8R_5", M10),
               col("País", "I8R_3", "@S3"),
               col("St", "I8R_4", "@Z 9"),
               col("Linha", "I8R_0", "@EZ 99999")};
  // Enter wraps after the later year's value; country, status and line number lie beyond that
  // point.
  finish(s, 5, 8);
  return s;
}

GridScreen rural_debts(const GridContext& cx) {
  const YearCaptions y = year_captions(cx);
  GridScreen s = screen(36, 0, copy_area(table::rural_debts), {2, 0, 20, 78, 0});
  s.office_list = OfficeList::rural_debt_descriptions;
  s.line_field = "I9R_0";
  s.item_field = "ITEM";
  s.insert_rows = s.insert_several = true;
  // The field and the variable have different names, so no M-> prefix is needed to tell them
  // apart.
  s.filter = "atv_brasil==cAtvAtual";
  s.clear_filter_after = true;
  s.totals = Totals::rural_debts;
  s.help_line = 6;
  s.columns = {col("It.", "ITEM", "@EZ 99"),
               col("DISCRIMINACAO              ", "I9R_1", "substr(I9R_1,1,42)", "@S71"),
               col(y.assets_earlier, "I9R_2", M9),
               col(y.assets_later, "I9R_3", M9),
               col("Total Pago", "I9R_4", M9),
               col("Amortizado", "I9R_5", M9),
               col("Linha", "I9R_0", "@Z 9999")};
  finish(s, 6, 7);
  return s;
}

// A matrix of receipts and expenses. Neither column has a field name, so a cell is known only by
// its row and its side: receipts first, expenses second.
GridScreen rural_months() {
  GridScreen s = screen(37, 0, 0, {2, 30, 19, 64, 0});
  s.array = true;
  s.matrix = "REND_RURAL";
  s.stored_picture = "@EZ 9999,999,999.99";
  s.rows_behind = RowsBehind::rural_postings;
  s.rural_spot_row = 4;  // the entry mode's title
  s.rural_spot_first = 29;
  s.rural_spot_last = 30;
  s.rural_spot_mode = 2;
  s.help_line = 2;
  s.columns = {col("Valor Receitas", "", M10), col("Valor Despesas", "", M10)};
  finish(s, 2, 2);
  return s;
}

GridScreen rural_postings(int variant, const GridContext& cx) {
  GridScreen s = screen(38, variant, copy_area(table::rural_cash_book), {5, 1, 18, 79, 1});
  s.subtotal_field = "VALOR";
  s.subtotal_from_first = true;
  s.sort_keys = kCashBookKeys;
  s.second_sort_key = true;
  // Receipts and expenses are in the same cash book, and the variable decides which of them this
  // grid lists.
  s.filter = "TIPOCR==m->tipocr";
  // Variant 1 leaves the filter on the table when it closes, so whoever opens it has to reckon
  // with a restricted table afterwards.
  s.clear_filter_after = variant == 0;
  s.closed = cx.rural_entry == 1;
  const std::string description =
      "Descrição " + cx.expense_name + (cx.revenue ? "do Rendimento" : "da Despesa   ");
  // Entry mode 2 adds the participant, the document and the bank account to each posting. The
  // other modes keep four columns and give the space to the description.
  if (cx.rural_entry == 2) {
    s.columns = {col("Data", "DT_LC", "substr(dtoc(DT_LC),1,5)", "@D"),
                 col(description, "DESCR", "@S30"),
                 col("Valor", "VALOR", M10),
                 col("N.Imov", "NROIMO", "@Z 99"),
                 col("CPF/CNPJ", "ID_PARTIC", "@S18"),
                 col("Doc", "TIPODOC", "@Z 9"),
                 col("Documento", "NUM_DOC", "@S10"),
                 col("Banco", "COD_CONTA", "@L 999")};
    finish(s, 8, 8);
    return s;
  }
  s.help_line = 14;
  s.columns = {col("Data", "DT_LC", "substr(dtoc(DT_LC),1,5)", "@D"),
               col(description, "DESCR", "@S44"), col("Valor ", "VALOR", M10),
               col("Nro.Imov", "NROIMO", "@Z 99")};
  finish(s, 4, 4);
  return s;
}

GridScreen bank_accounts() {
  GridScreen s = screen(39, 0, copy_area(table::rural_bank_accounts), {5, 1, 18, 79, 1});
  s.bank_list = true;
  s.numbered_new_row = "COD_CONTA";  // accounts are coded 0, 1, 2 ... in entry order
  s.preparation = Preparation::cash_account;
  s.help_line = 15;
  s.columns = {col("Cod", "COD_CONTA", "@L 999"),
               col("Nr.Banco", "NRO_BANCO", "@L 999"),
               col("Nome do Banco", "NOM_BANCO", "@S30"),
               col("Agen.", "NRO_AGENC", "@L 9999"),
               col("Conta", "NRO_CONTA", "@R 999999999999999-9"),
               col("País", "PAIS_CTA", "!!!")};
  finish(s, 6, 6);
  return s;
}

// ---- office, selection and pick-list screens

constexpr std::string_view CPFR = "@r 999.999.999-99";

GridColumn taxpayer_name(int width) {
  // One width serves the displayed text and the edit picture, so the two cannot drift apart: 26
  // gives SUBSTR(NOMECONTR,1,26) and @S26.
  const std::string w = std::to_string(width);
  return col(" Nome do Contribuinte ", "NOMECONTR", "SUBSTR(NOMECONTR,1," + w + ")", "@S" + w);
}

// Adds a title and the keys of the office lists to screen(). The code decides about the keys, so
// screens outside 51 to 56, such as the agenda or the earlier folders, get only the title and the
// window.
GridScreen dialog(int code, int variant, int table, GridWindow window, std::string title) {
  GridScreen s = screen(code, variant, table, window);
  // screen() has already copied the window, so the default kind is put into the copy: 0 becomes 6,
  // another kind is kept.
  s.window.kind = window.kind == 0 ? 6 : window.kind;
  s.dialog_title = std::move(title);
  // The office lists (51-56) choose the table's orders with F1, F2 and F3; the lists of
  // taxpayers marked for a batch (51, 53-56) mark them all at once.
  if (code >= 51 && code <= 56) {
    s.function_keys = FunctionKeys::orders;
    s.orders = code <= 52 ? 3 : 2;
    // Screen 52 is for adjusting each taxpayer's data and has no mark column, so there is nothing
    // to mark at once.
    s.mark_all = code != 52;
  }
  // The keys of the lists where taxpayers are marked (MARQUE).
  if (code == 51 || (code >= 53 && code <= 56))
    s.status_line =
        "[F1 Ordem Nome][F2 Ordem CPF][F3 Ordem Status][Marque com S nos nomes]"
        "[Esc termina][Alt+ Marca todos][ALT- Desmarca]";
  return s;
}

GridScreen chart_postings() {
  GridScreen s = screen(25, 0, copy_area(table::postings), {0, 1, 20, 74, 6});
  s.columns = {col("Cod.", "CDCONTA", "@R 9.999"),
               col("Descrição", "DESCONTA", "substr(DESCONTA,1,40)", "@S40"),
               col("Valor ", "VALODESP", M8),
               col("Mês I", "MESINI", "@Z 99"),
               col("Mês F", "MESFIM", "@z 99"),
               col("CPF ou CPNJ", "NROCGCCPF", "@s18"),
               col("CPF depend", "CPFDEPEN", CPF),
               col("Lan.", "LANCADO", "@!"),
               col("Descr. Outros", "Descri", "DESCRI", "@s30")};
  finish(s, 8, 9);
  return s;
}

GridScreen corrections() {
  GridScreen s = screen(26, 0, table::corrections, {2, 1, 20, 79, 6});
  s.columns = {col("CPF", "CPF", CPF),
               col(" Nome do Contribuinte ", "NOMECONTR", "SUBSTR(NOMECONTR,1,23)", "@S23"),
               col("Quo", "QTD_QUOTA", "@ez 9"),
               col("IR Devido", "IMPOSTO", M9),
               col("Restitucao", "RESTITU", M9),
               col("Corrigido", "CORRIGI", M9),
               col("Aniversario", "NASCIMENTO", "@D")};
  finish(s, 2, 7);
  return s;
}

GridScreen chart_of_accounts() {
  GridScreen s = screen(28, 0, table::chart_of_accounts, {0, 1, 20, 74, 6});
  s.columns = {col("Cod.", "CDCONTA", "@R 9.999"),
               col("Descrição", "NMDESCRICA", "substr(NMDESCRICA,1,62)", "@S62"),
               col("Posi", "CDSTATUS", "@!"),
               col("Pág.", "PAGINA", "@Z99"),
               col("Lin.", "LINHA", "@z99"),
               col("Cpf?", "TEMCPF", "@!"),
               col("Cnpj?", "TEMCGC", "@!"),
               col("L.CX.", "LIVROCX", "@!"),
               col("Desc.", "TEMDESCR", "@!"),
               col("Obsv", "TEMOBSV", "@!")};
  finish(s, 10, 10);
  return s;
}

GridScreen status_names() {
  GridScreen s = dialog(29, 0, 0, {5, 2, 17, 22, 6}, "Estatus");
  s.columns = {col("Cod", "COD", "@z 99"), col("Descrição", "DESCRICAO", "@s13")};
  finish(s, 2, 2);
  return s;
}

// Variant 1 leaves out the share of expenses and narrows the window to match. Any other value
// gives the full layout and is recorded as 0.
GridScreen balance_details(int variant) {
  GridScreen s = screen(32, variant == 1 ? 1 : 0, table::balance_details,
                        {3, 3, 22, variant == 1 ? 70 : 76, 6});
  s.columns = {col("Discriminação", "DESCRICAO", "@S40"), col("VALOR", "VALORDOC", M10)};
  if (variant != 1) s.columns.push_back(col("% DESP", "PERCDESP", "@Ez 999.99"));
  s.columns.push_back(col("% REC.", "PERCRECE", "@Ez 999.99"));
  const int n = int(s.columns.size());
  finish(s, n, n);
  return s;
}

GridScreen folders() {
  GridScreen s = screen(40, 0, table::taxpayer_folders, {2, 16, 18, 73, 1});
  s.function_keys = FunctionKeys::none;
  s.preparation = Preparation::folders;
  s.start_on_current = true;
  s.columns = {col("Sel", "SELEC", "@!"),
               col("Drive e Pasta", "DIRETOR", "substr(DIRETOR,1,52)", "@!s52")};
  finish(s, 3, 2);  // Enter never wraps
  return s;
}

GridScreen delivered() {
  GridScreen s = screen(41, 0, table::delivered_declarations, {5, 1, 18, 79, 1});
  s.columns = {col("CPF", "CPF", CPF),
               col("Nome Contribuinte", "NOMECONTR", "SUBSTR(NOMECONTR,1,21)", "@S21"),
               col("Ano ", "ANOBASE", "@!"),
               col("Comp.", "COMPLETA", "@!"),
               col("Impostos pagos", "TOTIMPOS", M9),
               col("R.Tributavel", "TOTRTRIB", M9),
               col("R.Isentos", "TOTRISEN", M9),
               col("R.Trib.Fonte", "TOTRTRIE", M9),
               col("Pagamentos", "TOTPAGTO", M9),
               col("Base Calculo", "BASECALC", M9),
               col("Abatimento", "ABATIMEN", M9),
               col("Alq.Efetiva", "ALIQEFET", "@EZ 99.99"),  // N 5,2
               col("IRPF pago", "VALIRPF", M9),
               col("Bens ano Ant.", "BENSANA", M9),
               col("Bens Ano Base", "BENSBASE", M9),
               col("Div. Ano Ant", "DIVANA", M9),
               col("Div. Ano Base", "DIVBASE", M9)};
  finish(s, 17, 17);
  return s;
}

GridScreen collection_documents() {
  GridScreen s = screen(45, 0, 0, {10, 4, 22, 70, 6});
  s.function_keys = FunctionKeys::none;
  s.behaviour = kSlipListKeys;
  // No table and no matrix is named for this screen: the table number is 0, and what is specific
  // to it comes from the behaviour set above.
  s.columns = {col("Nro Doc.", "NOSSONRO", "@s10"), col("Nome do Sacado", "NOMESAC", "@S30"),
               col("Data Venc.", "DATADOC", "@D"), col("Valor", "VALORDOC", M8)};
  finish(s, 4, 4);
  return s;
}

GridScreen payroll_group() {
  GridScreen s = dialog(47, 0, table::payroll_statements, {1, 1, 23, 78, 1}, "Edição de grupo ");
  const std::pair<const char*, const char*> amounts[] = {
      {"Rendimento", "RENDIMENT"}, {"Previdência", "PREVOFICA"},
      {"FAPI", "PREVPRIVA"},       {"Pensão paga", "PENSAOPAG"},
      {"IR Retido", "IRRETIDO"},   {"Isento Apos.65", "ISENTOAPO"},
      {"Diárias", "DIARIAS"},      {"Apos. molestia", "PENSAOREC"},
      {"Lucro", "LUCRODIV"},       {"Sócio", "SOCIO"},
      {"Idenizações", "IDENIZA"}};
  s.columns = {col(" CPF ", "CPF", CPFR), taxpayer_name(26),
               col("Nome Fonte Pagadora", "NOMEFONTE", "SUBSTR(NOMEFONTE,1,26)", "@s26"),
               col("CNPJ fonte", "CNPJFONTE", "@s18")};
  s.columns[1].picture = "@s26";
  for (const auto& [h, f] : amounts) s.columns.push_back(col(h, f, M8));
  s.columns.push_back(col("Descr. Outros Isento", "OUTROS", "SUBSTR(OUTROS,1,26)", "@s26"));
  s.columns.push_back(col("Outros Isentos", "VALOUTRO", M8));
  s.columns.push_back(col("13ro Salário", "DECIMO3RO", M8));
  s.columns.push_back(col("IRRF 13ro", "IRRF13", M8));
  s.columns.push_back(col("Descr. Outros Tribut.", "OUTROSEXC", "SUBSTR(OUTROSEXC,1,26)", "@s26"));
  s.columns.push_back(col("Outros Trib.", "VALOUTRE", M8));
  s.columns.push_back(col("Meses", "QTDMES", "@ez 999.9"));  // N 5,1
  const std::pair<const char*, const char*> rra[] = {
      {"Valor RRA", "VALRENRRA"},  {"Valor Acao", "VALACAO"}, {"Prev. RRA", "VALPRERRA"},
      {"Pensao RRA", "VALPENRRA"}, {"IRRF RRA", "VALIRFRRA"}, {"Pens Mol.RRA", "VALMOLRRA"}};
  for (const auto& [h, f] : rra) s.columns.push_back(col(h, f, M8));
  s.columns.push_back(col("Complemento", "COMPLENTA", "SUBSTR(COMPLENTA,1,26)", "@s26"));
  // The literal is the sum of 4 leading columns, 11 amounts, 7 more up to the months, 6 of the
  // accumulated income and the complement. An entry added to either list of pairs has to be added
  // to this number too.
  finish(s, 29, 29);
  return s;
}

GridScreen agenda(int code, const GridContext& cx) {
  const std::string who = "Compromissos - " + cx.agenda_user;
  // The day lists name the day in the header, while the whole list (50) covers many days and shows
  // the date as a column instead.
  const GridColumn events = col(code == 50 ? who : who + " em " + cx.agenda_day, "ANOTAG", "@S60");
  const GridColumn hour = col("Hora", "HORAG", "@R ##:##");
  // A new appointment belongs to the user and the day the grid shows, or it would vanish
  // from the grid it was typed into. The day lists' and the whole list's function keys
  // are the agenda's own.
  const std::vector<std::pair<std::string, std::string>> of_user_and_day = {{"NOMEAG", "NOMEAG"},
                                                                            {"DATAG", "DATCALEN"}};
  if (code == 48) {
    GridScreen s = dialog(48, 0, table::appointments, {1, 8, 23, 69, 6}, "Compromissos");
    s.behaviour = kAgendaDayKeys;
    s.new_row_from_values = of_user_and_day;
    s.status_line = "F1 - Abre calendario  F2 - Busca Aniversariantes do mes";
    s.columns = {events};
    finish(s, 1, 1);
    return s;
  }
  if (code == 49) {
    GridScreen s =
        dialog(49, 0, table::appointments, {1, 2, 23, 74, 6}, "Compromissos com dia e hora");
    s.behaviour = kAgendaDayKeys;
    s.new_row_from_values = of_user_and_day;
    s.columns = {hour, events};
    finish(s, 2, 2);
    return s;
  }
  GridScreen s = dialog(50, 0, table::appointments, {1, 1, 23, 79, 6}, "Relação dos Compromissos ");
  s.behaviour = kAgendaListKeys;
  s.new_row_from_values = of_user_and_day;
  s.status_line = "F1 - Ordena por compromisso  F2 - Ordena por data";
  s.columns = {col("Data", "DATAG", "@D"), hour, events};
  finish(s, 3, 3);
  return s;
}

// One list of taxpayers serves several menu options, and the menu code picks the title, the header
// of the mark column and the table. The code is also kept as the variant, so the grid knows which
// task it was opened for.
GridScreen selection(const GridContext& cx) {
  struct Use {
    int menu;
    int table;
    const char* title;
    const char* mark;
  };
  static constexpr Use uses[] = {
      {16, table::taxpayer_register, "Excluir declaração", "Elim."},
      {32, table::taxpayer_register, "Seleciona declaração", "Sele."},
      {62, table::taxpayer_register, "Seleciona declaração", "Sele."},
      {22, copy_area(table::taxpayer_register), "Transfere declaração", "Trans"},
      {26, table::taxpayer_register, "Envia para Nuvem", "Trans"}};
  // The plain selection is the fallback: a menu code found in none of the entries, 0 for example,
  // leaves the pointer on it, so it is never null.
  const Use* use = &uses[1];
  for (const Use& u : uses)
    if (u.menu == cx.menu_code) use = &u;
  GridScreen s = dialog(51, cx.menu_code, use->table, {4, 4, 24, 70, 6}, use->title);
  s.frozen = 3;
  // The status is looked up with 4 when the list reads the copied register and with 3 otherwise.
  // The test is on the table and not on the menu code, so a new entry on either table gets the
  // matching expression.
  s.columns = {col(" CPF ", "CPF", CPF), taxpayer_name(30),
               col("Status", "ESTATUS",
                   use->table == copy_area(table::taxpayer_register) ? "ve_stat(ESTATUS,4)"
                                                                     : "ve_stat(ESTATUS,3)",
                   "@s12"),
               col(use->mark, "IMPRE", "@!")};
  finish(s, 4, 4);
  return s;
}

GridScreen office_data(const GridContext& cx) {
  GridScreen s =
      dialog(52, 0, table::taxpayer_register, {1, 1, 22, 79, 6},
             "Ajuste do Status, valor a cobrar, tempo de uso , número do recibo e senha Gov ");
  s.frozen = 3;
  // ESTATUS appears twice: its description through ve_stat for reading, and next to it the code
  // itself. The two receipt columns take their years from the context: 24 and 23 head them Recibo
  // 2024 and Recibo 2023.
  s.columns = {col(" CPF ", "CPF", CPF),
               taxpayer_name(23),
               col("Descrição", "ESTATUS", "ve_stat(ESTATUS,3)", "@s13"),
               col("St.", "ESTATUS", "@ 99"),
               col("Cobrar", "VALOREC", "@EZ 999,999.99"),
               col("Tempo(s)", "TEM_USO", "@Ez 999,999"),
               col("Recibo 20" + cx.year, "RECIBOATU", "@r 9999999999-99"),
               col("Recibo 20" + cx.base_year, "RECIBOANT", "@r 9999999999-99"),
               col("Senha GOV", "SENGOV", "substr(SENGOV,1,14)", "@S40"),
               col("Validade", "VALIDSENA", "@d"),
               col("Beneficio INSS", "NROBEN1", "@s11")};
  // Index 8 is Senha GOV, the ninth column. A column inserted before it requires a new index, or
  // another one would be marked and the password left without its mark.
  s.columns[8].secret = true;
  // The row's taxpayer logs in to the portal with the password kept on the row.
  s.ctrl_enter = CtrlEnter::portal_login;
  finish(s, 11, 11);
  return s;
}

GridScreen print_choice() {
  GridScreen s = dialog(53, 0, table::taxpayer_register, {10, 4, 22, 70, 6},
                        "Impressão de vários contribuintes");
  s.frozen = 3;
  s.columns = {col(" CPF ", "CPF", CPFR), taxpayer_name(30),
               col("Status", "ESTATUS", "ve_stat(ESTATUS,3)", "@s13"), col("Selec", "IMPRE", "@!")};
  finish(s, 4, 4);
  return s;
}

GridScreen darf_choice() {
  GridScreen s = dialog(54, 0, table::taxpayer_register, {10, 1, 22, 78, 6},
                        "Impressão de Darf de vários contribuintes");
  // Alt+= marks only taxpayers with more than one slip of some kind.
  s.mark_fields = {"NRQUOTA", "NRCLEAO", "NRGCAPIT", "NRRVARIV"};
  s.frozen = 2;
  // Four columns share the header Qt, each counting the slips whose amount follows it, so only the
  // field names tell them apart. Enter wraps after Sel, the third column, since marking is the
  // work done on this list.
  s.columns = {col(" CPF ", "CPF", CPFR),
               col(" Nome do Contribuinte ", "NOMECONTR", "SUBSTR(NOMECONTR,1,30)", "@S20"),
               col("Sel", "IMPRE", "@!"),
               col("Deb.A.", "DEBITAUT", "@!"),
               col("Qt", "NRQUOTA", "@Z9"),
               col("Quota IR", "DFQUOTA", MMES),
               col("Qt", "NRCLEAO", "@Z99"),
               col("Carnê Leao", "DFCLEAO", MMES),
               col("Qt", "NRGCAPIT", "@Z99"),
               col("Gan.Capital", "DFGCAPIT", MMES),
               col("Qt", "NRRVARIV", "@Z99"),
               col("R.Variável", "DFRVARIV", MMES)};
  finish(s, 3, 12);
  return s;
}

GridScreen slip_choice() {
  GridScreen s = dialog(55, 0, table::taxpayer_register, {10, 4, 22, 70, 6},
                        "Selecao para Impressão de boletos");
  s.frozen = 2;
  s.columns = {col(" CPF ", "CPF", CPFR), taxpayer_name(30),
               col("Valor ", "VALOREC", "@EZ 999,999.99"), col("Selec", "IMPRE", "@!")};
  finish(s, 4, 4);
  return s;
}

GridScreen import_pick() {
  GridScreen s = dialog(56, 0, table::import_pick_list, {4, 4, 22, 70, 1},
                        "Seleção para a importação -  Alt + Marca todos / Alt - Desmarca");
  s.frozen = 3;
  s.columns = {col(" CPF ", "CPF", CPFR), taxpayer_name(30), col("Origem", "ORIGEM", "@s12"),
               col("Conve", "IMPRE", "@!")};
  // The three footings read as one line across the columns: the label, the dots and the number.
  // The number comes from a named value and not from a sum over the rows.
  s.columns[1].footing = "Nro. de Declarações.";
  s.columns[2].footing = "............";
  s.columns[3].footing_value = "NQTDREG";  // the count of declarations found
  s.columns[3].footing_picture = "@e 9999";
  finish(s, 4, 4);
  return s;
}

GridScreen earlier_folders(const GridContext& cx) {
  GridScreen s = dialog(57, 0, table::taxpayer_folders, {1, 4, 12, 70, 1},
                        "Pastas usadas em no KV20" + cx.year_before + " ");
  s.columns = {col("Drive e diretório", "DIRETOR", "@!")};
  finish(s, 1, 1);
  return s;
}

// The office lists of payers, payees and banks choose their three orders with F1-F3.
GridScreen office_list(int variant, int table, GridWindow window) {
  // Code 59 is the exception in the ranges of screen(): unlike the selection lists just below it,
  // this one lets rows be added and deleted.
  GridScreen s = screen(59, variant, table, window);
  s.function_keys = FunctionKeys::orders;
  s.orders = 3;
  return s;
}

// Variant 5 is the payers' list, 7 the payees' list, and any other number opens the banks,
// recorded as variant 1.
GridScreen office_lists(int variant) {
  if (variant == 5) {
    GridScreen s = office_list(5, 74, {10, 4, 22, 74, 6});
    s.columns = {col("Fonte Pagadora", "NOME", "@S50"), col("CNPJ /CPF", "CGCCPF", "@S18")};
    finish(s, 2, 2);
    return s;
  }
  if (variant == 7) {
    GridScreen s = office_list(7, 53, {10, 1, 22, 77, 6});
    s.columns = {col("Beneficiario", "NOME", "@S50"), col("CPF/CNPJ", "CGCCPF", "@S18"),
                 col("Cod.", "CODIGO", "@Z 99")};
    finish(s, 3, 3);
    return s;
  }
  GridScreen s = office_list(1, 77, {10, 1, 22, 72, 6});
  s.columns = {col("Banco - F1", "NOME", "@S30"), col("CNPJ - F2", "CNPJ", "@r 99.999.999/9999-99"),
               col("BOLSA", "DVBAN", "SUBSTR(DVBAN,1,1)", "@!"),
               col("CODIGO - F3 ", "CONTABAN", "@S12")};
  finish(s, 4, 4);
  return s;
}

}  // namespace

std::string month_name(int month) {
  // A month outside 1 to 12 gives an empty text instead of reading past the table: 3 is Março, 0
  // and 13 are empty.
  return month >= 1 && month <= 12 ? kMonthNames[month - 1] : "";
}

// With years 22 and 23 the columns are headed Em 31/12/2022 and Em 31/12/2023. A final estate
// takes precedence over a departure, and a departure over the plain date. Assets and debts do not
// change alike: for a final estate Data Partilha heads the earlier asset column but the later debt
// column.
YearCaptions year_captions(const GridContext& cx) {
  const std::string before = "Em 31/12/20" + cx.year_before;
  const std::string base = "Em 31/12/20" + cx.base_year;
  YearCaptions y;
  y.assets_earlier = cx.final_estate ? " Data Partilha" : before;
  y.assets_later = cx.final_estate ? " Val. Transf. " : cx.departure ? "Dt.Não Resid." : base;
  y.debts_earlier = before + " ";
  y.debts_later = cx.final_estate ? " Data Partilha" : cx.departure ? "Dt.Não Resid." : base;
  return y;
}

bool has_footing_separator(int code) {
  // The order of the codes does not matter, as the search runs through the whole list. A new
  // screen that needs the line above its footings is added here or sets the switch in its builder,
  // as the carnê-leão grid does.
  static constexpr int codes[] = {1,  2,  3,  4,  5,  6,  8,  9,  10, 13, 17,
                                  18, 20, 22, 23, 24, 27, 34, 38, 40, 47};
  return std::find(std::begin(codes), std::end(codes), code) != std::end(codes);
}

// Variants are brought into range before a builder sees them, so an unknown one opens the usual
// layout and not an error. An unknown code, such as 19 or 30, gives nullopt, which the caller has
// to check. Screens 10, 12, 14, 34 and 51 ignore the variant and choose by the context.
std::optional<GridScreen> grid_screen(int code, int variant, const GridContext& cx) {
  switch (code) {
    case 1:
    case 2: return income_legal_entities(code, cx);
    case 3: {
      // The persons list is the one the page's option names unless the caller gives one.
      const int list = variant != 0 ? variant : cx.page_option;
      // With variant 0 and page option 42 the alimony recipients open; with variant 41 the
      // dependants open whatever the page says; a number that is none of the lists also falls back
      // to 41.
      return persons(list == 42 || list == 45 ? list : 41, cx);
    }
    case 4: return payments();
    case 5:
    case 8:
    case 22: return assets(code, cx);
    case 6:
    case 9:
    case 23: return debts(code, cx);
    case 7: return monthly_values();
    case 11: return notes(variant == 1 || variant == 2 ? variant : 0, cx);
    case 13: return losses();
    case 15: return maintenance();
    case 16: return carne_leao();
    case 17: return month_rows(variant < 2 || variant > 6 ? 2 : variant, cx);
    case 18: return cash_book_rows(variant == 3 || variant == 4 ? variant : 2, cx);
    case 20: return accumulated(variant);
    // The variant is the number of heirs, and at least one keeps a row free in the window.
    case 21: return heirs_shares(std::max(variant, 1));
    case 24: return month_totals(variant == 6 ? 6 : 5, cx);
    case 27: return instalments();
    case 31: return descriptions();
    case 10: return gain_costs(cx);
    case 12: return instalment_receipts(cx);
    case 14: return variable_income(cx);
    case 25: return chart_postings();
    case 26: return corrections();
    case 28: return chart_of_accounts();
    case 29: return status_names();
    case 32: return balance_details(variant);
    case 34: return rural_properties(cx);
    case 35: return rural_assets(cx);
    case 36: return rural_debts(cx);
    case 37: return rural_months();
    case 38: return rural_postings(variant == 1 ? 1 : 0, cx);
    case 39: return bank_accounts();
    case 40: return folders();
    case 41: return delivered();
    case 45: return collection_documents();
    case 47: return payroll_group();
    case 48:
    case 49:
    case 50: return agenda(code, cx);
    case 51: return selection(cx);
    case 52: return office_data(cx);
    case 53: return print_choice();
    case 54: return darf_choice();
    case 55: return slip_choice();
    case 56: return import_pick();
    case 57: return earlier_folders(cx);
    case 59: return office_lists(variant);
    default: return std::nullopt;
  }
}

std::vector<ScreenKey> catalogue_keys() {
  // Written by hand beside the switch above, so a screen added there has to be entered here as
  // well. The second number is the variant to ask for, and the screen returned may record another
  // one: 10 and 12 record the kind of gain, 51 the menu code. For 21 the 3 is a sample number of
  // heirs.
  return {{1, 0},  {2, 0},  {3, 41}, {3, 42}, {3, 45}, {4, 0},  {5, 0},  {6, 0},   {7, 0},
          {8, 0},  {9, 0},  {11, 0}, {11, 1}, {11, 2}, {13, 0}, {15, 0}, {16, 0},  {17, 2},
          {17, 3}, {17, 4}, {17, 5}, {17, 6}, {18, 2}, {18, 3}, {18, 4}, {20, 12}, {20, 14},
          {21, 3}, {22, 0}, {23, 0}, {24, 5}, {24, 6}, {27, 0}, {31, 0}, {10, 0},  {12, 0},
          {14, 0}, {25, 0}, {26, 0}, {28, 0}, {29, 0}, {32, 0}, {32, 1}, {34, 0},  {35, 0},
          {36, 0}, {37, 0}, {38, 0}, {38, 1}, {39, 0}, {40, 0}, {41, 0}, {45, 0},  {47, 0},
          {48, 0}, {49, 0}, {50, 0}, {51, 0}, {52, 0}, {53, 0}, {54, 0}, {55, 0},  {56, 0},
          {57, 0}, {59, 1}, {59, 5}, {59, 7}};
}

}  // namespace kv::grid
