// The pieces the steps of the year conversion share: the origin's tables read by field
// name (a field an older structure lacks reads as empty), the destination's tables
// written field by field through their structure, and the run's state.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "import/convert.h"
#include "rt/date.h"
#include "rt/value.h"

namespace kv {
namespace dbf {
class Table;
}

namespace conversion {

// A write the destination refused: the taxpayer is not converted and what was written
// for him is removed.
struct WriteRefused {
  std::string message;  // Windows-1252
};

// One table of the origin, read in its own order: the rows of each CPF found in one pass.
class Source {
 public:
  Source(std::unique_ptr<dbf::Table> table, std::string name);
  ~Source();
  const std::string& name() const { return name_; }
  bool has(std::string_view field) const;
  const std::vector<std::int64_t>& rows_of(const std::string& cpf) const;
  // Every row in file order (the register's pick list).
  std::int64_t row_count() const;
  void at(std::int64_t row);
  // The current row's fields; a field the table lacks reads empty.
  Value value(std::string_view field) const;
  std::string text(std::string_view field) const;  // trailing blanks kept
  std::string trimmed(std::string_view field) const;
  double num(std::string_view field) const;
  Date date(std::string_view field) const;
  bool logical(std::string_view field) const;  // a logical field, or "S"/"T" in a text
  bool deleted() const;

 private:
  int index(std::string_view field) const;
  std::unique_ptr<dbf::Table> table_;
  std::string name_;
  mutable std::unordered_map<std::string, int> fields_;
  std::unordered_map<std::string, std::vector<std::int64_t>> by_cpf_;
};

// The values of one destination row, in the order they are put.
using Fields = std::vector<std::pair<std::string, Value>>;

// The state of a run: its tables and answers, and what it tells.
struct Run {
  int option = 1;
  std::map<int, std::unique_ptr<Source>> sources;  // by the origin's table number
  ConversionAnswers answers;
  ConversionWatch* watch = nullptr;
  std::vector<std::string> notes;
  std::string base_year;  // CANOANTER, two digits
  std::string year;       // CANOATUAL

  Source* source(int n) const;
  dbf::Table& dest(int n) const;  // destination table n (area n)
  // Appends a row to destination table n; a refusal throws WriteRefused.
  void append(int n, const Fields& fields) const;
  // Puts the fields into the current row of destination table n.
  void update(int n, const Fields& fields) const;
  // Rows of the CPF in destination table n (its first order starts with the CPF).
  std::vector<std::int64_t> rows_of(int n, const std::string& cpf) const;
  // Marks deleted the rows of the CPF of table n that the test keeps (all by default).
  void remove(int n, const std::string& cpf, bool (*keep)(dbf::Table&) = nullptr) const;
  // The destination register's row of the CPF is current: true when it has one.
  bool seek_register(const std::string& cpf) const;
  void written(int table) const;  // the test hook after a table
  // The code of a municipality of the municipality table by its name and state; "" when
  // it is not there. The table is read once per run.
  std::string municipality_code(const std::string& name, const std::string& state);

 private:
  std::optional<std::map<std::string, std::string>> municipalities_;
};

// Copies the named fields of the current source row.
void carry(Fields& out, const Source& s, std::initializer_list<const char*> names);

// One taxpayer from the previous edition: false when the user declined him or the origin
// has no register row of his (nothing written). The caller has removed what a stopped run
// wrote for him.
bool CONV_DRAVENCOIR(Run& run, const std::string& cpf);
// One taxpayer from the sibling program (register, carnê-leão, cash book, rural activity).
bool convert_sibling(Run& run, const std::string& cpf);
// The rural part of a previous-year conversion: false without his register row.
bool CONV_DRAVENCOAR(Run& run, const std::string& cpf);
// The register's agency: its first five characters as a number of five digits, then the
// last four of them when the first is 0, else the first four; "" for none.
std::string normalised_agency(const Value& agency);

}  // namespace conversion
}  // namespace kv
