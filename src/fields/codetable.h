// Code tables read by the field rules (opened for a block by storage's CatalogueTable with
// keep_if_open): the first row that meets a predicate built from the typed value, and a
// text field trimmed.
#pragma once

#include <string>
#include <string_view>

#include "dbf/table.h"
#include "dbf/workspace.h"
#include "rt/text.h"
#include "storage/catalogue.h"

namespace kv {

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
