// What the assets and the rural sections of the declaration document share: the rows of a
// working copy read once as values, the yes/no values they write, the
// month elements and the country names of the country table.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rt/date.h"
#include "rt/value.h"

namespace kv::doc {

// The visible rows of a working copy read in one walk, in the copy's order, every field
// decoded once; fields are found by name. Nothing when the copy is not open.
class CopySnapshot {
 public:
  explicit CopySnapshot(int table);
  std::size_t size() const { return rows_.size(); }
  // The field's text without the blanks around it ("" for a missing or non-text field).
  std::string text(std::size_t row, std::string_view field) const;
  // The field's text as stored, blanks kept.
  std::string stored(std::size_t row, std::string_view field) const;
  double number(std::size_t row, std::string_view field) const;
  Date date(std::size_t row, std::string_view field) const;
  bool flag(std::size_t row, std::string_view field) const;

 private:
  int position(std::string_view field) const;
  const Value& cell(std::size_t row, std::string_view field) const;
  std::vector<std::string> names_;
  std::vector<std::vector<Value>> rows_;
};

// The empty value of the document: two double quotes.
inline constexpr std::string_view kEmptyValue = "\"\"";
// A yes/no answer as the document's "1"/"0", quoted.
std::string one_if(bool yes);

// The lower-cased month name without accents ("janeiro" ... "marco" ... "dezembro").
std::string month_element(int month);

// The country names of the country table, read at the first look-up of a section.
class CountryNames {
 public:
  // The country's name (codes compared with leading zeros), "" when the table does not
  // have it or cannot be opened (the opening has told the user why).
  std::string name(std::string_view code);

 private:
  bool read_ = false;
  std::vector<std::pair<std::string, std::string>> names_;  // code with 3 digits, name
};

}  // namespace kv::doc
