// The report pages of the print run: the declaration's dispatcher FOLHA and the report
// kinds of the reports-and-letters subsystem, reached through one registered printer.
#pragma once

#include <functional>

namespace kv {

// The declaration printout's page of dispatcher kind n for the loaded taxpayer. Its
// pages are not built in this version: it says so (once per run, see
// reset_report_notices) and writes nothing; false.
bool FOLHA(int kind);

// The report kinds (QUEIMP) other than the declaration printout go to the printer the
// reports-and-letters subsystem registers; without one the run says the report is not
// built yet (once per run) and writes nothing.
using ReportPrinter = std::function<bool(int report_kind)>;
void set_report_printer(ReportPrinter printer);
bool print_report_kind(int report_kind);

// A new run shows each "not built yet" notice again.
void reset_report_notices();

}  // namespace kv
