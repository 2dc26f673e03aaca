// Test support of the field rules: a grid cell over a table in a work area that counts
// what the edit cycle asks of the grid, and a fixture that makes working copies of year
// tables with one row to edit.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dbf/table.h"
#include "dbf/workspace.h"
#include "fields/cell.h"
#include "storage/catalogue.h"
#include "storage/locks.h"
#include "storage/settings_test_support.h"
#include "storage/structures.h"
#include "term/keys.h"
#include "workspace/declaration.h"

namespace kv::test {

// A shipped code table of the installation holding the rows given (field, value), closed
// again afterwards: the rules open the code tables they read themselves.
using FieldValues = std::vector<std::pair<const char*, Value>>;
inline void code_table_rows(testing::StorageFixture& fixture, std::string_view stem, int number,
                            const std::vector<FieldValues>& rows) {
  fixture.ship_table(stem);
  ASSERT_TRUE(ABERTURA(number));
  for (const FieldValues& row : rows) {
    ASSERT_TRUE(ADD_REC(5));
    for (const auto& [name, value] : row)
      ASSERT_TRUE(fixture.areas.current()->put(name, value)) << name;
    fixture.areas.current()->unlock();
  }
  fixture.areas.close(number);
}

// A grid cell over a table in a work area, counting what the edit cycle asked of the grid.
class TestCell : public Cell {
 public:
  TestCell(int screen, int column, std::string field, int area, std::string picture = {})
      : screen_(screen),
        column_(column),
        field_(std::move(field)),
        area_(area),
        picture_(std::move(picture)) {}
  int screen() const override { return screen_; }
  int column() const override { return column_; }
  std::string field() const override { return field_; }
  int area() const override { return area_; }
  dbf::Table& table() override { return *work_areas().at(area_); }
  int row() const override { return 10; }
  int col() const override { return 20; }
  std::string picture() const override { return picture_; }
  std::string colors() const override { return "W/N,N/W"; }
  bool phantom() const override { return phantom_; }
  bool append_row() override {
    ++appended;
    phantom_ = false;
    return table().append_blank();
  }
  void refresh_row() override { ++refreshed; }
  void refresh_all() override { ++repainted_all; }
  void fresh_order() override { ++refound; }
  int exit_key(bool) override { return kExitKey; }
  void skip_columns(int count) override { skipped += count; }

  static constexpr int kExitKey = K_RIGHT;
  bool phantom_ = false;
  int appended = 0, refreshed = 0, repainted_all = 0, refound = 0, skipped = 0;

 private:
  int screen_;
  int column_;
  std::string field_;
  int area_;
  std::string picture_;
};

class CellRules : public SettingsTest {
 protected:
  // Cells of the declaration's grids edit an open declaration: an accepted cell
  // recomputes its totals, which live in the declaration's values.
  Declaration declaration{11};

  // A working copy of year table n in its area, with one blank row to edit.
  dbf::Table& copy_of(int table) {
    const TableDef* def = table_structure(table);
    dbf::Error error;
    const std::string file =
        (taxpayer / ("TMP_" + std::to_string(100 + table).substr(1) + "00.DBF")).string();
    EXPECT_TRUE(dbf::Table::create(file, def->fields, error)) << error.message;
    areas.select(copy_area(table));
    EXPECT_TRUE(areas.use(file, "TMP" + std::to_string(table), dbf::Mode::exclusive));
    EXPECT_TRUE(areas.current()->append_blank());
    areas.current()->unlock();
    return *areas.current();
  }
};

}  // namespace kv::test
