// Reads a delimited line through its layout: every column checked before anything of the
// file is posted.
#include "import/delimited.h"

#include <fstream>
#include <sstream>

#include "rt/number.h"
#include "rt/text.h"
#include "sys/fs.h"
#include "toolkit/oserror.h"
#include "toolkit/transliteration.h"

namespace kv {
namespace {

// True for an empty string too, so a blank number or cents column passes the check and is read as
// 0. A sign, a point or an inner space makes it false.
bool all_digits(std::string_view s) {
  for (char x : s)
    if (!is_digit(static_cast<unsigned char>(x))) return false;
  return true;
}

// A text column as it stands, or the fault of a byte in it that is not a character.
sys::Result<Value> text_column(const ColumnLayout& c, std::string_view raw) {
  // With false, the bytes that Windows-1252 leaves undefined are let through; only control bytes
  // and 0x7F are faults here.
  if (const std::string why = text_byte_fault(raw, false); !why.empty())
    return column_fault(c, why);
  // A plain column is converted and trimmed, while a text column keeps its bytes and its padding
  // spaces.
  return Value(c.kind == ColumnKind::plain ? ALLTRIM(CONVCAR(std::string(raw))) : std::string(raw));
}

// The caller must have checked the digits, since any other character would be added in as a wrong
// amount. A double does not overflow on a long column as an int would, but whole numbers are exact
// only up to 2^53, about 15 digits.
double digits_number(std::string_view s) {
  double n = 0;
  for (char c : s) n = n * 10 + (c - '0');
  return n;
}

// Both date kinds are brought to the same eight digits, ddmmyyyy, so one set of checks serves
// them: "05/03/2024" becomes "05032024".
sys::Result<Value> read_date(const ColumnLayout& c, std::string_view s) {
  std::string digits;
  if (c.kind == ColumnKind::slashed) {
    if (s.size() != 10 || s[2] != '/' || s[5] != '/')
      return column_fault(c, cp1252("data fora da forma dd/mm/aaaa"));
    digits = std::string(s.substr(0, 2)) + std::string(s.substr(3, 2)) + std::string(s.substr(6));
  } else {
    digits = std::string(s);
  }
  // This must come before the substr and stoi calls below, which would throw on a short or
  // non-numeric string.
  if (digits.size() != 8 || !all_digits(digits))
    return column_fault(c, cp1252("data com caracteres que não são dígitos"));
  // All zeros stand for no date, the same value a blank column gives; valid_date is not asked
  // about them.
  if (digits == "00000000") return Value(Date{});
  const int day = std::stoi(digits.substr(0, 2));
  const int month = std::stoi(digits.substr(2, 2));
  const int year = std::stoi(digits.substr(4, 4));
  if (!valid_date(year, month, day)) return column_fault(c, cp1252("data impossível"));
  return Value(make_date(year, month, day));
}

sys::Result<Value> read_column(const ColumnLayout& c, std::string_view raw) {
  switch (c.kind) {
    case ColumnKind::text:
    case ColumnKind::plain: return text_column(c, raw);
    case ColumnKind::date:
    case ColumnKind::slashed: {
      const std::string s = ALLTRIM(raw);
      if (s.empty()) return Value(Date{});
      return read_date(c, s);
    }
    case ColumnKind::number:
    case ColumnKind::cents: {
      const std::string s = ALLTRIM(raw);
      if (!all_digits(s))
        return column_fault(c, cp1252("valor com caracteres que não são dígitos"));
      const double n = digits_number(s);
      // The last two digits are the cents: "12345" gives 123.45.
      return Value(c.kind == ColumnKind::cents ? n / 100 : n);
    }
    case ColumnKind::loose:
    case ColumnKind::decimal: {
      const std::string s = ALLTRIM(raw);
      std::string digits;
      // -1 means no separator seen yet; from the separator on, it counts the digits that follow.
      int decimals = -1;
      for (std::size_t i = 0; i < s.size(); ++i) {
        const char x = s[i];
        if (is_digit(static_cast<unsigned char>(x))) {
          digits += x;
          if (decimals >= 0) ++decimals;
        } else if (c.kind == ColumnKind::loose && (x == '.' || x == ',' || x == ' ')) {
          continue;
        } else if (c.kind == ColumnKind::decimal && (x == ',' || x == '.') && decimals < 0) {
          decimals = 0;
        } else {
          return column_fault(c, cp1252("valor com caracteres que não são dígitos"));
        }
      }
      double n = digits_number(digits);
      if (c.kind == ColumnKind::loose) return Value(n / 100);
      // "12,5" leaves the digits 125 and one decimal, so a single division gives 12.5. Without a
      // separator decimals is still -1 and the number stays whole.
      for (int i = 0; i < decimals; ++i) n /= 10;
      return Value(n);
    }
  }
  return Value();
}

}  // namespace

// The label is converted here but the reason is added as it comes, so callers pass it already
// converted.
sys::Failure column_fault(const ColumnLayout& c, std::string_view why) {
  // The fields of a delimited line are counted, not its characters: "campo 8" is the
  // eighth field.
  return {cp1252("campo ") + std::to_string(c.column) + " (" + cp1252(c.label) +
          "): " + std::string(why)};
}

sys::Result<Value> read_value(const ColumnLayout& column, std::string_view raw) {
  return read_column(column, raw);
}

// The first field of that name wins. An unknown name gives an empty Value, which the typed getters
// below turn into "", 0 or an empty date, as they do with a value of another type.
Value DelimitedRecord::get(std::string_view name) const {
  for (const auto& [n, v] : fields)
    if (n == name) return v;
  return Value();
}
std::string DelimitedRecord::text(std::string_view name) const {
  const Value v = get(name);
  return v.is_text() ? v.as_text() : std::string();
}
double DelimitedRecord::number(std::string_view name) const {
  const Value v = get(name);
  return v.is_number() ? v.as_number() : 0;
}
Date DelimitedRecord::date(std::string_view name) const {
  const Value v = get(name);
  return v.is_date() ? v.as_date() : Date{};
}

// There is always one column more than there are separators: "a;;b;" split at ';' gives "a", "",
// "b" and "", and an empty line gives one empty column. Quotes have no special meaning.
std::vector<std::string> split_columns(std::string_view line, char separator) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = line.find(separator, start);
    if (at == std::string_view::npos) {
      out.emplace_back(line.substr(start));
      return out;
    }
    out.emplace_back(line.substr(start, at - start));
    start = at + 1;
  }
}

sys::Result<DelimitedRecord> read_delimited(std::string_view line, const DelimitedLayout& layout) {
  return read_columns(split_columns(line, layout.separator), layout);
}

// Stops at the first faulty column and returns only the failure, never a partial record. Columns
// of the line that the layout does not name are ignored.
sys::Result<DelimitedRecord> read_columns(const std::vector<std::string>& columns,
                                          const DelimitedLayout& layout) {
  DelimitedRecord record;
  record.type = std::string(layout.type);
  const int count = static_cast<int>(columns.size());
  for (const ColumnLayout& c : layout.columns) {
    // With 5 columns and 8 required, column 6 is a fault; column 9 is optional and gets the blank
    // value of its kind, so the record still holds a field for each column of the layout.
    if (c.column > count) {
      if (c.column <= layout.required)
        return column_fault(c, cp1252("a linha termina antes dele (") + std::to_string(count) +
                                   cp1252(" campos de ") + std::to_string(layout.required) + ")");
      record.fields.emplace_back(
          c.name, c.kind == ColumnKind::text || c.kind == ColumnKind::plain ? Value(std::string())
                  : c.kind == ColumnKind::date || c.kind == ColumnKind::slashed ? Value(Date{})
                                                                                : Value(0));
      continue;
    }
    // Layout columns count from 1, the vector from 0.
    sys::Result<Value> v = read_column(c, columns[static_cast<std::size_t>(c.column - 1)]);
    if (!v) return v.failure();
    record.fields.emplace_back(c.name, std::move(v).value());
  }
  return record;
}

sys::Failure delimited_fault(std::string_view file, int line, std::string_view type,
                             std::string_view why) {
  const std::string record =
      type.empty() ? std::string() : cp1252(", registro ") + std::string(type);
  return {cp1252("Arquivo ") + std::string(file) + cp1252(", linha ") + std::to_string(line) +
          record + ", " + std::string(why)};
}

// Returns an empty string when the text is good, otherwise the reason for the first bad byte. A
// tab or a line break counts as bad.
std::string text_byte_fault(std::string_view text, bool windows) {
  for (char c : text) {
    // Where char is signed, an accented letter would be negative: it would pass for a control byte
    // and index hex out of range.
    const auto b = static_cast<unsigned char>(c);
    const bool undefined = b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
    if (b < 0x20 || b == 0x7F || (windows && undefined)) {
      static const char* hex = "0123456789ABCDEF";
      return cp1252("texto com o byte 0x") + hex[b >> 4] + hex[b & 15] +
             cp1252(", que não é um caractere");
    }
  }
  return {};
}

sys::Result<std::vector<std::string>> file_lines(const std::string& path, std::string_view name) {
  // Only a regular file is read: a folder or FIFO at the name is refused by name.
  const sys::Result<std::string> read = sys::read_file(path);
  if (!read)
    return sys::Failure{
        cp1252("Erro de leitura do arquivo ") + std::string(name) + ": " + read.message(),
        read.failure().code};
  std::istringstream in(read.value());
  std::vector<std::string> lines;
  std::string line;
  // Empty lines are kept, so a line's index plus one is its number in the file. A line break at
  // the very end adds no extra line.
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
  }
  return lines;
}

std::string read_fault(const sys::Failure& failure, std::string_view name, int width) {
  // The reason is the last part of the system's message ("... ler PATH: reason").
  const std::size_t colon = failure.message.rfind(": ");
  const std::string why =
      colon == std::string::npos ? failure.message : failure.message.substr(colon + 2);
  std::string text = cp1252("Erro de leitura do arquivo ") + std::string(name);
  const int code = os_error_code(failure.code);
  // The number is shown only for a positive code other than 3; the reason in parentheses is added
  // in every case.
  if (code > 0 && code != 3) text += cp1252(". Erro do Dos ") + STR(code, width);
  return text + " (" + why + ")";
}

}  // namespace kv
