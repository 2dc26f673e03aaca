// The grid screen catalogue as data: for each screen code (and variant) the table it
// browses, its filter, window, help line, wrap column, frozen columns and the list of its
// columns (header, input field, display expression, picture, footing), and what the screen
// can do beyond moving and typing (its keys, its new rows, its lists, its totals) as
// flags, field names and the names of behaviours that their owners register. Headers that
// depend on the declaration (the year captions, the departure and final-estate forms) are
// resolved from a GridContext, so the same definition serves every declaration and can
// be checked against the table structures without one.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rt/value.h"

namespace kv::grid {

// What the texts of a screen depend on.
struct GridContext {
  bool final_estate = false;       // DECFINAL "S"
  bool departure = false;          // DECSAIDA "S"
  std::string year_before = "22";  // CANOANTES
  std::string base_year = "23";    // CANOANTER
  bool holder = true;  // the income grids show the holder's rows (I1_11 "S"), else a dependant's
  std::string year = "24";  // CANOATUAL
  int menu_code = 11;       // OPCAO_1: the main-menu option the grid serves
  int page_option = 0;      // OPCIR_1: the page's option (which persons list screen 3 shows)
  // The capital gain being edited.
  int gain_kind = 1;            // TIPO_BEM: 1 real estate, 2 movable, 3 shares, 5 currency
  bool shares = true;           // CODNATUR 1: a participation in shares
  int participation = 0;        // TIPOPART
  bool asset_in_brazil = true;  // BEMBRASIL
  double brokerage = 0, brokerage_used = 0;    // VAL_CORR, CORR_ANTE
  double reinvested = 0, reinvested_used = 0;  // VAL_PARTE, APLI_ANTE
  std::string day_trade = "1";                 // DAY_TRADE of the variable-income statement
  // Rural activity.
  bool rural_brazil = true;  // CATVATUAL "S"
  int rural_entry = 0;       // TIPO_LANCA: 0 cash book, 1 totals only, 2 LCDPR
  bool revenue = true;       // TIPOCR "C"
  std::string expense_name;  // NOMDESP
  // The agenda.
  std::string agenda_user;  // NOMEAG
  std::string agenda_day;   // the day shown, "dd/mm/yyyy weekday"
};

// The four year captions of the asset and debt value columns.
struct YearCaptions {
  std::string assets_earlier;  // CANOAN
  std::string assets_later;    // CANOBA
  std::string debts_earlier;   // CDIVAN
  std::string debts_later;     // CDIVBA
};
YearCaptions year_captions(const GridContext& context);

// Window kinds of a table screen: 0 the page's own frame, 1 a framed box in slot 2,
// 6 a framed box in slot 6.
struct GridWindow {
  int top = 0;
  int left = 0;
  int bottom = 24;
  int right = 79;
  int kind = 0;
};

// One column; every text is UTF-8 here and converted for the cells when drawn.
struct GridColumn {
  std::string header;
  std::string field;    // input field (TABCPOIN), also the key of its context help
  std::string shown;    // display expression (TABCAMPO); the field itself when empty
  std::string picture;  // TABMASC
  std::string footing;  // empty when the column has none
  // The column holds a password or access code: it is shown masked until revealed.
  bool secret = false;
  // A calculated column: its value comes from the display expression and takes no input.
  bool calculated = false;
  // A footing that follows the rows: the sum of this field over the visible rows, or a
  // named value, shown through `footing_picture` ("" for neither).
  std::string footing_sum;
  std::string footing_value;
  std::string footing_picture;
  // Enter on the column opens the twelve months behind its amount.
  bool enter_opens_months = false;
  // Alt+U on the column: the twelve months behind its amount, stored in the fields of
  // the column's name and a two-digit month; or the dollar converter of an amount.
  enum class Months { none, stored, converter };
  Months months = Months::none;
  const std::string& display() const { return shown.empty() ? field : shown; }
};

// The behaviours that the agenda registers for its grids (their function keys): the day's
// lists and the list of every appointment.
inline constexpr std::string_view kAgendaDayKeys = "agenda_day";
inline constexpr std::string_view kAgendaListKeys = "agenda_list";
// Ins on the boleto list prepares a new boleto (office/fees.h registers it).
inline constexpr std::string_view kSlipListKeys = "slip_list";

// A column's field and the order key that sorts the grid by it (Alt+O).
struct SortKey {
  const char* field;
  const char* key;
};

// What F1, F2 and F3 do on a screen: end the grid for the page loop, choose the table's
// first, second (or third) order, or nothing.
enum class FunctionKeys { page, orders, none };

// What Ctrl+Enter does on a row: keeps its name in the office list the screen feeds, picks
// the row for the caller, jumps to the page of a finding (or offers a note to the phone),
// or logs the row's taxpayer in to the portal.
enum class CtrlEnter { keep_in_list, pick, finding, portal_login };

// The office list a row's name is kept in with Ctrl+Enter, and the descriptions list the
// rows take their code and description from (Alt+F5).
enum class OfficeList {
  none,
  payers,
  payees,
  asset_descriptions,
  debt_descriptions,
  rural_asset_descriptions,
  rural_debt_descriptions
};

// The declaration's totals a screen's rows feed: before the grid opens (and after the
// calculator's result went into a cell or a row was deleted), and after it ends: the
// legal-entity income (and the accumulated income, after it by the page), the assets, the
// debts, the carnê-leão, the rural assets and debts.
enum class Totals {
  none,
  legal_income,
  accumulated,
  assets,
  debts,
  carne_leao,
  rural_assets,
  rural_debts
};

// What the grid editor does with a screen before it opens (the name of a step of the
// grid's own list of preparations).
enum class Preparation {
  none,
  heirs,         // the heirs list may start from the dependants
  cash_account,  // the rural bank accounts start with the cash account
  month_start,   // the dated cash book starts on the month chosen
  month_total,   // the one total of a carnê-leão column, created with its name
  losses,        // the loss carried over follows the loss rows
  instalments,   // the instalments in date order
  folders,       // the folder list starts on the selected folder
  upkeep,        // the assets' monthly upkeep, in its frame
};

// The rows behind a cell of an array screen, opened with Enter: the carnê-leão's income
// rows of the month's column, the rural postings of the month.
enum class RowsBehind { none, carne_leao, rural_postings };

struct GridScreen {
  int code = 0;
  int variant = 0;
  int table = 0;       // catalogue number (22-41: working copies)
  bool array = false;  // an in-memory matrix instead of a table
  std::string filter;  // row condition; empty for none
  bool clear_filter_after = false;
  GridWindow window;
  int help_line = 0;
  int ult_pos = 0;  // wrap column
  int n_cam = 0;    // columns shown
  int frozen = 0;   // columns frozen when the grid opens
  int start_column = 1;
  bool start_on_current = false;  // the grid starts on the row the table stands on
  bool footing_separator = false;
  std::vector<GridColumn> columns;
  // I1_1 of the income screens ("" elsewhere); the other defaults of new rows are ADIC_REG's.
  std::string kind;
  // A dialog window opened first (its rectangle is the window's), "" for none.
  std::string dialog_title;
  std::string status_line;  // shown while the grid runs ("" leaves the status bar alone)
  // The screen does not open in this context (screen 38 in the totals-only entry mode).
  bool closed = false;

  // ---- what the screen can do beyond moving and typing, as data
  // The name of a behaviour that the screen's owner registers with the grid (its own
  // function keys, register_screen_keys in grid/cl5browse.h); "" for none.
  std::string behaviour;
  // The matrix an array screen edits (a program-wide value).
  std::string matrix;
  // The suffix of the lists an array screen publishes (TAB_MASC1 ...), and the name of
  // the list its footings are published in ("" for none).
  std::string lists_suffix;
  std::string footings_list;
  // Rows of the declaration: a new row takes the declaration's CPF; rows of the rural
  // activity also its country mark (ATV_BRASIL).
  bool taxpayer_rows = false;
  bool rural_rows = false;
  // Income rows: a new row takes I1_1 and I1_11, and the dependant's CPF for the kind
  // "D" (and, when `dependant_by_holder`, whenever the grid shows a dependant's rows).
  bool income_rows = false;
  bool dependant_by_holder = false;
  // Fixed values of a new row, and fields that take a program-wide value (field, name).
  std::vector<std::pair<std::string, Value>> new_row_values;
  std::vector<std::pair<std::string, std::string>> new_row_from_values;
  // The rows' line and item numbers ("" for none); a new row's line number follows its
  // place when `lines_follow_rows`.
  std::string line_field;
  std::string item_field;
  bool lines_follow_rows = false;
  // A date typed with day and month only belongs to the base year.
  bool base_year_dates = false;
  // The grid ends on the page keys (F4-F12 ...) and offers the calculator (Alt+S): the
  // declaration's screens.
  bool page_keys = false;
  FunctionKeys function_keys = FunctionKeys::page;
  int orders = 2;  // with FunctionKeys::orders: how many of F1, F2, F3 choose an order
  CtrlEnter ctrl_enter = CtrlEnter::keep_in_list;
  OfficeList office_list = OfficeList::none;
  // The asset rows: the income line an asset produces (Ctrl+Enter on column 4, unless
  // `keeps_income_line` is off), its instalments (Alt+P), the losses list (Alt+F6), the
  // items renumbered after a sort.
  bool asset_rows = false;
  bool produces_income = false;
  // The office look-ups that fill a row: payers (Alt+F1), payees (Alt+F4), banks (Alt+B).
  bool payer_list = false;
  bool payee_list = false;
  bool bank_list = false;
  // The row's every field in the screen's detail form (Alt+=); `form_ends_grid` when the
  // grid ends after it.
  bool detail_form = false;
  bool form_ends_grid = false;
  bool income_origin = false;  // Ctrl+O: the asset an income line came from
  // Rows are appended by moving past the last one, and deleted with Del.
  bool append_at_bottom = false;
  bool delete_rows = false;
  // The new row past the last one takes the next number of this field at once ("" for
  // the blank new-row position).
  std::string numbered_new_row;
  // Ins inserts a row (before the current one when `insert_before`, with these values);
  // Alt+L several after it. `insert_notice` is shown for Ins instead.
  bool insert_rows = false;
  bool insert_before = false;
  std::vector<std::pair<std::string, Value>> inserted_values;
  bool insert_several = false;
  std::string insert_notice;
  // The income rows' entries are counted in the delete question.
  bool count_entries = false;
  // The persons lists (dependants, alimony recipients, heirs): the list's name in the
  // deletion's messages; a dependant's deletion takes what he owns with it; the payments
  // name dependants and alimony recipients by their number.
  bool persons = false;
  std::string persons_name;
  bool persons_own_belongings = false;
  bool persons_in_payments = false;
  // The losses list: the loss carried over follows its rows.
  bool losses = false;
  // The findings list: typing on the notes' option moves to the notes page.
  bool findings = false;
  // The findings of a taxpayer listed from outside his declaration open in a dialog
  // titled with who he is.
  bool taxpayer_dialog = false;
  // The multi-select lists: Alt+= and "-" mark or unmark every row; with `mark_fields`
  // only rows where one of them counts more than one.
  bool mark_all = false;
  std::vector<std::string> mark_fields;
  // Column freezing that follows the cursor: this many columns frozen right of column 3.
  int freeze_on_right = 0;
  // The cell inputs beep when a key is typed past their end.
  bool confirm_cells = false;
  // Subtotals between two marks (Alt+2, Alt+3) of this field ("" for none); the
  // subtotal starts on the first row when `subtotal_from_first`.
  std::string subtotal_field;
  bool subtotal_from_first = false;
  // Alt+O: the orders by column; `second_sort_key` for Alt+= as the second key.
  std::vector<SortKey> sort_keys;
  bool second_sort_key = false;
  Totals totals = Totals::none;
  int totals_mode = 0;  // the mode the totals are computed in before the grid opens
  Preparation preparation = Preparation::none;
  std::string total_name;  // the name of a carnê-leão column's one total row

  // ---- the array screens
  // Cells that take no input besides the caption column: the total row (0: none), the
  // columns past `last_open_column` (0: none), `unlocked_column` until Alt+L opens it.
  int closed_row = 0;
  int last_open_column = 0;
  int unlocked_column = 0;
  // The picture the matrix keeps its typed values in.
  std::string stored_picture = "@Ez 9999,999.99";
  RowsBehind rows_behind = RowsBehind::none;
  // The carnê-leão's fifth column is split into dependants and social security as typed.
  bool split_social_security = false;
  // The variable-income statement: which of its cells take a value.
  bool statement_cells = false;
  // Alt+S: the desk calculator's result into the cell.
  bool matrix_calculator = false;
  // Shown after a value is typed ("" for nothing).
  std::string typed_notice;
  // What follows a typed cell (after its column's total): the rule checks the cell and
  // fills the cells that depend on it; false puts the cell back as it was.
  bool (*typed_cell)(const ArrayRef& matrix, int row, int column) = nullptr;

  // ---- clicks on the page around the grid
  // A click on row `rural_spot_row`, columns `rural_spot_first`-`rural_spot_last`, switches
  // the rural entry mode (MUDARURAL with `rural_spot_mode`); 0 for none.
  int rural_spot_row = 0;
  int rural_spot_first = 0;
  int rural_spot_last = 0;
  int rural_spot_mode = 0;
  // The carnê-leão's heading: the fill modes' titles and the paid-or-due choice.
  bool carne_leao_heading = false;
  // The detail form of the income rows (Alt+=): the dependant's CPF among its inputs,
  // or the accumulated income's form.
  bool form_dependant_cpf = false;
  bool accumulated_form = false;
};

// The definition of screen `code` with `variant` (the page option for screen 3, the
// carnê-leão column for 17, 18 and 24, the page option for 20, the number of heirs for
// 21); nullopt for a code this catalogue does not define.
std::optional<GridScreen> grid_screen(int code, int variant, const GridContext& context);

// Every (code, variant) pair the catalogue defines, for checks over all screens.
struct ScreenKey {
  int code;
  int variant;
};
std::vector<ScreenKey> catalogue_keys();

// Month names as the grids show them ("Janeiro" ... "Dezembro"; "" outside 1..12).
std::string month_name(int month);

// Screens with a footing separator under the grid.
bool has_footing_separator(int code);

}  // namespace kv::grid
