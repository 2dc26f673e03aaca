// Cell rules of the grid screens: the edit cycle DOGET that the grid runs for every cell
// input, the table of rules (one row per screen, list and column, each naming the
// functions that check the value, replace the input with a form or act after the write)
// and the rule functions the rows use. A rule sees the cell through CellEdit: the value
// typed, the screen, list and column, the row's fields and the declaration values.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "fields/cell.h"
#include "rt/date.h"
#include "rt/value.h"

namespace kv {

// What a rule works on while one cell is edited.
class CellEdit {
 public:
  CellEdit(Cell& cell, Value value);
  Cell& cell;
  Value value;  // MGETVAR: the value being edited, written into the column when accepted
  int screen() const { return cell.screen(); }
  int column() const { return cell.column(); }
  int list() const;  // OPCIR_1: which list of a screen that serves several

  // The row's fields (the cell's row of the grid's table).
  Value row(std::string_view field) const;
  std::string row_text(std::string_view field) const;  // trimmed
  double row_number(std::string_view field) const;
  // Writes a field of the row under a record lock of 5 seconds (F_TROCA); false, after
  // the lock's message, when the lock is not obtained.
  [[nodiscard]] bool write(std::string_view field, const Value& v);
  std::string text() const;  // the edited value as trimmed text
  double number() const;     // the edited value as a number (text values through VAL)
};

using CellCheck = bool (*)(CellEdit&);

// One rule of a screen's column. list 0 serves every list of the screen; column 0 every
// column not named by another row of the screen. Each step is optional:
// - on_entry runs before the input is read; false: the cell is not editable;
// - instead replaces the input (a form edits the row); true writes `value` afterwards;
// - on_confirm is the check of the typed value (false keeps the cursor in the cell);
// - after_write runs once the value is in the row (totals, other fields);
// - on_leave runs when the input has ended, whatever ended it (what on_entry opened for
//   the input's time closes there).
// Enter on an empty cell passes on to the next one; a cell with an entry step is entered
// (the step tells what to type, or gives the value), unless `entry_warns_only`: its step
// only warns about another field of the row, and runs as the cell is passed.
struct CellRule {
  int screen;
  int list;
  int column;
  CellCheck on_entry = nullptr;
  CellCheck instead = nullptr;
  CellCheck on_confirm = nullptr;
  CellCheck after_write = nullptr;
  CellCheck on_leave = nullptr;
  bool entry_warns_only = false;
  // The cell holds a punctuated CPF, CNPJ or NIT typed free-form: edited in place, its
  // punctuation is kept where it stands (see Get::keep_separators).
  bool document = false;
};

std::span<const CellRule> cell_rules();
// Rows of screens whose rules belong to a folder above this one (a gain's cost rows),
// added by the wiring table at start-up; cell_rules() walks them after its own. A table
// added again is not added twice.
void add_cell_rules(std::span<const CellRule> rows);
// The rule of a cell: the row naming its column first, then the screen's catch-all;
// nullptr when the screen edits its cells as typed.
const CellRule* find_cell_rule(int screen, int list, int column);

// The cell input: runs one input field over the cell with its rule, writes the accepted
// value under a record lock and returns the key the grid applies next (0: none).
int DOGET(Cell& browse, bool append);
// A value given to the cell without its input (the calculator's result) goes the way of a
// typed one: the rule's check, which may change or refuse it, the write, the rule's step
// after the write (the totals), the row re-found or repainted. False when it was refused
// or not written, or the cell is one that is never typed over. On the new-row position
// the row is made first.
bool put_cell(Cell& browse, const Value& value);

// ---- rule functions (each shows its own message; false refuses)

// Code look-up of a grid column in the code table of the screen: the description in a box
// when found, else the table's look-up list, whose pick becomes the value.
bool TES_COD(CellEdit& edit);
// Age of a dependant by dependency code; always true.
bool TES_MES(Date birth, int code);
bool VEJA_ANO(Date birth, int code, int limit_year);
// Kind of income from individuals: mode 0 the monthly grids (payer I1_3 and beneficiary
// I1_40 of the row), mode 1 the income form.
bool CHECK_LETRA(std::string_view kind, int mode, std::string_view payer = {},
                 std::string_view beneficiary = {});
bool LIM_INSS(double value, int kind);
bool AVI_MOL(double other, int kind);
bool OBSR(double value);
// The taxation of an accumulated-income row: "S" or "N" only; mode 1 (the row's form)
// shows the other taxation's letter beside the answer (show_other_taxation).
bool VERAA(std::string_view answer, int mode = 0);
// Person number of a payment: the row's payment code decides the list.
bool CONF_DEP(CellEdit& edit);

// Rules of the asset, debt and rural screens.
bool TES_PAIS(CellEdit& edit, int kind);  // 1 abroad mark; 2 to 4 country codes
bool TES_JAFEZ(CellEdit& edit);
// Kind 1 kind of rural activity, 2 condition of a third party, 3 condition of exploitation
// (asked from a menu until one is chosen); the value is replaced by the one kept.
bool VAL_COD(CellEdit& edit, int kind);
bool VAL_PARTI1(double share);
bool VAL_PARTI2(double third, double owner);
bool CALUCRO(CellEdit& edit);  // the foreign property's result in dollars
// Totals of the foreign properties' results (the current table) into NTOTUS, NTOT20US and
// NTOT20RS; show 1 paints them on the page.
void SOMAREC(int show);
bool TES_SIT(CellEdit& edit);
bool BUS_BANCO(CellEdit& edit);
// The rural entry-mode key: cash book, totals only, digital cash book, and round again; the
// label goes to slot 3 (row 1, column 55 with where 1, else row 2, column 2).
void MUDARURAL(int where);
// Marks the months of the rural monthly grid whose expenses exceed their revenue (slot 3,
// rows 5 to 16, column 10) with the legend at row 22.
void MARCA_NEG();
// Rebuilds the list of monthly asset expenses (working copy of table 10) from the assets:
// a tenth of a year of each item's current value, for the codes that name an expense.
bool BUSCA_DESP();

}  // namespace kv
