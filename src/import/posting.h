// What the posters of the authority's files share: the taxpayer's declaration being
// rebuilt, the import's mode, the notes of what went wrong, and the few ways a row is
// written into a working copy. Internal to the import.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dbf/table.h"
#include "import/reader.h"
#include "workspace/declaration.h"

namespace kv::imp {

struct Post {
  Declaration& d;
  int mode;  // 1 last year's declaration as the start of this one, 2 this year's
  std::vector<std::string>& notes;
  std::vector<std::string> cpfs_of_dependants;  // the NUMBER of each record 25, in order
  std::vector<int> dependant_numbers;
  int kind = 1;      // the import kind (1 to 11 as the import menu numbers them)
  std::string file;  // the file's name, for a fault found while posting
  // A yes/no question of the import (Windows-1252 lines), e.g. whether a child past the
  // age stays a dependant; without one the answer is no.
  std::function<bool(const std::vector<std::string>&)> ask = {};
};

// A text cut or padded to the width of the field of year table n, or of the table.
std::string fit(int table, std::string_view field, const std::string& text);
std::string fit(const dbf::Table& t, std::string_view field, const std::string& text);
// A CPF or CNPJ punctuated; blank stays blank.
std::string punctuated(const std::string& number);

// The working copy of year table n, or nullptr after a note that the copies are not open.
dbf::Table* copy_or_note(Post& p, int table);
bool fail_copy(dbf::Table& t, std::vector<std::string>& notes);
// Deletes every row of the working copy (the copy holds only the taxpayer's rows).
bool empty_copy(dbf::Table& t, std::vector<std::string>& notes);
// Deletes the copy's rows for which `mine` is true.
template <class Pred>
bool delete_rows(dbf::Table& t, std::vector<std::string>& notes, Pred mine) {
  t.clear_filter();
  for (std::int64_t r = 1; r <= t.record_count(); ++r) {
    t.go_to(r);
    if (!t.deleted() && mine(t) && !t.delete_row()) return fail_copy(t, notes);
  }
  return true;
}
// Appends a row to the working copy with the CPF and the fields given.
bool append_row(dbf::Table& t, const std::string& cpf, const dbf::RowWrite& row,
                std::vector<std::string>& notes);
// Writes the fields into the copy's current row.
bool write_row(dbf::Table& t, const dbf::RowWrite& row, std::vector<std::string>& notes);
Value item_of(const dbf::RowWrite& row, std::string_view field);

// The line number (I7_0, I8_0) of the row at `position` (from 1) of a taxpayer's assets or
// debts, as every importer writes it and as the save numbers them again: 10, 20, 30 ...;
// from the row whose tenfold would pass 9999 on, the plain position, so that the
// four-digit field never overflows.
inline double line_number(std::size_t position) {
  const double n = static_cast<double>(position);
  return n * 10 < 9999 ? n * 10 : n;
}

// The base year's first day of a month (the base year is the year before the exercise).
Date first_of_month(int month);

// The posters of the records the declaration hands over, each given the records of its
// range in file order. False after a note.
bool CONV_GANHO(Post& p, const std::vector<const AuthorityRecord*>& records);
bool CONV_RURAL(Post& p, const std::vector<const AuthorityRecord*>& records);
// Records 22: `only` 1 in the income-only import (which refuses last year's file), 0
// inside a declaration import (which passes last year's over).
bool BUSCA_RENPF(Post& p, const std::vector<const AuthorityRecord*>& records, int only);
bool BUSCA_RENLC(Post& p, const std::vector<const AuthorityRecord*>& records);
// The old carnê-leão export and the rural cash book, whole.
bool CONV_LEAO(Post& p, const std::vector<AuthorityRecord>& records);
bool LCXRURAL(Post& p, const std::vector<AuthorityRecord>& records);

}  // namespace kv::imp
