// The grid screen catalogue as data: for each screen code (and variant) the table it
// browses, its filter, window, help line, wrap column, frozen columns and the list of its
// columns (header, input field, display expression, picture, footing). Headers that
// depend on the declaration (the year captions, the departure and final-estate forms) are
// resolved from a GridContext, so the same definition serves every declaration and can
// be checked against the table structures without one.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
  const std::string& display() const { return shown.empty() ? field : shown; }
};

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
