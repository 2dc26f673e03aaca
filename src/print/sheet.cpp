// The page state and the writes of the declaration printout.
#include "print/sheet.h"

#include <string>

#include "print/device.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/picture.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "workspace/declaration.h"

namespace kv {

namespace {

// Which sheet the pages write on: the one a running job installed, else the Runtime's.
struct SheetSlot {
  // Not owned: it points at the sheet_ inside the innermost live ReportScope, and is null outside
  // a job, when own serves instead.
  ReportSheet* installed = nullptr;
  ReportSheet own;
};
SheetSlot& slot() { return RT().state<SheetSlot>(); }

}  // namespace

// The sheet of before is remembered before the new one is installed, so scopes can nest. The
// dividing lines come last because set_dividing_lines writes through page(), which must already
// reach this job's sheet and not the earlier one.
ReportScope::ReportScope() : previous_(slot().installed) {
  slot().installed = &sheet_;
  set_dividing_lines(ALLTRIM(text_value(var::NOMEIMP)));
}

// Nested scopes must end in the reverse order of their start, since each puts back the pointer it
// found.
ReportScope::~ReportScope() { slot().installed = previous_; }

ReportSheet& report_sheet() {
  SheetSlot& s = slot();
  return s.installed ? *s.installed : s.own;
}

PageState& page() { return report_sheet().page; }
Subtotals& subtotals() { return report_sheet().totals; }

void set_dividing_lines(std::string_view destination) {
  PageState& p = page();
  const bool file_only = destination == "NAO DOS";
  p.lin_div1.assign(file_only ? 80 : 79, '-');
  p.lin_div2.assign(file_only ? 135 : 132, '-');
  p.lin_div3.assign(105, '-');
  p.nrolinhas = int_value(var::NROLINHAS, 60);
  // A page length of 10 or less is not used: 8 becomes 60, while 11 stays 11.
  if (p.nrolinhas <= 10) p.nrolinhas = 60;
}

void put_at(int col, std::string_view text) { print_device().print_at(page().qlin, col, text); }

void put_line(int col, std::string_view text) {
  put_at(col, text);
  ++page().qlin;
}

void put_pitch_line(int pitch, std::string_view text) {
  std::string line(1, pitch == 1 ? kCondensedPitch : kNormalPitch);
  line.append(text);
  put_line(0, line);
}

void skip_lines(int n) { page().qlin += n; }

void end_page() {
  PageState& p = page();
  print_device().print_at(p.qlin, 0, " ");
  p.qlin = 0;
  print_device().print_at(0, 0, "");
}

// Every amount of a printout goes through these: the pictures are parsed once.
std::string money14(double v) {
  static const Picture picture = parse_picture("@Ez 999,999,999.99");
  return TRANSFORM(Value(v), picture);
}
std::string money15(double v) {
  static const Picture picture = parse_picture("@EZ 9999,999,999.99");
  return TRANSFORM(Value(v), picture);
}
std::string cpf_text(std::string_view digits) {
  return TRANSFORM(Value(std::string(digits)), "@R 999.999.999-99");
}
std::string cnpj_text(std::string_view digits) {
  return TRANSFORM(Value(std::string(digits)), "@r 99.999.999/9999-99");
}
std::string date_text(const Value& date) {
  // A value that is not a date prints like an empty one: ten blanks, the width of dd/mm/yyyy, so
  // that every row of a date column keeps the same width.
  if (!date.is_date() || date.as_date().empty()) return std::string(10, ' ');
  return TRANSFORM(date, "@D");
}

namespace page_values {
double num(std::string_view name) { return declaration().number(name); }
std::string txt(std::string_view name) { return RTRIM(declaration().text(name)); }
bool yes(std::string_view name) { return ALLTRIM(declaration().text(name)) == "S"; }
}  // namespace page_values

}  // namespace kv
