// The page vocabulary of the declaration printout: the page state (the next line QLIN,
// the page length NROLINHAS and the dividing lines), writes at the current line, the end
// of a page and the pictures every page prints its amounts, CPFs, CNPJs and dates with.
// The pages write through the one print device, so the rules of positions hold: a write
// at a line above the device's current row starts a new page.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

#include "rt/value.h"

namespace kv {

struct PageState {
  int qlin = 0;          // QLIN: the next line of the page
  int nrolinhas = 60;    // NROLINHAS: the page length
  std::string lin_div1;  // LIN_DIV1, normal pitch (80 or 79 dashes)
  std::string lin_div2;  // LIN_DIV2, condensed (135 or 132)
  std::string lin_div3;  // LIN_DIV3, condensed (105)
  // The company-income rows being listed: 'J' the holder's, 'D' the dependants'; the
  // continuation header of kind 1 names them.
  char income_kind = 'J';
};

// The running totals a page header closes a page with: the company income (header kind
// 1), the assets (3) and the debts (4). The sections clear and add to them.
struct Subtotals {
  double i1_4 = 0, i1_5 = 0, i1_6 = 0, i1_7 = 0;  // income, tax withheld, social security, 13th
  double i7_3 = 0, i7_4 = 0;                      // assets: previous year, this year
  double i8_3 = 0, i8_4 = 0, i8_7 = 0;            // debts: previous year, this year, paid
};

// The layout state of one print job: its page state, the running totals of its page ends
// and what its sections carry from one page to the next (the column heads of page 3, the
// cash book's ledger, the rural record being printed ...), each section's own struct made
// on first use. A print run owns one (ReportScope) and the pages reach it through
// report_sheet(), so no report sees what an earlier job left behind.
class ReportSheet {
 public:
  PageState page;
  Subtotals totals;

  template <class T>
  T& part() {
    std::shared_ptr<void>& slot = parts_[std::type_index(typeid(T))];
    if (!slot) slot = std::make_shared<T>();
    return *static_cast<T*>(slot.get());
  }

 private:
  std::unordered_map<std::type_index, std::shared_ptr<void>> parts_;
};

// A print job's sheet: a fresh one, with the dividing lines of the terminal's destination
// (NOMEIMP) and the page length of the print defaults, is the sheet of every page written
// while this object lives; the sheet of before comes back afterwards.
class ReportScope {
 public:
  ReportScope();
  ~ReportScope();
  ReportScope(const ReportScope&) = delete;
  ReportScope& operator=(const ReportScope&) = delete;
  ReportSheet& sheet() { return sheet_; }

 private:
  ReportSheet sheet_;
  ReportSheet* previous_;
};

// The sheet of the job being printed; outside a job (a page printed on its own) the
// Runtime's own one.
ReportSheet& report_sheet();
// Its page state and its running totals.
PageState& page();
Subtotals& subtotals();

// Sets the dividing lines for the destination: "NAO DOS" takes 80, 135 and 105 dashes,
// any other destination 79, 132 and 105; NROLINHAS from the print defaults.
void set_dividing_lines(std::string_view destination);

// Writes text (in the print file's code page) at line QLIN, column col; QLIN stays.
void put_at(int col, std::string_view text);
// Writes text at line QLIN, column col, and goes to the next line.
void put_line(int col, std::string_view text);
// One line that is only a pitch byte and a text: STRING0 (pitch 0) or STRING1 (pitch 1)
// at column 0 followed by the text; then the next line. put_pitch_line(1, page().lin_div2)
// is the "STRING1 LIN_DIV2" of a condensed section.
void put_pitch_line(int pitch, std::string_view text);
// A blank line: QLIN goes on without a write.
void skip_lines(int n = 1);
// Ends the page: a blank at line QLIN, QLIN 0 and an empty text at row 0, which makes the
// device start a new page at the next write.
void end_page();

// The column line of the payments, printed by their section and its continuation header.
std::string payment_columns();

// Pictures of the printout. Each gives the same width whatever the value, blank when zero.
std::string money14(double v);                   // "@Ez 999,999,999.99", 14 characters
std::string money15(double v);                   // "@EZ 9999,999,999.99", 15 characters
std::string cpf_text(std::string_view digits);   // "@R 999.999.999-99"
std::string cnpj_text(std::string_view digits);  // "@r 99.999.999/9999-99"
std::string date_text(const Value& date);        // "@D": dd/mm/yyyy, blanks when empty

// The open declaration's values as the pages print them: a number as it is; a text without
// its trailing blanks (the padding of a field carries nothing and would run over the next
// column of the line); an answer "S" whatever its blanks. Short names, so they keep to a
// namespace of their own that a page takes them from.
namespace page_values {
double num(std::string_view name);
std::string txt(std::string_view name);
bool yes(std::string_view name);
}  // namespace page_values

}  // namespace kv
