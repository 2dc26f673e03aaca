// The report kinds of the reports-and-letters subsystem, reached from the print run and
// from the declaration printout's dispatcher through printers that subsystem registers.
#pragma once

#include <functional>

namespace kv {

// The report kinds (QUEIMP) other than the declaration printout go to the printer the
// reports-and-letters subsystem registers; without one the run says the report is not
// built yet (once per run) and writes nothing.
using ReportPrinter = std::function<bool(int report_kind)>;
void set_report_printer(ReportPrinter printer);
bool print_report_kind(int report_kind);

// The dispatcher kinds 6 to 15 of FOLHA (capital-gain and variable-income statements,
// letter, notes, cash books, fees, income statements, media labels, rural pages) go to
// the printer registered for them; without one the dispatcher says they are not built
// yet (once per run) and writes nothing. False when nothing was printed.
using SectionPrinter = std::function<bool(int dispatcher_kind)>;
void set_section_printer(SectionPrinter printer);
bool print_section_kind(int dispatcher_kind);

// One capital-gain statement of the loaded taxpayer (the gain of this number), printed in
// the closing sections of a whole declaration, goes to the printer registered for it;
// without one it is told as the dispatcher kinds are (the same notice, once per run).
using GainStatementPrinter = std::function<bool(int gain_number)>;
void set_gain_statement_printer(GainStatementPrinter printer);
bool print_gain_statement(int gain_number);

// A new run shows each "not built yet" notice again.
void reset_report_notices();

}  // namespace kv
