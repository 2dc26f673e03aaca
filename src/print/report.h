// The report dispatcher FOLHA and the report kinds of the print run: the declaration
// printout's pages (folha.h) and the statements, letters, notes, cash books and office
// reports of this folder, each reached from here.
#pragma once

#include <functional>

namespace kv {

// Prints report kind n (1 to 18) for the loaded taxpayer; false when nothing could be
// printed (the job was abandoned, the kind is not one of 1 to 18, or its report printed
// nothing).
bool FOLHA(int kind);

// The report kinds (QUEIMP) other than the declaration printout go to a registered printer
// (the tests' hook) or to the reports and letters of this folder; a kind outside the print
// run's table writes nothing. False when nothing was printed.
using ReportPrinter = std::function<bool(int report_kind)>;
void set_report_printer(ReportPrinter printer);
bool print_report_kind(int report_kind);

// The dispatcher kinds 6 to 15 of FOLHA (capital-gain and variable-income statements,
// letter, notes, cash books, fees, income statements, media labels, rural pages) go to
// a registered printer or to the reports and letters of this folder; a kind outside the
// dispatcher's table writes nothing. False when nothing was printed.
using SectionPrinter = std::function<bool(int dispatcher_kind)>;
void set_section_printer(SectionPrinter printer);
bool print_section_kind(int dispatcher_kind);

// One capital-gain statement of the loaded taxpayer (the gain of this number), printed in
// the closing sections of a whole declaration: the statement of this folder.
bool print_gain_statement(int gain_number);

}  // namespace kv
