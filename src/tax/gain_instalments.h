// Instalment receipts of a capital gain: the month-by-month matrix of a sale paid in
// instalments (REC_GANHO: twelve months and a totals row), the day check of a receipt
// (CONF_DIA), the brokerage, reinvestment and tax paid a receipt may carry (PEGA_VALOR's
// limits and suggestions, CONF_LIM), the taxable value and tax of a month (FX_GANHO), the
// totals row (TOTALIZA) and the matrix read back into the record's months with the date of
// the last instalment (ULTIMA_PAR). The matrix here holds numbers; the grid's text cells
// are converted by the caller.
#pragma once

#include <array>
#include <string>

#include "tax/gain_calc.h"
#include "tax/gain_record.h"

namespace kv::capgain {

// Thirteen rows (months, then totals) of nine amounts, columns numbered from 1 as on the
// grid; column 3 (the month's label) stays 0, column 4 is the day.
struct InstalmentMatrix {
  std::array<std::array<double, 9>, 13> cells{};
  double& at(int row, int column) { return cells[std::size_t(row - 1)][std::size_t(column - 1)]; }
  double at(int row, int column) const {
    return cells[std::size_t(row - 1)][std::size_t(column - 1)];
  }
};

// Which column holds what for the gain (0: the layout has no such column).
struct InstalmentLayout {
  int received = 5;  // amount received (dollars abroad)
  int tax_paid = 6;
  int brokerage = 0;    // brokerage deducted (dollars abroad)
  int reinvested = 0;   // real estate: amount reinvested in another property
  int withheld = 0;     // shares: tax withheld
  int rate = 0;         // abroad: the dollar rate of the receipt
  int paid_abroad = 0;  // abroad: tax paid abroad (reais)
  int columns = 6;
};
InstalmentLayout layout_of(const GainRecord& g);

// The brokerage and the reinvestment still to be deducted (declared less used earlier).
double brokerage_left(const GainRecord& g);
double reinvestment_left(const GainRecord& g);

// The day of a receipt in a month (CONF_DIA): 0 to 28 always, 29 in any month, 30 in
// every month but February, 31 in the months that have it.
bool CONF_DIA(int day, int month);
inline constexpr const char* kWrongDay = "Atenção. Dia errado para pagamento";

// The matrix of the gain's months (opening the grid): every month from the record, its
// taxable value and tax computed, and the totals row.
InstalmentMatrix open_matrix(const GainRecord& g, const GainContext& cx);

// The taxable value and tax due of one month (1 to 12) and the totals row (FX_GANHO).
void FX_GANHO(const GainRecord& g, InstalmentMatrix& m, int month, const GainContext& cx,
              Warnings* w = nullptr);
// The totals row from the record's months (TOTALIZA).
void TOTALIZA(const GainRecord& g, InstalmentMatrix& m);

// What the window of a receipt offers (PEGA_VALOR): whether each field is asked, its
// suggested value and the largest accepted; stop with the reason when the receipt itself
// is wrong (nothing is asked then).
struct ReceiptWindow {
  bool stop = false;
  std::string reason;
  bool ask_brokerage = false, ask_reinvestment = false;
  double brokerage = 0, largest_brokerage = 0;
  double reinvestment = 0, largest_reinvestment = 0;
  double tax_paid = 0, tax_due = 0;  // the month's tax paid so far and its tax due
};
ReceiptWindow PEGA_VALOR(const GainRecord& g, const InstalmentMatrix& m, int month,
                         const GainContext& cx, Warnings* w = nullptr);
// Puts the window's answers into the month (the layout's columns).
void take_receipt(const GainRecord& g, InstalmentMatrix& m, int month, double brokerage,
                  double reinvestment, double tax_paid);
// The check of a window field (CONF_LIM kind 1 brokerage, 3 tax paid): "" accepts,
// otherwise the message refuses (brokerage) or informs (tax paid).
std::string CONF_LIM(const ReceiptWindow& win, double value, int kind);

// Reads the matrix back into the record's months and totals and sets the date of the last
// instalment; the inconsistencies found (receipts above the sale value, brokerage or
// reinvestment above what was declared) come back as errors. The values stay as typed.
void read_back(const InstalmentMatrix& m, GainRecord& g, const GainContext& cx,
               Warnings* errors = nullptr);

}  // namespace kv::capgain
