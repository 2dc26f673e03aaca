// The office's own reports printed from the print selection: the warnings and personal
// notes of a taxpayer and the fee list of the folder.
#pragma once

#include <string>
#include <vector>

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

// The answers of a cadastre run: order (1 CPF, 2 name, 3 status, 4 birth month, 5 tax,
// 6 agreed fee), status range, tax filter (1 any, 2 exempt, 3 refunds, 4 tax to pay),
// short or full form, and whether the portal credentials print.
struct CadastreRun {
  int order = 1;
  bool all_statuses = true;
  int first_status = 1, last_status = 99;
  int tax = 1;
  bool short_form = false;
  bool credentials = false;
  bool one = false;
  int count = 0;
};

// The cadastre list (model 2) of these taxpayers of the current folder, with the answers of
// the run: short lines or full entries, in the chosen order, the status range and tax
// filter applied; the count at the end. False when nobody was printed.
bool print_cadastre(CadastreRun run, const std::vector<std::string>& cpfs);
// The cadastre of the run: the questions (several taxpayers), the credentials question
// of the full list, then the list.
bool IMPR_CAD(const std::vector<std::string>& cpfs);

// The reports that list the folder's taxpayers themselves: the run prints them once,
// without loading a taxpayer (the fee list and the cadastre).
bool runs_once_per_run(int report_kind);
// Prints one of them for the run's taxpayers (the cadastre's labels are not built yet and
// say so); false when nothing was printed.
bool print_once_per_run(int report_kind, const std::vector<std::string>& cpfs);

// Dispatcher kinds 9 and 11 and report kinds 9 and 11 and report kind 9 of the print run: true when the kind is one of
// these reports; `printed` tells whether anything was.
bool office_section(int dispatcher_kind, bool& printed);
bool office_report(int report_kind, bool& printed);

}  // namespace kv
