// Resources against uses: the cash balance of the declaration (receipts RECEITA against
// uses DESPESA, the balance SALDO and the spending ratio INDGAS), the living expenses of
// the year and the rows of the nine detail lists of the balance page (which the page
// shows, pages/balance.h).
#pragma once

#include <string>
#include <vector>

namespace kv {

// Recomputes RECEITA, DESPESA and SALDO; returns SALDO.
double VE_SALDO();
// DESPNAO: the monthly living-expense rows (copy of table 10) times 12.
double TOTALDESP();

// One row of a detail list: the amount's share of the receipts and, for uses, of the
// uses (0 when the total is 0).
struct DetailRow {
  std::string description;  // CP850
  double amount = 0;
  double of_receipts = 0;
  double of_uses = 0;
};
// The rows of detail list 1..9 (an empty list: nothing declared).
std::vector<DetailRow> balance_detail(int list);
// Adds the deduction rows (kind 1) and the expense groups (both kinds) of the uses list;
// returns the new total.
double POERESTO(std::vector<DetailRow>& rows, double total, int kind);

}  // namespace kv
