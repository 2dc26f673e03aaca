// The summary of the open declaration: the figures its outputs show that are derived from
// the declaration values and rows rather than stored as one value (sums of summary lines,
// the payments by kind, the cash balance's parts). The recomputation fills it as its last
// step and keeps it with the declaration; the pages, the document and the printout read
// it and compute none of these figures themselves.
#pragma once

#include <string>
#include <vector>

namespace kv::tax {

// One payment row (working copy of table 6) as the outputs read it, texts trimmed.
struct PaymentRow {
  std::string name;           // I6_1, the beneficiary
  std::string number;         // I6_2, the beneficiary's CPF or CNPJ
  int code = 0;               // I6_3
  double paid = 0;            // I6_4
  double not_deductible = 0;  // I6_5
  int person = 0;             // I6_6, the dependants-list number (0: the holder)
  std::string description;    // I6_9
};

// The payment rows in table order and their totals as the document states them, counted
// over the rows with a beneficiary name and a code other than 90 and 98.
struct Payments {
  std::vector<PaymentRow> rows;
  int payments = 0;           // rows counted
  double education = 0;       // codes 1, 2
  double medical = 0;         // codes 8 to 26, net of the reimbursed part
  double alimony_court = 0;   // codes 30, 31
  double alimony_deed = 0;    // codes 33, 34
  double pension = 0;         // codes 36 and the net of 37
  double sponsor = 0;         // code 37: the sponsor's part
  double funpresp = 0;        // code 37: the contribution
  double children_gross = 0;  // code 39 (complete form)
  double children_net = 0;
  int children_count = 0;
  double elderly_gross = 0;  // code 49 (complete form)
  double elderly_net = 0;
  int elderly_count = 0;
  double incentive = 0;  // codes 40 to 46 (complete form)
  int incentive_count = 0;
  double electoral = 0;  // code 98 with a beneficiary name

  // The payments' last index: the count less one, at least 0.
  int last_index() const { return payments > 1 ? payments - 1 : 0; }
};

struct Summary {
  // Taxable income from individuals and from abroad (the carnê-leão's), holder and
  // dependants: I13_03 + I13_49, I13_04 + I13_50.
  double individuals_abroad_holder = 0;
  double individuals_abroad_dependants = 0;
  // Official social security withheld or paid, holder and dependants (NPREV* + CARNE* +
  // the accumulated income's part I13_10A / I13_10B).
  double official_security_holder = 0;
  double official_security_dependants = 0;
  // Tax paid: withheld (I13_27 + I13_28), carnê-leão (I13_29 + I13_30), complementary tax
  // with the accumulated income's (I13_31 + I13_34), the law 11.033 and accumulated
  // income's with the gains' withheld tax (I13_33 + I13_34 + I13_48).
  double withheld = 0;
  double carne_leao = 0;
  double complementary_and_rra = 0;
  double law_11033_and_rra = 0;
  // Deductions by group: social security (I13_09 + I13_10 + I13_11T), alimony (I13_15 +
  // I13_16 + I13_17).
  double social_security = 0;
  double alimony = 0;
  // The simplified discount: 20% of I13_08 cut to cents, at most the year's cap.
  double simplified_discount = 0;
  // The effective rate in percent: a balance to pay and the tax paid over the taxable
  // income, cut to cents; without one, the tax paid (less a refund other than all of it)
  // over the taxable income, left to the picture that shows it to round.
  double effective_rate = 0;

  // The cash balance's parts: the exclusively taxed income as the receipts count it
  // (I13_45 - I4_03 + I13_34) and as the printout states it with the capital gains'
  // tax (I13_45 + I13_46 - I4_03); the variable-income gains (LUCRRVA - I3_20); the taxes
  // paid (I13_35 + I13_46 + I13_47 + I13_48); the deductions among the uses (DESPESA
  // less its other parts).
  double exclusive_receipts = 0;
  double exclusive_with_gains_tax = 0;
  double variable_income_gains = 0;
  double taxes_paid = 0;
  double deductions_in_uses = 0;
  // The totals of the assets (I7_3, I7_4: I13_39, I13_40) and of the debts (I8_3, I8_4,
  // I8_7: I13_41, I13_42, I13_51) as the assets and debts step summed their rows.
  double assets_before = 0;
  double assets_now = 0;
  double debts_before = 0;
  double debts_now = 0;
  double debts_paid = 0;
  // The patrimonial variation: the increase (I10_1) and the decrease (I10_2).
  double patrimony_increase = 0;
  double patrimony_decrease = 0;
  // The suspended income (I1_19 over every income row, NEXIGI); the balance of receipts
  // against uses as the balance sheets state it (RECEITA - DESPESA, without the floor
  // that SALDO keeps) and the monthly averages of the receipts and of that balance.
  double suspended_income = 0;
  double balance = 0;
  double monthly_receipts = 0;
  double monthly_balance = 0;

  // The dependants' judicial deposits (I1_20 over their company-income rows) and the
  // variable-income tax withheld over the year.
  double dependants_judicial_deposits = 0;
  double variable_income_withheld = 0;

  Payments payments;
};

// The summary of the declaration values and working copies as they are now.
Summary summarize();

// The summary of the open declaration's last recomputation (an empty one before any).
const Summary& summary();
// Summarizes the open declaration again and keeps the result with it: the last step of
// the recomputation, and of a page that recomputes a part of the chain by itself.
void refresh_summary();

}  // namespace kv::tax
