// The small forms that a grid cell opens instead of its own input: the exempt retirement
// of people aged 65 or more (two amounts of an income row) and the alimony beneficiary
// (name, deed and court decision of a beneficiary row). Each copies the row's fields into
// variables of its own, reads them in a framed window and writes them back when confirmed.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "fields/rules.h"

namespace kv {
namespace dbf {
class Table;
}

// One input of a row form, at a position inside the form's window.
struct FormField {
  int row;
  int col;
  std::string field;
  std::string picture = {};
  std::function<bool()> valid = {};
  std::function<bool()> when = {};
  // A one-letter answer: the letters it takes and what another key is told (Get::choices).
  std::string choices = {};
  std::string refusal = {};
};
// The field as a yes/no answer ("S" or "N", ESIMOUNAO's words for any other key).
FormField yes_no_answer(FormField field);

// Reads fields of the current row of a table in a framed window (rows top..bottom,
// columns left..right), over variables of the form's own that hold the row's fields; the
// fields named in kept (filled by the checks, not typed) are copied as well. When the read
// is confirmed, or whatever ended it with always_write, `after` runs and the fields are
// written back under the row's lock. False when nothing was written or the write failed.
struct FormWindowRect {
  int top, left, bottom, right;
  bool framed = true;  // false: the caller has drawn the form's labels there already
};
bool table_row_form(dbf::Table& table, FormWindowRect window, const std::vector<FormField>& fields,
                    const std::vector<std::string>& kept = {}, bool always_write = false,
                    const std::function<void()>& after = {});

// Draws the open inputs of the read in progress again as they stand, for a form whose
// labels were drawn again under it while it reads.
void show_open_inputs();

// Reads the fields of the cell's row in a framed window (rows top..bottom, columns
// left..right) and writes them back under the row's lock, with the fields named in kept
// (filled by the checks, not typed). False when left with Esc or when the write fails.
bool row_form(CellEdit& edit, int top, int left, int bottom, int right,
              const std::vector<FormField>& fields, const std::vector<std::string>& kept = {});

// The accumulated-income form (frame 1 of MTELA1) names both taxations on the row of the
// answer, "Ajuste Anual" before it and "Exclus.Fonte" after it: the letter after
// "Exclus.Fonte" is the opposite of the answer ("N" beside "S", "S" beside "N"), blank while
// the answer is neither.
void show_other_taxation(std::string_view answer);

// The exempt-retirement form of screens 1 and 2; the cell takes I1_17 afterwards.
bool exempt_retirement_form(CellEdit& edit);
// The alimony-beneficiary form of screen 3 (rows of code 98 or 99).
bool beneficiary_form(CellEdit& edit);

}  // namespace kv
