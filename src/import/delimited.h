// Layouts of the delimited text files the import reads (the LCDPR cash book, the
// monthly-tax text, the asset list, the payroll's FOLHA.TXT): each record type is one row
// of a layout table (its fields: name, column counting from 1, kind); the reader walks it
// to turn a line into a typed record, and the tests walk the same rows to write their
// fixture lines. A line with fewer columns than its record needs, a numeric column
// holding anything but its digits, or a text holding a control byte is a fault naming the
// record type (when the file has types) and the field by its place and its label.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rt/date.h"
#include "rt/value.h"
#include "sys/result.h"

namespace kv {

// How a column is read. A text holding a control byte (a NUL of a broken transfer) is a
// fault; an empty numeric column is 0.
enum class ColumnKind : char {
  text,     // kept as it is
  plain,    // through CONVCAR (accented letters to plain ones), trimmed
  number,   // digits: the number itself
  cents,    // digits in hundredths: the number divided by 100
  loose,    // an amount written with its punctuation ("1.234,56"): its digits / 100
  decimal,  // a number with an optional decimal comma or point ("125,5")
  date,     // ddmmyyyy; empty is the empty date
  slashed,  // dd/mm/yyyy; empty is the empty date
};

// A field of a line: its name (the year table's field it goes to, where it goes to one),
// its place among the line's fields counting from 1 (the record type, when the file has
// one, is field 1), its kind, and its label: the field's name as the file's layout or the
// form shows it (UTF-8), the only name a refusal gives it.
struct ColumnLayout {
  std::string_view name;
  int column;
  ColumnKind kind;
  std::string_view label;
};

struct DelimitedLayout {
  std::string_view type;  // the record type the line holds; empty for a file without types
  char separator;
  int required;  // a line with fewer columns is cut short
  std::span<const ColumnLayout> columns;
};

struct DelimitedRecord {
  std::string type;
  int line = 0;
  std::vector<std::pair<std::string_view, Value>> fields;

  Value get(std::string_view name) const;  // nil when the layout has no such field
  std::string text(std::string_view name) const;
  double number(std::string_view name) const;
  Date date(std::string_view name) const;
};

// The pieces of a line between its separators.
std::vector<std::string> split_columns(std::string_view line, char separator);

// One line through its layout; the failure's message names the field and its place (the
// caller puts the file, the line and the record type before it, see delimited_fault).
sys::Result<DelimitedRecord> read_delimited(std::string_view line, const DelimitedLayout& layout);
// The same for a line already split into its columns.
sys::Result<DelimitedRecord> read_columns(const std::vector<std::string>& columns,
                                          const DelimitedLayout& layout);

// The refusal of a column's value: "campo N (label): " + why.
sys::Failure column_fault(const ColumnLayout& column, std::string_view why);

// One value through its column's kind (a fault names the field and its place).
sys::Result<Value> read_value(const ColumnLayout& column, std::string_view raw);

// "Arquivo NAME, linha N, registro TYPE, " + why; without ", registro TYPE" for an empty
// type (a file whose lines hold no record type).
sys::Failure delimited_fault(std::string_view file, int line, std::string_view type,
                             std::string_view why);

// What is wrong with a text an outside program wrote, or "": a control byte (a NUL of a
// broken transfer) or, with `windows`, a byte that Windows-1252 leaves undefined.
std::string text_byte_fault(std::string_view text, bool windows);

// The lines of a file without their line ends; a failure when it cannot be read (its
// code the system's error).
sys::Result<std::vector<std::string>> file_lines(const std::string& path, std::string_view name);
// The message of a file that could not be read: "Erro de leitura do arquivo NAME", then,
// unless the system's error code is 3 (path not found), "Erro do Dos " and the code in
// `width` characters, and the reason in Portuguese.
std::string read_fault(const sys::Failure& failure, std::string_view name, int width);

}  // namespace kv
