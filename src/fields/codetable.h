// Code tables read by the field rules: a catalogue table opened for a block of code (and
// closed again when it was not open before, the caller's work area selected again on every
// path), and the first row that meets a predicate built from the typed value.
#pragma once

#include <string>
#include <string_view>

#include "dbf/table.h"
#include "dbf/workspace.h"
#include "rt/text.h"
#include "storage/catalogue.h"

namespace kv {

// Reselects the caller's work area (and closes a table opened here) on every path.
class OpenedTable {
 public:
  explicit OpenedTable(int number)
      : number_(number),
        before_(work_areas().selected()),
        was_open_(work_areas().at(number) != nullptr) {
    ok_ = was_open_ || ABERTURA(number);
    if (ok_) work_areas().select(number);
  }
  ~OpenedTable() {
    if (ok_ && !was_open_) work_areas().close(number_);
    work_areas().select(before_);
  }
  OpenedTable(const OpenedTable&) = delete;
  OpenedTable& operator=(const OpenedTable&) = delete;
  bool ok() const { return ok_; }
  dbf::Table& table() { return *work_areas().at(number_); }
  int caller() const { return before_; }

 private:
  int number_;
  int before_;
  bool was_open_;
  bool ok_ = false;
};

// The first row for which the predicate holds (the table left on it); false at the end.
template <class Predicate>
bool find_row(dbf::Table& t, Predicate holds) {
  t.clear_filter();
  for (t.go_top(); !t.eof(); t.skip())
    if (!t.deleted() && holds(t)) return true;
  return false;
}
// A text field trimmed; "" for a field of another type.
inline std::string field_text(const dbf::Table& t, std::string_view field) {
  const Value v = t.get(field);
  return v.is_text() ? ALLTRIM(v.as_text()) : std::string();
}

}  // namespace kv
