// The declaration document from the tax paid to the departure data: the refund or debit
// account, the automatic-debit decision, each section writer (appending to
// export_work().TXTDECL; the payments' rows and totals are those of the recomputation's
// summary, tax/summary.h) and the delivery date the driver stores once the export has
// succeeded.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tax/summary.h"

namespace kv {

// The refund or debit account of the taxpayer register as the document writes it.
struct RefundAccount {
  std::string bank;
  std::string agency;
  std::string agency_digit;  // always empty
  std::string account;
  std::string account_digit;
  std::string operation;  // bank "104" only
};
RefundAccount refund_account(std::string_view bank, std::string_view agency,
                             std::string_view account);

// The automatic-debit decision of the quotas: the debit text ("N" or "autorizado"), the
// first-quota indicator ("", "0" or "1") and whether the bank fields are left empty.
struct DebitDecision {
  std::string debit = "N";
  std::string first_quota;
  bool clear_bank = false;
};
// Asks about the debit when it is not marked (once per program run after answer 3), may
// mark DEBITAUT in the values and the taxpayer register, and shows the notices of a debit
// after the last day.
DebitDecision automatic_debit();

// The sections, each appended to export_work().TXTDECL.
void write_tax_paid();                                        // impostoPago
void write_heirs();                                           // herdeiros
void write_payments(const tax::Payments& totals);             // pagamentos
void write_donations(const tax::Payments& totals);            // doacoes
void write_summary(const tax::Payments& totals);              // resumo
void write_children_fund(const tax::Payments& totals);        // colecaoEstatutoCriancaAdolescente
void write_elderly_fund(const tax::Payments& totals);         // colecaoEstatutoIdoso
void write_comparison();                                      // comparativo
void write_electoral_donations(const tax::Payments& totals);  // doacoesEleitorais
void write_departure();                                       // saida

// The delivery date: today into DENTREGA of the master row of the taxpayer of that CPF
// (under its row lock, waiting up to 5 seconds) and of the open declaration's values when
// it is his (in a batch his declaration may be closed by now). Called by the driver after
// the export succeeded. A lock or write refusal is shown by the lock and write helpers; a
// taxpayer missing from the master has no row to date.
void store_delivery_date(const std::string& cpf);

}  // namespace kv
