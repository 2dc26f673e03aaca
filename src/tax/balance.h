// Resources against uses: the cash balance of the declaration (receipts RECEITA against
// uses DESPESA, the balance SALDO and the spending ratio INDGAS), the living expenses of
// the year and the nine detail lists of the balance page, written into this terminal's
// detail table (68).
#pragma once

#include <string>
#include <vector>

namespace kv {

// Recomputes RECEITA, DESPESA and SALDO; returns SALDO.
double VE_SALDO();
// DESPNAO: the monthly living-expense rows (copy of table 10) times 12.
double TOTALDESP();

// Help of a balance page field on the status line (inside a form); false refuses entry
// (the amount-to-receive switch while there is nothing to receive).
bool MOSTEX(int field);
// Ctrl+Enter on the living-expenses field: the living-expense rows, then the balance.
void POEDESP();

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

// Fill the detail table with one list and show it ("Nada declarado" when empty).
bool B_DETAL_1();
bool B_DETAL_2();
bool B_DETAL_3();
bool B_DETAL_4();
bool B_DETAL_5();
bool B_DETAL_6();
bool B_DETAL_7();
bool B_DETAL_8();
bool B_DETAL_9();

}  // namespace kv
