// Fixtures of the grid tests: a year table of the real structure in a temporary folder
// (the table a working copy would be), rows written by field name, and a screen.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dbf/table.h"
#include "dbf/test_support.h"
#include "storage/structures.h"

namespace kv::grid::test {

using Fields = std::vector<std::pair<std::string, Value>>;

// An empty table with the structure of year table n, opened exclusively as a copy is.
inline std::unique_ptr<dbf::Table> year_table(const dbf::testing::TempDir& dir, int n) {
  const TableDef* def = table_structure(n);
  EXPECT_NE(def, nullptr);
  dbf::Error error;
  const std::string path = dir.file("TMP_" + std::to_string(100 + n).substr(1) + "01.DBF");
  EXPECT_TRUE(dbf::Table::create(path, def->fields, error)) << error.message;
  auto t = dbf::Table::open(path, dbf::Mode::exclusive, error);
  EXPECT_TRUE(t) << error.message;
  return t;
}

inline void add(dbf::Table& t, const Fields& fields) {
  ASSERT_TRUE(t.append_blank()) << t.error().message;
  for (const auto& [name, value] : fields) ASSERT_TRUE(t.put(name, value)) << name;
  t.unlock();
}

// The values of one field over the rows shown, in order.
inline std::vector<double> numbers(dbf::Table& t, std::string_view field) {
  std::vector<double> out;
  for (t.go_top(); !t.eof(); t.skip(1)) out.push_back(t.get(field).as_number());
  return out;
}

inline std::vector<std::string> texts(dbf::Table& t, std::string_view field) {
  std::vector<std::string> out;
  for (t.go_top(); !t.eof(); t.skip(1)) {
    std::string s = t.get(field).as_text();
    while (!s.empty() && s.back() == ' ') s.pop_back();
    out.push_back(s);
  }
  return out;
}

}  // namespace kv::grid::test
