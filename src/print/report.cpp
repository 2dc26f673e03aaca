// The report dispatcher and the printers of the report kinds outside the declaration
// printout.
#include "print/report.h"

#include <utility>

#include "print/folha.h"
#include "print/letters.h"
#include "print/office_reports.h"
#include "print/rural.h"
#include "print/statements.h"
#include "rt/named.h"
#include "rt/names.h"

namespace kv {
namespace {

ReportPrinter& report_printer() {
  static ReportPrinter printer;
  return printer;
}

SectionPrinter& section_printer() {
  static SectionPrinter printer;
  return printer;
}

}  // namespace

bool FOLHA(int kind) {
  if (!begin_section(kind)) return false;
  switch (kind) {
    case 1: PAGINA1(kind); break;
    case 2: PAGINA2(kind); break;
    case 3: PAGINA3(kind); break;
    case 4: PAGINA4(kind); break;
    case 5: PAGINA5(kind); break;
    case 16: usage_report(); break;
    case 17: individuals_income(); break;
    case 18: declaration_history(); break;
    default:
      // The statements, letters, notes, cash books and the other reports of kinds 6 to 15.
      if (kind < 1 || kind > 18 || !print_section_kind(kind)) return false;
      break;
  }
  return !flag_value(var::CAN_IMP);
}

void set_report_printer(ReportPrinter printer) { report_printer() = std::move(printer); }

bool print_report_kind(int report_kind) {
  if (const auto printed = print_statement_report(report_kind)) return *printed;
  if (report_printer()) return report_printer()(report_kind);
  if (bool printed = false; office_report(report_kind, printed)) return printed;
  if (bool printed = false; rural_report(report_kind, printed)) return printed;
  if (bool printed = false; letter_report(report_kind, printed)) return printed;
  return false;  // every report kind of the print run has its printer above
}

void set_section_printer(SectionPrinter printer) { section_printer() = std::move(printer); }

bool print_section_kind(int dispatcher_kind) {
  if (const auto printed = print_statement_section(dispatcher_kind)) return *printed;
  if (section_printer()) return section_printer()(dispatcher_kind);
  if (bool printed = false; office_section(dispatcher_kind, printed)) return printed;
  if (bool printed = false; rural_section(dispatcher_kind, printed)) return printed;
  if (bool printed = false; letter_section(dispatcher_kind, printed)) return printed;
  return false;  // every kind of the dispatcher's table has its printer above
}

bool print_gain_statement(int gain_number) { return print_capital_gain(gain_number); }

}  // namespace kv
