// The cell a grid hands to the field rules: which screen, column and field it is, the
// row it stands on, where it sits on the screen and how it is shown, and the few grid
// operations the edit cycle needs (append the new row, repaint, re-find the row in the
// grid's order, the key that leaves the cell). The grid's browse implements it; the rules
// and DOGET see the grid only through it.
#pragma once

#include <string>

#include "term/terminal.h"

namespace kv {
namespace dbf {
class Table;
}

class Cell {
 public:
  virtual ~Cell() = default;

  virtual int screen() const = 0;         // the screen code (OPC)
  virtual int column() const = 0;         // the column number, from 1 (PONTEIRO)
  virtual std::string field() const = 0;  // the column's field name (TABCAMPO[PONTEIRO])
  virtual int area() const = 0;           // work area of the grid's table
  virtual dbf::Table& table() = 0;        // the grid's table, standing on the cell's row
  virtual int row() const = 0;            // screen row and column of the cell
  virtual int col() const = 0;
  virtual std::string picture() const = 0;  // the column's picture
  virtual std::string colors() const = 0;   // the grid's colours, "unselected,selected"
  // True while the cell stands on the new-row position past the last row.
  virtual bool phantom() const = 0;
  // ADIC_REG: appends a real row with the screen's defaults and stands on it.
  [[nodiscard]] virtual bool append_row() = 0;
  virtual void refresh_row() = 0;  // repaints the cell's row
  virtual void refresh_all() = 0;  // repaints every row of the grid
  virtual void fresh_order() = 0;  // FRESHORDER: re-finds the row in the grid's order
  // EXITKEY: the navigation key the grid applies after the key that ended the input.
  virtual int exit_key(bool append) = 0;
  // After the edit the cursor moves on this many columns more than the key says (the
  // rules that skip a column that does not apply to the row); a character typed to open
  // a cell passed over this way goes on to the cell the cursor comes to.
  virtual void skip_columns(int count) = 0;
  // The character typed on the grid that opens the cell's input (0: none), taken once:
  // it is handed to the input after the rule's entry step, whose notices must not read it.
  virtual int take_first_key() { return 0; }
};

}  // namespace kv
