// Look-up windows: one window serves every input field that has a table behind it (the
// catalogue of look-ups, keyed by the field's name QUALHLP), lets the user search and pick
// a row and copies the picked values back; the same window is the taxpayer list of the
// selection screen with the office statistics in its footer. Also the taxpayer frame, the
// taxpayer details (portal credentials masked until asked for), the pending findings, the
// taxes and refunds corrected by the SELIC rate, the status look-up and the dependant-CPF
// checks of the field rules.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rt/value.h"
#include "term/terminal.h"

namespace kv {

// Enters the look-up functions the grids' column expressions call ("ve_stat(ESTATUS,3)")
// in the expression evaluator; a second call does nothing.
void register_lookup_functions();
namespace dbf {
class Table;
}

// ---- the capital-gain list of page 8

// What the keys of the gains list do: Enter opens the gain under the cursor (number 0 when
// the list is empty), Ins opens a new gain, Del deletes the gain under the cursor. The
// capital-gain form, which stands above the look-ups, sets it; without it the keys say
// that the capital gains are not available.
enum class GainListKey : char { open, insert, remove };
using GainListAction = std::function<void(GainListKey key, int number)>;
void set_gain_list_action(GainListAction action);

// ---- the look-up window

// The look-up window for QUALHLP (mode 1: the short taxpayer list of the name look-up);
// a field without a catalogue entry shows nothing. Always true.
bool GERAL(int mode = 0);
void GERAL1();   // taxpayer list in CPF order for the current field
Value GERAL2();  // the window for a QUALHLP and table prepared by the caller; the code picked
void GERAL4();   // taxpayer list by status
void GERAL5();   // taxpayer list by name

// One column of a look-up: header (UTF-8), expression over the row, picture.
struct LookupColumn {
  std::string header;
  std::string expr;
  std::string picture;
};
// How typed characters search the list.
enum class LookupSearch : char { none, taxpayer, code };
// What the footer shows.
enum class LookupFooter : char { none, taxpayer_statistics, gains };

// A value written when a row is picked: into a variable ("M->NAME" or a bare name), or,
// with area > 0, into that work area's field under a record lock. The source is an
// expression over the picked row.
struct LookupAssign {
  std::string target;
  std::string source;
  int area = 0;
};

// A picked value painted on the page that asked for it, at a row and column of the page's
// origin (ALJ[NT], ACJ[NT]).
struct LookupShow {
  int row;
  int col;
  std::string source;   // expression over the picked row
  std::string picture;  // "" : the text as it is
};

// One catalogue entry.
struct Lookup {
  std::vector<std::string> fields = {};  // QUALHLP names served (upper case)
  int mode = -1;                         // GERAL mode it serves; -1 every mode
  int table = 0;                         // catalogue table shown; 0 the caller's current table
  int order = 0;                         // order set before showing; 0 keeps the table's
  std::string filter = {};               // filter while the list is open
  bool from_top = false;
  std::vector<LookupColumn> columns = {};
  term::Rect window{8, 6, 21, 70};
  LookupFooter footer = LookupFooter::none;
  LookupSearch search = LookupSearch::none;
  std::vector<LookupAssign> assigns = {};  // what Enter writes
  std::vector<LookupShow> shows = {};      // what Enter paints on the page
  bool close_table = false;                // the list's table is closed afterwards
  int select_after = 0;                    // area selected afterwards
  int special = 0;                         // a pick with its own rule (see lookups.cpp)
};
// The entry for a field name (case-insensitive, "M->" as written) and mode; nullptr when
// the field has no look-up.
const Lookup* find_lookup(std::string_view field, int mode = 0);
std::span<const Lookup> lookup_catalogue();

// Office statistics of the taxpayer list (over every row of the master table).
struct TaxpayerStatistics {
  int total = 0;
  int delivered = 0;   // RECIBOATU filled
  int rural = 0;       // TEMRURAL "S"
  int simplified = 0;  // USAPADRAO "S"
  int complete = 0;    // USAPADRAO "N"
};
TaxpayerStatistics taxpayer_statistics(dbf::Table& master);
// The footer texts of the taxpayer list's columns, first column first.
std::vector<std::string> statistics_footers(const TaxpayerStatistics& s);

// ---- taxpayer frame, details and findings

// Paints the taxpayer frame; mode 1 (not recovering) first takes CPF and NOMECONTR from
// the current master row.
void MOSTR_PAG(int mode);
// The details window of the taxpayer (mode 1: the master row of CPF, else the current
// row). The portal access code and password show masked; F2 reveals them.
bool MOS_DETAL(int mode);
// The text a masked credential shows: a fixed mask when one is stored, else blanks.
std::string masked_credential(std::string_view stored, int width);
// The pending findings of the current master row's CPF, in the findings grid.
bool MOS_PEND();

// ---- status and dependant checks

// Status look-up (see the modes in lookups.cpp): true, or the description (modes 3, 4).
Value VE_STAT(int code, int mode);
// The field rule of a dependant's CPF; false for a wrong non-empty CPF.
bool VERCPFDEPE(std::string_view field);
// The dependant (kind 1) or alimony beneficiary (kind 2) of the CPF; the list when the CPF
// is empty or not among them. True.
bool VE_RELDEP(std::string_view cpf, std::string_view field, int kind);

}  // namespace kv
