// The monthly SELIC rates of the program folder (table 51) and the interest percentage of
// a late payment (ACHAJURO): the rows as the interest reads them, the checks every typed
// or stored month and rate passes, the look-ups of the rates form (BUSMES, BUSANO), its
// store and the list of the last twelve months. Nothing here shows anything: what there
// is to tell (a stale or damaged table, a refused month) comes back as notices.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rt/date.h"
#include "tax/notice.h"

namespace kv::tax {

// One month of the table. key is year * 100 + month, the order of the table's "yyyymm".
struct SelicMonth {
  int key = 0;
  double rate = 0;        // percent of the month
  double multiplier = 0;  // kept with the month; read back into the form only
};

// The months of table 51 that carry a rate, in month order, or why they cannot be used:
// the table does not open, holds a row that is no month or no sound rate, or has no rate
// at all. A problem means no interest can be computed from the table.
struct SelicTable {
  std::vector<SelicMonth> months;
  std::string problem;  // UTF-8, "" when the months can be used
};
SelicTable read_selic_table();

// Why a typed month and rate may not be stored ("" when they may): a month outside 1-12,
// a month before the first one of the rates (01/1995) or after today's month, a rate
// that is not above zero or is beyond any monthly rate there has been.
std::string selic_row_problem(int year, int month, double rate, Date today);

// The interest of a payment, in percent (1 = 1 %). computed false: no percentage could
// be found (a damaged or empty table, missing dates) and `told` says why; the caller
// must not show a percentage then. status_line: the short warning of a table left more
// than a year behind, for the status line.
struct Interest {
  bool computed = false;
  double percent = 0;
  std::string status_line;
  Told told;
};

// ACHAJURO over given months and dates. mode 1: any payment due on `due` and paid on
// `paid`; mode 2: a quota of the annual tax, close_month the month that closes its
// period and `deadline` the filing deadline. The rates of the months strictly after the
// period's first month and strictly before its last are added to the 1 % of the payment
// month; a month missing inside the table is told, and a period that runs past the
// table's last month has the table's age checked against `today`.
Interest interest_percent(const std::vector<SelicMonth>& months, int mode, int close_month,
                          Date due, Date paid, Date deadline, Date today);

// ACHAJURO(nMode, cMonth): the same over table 51 and the payment's values DF_VCTO,
// DF_PGTO and DDIAENTRA; month is the two-digit month of mode 2. The table is left open
// when it was open, and closed again when this opened it.
Interest ACHAJURO(int mode, std::string_view month = {});

// The rates form: the month and year being kept and the rate and multiplier found for
// them (1.00 and 0 for a month the table lacks).
struct SelicForm {
  int month = 0;
  int year = 0;
  double rate = 0;
  double multiplier = 0;
};
// The month the form opens on: the first trailing month without a rate, or the last row;
// today's month when the table is empty.
SelicForm selic_form_start();
// BUSMES and BUSANO, the rules of the form's month and year: a month outside 1-12 or a
// year outside the table's range is refused (the notice says why, the form keeps what it
// had); otherwise the value is taken and the rate and multiplier of that month looked up.
std::optional<Notice> BUSMES(SelicForm& form, int month);
std::optional<Notice> BUSANO(SelicForm& form, int year);
// Keeps the form's month: its row gets the rate (appended when the month is new), under
// a row lock of 5 seconds. A refused month or rate, or a failed write, comes back as the
// notice and nothing is stored.
std::optional<Notice> store_selic_month(const SelicForm& form);

// The list of the last twelve months: the heading "Mês  Ano  Valor" and one line per
// month ("mm  yyyy   r.rr"), oldest first; empty when the table cannot be read.
std::vector<std::string> selic_last_twelve();

}  // namespace kv::tax
