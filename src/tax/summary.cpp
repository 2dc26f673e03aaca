// The summary of the open declaration, from its values and its working copies.
#include "tax/summary.h"

#include <algorithm>
#include <initializer_list>

#include "rt/names.h"
#include "rt/number.h"
#include "rt/vars.h"
#include "storage/tables.h"
#include "tax/values.h"
#include "workspace/declaration.h"
#include "workspace/yearconst.h"

namespace kv::tax {
namespace {

// Both ends belong to the range, so codes 8 and 26 count as medical and 40 and 46 as incentives.
bool in_range(int code, int low, int high) { return code >= low && code <= high; }

// Copies the rows first and totals them in a second pass. Nameless rows and codes 90 and 98
// therefore stay in `rows` though `payments` leaves them out, and the two sizes may differ.
Payments count_payments() {
  Payments t;
  each_row(table::payments, [&](const CopyRow& row) {
    t.rows.push_back({row.txt("I6_1"), row.txt("I6_2"), static_cast<int>(row.num("I6_3")),
                      row.num("I6_4"), row.num("I6_5"), static_cast<int>(row.num("I6_6")),
                      row.txt("I6_9")});
  });
  const bool complete = complete_form();
  for (const PaymentRow& p : t.rows) {
    // This test comes before the one for code 98, so a nameless row adds nothing to the electoral
    // sum either.
    if (p.name.empty()) continue;
    if (p.code == 98) {
      t.electoral += p.paid;
      continue;
    }
    if (p.code == 90) continue;
    // Counted before the kind is looked at: a row whose code falls in no group below, or a code 39
    // on the simplified form, still raises the count.
    ++t.payments;
    const int c = p.code;
    if (c == 1 || c == 2) {
      t.education += p.paid;
    } else if (in_range(c, 8, 26)) {
      t.medical += p.paid - p.not_deductible;
    } else if (c == 30 || c == 31) {
      t.alimony_court += p.paid;
    } else if (c == 33 || c == 34) {
      t.alimony_deed += p.paid;
    } else if (c == 36) {
      t.pension += p.paid - p.not_deductible;
    } else if (c == 37) {
      // One row feeds three sums. With 1000 paid and 300 not deductible, sponsor gets 300,
      // funpresp 1000 and pension 700. The sums overlap and must not be added together.
      t.sponsor += p.not_deductible;
      t.funpresp += p.paid;
      // A sponsor's part above the amount paid must not lower the pension total that the code 36
      // rows share.
      if (p.paid - p.not_deductible > 0) t.pension += p.paid - p.not_deductible;
    } else if (c == 39 && complete) {
      t.children_gross += p.paid;
      t.children_net += p.paid - p.not_deductible;
      ++t.children_count;
    } else if (c == 49 && complete) {
      t.elderly_gross += p.paid;
      t.elderly_net += p.paid - p.not_deductible;
      ++t.elderly_count;
    } else if (in_range(c, 40, 46) && complete) {
      t.incentive += p.paid;
      ++t.incentive_count;
    }
  }
  // Rows are summed as they stand and brought to cents once, here. A new money total has to join
  // this list; the integer counts stay out of it.
  for (double* sum : {&t.education, &t.medical, &t.alimony_court, &t.alimony_deed, &t.pension,
                      &t.sponsor, &t.funpresp, &t.children_gross, &t.children_net, &t.elderly_gross,
                      &t.elderly_net, &t.incentive, &t.electoral})
    *sum = cents(*sum);
  return t;
}

// I1_20 over the dependants' company-income rows.
double dependants_judicial_deposits() {
  double total = 0;
  each_row(table::income, [&](const CopyRow& row) {
    if (row.txt("I1_1") == "D") total += row.num("I1_20");
  });
  return cents(total);
}

// I1_19 over every income row.
double suspended_income() {
  double total = 0;
  each_row(table::income, [&](const CopyRow& row) { total += row.num("I1_19"); });
  return cents(total);
}

// The twelve months of the tax-withheld rows of the variable-income matrix (row 24 of
// common operations, 21 of day trade, 7 of the funds).
double variable_income_withheld() {
  double total = 0;
  each_row(table::gains, [&](const CopyRow& row) {
    if (row.num("TIPO_BEM") != 4) return;
    const int line = static_cast<int>(row.num("RVAR_NRO"));
    const std::string kind = row.txt("DAY_TRADE");
    if (!((line == 24 && kind == "1") || (line == 21 && kind == "2") || (line == 7 && kind == "3")))
      return;
    for (int m = 1; m <= 12; ++m) total += row.num(family_name("REC_MES", m));
  });
  return cents(total);
}

// A share of I13_08 in percent, left uncut; the caller decides about cutting it.
double rate(double part) { return DIV(part, num(var::I13_08)) * 100; }

// With 491.68 to pay, 6001.19 paid and an income of 62000, the first branch gives 10.4723, cut to
// 10.47. With 5000 paid and 1958.32 refunded over 60000, the second gives about 5.0695 and leaves
// it uncut.
double effective_rate() {
  const double paid = num(var::I13_35), to_pay = num(var::I13_36), refund = num(var::I13_38);
  if (to_pay > 0) return cut(rate(to_pay + paid));
  return rate(refund > 0 && paid != refund ? paid - refund : paid);
}

}  // namespace

// Reads the values and rows as they stand and changes none of them, so it must run after the steps
// that compute them.
Summary summarize() {
  Summary s;
  s.individuals_abroad_holder = num(var::I13_03) + num(var::I13_49);
  s.individuals_abroad_dependants = num(var::I13_04) + num(var::I13_50);
  s.official_security_holder = num(var::NPREVTIT) + num(var::CARNEINSS) + num(var::I13_10A);
  s.official_security_dependants = num(var::NPREVDEP) + num(var::CARNEDEPEN) + num(var::I13_10B);
  s.withheld = num(var::I13_27) + num(var::I13_28);
  s.carne_leao = num(var::I13_29) + num(var::I13_30);
  s.complementary_and_rra = num(var::I13_31) + num(var::I13_34);
  // I13_34 is also in the line above and I13_48 also in `taxes_paid`, so these groups overlap and
  // do not add up to a total.
  s.law_11033_and_rra = num(var::I13_33) + num(var::I13_34) + num(var::I13_48);
  s.social_security = num(var::I13_09) + num(var::I13_10) + num(var::I13_11T);
  s.alimony = num(var::I13_15) + num(var::I13_16) + num(var::I13_17);
  // An income of 60000 gives 12000; one of 200000 would give 40000 and is held at the cap.
  s.simplified_discount = std::min(cut(num(var::I13_08) * 0.20), yearconst::NDESCPRAD);
  s.effective_rate = effective_rate();

  s.exclusive_receipts = num(var::I13_45) - num(var::I4_03) + num(var::I13_34);
  s.exclusive_with_gains_tax = num(var::I13_45) + num(var::I13_46) - num(var::I4_03);
  s.variable_income_gains = num(var::LUCRRVA) - num(var::I3_20);
  s.taxes_paid = num(var::I13_35) + num(var::I13_46) + num(var::I13_47) + num(var::I13_48);
  // Found by subtraction: a use that enters DESPESA without being named here would show up as a
  // deduction.
  s.deductions_in_uses =
      cents(num(var::DESPESA) -
            (num(var::IMPOANTER) + num(var::I13_35) + num(var::I13_46) + num(var::I13_47) +
             num(var::I13_48) + num(var::I10_1) + num(var::AMORUR) + num(var::PREJRVA) +
             num(var::PREJVEN1) + num(var::PREJRUR) + num(var::DESPNAO) + num(var::OUTRDES) +
             num(var::CUSTOANO) + num(var::CUSTOANT)));
  s.assets_before = num(var::I13_39);
  s.assets_now = num(var::I13_40);
  s.debts_before = num(var::I13_41);
  s.debts_now = num(var::I13_42);
  s.debts_paid = num(var::I13_51);
  s.patrimony_increase = num(var::I10_1);
  s.patrimony_decrease = num(var::I10_2);
  s.suspended_income = suspended_income();
  // Negative when the uses exceed the receipts. The monthly balance below divides this figure,
  // already in cents, so it has to be set first.
  s.balance = cents(num(var::RECEITA) - num(var::DESPESA));
  s.monthly_receipts = DIV(num(var::RECEITA), 12);
  s.monthly_balance = DIV(s.balance, 12);

  s.dependants_judicial_deposits = dependants_judicial_deposits();
  s.variable_income_withheld = variable_income_withheld();
  s.payments = count_payments();
  return s;
}

// Returns what was last kept and computes nothing: an edit to a value or row does not show here
// until `refresh_summary` has run.
const Summary& summary() { return declaration().kept<Summary>(); }

void refresh_summary() { declaration().kept<Summary>() = summarize(); }

}  // namespace kv::tax
