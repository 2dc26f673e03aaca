// Plain types of the table engine: the field list a table is created from, the field
// descriptors read back from a file, the open modes and the error value every failing
// operation leaves behind (kind of failure plus a Portuguese message in code page 850).
#pragma once

#include <string>
#include <string_view>

namespace kv::dbf {

// One field of a structure definition. Types: 'C' text, 'N' number, 'D' date,
// 'L' logical, 'M' memo. Width and decimals matter for C and N only (D is 8, L is 1,
// M is 10 in the file). Text fields may be up to 65535 wide. A plain aggregate, so
// structure tables can be written as constexpr arrays:
//   constexpr FieldDef kDebts[] = {{"CPF", 'C', 11}, {"I8_0", 'N', 4}, {"I8_3", 'N', 15, 2}};
struct FieldDef {
  std::string_view name;
  char type = 'C';
  int width = 0;
  int decimals = 0;
};

// A field as the open table holds it: name upper-cased, offset inside the row (the
// deletion flag is byte 0, so the first field starts at 1).
struct Field {
  std::string name;
  char type = 'C';
  int width = 0;
  int decimals = 0;
  int offset = 0;
};

enum class Mode { shared, exclusive };

// Where an opened table stands: on its first visible row, as a USE leaves it, or past its
// last row, for an opening that seeks at once: the walk to the first visible row reads
// every row marked deleted before it, which grow with the replacements the table takes.
enum class Opened { at_top, at_end };

// Kinds of failure. `busy` is the network refusal (another station holds the file, the
// row or the table lock): callers retry on it and on nothing else.
enum class Fault {
  none,
  busy,        // held by another station (open, lock, append)
  missing,     // file does not exist
  damaged,     // not a table / not an index of ours / truncated or inconsistent
  io,          // the system refused a read, write, create or rename
  not_locked,  // writing a row of a shared table without its lock
  expression,  // key, filter or condition that does not compile or does not evaluate
  value,       // a value of the wrong type or too wide for its field
  argument,    // bad field name, record number, order number, structure
  read_only,   // file opened read-only
};

struct Error {
  Fault fault = Fault::none;
  std::string message;  // Portuguese, code page 850, ready for a message box
  explicit operator bool() const { return fault != Fault::none; }
};

}  // namespace kv::dbf
