// Rural result of the activity shown and the combination of both activities.
#include "tax/rural.h"

#include <algorithm>
#include <functional>
#include <string>

#include "dbf/table.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/picture.h"
#include "rt/text.h"
#include "rt/vars.h"
#include "storage/tables.h"
#include "tax/values.h"
#include "workspace/copies.h"
#include "workspace/declaration.h"

namespace kv {
namespace {

using namespace tax;

// Computes the rural result of one activity at a time, Brazil ("S") or abroad ("N"), and combines
// both into the declaration's totals. CATVATUAL selects the activity shown, and its result values
// are named without a suffix for Brazil and with a final E for abroad. The data runs from the cash
// book or the properties into revenue, result, loss compensation, taxable and exempt amounts, and
// last into CALC_PREJU, which takes the other activity from its stored row. The debt and asset
// totals share NTOTANT and NTOTBASE, so a caller must read them before the next totalling.
std::string shown() {
  const std::string a = txt(var::CATVATUAL);
  return a == "N" ? "N" : "S";
}
bool abroad_shown() { return shown() == "N"; }
// Name of a result value of the activity shown.
std::string v(std::string_view field) {
  std::string name(field);
  if (abroad_shown()) name += "E";
  return name;
}
// The 20% option of an activity: OPT_20 for Brazil, OPT_20E abroad.
bool opted(std::string_view activity) { return is(activity == "N" ? "OPT_20E" : "OPT_20", "S"); }

// Rows of one activity.
std::function<bool(const CopyRow&)> of_activity(std::string activity) {
  return [activity](const CopyRow& row) { return row.txt("ATV_BRASIL") == activity; };
}

// Totals of the properties abroad: result in dollars and the 20% amounts.
void abroad_property_totals() {
  total_columns(table::rural_properties,
                {{"RESUS", "NTOTUS"}, {"OPC20US", "NTOT20US"}, {"OPC20RS", "NTOT20RS"}},
                of_activity("N"));
}

// Sums of the twelve monthly revenue and expense texts of REND_RURAL; without the grid
// (no rural row loaded) the revenue and expenses stay as they were.
void monthly_page_totals() {
  const Value grid = declaration().get("REND_RURAL");
  if (!grid.is_array()) return;
  double revenue = 0, expense = 0;
  for (const Value& month : *grid.as_array()) {
    // A month without both texts is passed over and counts as nothing.
    if (!month.is_array() || month.as_array()->size() < 2) continue;
    revenue += amount_of((*month.as_array())[0]);
    expense += amount_of((*month.as_array())[1]);
  }
  put(var::I4R_01, cents(revenue));
  put(var::I4R_02, cents(expense));
}

// One activity's part of the combination.
struct Part {
  double taxable = 0, exempt = 0, loss = 0;
};
// Gives one activity's taxable, exempt and loss amounts. The activity shown is read from the
// values, where the current calculation has just put them; the other comes from this CPF's row of
// the rural result, and stays all zero when there is no such row.
Part activity_part(std::string_view activity) {
  Part p;
  const bool option = opted(activity);
  const auto part = [&](double result, double earlier, double carried, double taxable,
                        double non_taxable) {
    p.taxable = taxable;
    p.exempt = non_taxable;
    // Without the option this isolates the loss of the year from the carried balance. With earlier
    // losses of 50 and a result of -100, 150 is carried and 150 - 50 = 100 is the year's loss;
    // with a result of 30, 20 is carried and the loss is 0. With the option nothing is carried, so
    // the negative result itself is taken.
    p.loss = option ? (result < 0 ? -result : 0) : max0(cents(carried - earlier));
  };
  if (activity == shown()) {
    part(num(v("I4R_03")), num(v("I4R_04")), num(v("I5_08")), num(v("I4R_07")), num(v("I6_10")));
    // An option that is anything but "S" is stored as a plain "N".
    if (!option) put_text(activity == "N" ? "OPT_20E" : "OPT_20", "N");
    return p;
  }
  each_row(table::rural_result, [&](const CopyRow& row) {
    if (row.txt("ATV_BRASIL") != activity || row.txt("CPF") != txt(var::CPF)) return;
    // Rows use the same field names for both activities; the E suffix exists only in the values.
    part(row.num("I4R_03"), row.num("I4R_04"), row.num("I5_08"), row.num("I4R_07"),
         row.num("I6_10"));
  });
  return p;
}

}  // namespace

bool CALCRUR(int page, const Value& what) { return CALC2(page, what); }

// Dispatches by page: 13 totals the monthly grid, 14 runs the result chain and 15 checks stocks.
// Only page 15 can return false; other pages do nothing.
bool CALC2(int page, const Value& what) {
  if (txt(var::CATVATUAL).empty()) put_text(var::CATVATUAL, "S");
  const int mode = what.is_number() ? static_cast<int>(what.as_number()) : 0;
  if (page == 13) {
    // Abroad has no monthly grid to total: its result comes from the properties.
    if (!abroad_shown() && mode >= 0 && mode <= 2) monthly_page_totals();
    return true;
  }
  if (page == 14) {
    // The order matters. The compensation in FI4R_05 needs the result, FI4R_07 needs both the
    // compensation and the 20 % amount, and FI6_10 needs the taxable amount and then combines the
    // activities.
    FI4R_03();
    FI4R_06();
    FI4R_05();
    FI4R_07();
    FI6_10();
    put_flag(var::JA_CALC, true);
    return true;
  }
  if (page == 15) {
    static const char* kKinds[] = {"B", "S", "C", "A", "V1"};
    const std::string field = what.is_text() ? UPPER(TRIM(what.as_text())) : std::string();
    for (const char* kind : kKinds) {
      double stock = 0;
      for (int k = 1; k <= 5; ++k) {
        const double moved = num(v("I7_" + std::to_string(k) + kind));
        // Movements 1 to 3 add to the stock and 4 and 5 take from it: 10 + 5 + 0 - 12 - 4 = -1.
        stock += k <= 3 ? moved : -moved;
      }
      const bool outgoing = field.size() > 1 && (field[0] == '4' || field[0] == '5');
      // Only an edit of an outgoing field of the same kind is refused, such as "4B" when stock B
      // falls below zero; a negative stock does not block other fields.
      if (outgoing && field.substr(1) == kind && stock < 0) return false;
    }
    return true;
  }
  return true;
}

double FI4R_03() {
  if (abroad_shown()) {
    abroad_property_totals();
    put("I4R_01E", num(var::NTOTUS));
    // The properties are totalled in dollars, so the result in reais is that total times
    // NVALDOLAR, rounded to cents.
    put("I4R_03E", cents(num(var::NTOTUS) * num(var::NVALDOLAR)));
  } else {
    put(var::I4R_03, cents(num(var::I4R_01) - num(var::I4R_02)));
  }
  return num(v("I4R_03"));
}

// Splits earlier losses into the part this result absorbs and the part still carried. With 50 of
// earlier losses, a result of 30 compensates 30 and carries 20, a result of 80 compensates 50 and
// carries 0, and a result of -100 compensates 0 and carries 150.
double FI4R_05() {
  const std::string carried = v("I5_08"), compensated = v("I4R_05");
  if (opted(shown())) {
    // The 20 % option excludes compensation of losses; FI4R_07 clears the carried balance as well.
    put(compensated, 0);
    return 0;
  }
  const double result = num(v("I4R_03")), earlier = num(v("I4R_04"));
  if (result < earlier) {
    put(carried, cents(earlier - result));
    put(compensated, max0(cents(earlier - num(carried))));
  } else {
    put(carried, 0);
    put(compensated, earlier);
  }
  return num(compensated);
}

double FI4R_06() {
  if (abroad_shown()) {
    abroad_property_totals();
    put("I4R_06E", num(var::NTOT20RS));
  } else {
    // The base is revenue alone: 1,000 of revenue gives 200 whatever the expenses were.
    put("I4R_06", cut(num(var::I4R_01) * 0.20));
  }
  return num(v("I4R_06"));
}

double FI4R_07() {
  if (opted(shown())) {
    // Under the option the 20 % amount replaces the result as the taxable amount, even when the
    // result is lower or negative.
    put(v("I4R_07"), num(v("I4R_06")));
    put(v("I4R_05"), 0);
    put(v("I5_08"), 0);
  } else {
    put(v("I4R_07"), max0(cents(num(v("I4R_03")) - num(v("I4R_05")))));
  }
  return num(v("I4R_07"));
}

bool FI4R_04() {
  // Earlier losses feed the compensation and everything after it, so the whole chain runs again.
  CALC2(14);
  return true;
}

double FI6_10() {
  // What is left of the result after the taxable part is exempt, never below zero: a result of 500
  // taxed on 200 leaves 300 when I5_09 and I5_10 are 0.
  put(v("I6_10"),
      max0(cents(num(v("I4R_03")) + num(v("I5_09")) - (num(v("I5_10")) + num(v("I4R_07"))))));
  // The combination reads I6_10, so it can only follow the line above.
  CALC_PREJU();
  return num(v("I6_10"));
}

void CALC_PREJU() {
  if (!is(var::TEMRURAL, "S")) {
    // No rural activity: nothing of it may reach the tax or the cash balance.
    for (const char* name :
         {"PREJU_EX", "PREJU_BR", "DIVAN_BR", "DIVAN_EX", "DIVAD_BR", "DIVAD_EX", "NTRIB_BR",
          "NTRIB_EX", "TRIB_BR", "TRIB_EX", "AMORUR", "EMPRUR", "I13_07", "I3_11", "PREJRUR"})
      put(name, 0);
    return;
  }
  const bool with_abroad = is(var::ZUT_EXTER, "S");
  const Part brazil = activity_part("S");
  const Part abroad = with_abroad ? activity_part("N") : Part{};
  SOMA_DIV("S");
  // Both totals are copied out at once because the call for the other activity overwrites them.
  const double debts_before_br = num(var::NTOTANT), debts_now_br = num(var::NTOTBASE);
  double debts_before_ex = 0, debts_now_ex = 0;
  if (with_abroad) {
    SOMA_DIV("N");
    debts_before_ex = num(var::NTOTANT);
    debts_now_ex = num(var::NTOTBASE);
  }
  put("TRIB_BR", brazil.taxable);
  put("NTRIB_BR", brazil.exempt);
  put("PREJU_BR", brazil.loss);
  put("TRIB_EX", abroad.taxable);
  put("NTRIB_EX", abroad.exempt);
  put("PREJU_EX", abroad.loss);
  put("DIVAN_BR", debts_before_br);
  put("DIVAD_BR", debts_now_br);
  put("DIVAN_EX", debts_before_ex);
  put("DIVAD_EX", debts_now_ex);

  put(var::I13_07, cents(abroad.taxable + brazil.taxable));
  const double loss = cents(brazil.loss + abroad.loss);
  const double advances = num("I5_09");
  // Advances reduce the loss down to zero at most: a loss of 100 with 30 of advances leaves 70,
  // with 120 it leaves 0.
  put(var::PREJRUR, advances <= loss ? cents(loss - advances) : 0);
  put("I3_11", cents(abroad.exempt + brazil.exempt));
  const double before = cents(debts_before_br + debts_before_ex);
  const double now = cents(debts_now_br + debts_now_ex);
  put("DIVAN", before);
  put("DIVAD", now);
  // Debts falling from 1,000 to 700 put 300 in AMORUR and 0 in EMPRUR; a rise does the reverse, so
  // at most one of them is above zero.
  const double change = cents(before - now);
  put(var::AMORUR, change > 0 ? change : 0);
  put(var::EMPRUR, change < 0 ? -change : 0);
}

// Totals the cash book of the activity shown into months, with the year as a thirteenth element of
// TRECRUR and TDESRUR. Only mode 2 for Brazil also refreshes the month grid.
void SOMA_RUR(int mode) {
  const std::string activity = shown();
  std::vector<double> shares;
  each_row(table::rural_properties, [&](const CopyRow& row) {
    // The position in this list is the property number the cash book refers to, so only properties
    // of the same activity are counted, in row order.
    if (row.txt("ATV_BRASIL") == activity) shares.push_back(row.num("I2R_04"));
  });
  const bool digital_book = num(var::TIPO_LANCA) == 2;
  std::array<double, 13> revenue{}, expense{};
  each_row(table::rural_cash_book, [&](const CopyRow& row) {
    if (row.txt("ATV_BRASIL") != activity) return;
    const Date when = row.date("DT_LC");
    // An entry without a date has no month, and so no valid index in the arrays below.
    if (when.empty()) return;
    double amount = row.num("VALOR");
    const int property = static_cast<int>(row.num("NROIMO"));
    // An entry counts for the taxpayer's percentage of its property: 1,000 at 25 becomes 250. In
    // the digital book, or when the number matches no property, the full amount is kept.
    if (!digital_book && property >= 1 && property <= static_cast<int>(shares.size()))
      amount = amount * shares[static_cast<std::size_t>(property - 1)] / 100;
    const std::string kind = row.txt("TIPOCR");
    if (kind == "C") revenue[static_cast<std::size_t>(MONTH(when) - 1)] += amount;
    if (kind == "D") expense[static_cast<std::size_t>(MONTH(when) - 1)] += amount;
  });
  Array months, revenues, expenses;
  double year_revenue = 0, year_expense = 0;
  for (std::size_t m = 0; m < 12; ++m) {
    // Months are rounded before they are added, so the year equals the sum of the months shown.
    revenue[m] = cents(revenue[m]);
    expense[m] = cents(expense[m]);
    year_revenue += revenue[m];
    year_expense += expense[m];
    revenues.emplace_back(revenue[m]);
    expenses.emplace_back(expense[m]);
    months.push_back(
        Value::array(Array{Value(TRANSFORM(Value(revenue[m]), "@EZ 9999,999,999.99")),
                           Value(TRANSFORM(Value(expense[m]), "@EZ 9999,999,999.99"))}));
  }
  revenues.emplace_back(cents(year_revenue));
  expenses.emplace_back(cents(year_expense));
  declaration().put("TRECRUR", Value::array(std::move(revenues)));
  declaration().put("TDESRUR", Value::array(std::move(expenses)));
  if (mode == 2 && activity == "S") {
    // The month grid may be on screen over this very array: its months are replaced in
    // place, so the grid shows and edits the new totals.
    const Value shown_grid = declaration().get("REND_RURAL");
    if (shown_grid.is_array() && shown_grid.as_array()->size() == months.size()) {
      std::copy(months.begin(), months.end(), shown_grid.as_array()->begin());
    } else {
      declaration().put("REND_RURAL", Value::array(std::move(months)));
    }
  }
}

// Refreshes the balance of the current debt first, so that the column totals include it. A current
// row of the other activity is left alone, and a balance never goes below zero.
void SOMA_DIV(std::string_view activity) {
  // The balance of the debt the grid stands on follows its two year-end values.
  const Declaration* open = open_declaration();
  if (dbf::Table* debts = open ? open->copy(table::rural_debts) : nullptr; debts && !debts->eof()) {
    const CopyRow row(*debts);
    if (row.txt("ATV_BRASIL") == activity)
      row.put("I9R_5", Value(cents(max0(row.num("I9R_2") - row.num("I9R_3")))));
  }
  total_columns(
      table::rural_debts,
      {{"I9R_2", "NTOTANT"}, {"I9R_3", "NTOTBASE"}, {"I9R_4", "NTOTPAGO"}, {"I9R_5", "NTOTSALD"}},
      of_activity(std::string(activity)));
}

void SOMA_BEM() {
  total_columns(table::rural_assets, {{"I8R_2", "NTOTANT"}, {"I8R_5", "NTOTBASE"}},
                of_activity(shown()));
}

// Switches the activity shown; anything but "N" means Brazil. The filter is set before moving to
// the top, so the copy stands on a row of the new activity when PRENCHEZUT refills the values.
sys::Status MUDA_ATV(std::string_view activity) {
  const std::string a = ALLTRIM(activity) == "N" ? "N" : "S";
  put_text(var::CATVATUAL, a);
  Declaration* d = open_declaration();
  if (dbf::Table* main = d ? d->copy(table::rural_result) : nullptr) {
    // The expression is fixed and names a field of the copy's structure, so it always
    // compiles: there is no refusal to pass on.
    static_cast<void>(main->set_filter("ATV_BRASIL==\"" + a + "\""));
    main->go_top();
    // The values of the activity now shown come from its rows.
    return PRENCHEZUT(a);
  }
  return {};
}

// Marks the months whose expenses exceed revenue and tells whether there is one. It relies on the
// arrays SOMA_RUR leaves; a missing month counts as 0, equal amounts are not marked, and the
// thirteenth element is not examined.
bool VE_DESPESAS() {
  const Value revenue = declaration().get("TRECRUR"), expense = declaration().get("TDESRUR");
  Array marks;
  bool any = false;
  for (std::size_t m = 0; m < 12; ++m) {
    double r = 0, e = 0;
    if (revenue.is_array() && revenue.as_array()->size() > m &&
        (*revenue.as_array())[m].is_number())
      r = (*revenue.as_array())[m].as_number();
    if (expense.is_array() && expense.as_array()->size() > m &&
        (*expense.as_array())[m].is_number())
      e = (*expense.as_array())[m].as_number();
    marks.emplace_back(e > r);
    any = any || e > r;
  }
  declaration().put(var::MES_NEG, Value::array(std::move(marks)));
  return any;
}

void rural_result() {
  if (is(var::TEMRURAL, "S")) {
    // The grid must be rebuilt from the cash book before page 13 totals it. With another
    // TIPO_LANCA the grid is totalled as it stands.
    if (!abroad_shown() && num(var::TIPO_LANCA) == 0) SOMA_RUR(2);
    CALC2(13);
    CALC2(14);
  } else {
    // Still called without rural activity, because it is what zeroes the rural amounts.
    CALC_PREJU();
  }
}

}  // namespace kv
