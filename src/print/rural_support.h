// What the rural statement and the cash book share: the rows of the rural copies as
// they were read, the rural main record being printed and the column lines of the rural
// assets and debts.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "rt/value.h"

namespace kv {
namespace dbf {
class Table;
}

// One row of a working copy, its fields read once (texts without the blanks around them;
// a field the row lacks reads as 0, "" or the empty date).
class RuralRow {
 public:
  static RuralRow of(const dbf::Table& table);
  double number(std::string_view name) const;
  std::string text(std::string_view name) const;
  Date date(std::string_view name) const;

 private:
  std::map<std::string, Value> values_;
};

// The rural main record (table 15) of the part being printed.
RuralRow& rural_record();
// Takes the taxpayer's rural main record of the activity ("S" Brazil, "N" abroad); false
// when he has none.
bool seek_rural_record(std::string_view activity);
// The properties of the activity in the copy's order; "" for all of them.
std::vector<RuralRow> rural_properties(std::string_view activity);
// The column line of the rural assets (3) or debts (4).
void print_rural_columns(int kind);

}  // namespace kv
