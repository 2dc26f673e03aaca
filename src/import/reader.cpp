// Reads an authority file whole through the layout table: every line split, every field
// checked, before anything of it is posted.
#include "import/reader.h"

#include <sstream>

#include "import/delimited.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/text.h"
#include "storage/docnum.h"
#include "sys/fs.h"
#include "toolkit/textutil.h"

namespace kv {
namespace {

// A negative last column counts back from the line's end, so first 14 and last -12 show as
// "14-fim-12".
std::string columns_text(const FieldLayout& f) {
  const std::string last = f.last < 0 ? "fim-" + std::to_string(-f.last) : std::to_string(f.last);
  return std::to_string(f.first) + "-" + last;
}

sys::Failure field_fault(const FieldLayout& f, std::string_view why) {
  return {cp1252("campo ") + cp1252(f.label) + cp1252(" (colunas ") + columns_text(f) +
          "): " + std::string(why)};
}

// An empty text passes here for any character, whereas all_digits refuses it.
bool all_of(std::string_view s, char c) {
  for (char x : s)
    if (x != c) return false;
  return true;
}

bool all_digits(std::string_view s) {
  for (char x : s)
    if (!is_digit(static_cast<unsigned char>(x))) return false;
  return !s.empty();
}

// A text field as its columns hold it, padded to its width when the line ends before.
std::string text_columns(std::string_view line, int first, int last) {
  // Columns count from 1 and both ends belong to the field: 3 to 10 is eight characters, taken
  // from offset 2.
  const int width = last - first + 1;
  // substr throws when its start lies past the end, so a field beginning after the line's end
  // takes the empty branch; a width running past the end is merely clipped.
  std::string part = first <= static_cast<int>(line.size())
                         ? std::string(line.substr(static_cast<std::size_t>(first - 1),
                                                   static_cast<std::size_t>(width)))
                         : std::string();
  return PADR(part, width);
}

// What is wrong with a document number's digits (blank is no number), or "".
std::string document_fault(std::string_view columns, FieldKind kind) {
  // Blanks around the number are dropped, but one between its digits is still a fault.
  const std::string digits = ALLTRIM(std::string(columns));
  if (digits.empty()) return {};
  for (char c : digits)
    if (!is_digit(static_cast<unsigned char>(c)))
      return cp1252("número com caracteres que não são dígitos");
  // A plain digits field stops here: it has no check digits and may have any length.
  if (kind == FieldKind::digits) return {};
  const auto cpf_ok = [](std::string_view d) {
    return d.size() == 11 && cpf_check_digits(d.substr(0, 9)) == d.substr(9);
  };
  const auto cnpj_ok = [](std::string_view d) {
    return d.size() == 14 && cnpj_check_digits(d.substr(0, 12)) == d.substr(12);
  };
  if (kind == FieldKind::cpf)
    return cpf_ok(digits) ? std::string() : cp1252("CPF com dígitos verificadores errados");
  // A CPF in a CNPJ's columns may carry the three leading zeros of the wider number.
  const bool ok = cpf_ok(digits) || cnpj_ok(digits) ||
                  (digits.size() == 14 && digits.substr(0, 3) == "000" && cpf_ok(digits.substr(3)));
  return ok ? std::string() : cp1252("CPF/CNPJ com dígitos verificadores errados");
}

}  // namespace

Value AuthorityRecord::get(std::string_view name) const {
  // An absent name gives nil, which text, number and date turn into an empty text, 0 or an empty
  // date. A misspelled name therefore reads as blank, and only get tells a missing field from a
  // true zero.
  for (const auto& [n, v] : fields)
    if (n == name) return v;
  return Value();
}
std::string AuthorityRecord::text(std::string_view name) const {
  const Value v = get(name);
  return v.is_text() ? v.as_text() : std::string();
}
double AuthorityRecord::number(std::string_view name) const {
  const Value v = get(name);
  return v.is_number() ? v.as_number() : 0;
}
Date AuthorityRecord::date(std::string_view name) const {
  const Value v = get(name);
  return v.is_date() ? v.as_date() : Date{};
}

// Stops at the first faulty field and returns no partial record. The text and document kinds are
// handled first because they accept a short line; the kinds after them need every column.
sys::Result<AuthorityRecord> read_record(std::string_view line, const RecordLayout& layout) {
  AuthorityRecord record;
  record.type = std::string(layout.type);
  const int length = static_cast<int>(line.size());
  for (const FieldLayout& f : layout.fields) {
    // A field of other codes or types than the record's is neither read nor checked.
    if (!field_present(layout, f, line)) continue;
    if (f.kind == FieldKind::text || f.kind == FieldKind::dos_text) {
      // With a line of 120 characters, a last of -10 ends the field at column 110. On a line too
      // short for that the end falls before first, and the value is empty instead of padded.
      const int last = f.last < 0 ? length + f.last : f.last;
      std::string value = last >= f.first ? text_columns(line, f.first, last) : std::string();
      // The check must see the bytes as the file holds them, so it comes before AJUS_CAR converts
      // them.
      if (const std::string why = text_byte_fault(value, f.kind == FieldKind::dos_text);
          !why.empty())
        return field_fault(f, why);
      if (f.kind == FieldKind::dos_text)
        value = PADR(AJUS_CAR(value), static_cast<int>(value.size()));
      // The name is stored as a view, so the text behind the layout's names must outlive the
      // record.
      record.fields.emplace_back(f.name, Value(value));
      continue;
    }
    // These numbers stay text, which keeps their leading zeros and the padding to the column
    // width.
    if (f.kind == FieldKind::digits || f.kind == FieldKind::cpf || f.kind == FieldKind::document) {
      const std::string value = text_columns(line, f.first, f.last);
      if (const std::string why = document_fault(value, f.kind); !why.empty())
        return field_fault(f, why);
      record.fields.emplace_back(f.name, Value(value));
      continue;
    }
    // A cut number would pass as a smaller one: an amount of 0000012345 is 123.45, but its first
    // eight digits alone would give 1.23. The check also keeps the substr below within the line.
    if (length < f.last) return field_fault(f, cp1252("cortado pelo fim da linha"));
    const std::string_view digits = line.substr(static_cast<std::size_t>(f.first - 1),
                                                static_cast<std::size_t>(f.last - f.first + 1));
    if (f.kind == FieldKind::day_month) {
      // Blanks or zeros mean that no date was given, and are stored as an empty date.
      if (all_of(digits, ' ') || all_of(digits, '0')) {
        record.fields.emplace_back(f.name, Value(Date{}));
        continue;
      }
      if (digits.size() != 4 || !all_digits(digits))
        return field_fault(f, cp1252("data com caracteres que não são dígitos"));
      // The columns hold only day and month; the year comes from CANOANTER, so with "23" there,
      // 3112 becomes 31 December 2023.
      const int base_year = 2000 + static_cast<int>(VAL(text_value(var::CANOANTER)));
      const Date day = make_date(base_year, std::stoi(std::string(digits.substr(2, 2))),
                                 std::stoi(std::string(digits.substr(0, 2))));
      if (day.empty()) return field_fault(f, cp1252("data impossível"));
      record.fields.emplace_back(f.name, Value(day));
      continue;
    }
    if (f.kind == FieldKind::date) {
      if (all_of(digits, ' ') || all_of(digits, '0')) {
        record.fields.emplace_back(f.name, Value(Date{}));
        continue;
      }
      // The length and digit checks come before the slices, so stoi gets only digits: 05032024
      // splits into day 05, month 03 and year 2024.
      if (digits.size() != 8 || !all_digits(digits))
        return field_fault(f, cp1252("data com caracteres que não são dígitos"));
      const int day = std::stoi(std::string(digits.substr(0, 2)));
      const int month = std::stoi(std::string(digits.substr(2, 2)));
      const int year = std::stoi(std::string(digits.substr(4, 4)));
      if (!valid_date(year, month, day)) return field_fault(f, cp1252("data impossível"));
      record.fields.emplace_back(f.name, Value(make_date(year, month, day)));
      continue;
    }
    // Blank columns fail here too: an empty amount must be written as zeros.
    if (!all_digits(digits))
      return field_fault(f, cp1252("valor com caracteres que não são dígitos"));
    double n = 0;
    // The digits are gathered as a whole number and divided once, which avoids adding up rounded
    // fractions: 0001234567 as an amount gives 1234567, then 12345.67.
    for (char c : digits) n = n * 10 + (c - '0');
    switch (f.kind) {
      case FieldKind::amount: n /= 100; break;
      case FieldKind::tenths: n /= 10; break;
      case FieldKind::ten_thousandths: n /= 10'000; break;
      case FieldKind::millionths: n /= 1'000'000; break;
      case FieldKind::hundred_millionths: n /= 100'000'000; break;
      default: break;
    }
    record.fields.emplace_back(f.name, n);
  }
  return record;
}

sys::Result<std::vector<AuthorityRecord>> read_authority_file(const std::string& path,
                                                              std::string_view name,
                                                              FileForm form) {
  // Only a regular file is read: a folder or FIFO at the name is refused, named.
  const sys::Result<std::string> whole = sys::read_file(path);
  std::istringstream in(whole ? whole.value() : std::string());
  const auto fault = [&](int line, std::string_view type, std::string why) {
    return sys::Failure{cp1252("Arquivo ") + std::string(name) + cp1252(", linha ") +
                        std::to_string(line) + cp1252(", registro ") + std::string(type) + ", " +
                        why};
  };
  if (!whole)
    return sys::Failure{cp1252("Erro de leitura do arquivo ") + std::string(name) + " (" +
                        whole.message() + ")"};
  std::vector<AuthorityRecord> records;
  std::string line;
  int number = 0;
  std::string previous;
  bool ended = false;
  const sys::Failure type_fault = {cp1252("campo Tipo do registro (colunas 1-2): ")};
  const bool ordered = form == FileForm::declaration || form == FileForm::prefilled;
  const int header_lines = form == FileForm::prefilled ? 2 : ordered ? 1 : 0;
  while (std::getline(in, line)) {
    ++number;
    // A carriage return left in place would lengthen the line by one and shift the fields measured
    // from its end.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const bool header = number <= header_lines;
    std::string type = header ? std::string(kHeaderType) : LEFT(line, 2);
    if (ordered && !header) {
      // Types compare as text and may repeat: 16, 17, 17, 20 passes, while 17 after 20 is a fault.
      // The first record after the header is not compared.
      if (!previous.empty() && previous != std::string(kHeaderType) && type < previous)
        return fault(number, type,
                     type_fault.message + cp1252("fora da ordem crescente (depois do registro ") +
                         previous + ")");
      previous = type;
    } else if (header) {
      previous = type;
    }
    // Stays null for a type without a layout; the line still yields a record, with its type and
    // number but no fields.
    const RecordLayout* layout = nullptr;
    switch (form) {
      case FileForm::declaration:
      case FileForm::prefilled:
        // The two header lines of a pre-filled declaration are its own: passed over.
        layout = header && form == FileForm::prefilled ? nullptr : declaration_layout(type);
        break;
      case FileForm::companion: layout = companion_layout(type); break;
      case FileForm::carne_leao:
        // A dated work-income record holds a letter at its third column.
        if (type == "03" && line.size() > 2 && !is_digit(static_cast<unsigned char>(line[2])))
          layout = carne_leao_layout("03D");
        else
          layout = carne_leao_layout(type);
        break;
      case FileForm::cash_book:
        // No header lines are counted for this form, so the first line gets its header type here,
        // whatever it begins with.
        if (number == 1) type = std::string(kHeaderType);
        layout = cash_book_layout(type);
        break;
    }
    AuthorityRecord record;
    if (layout) {
      sys::Result<AuthorityRecord> read = read_record(line, *layout);
      // The record is named as the line writes it: a header by its first two characters.
      if (!read) return fault(number, LEFT(line, 2), read.message());
      record = std::move(read).value();
    }
    // Replaces the type read_record took from the layout, so a line read through "03D" is still
    // typed "03".
    record.type = type;
    record.line = number;
    records.push_back(std::move(record));
    // The other two forms have no closing type and run to the end of the file. The closing record
    // is itself kept, and lines after it are not read.
    const std::string_view end = ordered ? kTrailerType : form == FileForm::companion ? "TC" : "";
    if (!end.empty() && type == end) {
      ended = true;
      break;
    }
  }
  if (ordered && !ended)
    return fault(number + 1, kTrailerType,
                 type_fault.message + cp1252("o arquivo termina sem o registro T9"));
  return records;
}

}  // namespace kv
