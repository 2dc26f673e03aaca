// Record layouts of the authority program's declaration and receipt files: fixed-width
// text lines whose first two characters are the record type. Each record type read here
// is one row of the layout table (its fields: name, first and last column counting from
// 1, kind); the reader walks it to turn a line into a typed record, and the tests walk
// the same rows to write their fixture lines.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace kv {

// How a field's columns are read.
enum class FieldKind : char {
  text,                // kept as it is (cut short by the line: blanks); a control byte is a fault
  dos_text,            // the same, then from the Windows to the screen's code page (AJUS_CAR);
                       // a byte Windows-1252 leaves undefined is a fault
  amount,              // digits in hundredths (cents, percentages): the number divided by 100
  tenths,              // digits in tenths: divided by 10
  count,               // digits: the number itself
  date,                // ddmmyyyy; blanks or zeros are the empty date
  ten_thousandths,     // digits divided by 10,000 (exchange rates)
  millionths,          // digits divided by 1,000,000 (percentages, weighted costs)
  hundred_millionths,  // digits divided by 100,000,000 (reduction factors)
  day_month,           // ddmm of the base year (the year before the exercise); zeros: empty
  digits,              // a text of digits (receipt numbers); blanks: empty
  cpf,                 // a CPF: 11 digits with their check digits; blanks: empty
  document,            // a CPF or a CNPJ (11 or 14 digits) with its check digits; blanks: empty
};

// A field's columns; last < 0 reads up to the line's length less -last columns. Its label
// is the field's name as the declaration's form shows it (UTF-8), the name every refusal
// of the field gives; `name` is the reader's and the poster's only. A field the records
// hold for some of their codes or types only is read, and checked, only for those: `when`
// names the record's field that decides (a field of the same layout) and `values` its
// values that have the field, separated by "|" (digits compare by their number, "!"
// before the list: every value but those). An unread field is absent from the record
// (nil).
struct FieldLayout {
  std::string_view name;
  int first;
  int last;
  FieldKind kind;
  std::string_view label;
  std::string_view when = {};
  std::string_view values = {};
};

struct RecordLayout {
  std::string_view type;  // "16", "27", "RC"; "HD" is the header, the file's first line
                          // (a refusal names a record by the type the line itself holds)
  std::span<const FieldLayout> fields;
};

// Whether the line's record has the field (its condition, when it has one, holds).
bool field_present(const RecordLayout& layout, const FieldLayout& field, std::string_view line);

// The header (first line of a declaration file): its "type" is not in its columns.
inline constexpr std::string_view kHeaderType = "HD";
inline constexpr std::string_view kTrailerType = "T9";

// The layouts of the declaration records read and of the receipt companion's records;
// nullptr for a type whose records are passed over.
const RecordLayout* declaration_layout(std::string_view type);
const RecordLayout* companion_layout(std::string_view type);
std::span<const RecordLayout> declaration_layouts();
std::span<const RecordLayout> companion_layouts();

// The old carnê-leão export: "01" the taxpayer, "02" a month, "03" work income by payer
// ("03D" the same record dated, when its third column holds a letter).
const RecordLayout* carne_leao_layout(std::string_view type);
std::span<const RecordLayout> carne_leao_layouts();
// The transmitted declaration's history fields: its header ("HD", and "HD2020" for base
// year 2020, whose totals stand 13 columns further on) and the tax computation of the
// older layout ("18") or the newer ("20").
const RecordLayout* history_layout(std::string_view type);
std::span<const RecordLayout> history_layouts();
// The rural cash book's export or backup: "03" entries, "04" monthly totals, "07"
// properties ("HD" its first line).
const RecordLayout* cash_book_layout(std::string_view type);
std::span<const RecordLayout> cash_book_layouts();

}  // namespace kv
