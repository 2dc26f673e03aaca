// The office's own reports printed from the print selection: the warnings and personal
// notes of a taxpayer and the fee list of the folder.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "print/labels.h"

namespace kv {

// The warnings and notes of the loaded taxpayer (his rows of the findings copy): 1 all,
// 2 the warnings, 3 the notes, 4 the notes with the OK column filled. Nothing for a
// taxpayer without rows; afterwards the next output starts a new page.
void ANOTE_ESP(int selection);
// Their page title: 0 the warnings, 1 the notes.
void TITU_AVIS(int which);
// The warning lines; the note lines (only_ok 1: only those with the OK column filled).
void IMP_AVISO();
void IMP_NOTAS(int only_ok);

// The running totals of the fee list: declarations made (time recorded) and not made,
// time, size, computed and agreed fees of all, and the size and fees of those made (the
// averages are over the declarations made).
struct FeeTotals {
  int made = 0;
  int not_made = 0;
  double seconds = 0, bytes = 0, computed = 0, agreed = 0;
  double made_bytes = 0, made_computed = 0, made_agreed = 0;
};
// The fee list of the current folder's master in name order (only the marked taxpayers
// when the marked ones or a group are printed): per taxpayer the time and size spent,
// their costs, the computed and the agreed fee, totals at each page end, and the
// averages over the declarations made. False when the master cannot be read.
bool FAZ_PRECO();
// The totals block of the fee list.
void TOTALDEC(const FeeTotals& totals);

// The answers of a cadastre run: model (1 address labels, 2 the list), order (1 CPF, 2
// name, 3 status, 4 birth month, 5 tax, 6 agreed fee), status range, tax filter (1 any, 2
// exempt, 3 refunds, 4 tax to pay), the birth months of order 4 (QUEMES 1 all, 2 one, 3 a
// range), short or full list, whether the portal credentials print, and for labels the
// condensed pitch.
struct CadastreRun {
  int model = 2;
  int order = 1;
  bool all_statuses = true;
  int first_status = 1, last_status = 99;
  int tax = 1;
  int months = 1, first_month = 1, last_month = 12;
  bool short_form = false;
  bool credentials = false;
  bool condensed = true;
  LabelGeometry labels;
  bool one = false;
  int count = 0;
};

// The cadastre of these taxpayers (folder by folder for a run over every folder), with
// the answers of the run: labels, short lines or full entries, in the chosen order, the
// status range, tax filter and birth months applied; the count at the end of a list.
// False, after saying so, when nobody was printed.
struct RunTaxpayer;
bool print_cadastre(CadastreRun run, const std::vector<RunTaxpayer>& taxpayers);
// The cadastre of the run: the questions (label settings, order, months, statuses, tax,
// form; the credentials question of the full list, once), then the cadastre.
bool IMPR_CAD(const std::vector<RunTaxpayer>& taxpayers);

// The income-statement forms of the loaded taxpayer from the payroll statements of the
// program folder, one a page. False, after saying so, when the table was never made.
bool FAZ_COMPROV();
// Whether the payroll statements were ever imported into the program folder; when not,
// says so (a run asks it once, before its first taxpayer).
bool payroll_statements_made();

// The reports that list the folder's taxpayers themselves: the run prints them once,
// without loading a taxpayer (the fee list, the cadastre and the media labels).
bool runs_once_per_run(int report_kind);
// Prints one of them for the run's taxpayers; false when nothing was printed.
bool print_once_per_run(int report_kind, const std::vector<RunTaxpayer>& taxpayers);

// Dispatcher kinds 9, 11, 12 and 13 and report kinds 9, 11 and 13 of the print run: true
// when the kind is one of these reports; `printed` tells whether anything was.
bool office_section(int dispatcher_kind, bool& printed);
bool office_report(int report_kind, bool& printed);

// Shared by the office reports: a phone in its picture (blank when none), the names of
// the statuses (read once), the name of the taxpayer folder (the last name of LOCARQ).
std::string office_phone(const std::string& digits);
std::map<int, std::string> status_names();
std::string taxpayer_folder_name();

}  // namespace kv
