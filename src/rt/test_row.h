// A row of named fields held in memory, for the run-time's own tests of expressions and
// scatter/gather.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "rt/row.h"
#include "rt/vars.h"

namespace kv::testing {

// Serves both as the binder that turns a name into an index and as the row read or written by that
// index, so one object covers a whole expression test. Names and values sit in two parallel
// vectors filled in constructor order, and an index means the same field in both. Tests may set
// the deletion mark and record number directly.
class MemoryRow final : public Row, public FieldBinder {
 public:
  MemoryRow(std::initializer_list<std::pair<std::string, Value>> fields) {
    for (const auto& [name, v] : fields) {
      names_.push_back(name);
      values_.push_back(v);
    }
  }
  int field_count() const override { return static_cast<int>(names_.size()); }
  std::string_view field_name(int i) const override { return names_[static_cast<std::size_t>(i)]; }
  Value field(int i) const override { return values_[static_cast<std::size_t>(i)]; }
  void set_field(int i, const Value& v) override { values_[static_cast<std::size_t>(i)] = v; }
  int field_index(std::string_view name) const override {
    // Names are compared by their variable_key; with duplicates the first one wins.
    for (std::size_t i = 0; i < names_.size(); ++i)
      if (variable_key(names_[i]) == variable_key(name)) return static_cast<int>(i);
    return -1;
  }
  bool deleted() const override { return deleted_; }
  std::int64_t recno() const override { return recno_; }

  // The name must be one given to the constructor, since the index is used unchecked.
  void set(std::string_view name, Value v) {
    values_[static_cast<std::size_t>(field_index(name))] = std::move(v);
  }
  const Value& get(std::string_view name) const {
    return values_[static_cast<std::size_t>(field_index(name))];
  }
  bool deleted_ = false;
  std::int64_t recno_ = 1;

 private:
  std::vector<std::string> names_;
  std::vector<Value> values_;
};

}  // namespace kv::testing
