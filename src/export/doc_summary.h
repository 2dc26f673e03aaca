// The declaration document from the tax paid to the departure data: the payment totals
// counted before the payments are written, the refund or debit account, the automatic-debit
// decision, each section writer (appending to export_work().TXTDECL) and the delivery date
// the driver stores once the export has succeeded.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kv {

// One payment row (working copy of table 6) as the sections read it, texts trimmed.
struct PaymentRow {
  std::string name;           // I6_1, the beneficiary
  std::string number;         // I6_2, the beneficiary's CPF or CNPJ
  int code = 0;               // I6_3
  double paid = 0;            // I6_4
  double not_deductible = 0;  // I6_5
  int person = 0;             // I6_6, the dependants-list number (0: the holder)
  std::string description;    // I6_9
};

// The payment rows in table order, read once, and their totals, counted over the rows with
// a beneficiary name and a code other than 90 and 98.
struct PaymentTotals {
  std::vector<PaymentRow> rows;
  int payments = 0;           // rows counted
  double education = 0;       // codes 1, 2
  double medical = 0;         // codes 8 to 26, net of the reimbursed part (I13_14)
  double alimony_court = 0;   // codes 30, 31 (I13_15)
  double alimony_deed = 0;    // codes 33, 34
  double pension = 0;         // codes 36 and the net of 37 (I13_11T)
  double sponsor = 0;         // code 37: the sponsor's part
  double funpresp = 0;        // code 37: the contribution
  double children_gross = 0;  // code 39 (complete form)
  double children_net = 0;
  int children_count = 0;
  double elderly_gross = 0;  // code 49 (complete form)
  double elderly_net = 0;
  int elderly_count = 0;
  double incentive = 0;  // codes 40 to 46 (complete form; I13_22T)
  int incentive_count = 0;
  double electoral = 0;  // code 98 with a beneficiary name

  // The payments' last index: the count less one, at least 0.
  int last_index() const { return payments > 1 ? payments - 1 : 0; }
};

// Reads the payment rows, counts their totals and replaces the declaration values I13_14,
// I13_15, I13_11T and I13_22T by them. The writers of the payments, the donations, the
// funds and the electoral donations write from these rows.
PaymentTotals count_payments();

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
void write_payments(const PaymentTotals& totals);             // pagamentos
void write_donations(const PaymentTotals& totals);            // doacoes
void write_summary(const PaymentTotals& totals);              // resumo
void write_children_fund(const PaymentTotals& totals);        // colecaoEstatutoCriancaAdolescente
void write_elderly_fund(const PaymentTotals& totals);         // colecaoEstatutoIdoso
void write_comparison();                                      // comparativo
void write_electoral_donations(const PaymentTotals& totals);  // doacoesEleitorais
void write_departure();                                       // saida

// The simplified discount: 20% of I13_08 cut to cents, at most the year's cap.
double simplified_discount();

// The delivery date: today into DENTREGA of the taxpayer's master row (under its row lock,
// waiting up to 5 seconds) and of the open declaration's values. Called by the driver after
// the export succeeded. A lock or write refusal is shown by the lock and write helpers; a
// taxpayer missing from the master has no row to date.
void store_delivery_date();

}  // namespace kv
