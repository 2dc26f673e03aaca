// The DARFs of a taxpayer: the job object that keeps one DARF's values between the
// screens of a print job, the principal and dates of each kind (BUS_IMPO), the fine and
// interest (CALCJU, through the one late-payment routine of tax/due.h), the checks of the
// DARF screen's fields, the issuing of the job's DARFs (FAZ_DARF) and the office-wide
// quota due dates and dollar rate (kind 10). Nothing here draws: what there is to tell
// comes back as notices, and the screens (darf/screen.h) show them.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "rt/date.h"
#include "tax/due.h"
#include "tax/notice.h"

namespace kv::darf {

// The DARF kinds (QUEDARF).
enum Kind : int {
  quota = 1,         // 0211 - the declaration's tax quotas
  carne_leao = 2,    // 0190 - monthly carnê-leão
  capital_gain = 3,  // 4600
  variable = 4,      // 6015 - variable income
  fund = 5,          // 6015 - investment funds
  filing_fine = 6,   // 5320 - late filing
  eca = 7,           // 3351 - donation to a children's fund
  foreign_cash = 8,  // 8960
  free_form = 9,     // typed by the user
  due_dates = 10,    // not a DARF: the quota due dates and the dollar rate
  elderly = 11,      // 9090 - donation to an elderly persons' fund
};

// The revenue code of a kind ("" for kinds 9 and 10).
std::string revenue_code(int kind);
// The menu text of a kind (Windows-1252 like every menu text).
std::string kind_title(int kind);
// Whether the kind is a DARF this version computes (1 to 11).
bool kind_built(int kind);

struct Donation {
  std::string name, cnpj;
  double value = 0;
};

// The values of one DARF, kept for the whole print job (PREP_DARF's state record). The
// first taxpayer of a job fixes kind, quantity and range; the next ones reuse them.
struct Job {
  int kind = 0;                                      // QUEDARF
  int quantity = 1;                                  // QUANTDARF: 1 one quota or month, 2 several
  int first = 1, last = 1;                           // QUE_QUOTA/ULT_QUOTA or MES_PGTO/MES_FINAL
  int count = 1;                                     // QTD_DARF
  Date due{}, payment{}, next_business{}, period{};  // DF_VCTO, DF_PGTO, DDATAUTIL, DF_PERIODO
  bool together = false;  // CDARFUTU "S": several quotas paid in one month
  bool holder = true;     // DARFTD
  std::string dependant_cpf{}, dependant_name{};
  double principal = 0;                          // IMPO_REAL
  double tax_due = 0, tax_paid = 0, to_pay = 0;  // IMPDEV_REAL, IMPREC_REAL, IMPAPAG
  double income = 0, book = 0, deductions = 0;   // REND_REAL, LCAX_REAL, DEDU_REAL
  due::Late amounts{};                   // DF_MULTA, DF_JURO, VAL_MULTA, VAL_JURO, VAL_TOTAL
  due::FilingFine filing{};              // VAL_TOTMUL, DIF_MES, DIF_DIAS
  std::vector<Donation> donations{};     // AECAID
  std::string payer{}, name{}, phone{};  // CPF_CNPJ, NOMQUAL, TELEFO
  std::string code{}, reference{};       // DF_CODIG, DF_REFER
  std::array<std::string, 5> lines{};    // DF_OUTR1..5
  // Capital gain (kind 3): the gain's number, its kind (TIPO_BEM) and whether it is a
  // movable asset abroad; the sale date is the period.
  int gain_number = 0, gain_kind = 0;
  bool gain_abroad = false;
  Date first_due{};  // DF_FUTU: the first quota's due date
  bool several_taxpayers = false;
  bool first_printed = false;  // several taxpayers: the first one's DARFs are out
  bool cancelled = false;      // the print job was cancelled
};

// The job of the print run (reset by the next DARF).
Job& job();

// The mode of BUS_IMPO.
enum class Ask { printing = 0, silent = 1, screen = 2 };

// BUS_IMPO(n, kind, mode): finds the principal and the dates of quota or month n into the
// job and computes the amounts. True when there is something to pay. In the screen mode
// the refusals go into told (an error notice each).
bool BUS_IMPO(Job& j, int n, Ask mode, Told& told);
// Kind 3: the gain asked by its number: whose DARF it is (a gain of a dependant's CPF is
// the dependant's) and the first month to pay (an instalment sale's first month with
// something due, another sale's sale month). ask_again: no such gain; end: the gain's CPF
// is nobody of the declaration, or there is nothing to pay. The refusal goes into told.
enum class GainStep { ok, ask_again, end };
GainStep choose_gain(Job& j, int number, Told& told);
// CALCJU: fine, interest and total of the job's principal on its payment date.
void CALCJU(Job& j, Told& told);

// The screen's checks: each returns the refusal (UTF-8 lines) or nothing.
// VALI_DATA(q, 1): a due date (an impossible one is refused); VALI_DATA(q, 2): a payment
// date: not between the due date and the first business day after it, moved off a
// weekend to the next day with a notice. The job takes the (moved) date.
std::optional<Notice> VALI_DATA(Job& j, int which, Date typed);
bool VEATRASO(const Job& j);
bool CONF_QUOT(int first, int last);
bool VE_MPAG(int month);
bool VE_MPG2(int first, int last);
// An amount that the DARF's field "@EZ 9999,999,999.99" holds: above 0 and below 10^10.
std::optional<Notice> check_amount(double amount);

// FAZONOME: "Darf " + kind word + " - " + period + " - " + first and last name.
std::string FAZONOME(const Job& j);

// One issued DARF: what the slip carries.
struct Slip {
  int kind = 0;
  int number = 0;  // quota or month (entry of the donation list)
  std::string code{}, reference{};
  Date period{}, due{}, payment{}, first_due{};
  std::string payer{}, name{}, phone{};  // payer: digits; name UTF-8
  std::array<std::string, 5> lines{};    // the five text lines (ASCII)
  double principal = 0, fine = 0, fine_percent = 0, interest = 0, total = 0;
  bool several = false;   // one of several quotas or months
  bool together = false;  // quotas paid together in one month (CDARFUTU "S")
  int gain_kind = 0;
  bool gain_abroad = false;
  int copies = 2;
  // The quota rule: a quota's interest and total are printed only for one quota or for
  // quotas paid together.
  bool shows_interest() const { return kind != quota || !several || together; }
};
// FAZ_DARF: the job's DARFs, each recomputed for its quota or month; those with nothing
// to pay are left out. sheet_kind is the print selection's (1 plain sheet, 2 the web
// form, 3 pre-printed): the plain and pre-printed sheets carry at least 2 copies.
std::vector<Slip> FAZ_DARF(Job& j, int copies, int sheet_kind, Told& told);

// Kind 10: the eight quota due dates and the dollar rate for the whole office, written
// under a lock of the office record; the program's ADATVENC and NVALDOLAR follow. False
// (and why in told) when a date is impossible, the rate is not above 0, or the record
// cannot be locked or written.
bool save_due_dates(const std::array<Date, 8>& dates, double dollar, Told& told);

// The due date of quota n of the office (ADATVENC; the exercise year's defaults when the
// program has none).
Date quota_due_date(int n);

// The payment date a DARF proposes: the last business day of the current month.
Date proposed_payment(Date today);
// The base year of the open declaration (NANOANTER).
int base_year();

}  // namespace kv::darf
