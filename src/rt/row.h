// The narrow row interfaces through which the run-time reads and writes the fields of a
// table row: expressions bind field names once (FieldBinder) and read fields by index
// (RowView); scatter/gather also writes them (Row). The table engine implements these.
#pragma once

#include <cstdint>
#include <string_view>

#include "rt/value.h"

namespace kv {

class FieldBinder {
 public:
  virtual ~FieldBinder() = default;
  // Index of the field with this name (case-insensitive), -1 when there is none.
  virtual int field_index(std::string_view name) const = 0;
};

class RowView {
 public:
  virtual ~RowView() = default;
  virtual int field_count() const = 0;
  virtual std::string_view field_name(int index) const = 0;
  virtual Value field(int index) const = 0;
  virtual bool deleted() const { return false; }
  virtual std::int64_t recno() const { return 0; }
};

class Row : public RowView {
 public:
  virtual void set_field(int index, const Value& v) = 0;
};

}  // namespace kv
