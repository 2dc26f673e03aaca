// The table grid as the cell the field rules edit: which screen, column and field, the
// row and where it sits, and the grid operations their edit cycle asks for.
#pragma once

#include <string>

#include "dbf/workspace.h"
#include "fields/cell.h"
#include "grid/cl5browse.h"
#include "rt/named.h"
#include "rt/names.h"
#include "storage/catalogue.h"
#include "term/keys.h"
#include "toolkit/form.h"

namespace kv {

class GridCell final : public Cell {
 public:
  explicit GridCell(TableGrid& grid) : grid_(grid) {}

  int screen() const override { return grid_.screen().code; }
  int column() const override { return grid_.column(); }
  std::string field() const override { return grid_.current_column().field; }
  // The work area of the grid's table: its catalogue number, or the area selected when
  // the screen works on the caller's table.
  int area() const override {
    const int n = grid_.screen().table;
    return n > 0 ? n : work_areas().selected();
  }
  dbf::Table& table() override { return grid_.table(); }
  int row() const override { return grid_.browse().cell_row(); }
  int col() const override { return grid_.browse().cell_col(); }
  std::string picture() const override { return grid_.current_column().picture; }
  std::string colors() const override {
    const std::string get = text_value(var::COR_GET, "N/W");
    return get + "," + get;
  }
  bool phantom() const override { return grid_.table().eof(); }
  bool append_row() override { return grid_.ADIC_REG(); }
  void refresh_row() override { grid_.browse().refresh_current(); }
  void refresh_all() override { grid_.browse().refresh_all(); }
  void fresh_order() override { grid_.FRESHORDER(); }
  int exit_key(bool append) override { return grid_.EXITKEY(LASTKEY(), append); }
  // A character typed to open a cell that is passed over goes on with the cursor: it
  // opens the cell the cursor comes to.
  void skip_columns(int count) override {
    for (int i = 0; i < count; ++i) grid_.queue(K_RIGHT);
    if (const int typed = grid_.take_first_key()) grid_.queue(typed);
  }
  int take_first_key() override { return grid_.take_first_key(); }

 private:
  TableGrid& grid_;
};

}  // namespace kv
