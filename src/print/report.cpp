// The pages of the print run: FOLHA and the registered report printer.
#include "print/report.h"

#include <utility>

#include "toolkit/pending.h"

namespace kv {
namespace {

ReportPrinter& report_printer() {
  static ReportPrinter printer;
  return printer;
}

bool pages_told = false;
bool reports_told = false;

}  // namespace

bool FOLHA(int) {
  if (!pages_told) show_not_available("as páginas da declaração");
  pages_told = true;
  return false;
}

void set_report_printer(ReportPrinter printer) { report_printer() = std::move(printer); }

bool print_report_kind(int report_kind) {
  if (report_printer()) return report_printer()(report_kind);
  if (!reports_told) show_not_available("os relatórios e cartas");
  reports_told = true;
  return false;
}

void reset_report_notices() {
  pages_told = false;
  reports_told = false;
}

}  // namespace kv
