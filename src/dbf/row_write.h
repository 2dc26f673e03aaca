// One group of writes to the current row of a table (field name, value, in order),
// applied by Table::write as one step: every field is put or, at the first refusal, the
// row is left as it was before the write. Built where the values are known, applied and
// its failure reported once where the row is locked.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rt/value.h"

namespace kv::dbf {

class RowWrite {
 public:
  struct Item {
    Item(std::string_view name, Value v) : field(name), value(std::move(v)) {}
    std::string field;
    Value value;
  };
  // A field the table lacks: a refusal (Fault::argument), or passed over, for one set of
  // values written into tables of several structures.
  enum class Absent : char { refuse, pass_over };

  RowWrite() = default;
  explicit RowWrite(Absent absent) : absent_(absent) {}
  RowWrite(std::initializer_list<Item> items, Absent absent = Absent::refuse)
      : items_(items), absent_(absent) {}
  explicit RowWrite(std::vector<Item> items, Absent absent = Absent::refuse)
      : items_(std::move(items)), absent_(absent) {}

  // Adds a field; a field named twice gets the later value.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"  // GCC 12 misreads a moved Value's variant
  RowWrite& set(std::string_view field, Value value) {
    items_.emplace_back(field, std::move(value));
    return *this;
  }
#pragma GCC diagnostic pop
  bool empty() const { return items_.empty(); }
  const std::vector<Item>& items() const { return items_; }
  Absent absent() const { return absent_; }

 private:
  std::vector<Item> items_;
  Absent absent_ = Absent::refuse;
};

// Whether Table::write forces the row to the disk (commit) after the fields are put.
enum class Commit : char { later, now };

}  // namespace kv::dbf
