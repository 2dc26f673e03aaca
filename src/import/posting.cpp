// The few ways the posters write into the taxpayer's working copies.
#include "import/posting.h"

#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/text.h"
#include "storage/docnum.h"
#include "storage/structures.h"

namespace kv::imp {

std::string fit(int table, std::string_view field, const std::string& text) {
  const TableDef* def = table_structure(table);
  const int at = def ? field_position(*def, field) : -1;
  // An unknown table or field gives the text back unpadded and uncut, so a result of full width is
  // not guaranteed.
  if (at < 0) return text;
  return PADR(text, def->fields[static_cast<std::size_t>(at)].width);
}

std::string fit(const dbf::Table& t, std::string_view field, const std::string& text) {
  const int at = t.field_index(field);
  return at < 0 ? text : PADR(text, t.field_info(at).width);
}

std::string punctuated(const std::string& number) {
  // Blanks are trimmed first, so a field holding only spaces counts as blank and never reaches
  // contaponto.
  const std::string digits = ALLTRIM(number);
  if (digits.empty()) return {};
  return contaponto(digits).text;
}

dbf::Table* copy_or_note(Post& p, int table) {
  dbf::Table* t = p.d.copy(table);
  if (!t) p.notes.push_back(cp1252("As cópias de trabalho não estão abertas"));
  return t;
}

bool fail_copy(dbf::Table& t, std::vector<std::string>& notes) {
  // The engine words its messages in code page 850; the notes are Windows-1252.
  notes.push_back(cp850_to_cp1252(t.error().message));
  // The constant false lets a caller write "done || fail_copy(...)": the note is added only when
  // the step failed, and the caller's result stays false.
  return false;
}

bool empty_copy(dbf::Table& t, std::vector<std::string>& notes) {
  // The deletion stops at the first row that fails, and the rows before it stay deleted.
  return delete_rows(t, notes, [](dbf::Table&) { return true; });
}

bool append_row(dbf::Table& t, const std::string& cpf, const dbf::RowWrite& row,
                std::vector<std::string>& notes) {
  // The row is written once, with its values, its count and its order entries together.
  const bool appended = t.append([&] { return t.put("CPF", Value(cpf)) && t.write(row); });
  return appended || fail_copy(t, notes);
}

bool write_row(dbf::Table& t, const dbf::RowWrite& row, std::vector<std::string>& notes) {
  return t.write(row) || fail_copy(t, notes);
}

// The scan runs to the end, so of two items for one field the later wins; with no match the
// default Value comes back.
Value item_of(const dbf::RowWrite& row, std::string_view field) {
  Value v;
  for (const auto& it : row.items())
    if (it.field == field) v = it.value;
  return v;
}

Date first_of_month(int month) {
  // The variable holds the year without its century: "23" gives 2000 + 23 = 2023.
  const int base_year = 2000 + static_cast<int>(VAL(text_value(var::CANOANTER)));
  return make_date(base_year, month, 1);
}

}  // namespace kv::imp
