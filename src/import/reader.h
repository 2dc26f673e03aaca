// The reader of the authority program's declaration files and receipt companions: the
// whole file turned into typed records by the layout table (import/layout.h), or the one
// fault that stops it. A file is posted only when it read to its end without fault.
//
// A declaration file is its header, then records whose types come in ascending order,
// ending with "T9". A numeric field (amount, date, count) holding anything but digits
// or cut short by the line's end, an impossible date, a type out of order or a file that
// ends without "T9" is a fault naming the file, the line, the record type as the line
// writes it (a header by its first two characters) and the field by its form's label and
// columns. A text cut short reads as blanks; a text holding a control byte, or a receipt
// number or document holding anything but digits, is a fault as well. A companion has
// no header and no order, and ends at "TC" or at its end. A pre-filled declaration has
// two header lines. The carnê-leão and cash-book exports have their own records, in
// no order checked, to their end.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "import/layout.h"
#include "rt/date.h"
#include "rt/value.h"
#include "sys/result.h"

namespace kv {

struct AuthorityRecord {
  std::string type;
  int line = 0;  // counting from 1
  std::vector<std::pair<std::string_view, Value>> fields;

  Value get(std::string_view name) const;  // nil when the layout has no such field
  std::string text(std::string_view name) const;
  double number(std::string_view name) const;
  Date date(std::string_view name) const;
};

enum class FileForm { declaration, prefilled, companion, carne_leao, cash_book };

// One line through its layout; the failure's message names the field and its columns
// (the reader puts the file and the line before it).
sys::Result<AuthorityRecord> read_record(std::string_view line, const RecordLayout& layout);

// The records of the file at `path` (its name shown as `name` in a fault's message), the
// header first for a declaration; the records of types without a layout carry no fields.
sys::Result<std::vector<AuthorityRecord>> read_authority_file(const std::string& path,
                                                              std::string_view name, FileForm form);

}  // namespace kv
