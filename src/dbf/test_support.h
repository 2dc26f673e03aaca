// Helpers for the table engine's tests: a scratch folder removed afterwards, and small
// ways to create a table from a field list and fill it with rows.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "dbf/table.h"
#include "rt/text.h"

namespace kv::dbf::testing {

class TempDir {
 public:
  TempDir() {
    std::string base = (std::filesystem::temp_directory_path() / "kvdbf-XXXXXX").string();
    std::vector<char> name(base.begin(), base.end());
    name.push_back('\0');
    if (!mkdtemp(name.data())) throw std::runtime_error("mkdtemp");
    path_ = name.data();
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

inline std::unique_ptr<Table> make_table(const std::string& path,
                                         std::initializer_list<FieldDef> fields,
                                         Mode mode = Mode::exclusive) {
  Error error;
  std::vector<FieldDef> list(fields);
  if (!Table::create(path, list, error)) {
    ADD_FAILURE() << "create " << path << ": " << error.message;
    return nullptr;
  }
  auto t = Table::open(path, mode, error);
  if (!t) ADD_FAILURE() << "open " << path << ": " << error.message;
  return t;
}

inline std::unique_ptr<Table> open_table(const std::string& path, Mode mode = Mode::shared) {
  Error error;
  auto t = Table::open(path, mode, error);
  if (!t) ADD_FAILURE() << "open " << path << ": " << error.message;
  return t;
}

// Appends one row with the values in field order (a shared table gets its lock from the
// append and is released after).
inline void add_row(Table& t, std::initializer_list<Value> values) {
  ASSERT_TRUE(t.append_blank()) << t.error().message;
  int i = 0;
  for (const auto& v : values) {
    ASSERT_TRUE(t.put(i, v)) << t.error().message;
    ++i;
  }
  t.unlock();
  EXPECT_FALSE(t.error()) << "writing the row: " << t.error().message;
}

// Record numbers of the visible rows in the active order, from the top.
inline std::vector<std::int64_t> walk(Table& t) {
  std::vector<std::int64_t> out;
  EXPECT_TRUE(t.go_top()) << t.error().message;
  while (!t.eof()) {
    out.push_back(t.recno());
    EXPECT_TRUE(t.skip(1)) << t.error().message;
    if (out.size() > 1000000) break;
  }
  return out;
}

// The integrity check of a table with the bags given, as every test after concurrent or
// interrupted work expects it: every row in every order once, under its key.
inline void expect_sound(const std::string& path, std::initializer_list<std::string> bags) {
  Error error;
  auto t = Table::open(path, Mode::shared, error);
  ASSERT_TRUE(t) << error.message;
  for (const auto& bag : bags)
    ASSERT_TRUE(t->attach_bag(bag)) << utf8_from_cp850(t->error().message);
  IntegrityReport report;
  ASSERT_TRUE(t->check_integrity(report)) << utf8_from_cp850(t->error().message);
  EXPECT_TRUE(report.ok()) << utf8_from_cp850(report.describe());
  EXPECT_EQ(report.orders.size(), bags.size());
  EXPECT_EQ(report.rows, t->record_count());
}

inline std::string text(const Table& t, std::string_view field) { return t.get(field).as_text(); }

}  // namespace kv::dbf::testing
