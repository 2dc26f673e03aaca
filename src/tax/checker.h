// The consistency checker of the open declaration: every check over its values and working
// copies, each problem recorded as a pending finding (message code, text, and the page,
// record, option and column where it is), the counts by severity and the verdict. It shows
// nothing: the findings go into a table through a recorder, the verdict comes back as data.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dbf/table.h"
#include "sys/result.h"
#include "tax/notice.h"

namespace kv::tax {

// Where a finding points: the declaration page, the record of the row in its working copy,
// the menu option of the page or grid, and the grid column.
struct Place {
  int page = 0;
  int record = 0;
  int option = 0;
  int column = 0;
};

// The severities of the message table: 1 error, 2 danger, 3 attention.
enum Grade : int { kError = 1, kDanger = 2, kAttention = 3 };

// The message table (54): the base text (code page 850, trimmed) and grade of each code.
class Messages {
 public:
  struct Message {
    std::string text;
    int grade = 0;
  };
  void add(int code, std::string text, int grade);
  // The message of a code; an unknown code has no text and no grade.
  Message of(int code) const;
  bool empty() const { return rows_.empty(); }
  // Reads every row of an open message table.
  static Messages from(dbf::Table& table);

 private:
  std::map<int, Message> rows_;
};

// The banks' list (table 55): which banks take the automatic debit of the quotas and which
// the deposit of a refund.
class Banks {
 public:
  void add(std::string_view number, bool debit, bool deposit);
  // True when the bank is listed and takes the debit (debit) or the deposit (otherwise).
  bool allows(std::string_view number, bool debit) const;
  bool empty() const { return rows_.empty(); }
  static Banks from(dbf::Table& table);

 private:
  std::map<std::string, std::pair<bool, bool>> rows_;
};

// Findings counted by severity in one run.
struct Counts {
  int errors = 0;
  int dangers = 0;
  int attentions = 0;
  bool any = false;  // LTEMERR: at least one finding recorded, counted or not
  int kinds() const { return (errors > 0) + (dangers > 0) + (attentions > 0); }
};

// Where the findings go. The checker and the authority-file import's asset pass record
// through this one call (MARCAERRO): the message code, the suffix completing its base
// text, whether the finding counts in the severity counts, and its place.
class Recorder {
 public:
  virtual ~Recorder() = default;
  virtual void MARCAERRO(int code, std::string_view suffix, bool count, Place where) = 0;
};

// The recorder over a findings table (the working copy of table 11, or the folder's table
// 11 for a check from the main menu): appends one row per finding for the taxpayer and
// counts it by its code's grade. A refused append does not stop the run: the first
// failure is kept for the caller to show.
class TableRecorder : public Recorder {
 public:
  // free_rows: rows of the table marked deleted that the new findings take again, in
  // their order, before any row is appended.
  TableRecorder(dbf::Table& findings, std::string cpf, const Messages& messages,
                std::vector<std::int64_t> free_rows = {})
      : findings_(findings),
        cpf_(std::move(cpf)),
        messages_(messages),
        free_rows_(std::move(free_rows)) {}
  void MARCAERRO(int code, std::string_view suffix, bool count, Place where) override;
  const Counts& counts() const { return counts_; }
  const sys::Status& failure() const { return failure_; }
  // Free rows that no finding took: still marked deleted.
  bool rows_left() const { return next_free_ < free_rows_.size(); }

 private:
  dbf::Table& findings_;
  std::string cpf_;
  const Messages& messages_;
  Counts counts_;
  sys::Status failure_;
  std::vector<std::int64_t> free_rows_;
  std::size_t next_free_ = 0;
};

// The text of a finding as stored: the trimmed base text of the code followed by the
// suffix, in lines of the 75 characters of the field, broken between words; the lines
// after the first are indented.
std::vector<std::string> finding_lines(const Messages& messages, int code, std::string_view suffix);

// Marks deleted the taxpayer's findings (every row of his CPF with a code other than 0)
// in a findings table held exclusively, and gives their record numbers; personal notes
// (code 0) stay.
sys::Result<std::vector<std::int64_t>> mark_findings_deleted(dbf::Table& findings,
                                                             std::string_view cpf);
// The same, and the table packed.
sys::Status clear_findings(dbf::Table& findings, std::string_view cpf);

// What one run learns of the dependants and the assets and the later checks read: the
// CPFs of the dependants with codes below 98 (ADEP), their count (NRO_DEP), whether a
// spouse is among them (CDECCONJ), and from the asset pass the assets that call for
// living expenses and the total of the assets abroad.
struct RunState {
  std::vector<std::string> dependant_cpfs;
  int dependants = 0;
  int dependant_rows = 0;  // every row of the dependants' table, alimony included
  bool spouse = false;
  int living_assets = 0;
  double abroad = 0;
};

// The dependants' part of the run state, read from the dependants' copy.
RunState dependants_state();

// The asset pass over the assets' copy of the open declaration from its current row on.
// Mode 0 inside a check run (every check), mode 1 from the authority-file import (the
// completeness marks, the bank and crypto rules and the dependant-asset test only).
// Updates each row's completeness mark JA_FEZ and marks as abroad the rows with a foreign
// country.
void CONFER_BEM(int mode, Recorder& recorder, RunState& state);

// The family-member test of the current asset row: its description names a child, a
// spouse or a dependant and no dependant's CPF is set; records the finding when it fires.
bool PROC_DEP(Recorder& recorder, const RunState& state);

// The real-estate completeness rule of an asset row (the asset form marks the row with
// it, the checker reports it): the address and, by the kind of property, its
// registrations and date. filled says whether a field of the row holds a value;
// registered and abroad are the row's REGISTRO and I7_7.
bool real_estate_complete(int code, std::string_view registered, std::string_view abroad,
                          const std::function<bool(const char*)>& filled);

// Every check over the open declaration, in the one order of the steps; the side effects
// of a run (payments of code 50 removed, forbidden variable-income amounts cleared, the
// spouse's CPF filled, the abroad marks) each leave a finding saying what was changed.
// progress, when given, hears the name of each group of checks as the run reaches it
// (padded to 20 characters, as the progress line shows them).
using CheckProgress = std::function<void(std::string_view step)>;
void run_checks(Recorder& recorder, const Banks& banks, const CheckProgress& progress = {});

// One check of the open declaration into the working copy of its findings (table 11):
// the old findings go, the current ones are recorded. The verdict comes back for the
// caller to show; a findings copy that is not open or cannot be rewritten is a failure.
// Without the banks' list the banks' authorisation is not checked.
struct CheckOutcome {
  Counts counts;
  std::vector<std::string> verdict;  // UTF-8 lines; empty when there is nothing to say
};
sys::Result<CheckOutcome> check_declaration(int where, const Messages& messages,
                                            const Banks& banks = {},
                                            const CheckProgress& progress = {});

// The verdict lines of a run: "Declaração OK..." when nothing was recorded (not when the
// check runs on entering the pending-items page, where 3), and with where 2 the message for
// the kinds of counted findings.
std::vector<std::string> verdict(const Counts& counts, int where);

}  // namespace kv::tax
