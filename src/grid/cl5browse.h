// The table grid editor: the rows of one table (a working copy of the open declaration or
// an office table) as a grid of cells, and its key loop — moving, cell input, the blank
// new-row position, insert, delete with what depends on the row, renumbering, sorting,
// subtotals, the copy buffer and the clipboard, the mouse. The screen definition comes
// from the catalogue; the input of one cell goes through the field rules (DOGET), which
// see the grid as their Cell.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "grid/catalogue.h"
#include "grid/rows.h"
#include "rt/expr.h"
#include "screens/gridopener.h"
#include "toolkit/browse.h"

namespace kv {
namespace dbf {
class Table;
}

class TableGrid;

// The input of the current cell: the field rules' edit cycle over the grid's cell (a
// password column only shown in the clear, and kept protected). Returns the next key (0:
// none); `append` tells that the grid stands on the new-row position in append mode.
int DOGET(TableGrid& grid, bool append);
// A value for the current cell that was not typed into it (the calculator's result) taken
// the way of a typed one, then the screen's totals; false when refused or not written.
bool PUT_CELL(TableGrid& grid, const Value& value);

// A screen's own keys, registered by the screen's owner (the agenda's calendar and
// birthdays, ...) under the behaviour name its catalogue entry gives. The keys come before
// the grid's own; what became of the key comes back.
enum class OwnKey { not_handled, handled, ends_grid };
using ScreenKeys = std::function<OwnKey(TableGrid& grid, int key)>;
void register_screen_keys(const std::string& behaviour, ScreenKeys keys);

// Where the grid finds the tables it reaches besides its own (by work-area number).
using TableResolver = std::function<dbf::Table*(int area)>;
TableResolver default_tables();

// A grid opens other grid screens over itself (a list to pick from, the months behind an
// amount, a property's instalments) through the opener its caller hands it: the grid
// dispatcher's own. With none, such a screen says it is not available here.
GridEnd open_sub_grid(const GridOpener& sub_grids, int screen, int variant = 0);

class TableGrid {
 public:
  TableGrid(grid::GridScreen screen, dbf::Table& table, TableResolver tables = default_tables(),
            GridOpener sub_grids = {});
  ~TableGrid();

  // Runs the key loop. True when the grid ended for a page change, a pick or a jump;
  // false when it ended with Esc, Tab or Shift+Tab. How it ended is end().
  bool run();
  // The key that ended the key loop, which it also set in ULTTECLA and TECLAMUDA; a loop
  // ended from outside (a leave request) or by a refused deletion that closes the list
  // ends as the page protocol stands.
  GridEnd end() const { return end_.value_or(protocol_end()); }
  // Draws the grid once without a key loop (a second grid beside the active one).
  void show();

  const grid::GridScreen& screen() const { return screen_; }
  dbf::Table& table() { return table_; }
  dbf::Table& table() const { return table_; }
  Browse& browse() { return *browse_; }
  const Browse& browse() const { return *browse_; }
  int column() const { return browse_->col(); }
  const grid::GridColumn& current_column() const;
  bool appending() const { return browse_->append(); }

  // ---- what the cell input uses
  // Writes a value into the current column's field under the row lock (F_TROCA); on the
  // new-row position the row is created first with the screen's defaults (ADIC_REG).
  bool write_cell(const Value& v);
  Value cell_value() const;  // the current field's value (revealed for a secret column)
  // Queues a key for the next pass (EXITKEY queues Right, or Ctrl+Home and Down).
  void queue(int key) { queued_.push_back(key); }
  // Turns the key that ended a cell input into the grid's next move.
  int EXITKEY(int key, bool append);
  // After a write: append mode ends and the grid is drawn again around the current row.
  void FRESHORDER();
  // After a write that keeps the row in its place: the row drawn again, with the footings
  // its values feed.
  void refresh_row();
  // ADIC_REG: appends a row with the screen's defaults; false when the append failed.
  bool ADIC_REG();
  // The defaults written into a new row of this screen.
  dbf::RowWrite new_row_defaults() const;
  // The character typed on the grid that opens the cell input (0: none); taken once.
  int take_first_key() { return std::exchange(first_key_, 0); }
  // Whether the secret column is being shown in the clear.
  bool revealed() const { return revealed_; }

  // ---- the grid's row operations (also run by the keys)
  void delete_row();
  void insert_row();
  void insert_several(int n);
  void renumber();
  void sort_by_column();
  // Alt+U: the twelve months behind the current amount in the monthly-values grid; the
  // total that comes back is written into the cell and the months into their fields.
  void monthly_values();
  // Alt+= / "-" on the multi-select lists: every row marked "S" or "N" under a file lock
  // (screen 54 marks only taxpayers with more than one DARF of some kind).
  void mark_all(bool on);
  // Ctrl+Enter: keeps the row's payer, payee or description in its office list.
  void keep_in_office_list();
  // Alt+J: the text of the copy buffer added at the end of the description.
  void append_buffer_to_description();
  // Alt+S: the desk calculator's result into the cell.
  void calculator();
  // Ctrl+Enter on a finding: the jump to its page, row and column.
  bool jump_to_finding(int key);
  // Ctrl+O on an income line: the asset it came from.
  void income_origin();
  // Alt+F5: the office list of descriptions; a description picked with Ctrl+Enter becomes
  // a new row after the current one.
  void descriptions_list();
  // Alt+F6: the list of losses carried over, then the declaration's loss value.
  void losses_list();
  void mark_subtotal_start();
  void show_subtotal();
  // Alt+= on screen 38: the current column as the second key of the order.
  void second_sort_key();
  // Alt+= on the income screens: every field of the row in the screen's detail form; on
  // screen 20 (accumulated income) the form ends the grid (true).
  bool auxiliary_form();
  // Alt+F1, Alt+F4, Alt+B: the office look-up lists of payers, payees and banks; a pick
  // fills the row.
  void payer_list();
  void payee_list();
  void bank_list();
  // Alt+P: the instalments of a property (screen 27 over its link number).
  void property_instalments();
  // Alt+Q: the data of a property in the side panel, read and changed there.
  void property_panel();
  // Enter from a folder form: the row's folder into the form's active input.
  void fill_folder_form();

 private:
  void build_columns();
  // The footings that show a sum (losses, instalments) or a count given by the caller.
  void refresh_footings();
  std::string cell_text(int column);
  bool dispatch(int key);  // true: the grid ends
  bool end_with(int key, bool page_change);
  // The keys of the key loop, by kind; each returns true when the grid ends.
  bool own_key(int key);
  bool move_key(int key);
  std::optional<bool> row_key(int key);
  bool command_key(int key);
  bool function_key(int key);
  bool page_key(int key);
  bool bank_key();
  bool enter_key(int key);
  void edit_cell();
  bool ctrl_enter_key(int key);
  bool finding_or_note(int key);
  void down_key(int key);
  void up_key(int key);
  void across_key(int key);
  bool insert_key();
  bool insert_several_key();
  bool plus_key();
  bool minus_key(int key);
  bool mouse_key(int key);
  bool typed_key(int key);
  void start_bottom_row();
  void after_delete();
  void delete_person();
  void paste_clipboard();
  void copy_to_buffer(bool add);
  void buffer_to_clipboard();
  void paste_buffer();
  void set_state_values();
  // The value a new row's field takes from a program-wide value, of the field's type.
  Value named_for_field(const std::string& field, const std::string& name) const;

  grid::GridScreen screen_;
  dbf::Table& table_;
  TableResolver tables_;
  GridOpener sub_grids_;
  std::unique_ptr<TableSource> source_;
  std::unique_ptr<Browse> browse_;
  std::vector<Expr> shown_;
  std::deque<int> queued_;
  bool result_ = false;
  bool ended_ = false;
  std::optional<GridEnd> end_;
  bool revealed_ = false;
  int first_key_ = 0;
  std::int64_t subtotal_start_ = 0;
  Value buffer_;  // CLIPTEX
  std::string clip_text_;
};

// The order file a grid builds over the working copy of year table n: the copy's own
// index file in the work folder, named with the terminal number. "" (after an error box)
// when the terminal number is not two digits, so no other terminal's file is touched.
std::string order_file(int year_table);

// ZERADOR: blanks the two value columns (11 blanks each) of the 13 rows of CALC_MENS.
void ZERADOR();

// HANDLEMOUSE: a left click on a grid of `screen`. The hot spots its entry names switch an
// entry mode; elsewhere a click inside the data area moves the cursor onto the clicked
// cell. True when the grid must end for its page to be drawn again.
bool HANDLEMOUSE(Browse& grid, const grid::GridScreen& screen, int key, int row, int col);

// The next key of a grid's loop: a key the grid queued for itself (an Enter after a
// change of cell) comes first, then the keyboard or a click.
int next_grid_key(std::deque<int>& queued);

// PARA_REL: the time run since INI_DECLA added to the declaration's time of use
// (TEM_USO; past midnight the day's 86399 seconds are added) and the clock started again.
void PARA_REL();
// DESLIG_RELG (Alt+H): stops or resumes the usage clock (SEMHORA); stopping books the
// time run so far.
void DESLIG_RELG();

// FCALPOUPA: the declaration's loss carried over (PREJVEN1) := the sum of the loss rows.
// When a loss value is kept but the rows sum to 0, mode 0 asks whether to clear it (false
// when the user keeps it) and mode 1 clears it.
bool FCALPOUPA(int mode, dbf::Table& losses);

// The totals a screen's rows feed (its catalogue entry names them), computed again and
// painted: before the grid opens, after the calculator's result went into a cell and after
// a row was deleted. Nothing outside a declaration.
void screen_totals(const grid::GridScreen& screen);

// CL5BROWSE: the grid over `table` for the screen until the user leaves it; how it ended.
// The grid screens it opens over itself run through `sub_grids`. Refuses (returns at once)
// when the screen lists fewer columns than it shows; with SO_MOS 0 it is only drawn. Either
// way no key is read and the page protocol is left as it stood.
GridEnd CL5BROWSE(const grid::GridScreen& screen, dbf::Table& table,
                  TableResolver tables = default_tables(), GridOpener sub_grids = {});

}  // namespace kv
