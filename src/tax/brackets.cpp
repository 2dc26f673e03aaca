// The annual and monthly tax tables, the part-of-year tax, the simplified form and its
// quotas, the automatic debit of a single quota, the room for direct donations, the
// exempt retirement limit and the simulations of the summary page.
#include "tax/brackets.h"

#include <algorithm>
#include <array>

#include "dbf/table.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/picture.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "storage/tables.h"
#include "tax/calc.h"
#include "tax/summary.h"
#include "tax/values.h"
#include "workspace/declaration.h"
#include "workspace/yearconst.h"

namespace kv {
namespace {

using namespace yearconst;
using namespace tax;

// Rates of the bands: exempt, 7.5%, 15%, 22.5% and 27.5%.
constexpr std::array<double, 5> kRates = {0, 0.075, 0.15, 0.225, 0.275};
// The monthly table from May of the base year is applied after a simplified monthly
// discount of this amount.
constexpr double kMonthlyDiscountFromMay = 528;
constexpr double kSimplifiedRate = 0.20;

void refuse(Told& told, std::string utf8) {
  told.push_back({.lines = {std::move(utf8)}, .error = true});
}

void store(std::string_view target, double value) {
  if (target.empty()) return;
  RT().vars.assign(memvar_key(target), Value(value));
}

bool same_cents(double a, double b) { return STR(a, 10, 2) == STR(b, 10, 2); }

// A final estate that was shared, or whose deed was drawn up, pays in one quota.
bool dated_final_estate() {
  if (!tax::final_estate()) return false;
  return (!date(var::DATAPARTI).empty() && is(var::DECJUDI, "S")) ||
         (!date(var::DATALAVRA).empty() && is(var::DECJUDI, "N"));
}

}  // namespace

namespace tax {

double band_rate(int band) { return kRates[static_cast<std::size_t>(std::clamp(band, 0, 4))]; }

double annual_table_tax(double base) {
  const double deductions[] = {0, NDEDUAN1, NDEDUAN2, NDEDUAN3, NDEDUAN4};
  const int band = annual_band(base);
  if (band == 0) return 0;
  return max0(cut(base * kRates[band] - deductions[band]));
}

double monthly_table_tax(double base, int month) {
  month = std::clamp(month, 1, 12);
  if (pair_element(month) == 2) base = max0(base - kMonthlyDiscountFromMay);
  const double deductions[] = {0, monthly(NDEDUME1, month), monthly(NDEDUME2, month),
                               monthly(NDEDUME3, month), monthly(NDEDUME4, month)};
  const int band = monthly_band(base, month);
  if (band == 0) return 0;
  return max0(cut(base * kRates[band] - deductions[band]));
}

std::vector<std::string> missing_date_notice() {
  if (final_estate() && is(var::INDSOBRE, "N") && date(var::DATAPARTI).empty() &&
      date(var::DATALAVRA).empty())
    return {"Na declaração final o cálculo do Imposto", "depende da data Partilha ou Lavratura",
            "O cálculo apresentado corresponde ao mês 12"};
  if (!final_estate() && departure() && date(var::DATASAIDA).empty())
    return {"Na declaração de saída o cálculo do Imposto", "depende da data da saída. Informe-a",
            "O cálculo apresentado corresponde ao mês 12"};
  return {};
}

int taxed_months() {
  if (final_estate()) {
    if (!is(var::INDSOBRE, "N")) return 12;
    const Date shared = date(var::DATAPARTI);
    if (!shared.empty()) return MONTH(shared);
    const Date deed = date(var::DATALAVRA);
    if (!deed.empty()) return MONTH(deed);
    return 12;
  }
  if (departure()) {
    const Date left = date(var::DATASAIDA);
    if (left.empty()) return 12;
    const Date decision = date(var::DATADECIS);
    const int months = decision.empty() ? MONTH(left) : MONTH(left) - MONTH(decision) + 1;
    return std::clamp(months, 1, 12);
  }
  return 12;
}

double annual_tax(double base) {
  if (!final_estate() && !departure()) return annual_table_tax(base);
  return CALC_PARCIAL(base, taxed_months());
}

double simplified_cap_tax() {
  // The discount reaches its cap at an income of cap / 20%; the base is then that income
  // less the cap.
  return annual_table_tax(NDESCPRAD / kSimplifiedRate - NDESCPRAD);
}

std::string single_quota_refusal(std::string_view debit) {
  const Date last = date(var::DDIADEBA);
  if (num(var::QTD_QUOTA) != 1 || DATE() <= last || TRIM(debit) == "N") return {};
  const Date delivered = date(var::DENTREGA);
  if (!delivered.empty() && delivered <= last) return {};
  return "Não é permitido débito automático com uma quota após " + utf8_from_cp850(DTOC(last));
}

Notice final_estate_one_quota() {
  return {.lines = {" ATENÇÃO! Não é permitido o", "parcelamento em declaração final"}};
}

QuotaRule quota_rule(bool final_estate_rule) {
  QuotaRule rule;
  const double to_pay = num(var::I13_36);
  if (to_pay <= 0) {
    put(var::I13_37, 0);
    put(var::QTD_QUOTA, 0);
    put_text(var::DEBITAUT, " ");
    return rule;
  }
  const int most = std::clamp(static_cast<int>(INT(to_pay / 50)), 1, 8);
  int quotas = static_cast<int>(num(var::QTD_QUOTA));
  if (quotas <= 0 || quotas > most) {
    quotas = most;
    if (quotas == 1) put_text(var::DEBITAUT, " ");
  }
  if (final_estate_rule && dated_final_estate()) {
    rule.one_forced = quotas > 1;
    quotas = 1;
  }
  // The tax of a definitive departure is paid at once, in a single quota (the page keeps
  // the number-of-quotas field closed for it and says so).
  if (departure()) quotas = 1;
  put(var::QTD_QUOTA, quotas);
  if (quotas == 1 && is(var::DEBITAUT, "S")) {
    rule.refusal = single_quota_refusal("S");
    if (!rule.refusal.empty()) put_text(var::DEBITAUT, "N");
  }
  put(var::I13_37, cut(to_pay / quotas));
  return rule;
}

}  // namespace tax

using namespace tax;

double CALC_IMPOS(int kind, double base, std::string_view target, int month) {
  const double t = kind == 1 ? annual_tax(base) : monthly_table_tax(base, month);
  store(target, t);
  return t;
}

double CALC_PARCIAL(double base, int months, std::string_view target) {
  months = std::clamp(months, 1, 12);
  std::array<double, 5> limit{}, deduction{};
  const std::span<const double> limits[] = {NBASEME1, NBASEME2, NBASEME3, NBASEME4};
  const std::span<const double> deductions[] = {NDEDUME1, NDEDUME2, NDEDUME3, NDEDUME4};
  for (int m = 1; m <= months; ++m) {
    for (int k = 0; k < 4; ++k) {
      limit[k] += monthly(limits[k], m);
      deduction[k + 1] += monthly(deductions[k], m);
    }
  }
  for (auto& v : limit) v = cents(v);
  for (auto& v : deduction) v = cents(v);
  int band = 0;
  while (band < 4 && base > limit[band]) ++band;
  // Here the product is cut first and the summed deduction taken afterwards; a band's
  // first cent can then come out below zero, which is no tax.
  const double t = band == 0 ? 0 : max0(cents(cut(base * kRates[band]) - deduction[band]));
  store(target, t);
  return t;
}

bool CSIMPLES(int what, Told& told) {
  if (flag(var::LTROCOU)) return true;
  if (what == 1) {
    simplified_chain(told);
    // The simplified summary is painted from the summary: it follows the chain.
    refresh_summary();
  }
  return FPARCELA(told);
}

bool FPARCELA(Told& told) {
  if (QuotaRule rule = quota_rule(false); !rule.refusal.empty())
    refuse(told, std::move(rule.refusal));
  // Whether the debit may stand is told through told; the quotas stand either way.
  if (num(var::QTD_QUOTA) == 1) VEJA_UMA_QUOTA(txt(var::DEBITAUT), told);
  return true;
}

bool VEJA_UMA_QUOTA(std::string_view debit, Told& told) {
  if (num(var::QTD_QUOTA) <= 0) return false;
  std::string refusal = single_quota_refusal(debit);
  if (refusal.empty()) return true;
  put_text(var::DEBITAUT, "N");
  refuse(told, std::move(refusal));
  return false;
}

bool VE_DEBIT(std::string_view debit, Told& told) {
  if (num(var::QTD_QUOTA) == 0) return false;
  return VEJA_UMA_QUOTA(debit, told);
}

double LIMDOA(int fund) {
  const double tax = num(var::I13_21);
  const double limit6 = cut(tax * 0.06), limit3 = cut(tax * 0.03);
  double used6 = 0, children = 0, elderly = 0;
  each_row(table::payments, [&](const CopyRow& row) {
    const int code = static_cast<int>(row.num("I6_3"));
    const double given = row.num("I6_4") - row.num("I6_5");
    if (code >= 40 && code <= 47) used6 += given;
    if (code == 39) children += given;
    if (code == 49) elderly += given;
  });
  const double rest6 = cents(limit6 - used6);
  const double rest = cents(rest6 - children - elderly);
  const double room_children = max0(cents(limit3 - children));
  const double room_elderly = max0(cents(limit3 - elderly));
  put("NSOBRA6", rest6);
  put("NSOBRATOT", rest);
  put("NLIMECA", room_children);
  put("NLIMIDO", room_elderly);
  put("SOBRAECA", std::min(room_children, rest));
  put("SOBRAIDO", std::min(room_elderly, rest));
  return fund == 1 ? num("SOBRAECA") : num("SOBRAIDO");
}

bool VELIMD(double value, Told& told) {
  if (value > cents(num(var::VALLIMDOA))) {
    refuse(told, "Valor acima do limite da doação! Confira.");
    return false;
  }
  return true;
}

bool TEM_EXTER() {
  if (num(var::I13_49) + num(var::I13_50) > 0) return true;
  put(var::I13_32, 0);
  return false;
}

namespace tax {

RetirementLimit retirement_limit(double value, std::string_view cpf) {
  RetirementLimit r;
  Declaration& d = declaration();
  dbf::Table* income = d.copy(table::income);
  const std::string who(ALLTRIM(cpf));
  const bool holder = who == txt(var::CPF);
  const std::string person = holder ? "contribuinte" : "dependente";
  Date birth;
  int code = 0;
  if (holder) {
    birth = date(var::NASCIMENTO);
  } else {
    each_row(table::dependants, [&](const CopyRow& row) {
      if (row.txt("CPFDEPEN") != who) return;
      birth = row.date("DATADEPEN");
      code = static_cast<int>(row.num("CODIDEPEN"));
    });
    if (birth.empty()) {
      r.refusal = {"Falta data do nascimento do dependente."};
      r.refusal_is_error = true;
      return r;
    }
  }
  const int base_year = 2000 + static_cast<int>(VAL(txt(var::CANOANTER)));
  const Date year_end = make_date(base_year, 12, 31);
  if (birth.empty() || (year_end - birth) / 365.25 < 65) {
    r.refusal = {"O " + person + " tem menos de 65 anos", "e não pode usar desse benefício!"};
    return r;
  }
  // What the person's other rows already hold as exempt retirement.
  const std::int64_t current = income ? income->recno() : 0;
  double others = 0;
  each_row(table::income, [&](const CopyRow& row) {
    if (row.table().recno() == current) return;
    const bool mine = holder ? row.txt("I1_1") == "J" : row.txt("I1_8") == who;
    if (mine) others += row.num("I1_17");
  });
  r.ask_retired = holder && txt(var::CODAT) != "61";
  r.limit = NVALAPOSA;
  if (YEAR(birth) == base_year - 65) {
    r.limit = retirement_limit_from(MONTH(birth));
    r.note = "Obs. O limite é menor pois o " + person + " fez 65 anos no mês " +
             std::to_string(MONTH(birth));
  }
  if (!(cents(value + others) > cents(r.limit))) return r;
  r.excess = cents(value + others - r.limit);
  if (!holder && code == 31)
    r.not_a_dependant = {
        "O dependente " + utf8_from_cp850(TRANSFORM(Value(who), "@R 999.999.999-99")) +
            " tem o rendimento maior que",
        "o limite R$ " +
            utf8_from_cp850(TRANSFORM(Value(std::min(r.limit, NBASEAN1)), "@EZ 99,999.99")) +
            " permitido para ser dependente.",
        "Ele não pode ser dependente e deve ser retirado dessa declaração"};
  return r;
}

}  // namespace tax

namespace {

// Income (simplified form) whose tax after the 20% discount is the target tax.
double simplified_income_for(double target) {
  if (target >= simplified_cap_tax())
    return (target + NDEDUAN4 + NDESCPRAD * kRates[4]) / kRates[4];
  const double deductions[] = {0, NDEDUAN1, NDEDUAN2, NDEDUAN3, NDEDUAN4};
  double income = 0;
  for (int band = 4; band >= 1; --band) {
    income = (target + deductions[band]) / ((1 - kSimplifiedRate) * kRates[band]);
    if (same_cents(annual_table_tax((1 - kSimplifiedRate) * income), target)) break;
  }
  return income;
}

// Income (complete form) whose tax after the fixed deductions is the target tax.
double complete_income_for(double target, double deducted) {
  const double deductions[] = {0, NDEDUAN1, NDEDUAN2, NDEDUAN3, NDEDUAN4};
  double income = 0;
  for (int band = 4; band >= 1; --band) {
    income = (target + deductions[band] + deducted * kRates[band]) / kRates[band];
    if (same_cents(annual_table_tax(income - deducted), target)) break;
  }
  return income;
}

// The income found in cents: rounding to the nearest cent may leave its tax a cent below
// the target, and then the next cents are taken (a few at most: where the private pension
// deduction grows with the income, a cent more of income is less than a cent more of base).
template <class Tax>
double income_in_cents(double income, double target, Tax tax_of) {
  constexpr int kMostCents = 100;
  double found = cents(income);
  for (int step = 0; step < kMostCents && tax_of(found) < target; ++step)
    found = cents(found + 0.01);
  return found;
}

double simplified_tax_of(double income) {
  return annual_table_tax(income - std::min(cut(income * kSimplifiedRate), NDESCPRAD));
}

}  // namespace

bool SIMUL(int kind, Told& told) {
  const double paid = num(var::I13_35);
  if (kind == 1) {
    const double t = annual_tax(num(var::I13_20) - num("NSDEDUCAO"));
    const double incentive = std::min(num(var::I13_22T), cents(t * 0.06));
    put("NSIMPOSTO", cents(t - incentive - paid + num(var::I13_25)));
    return true;
  }
  const double balance = num("NSIMPOSTO");
  if (balance < -paid) {
    const std::string most = kind == 2 ? TRANSFORM(Value(paid), "@Ez 99,999,999.99")
                                       : TRANSFORM(Value(paid), "@EZ 9999,999,999.99");
    told.push_back(
        {.lines = {std::string(kind == 2 ? "O valor máximo de restituição de imposto é R$"
                                         : "O valor máximo da restituição de imposto é R$") +
                   utf8_from_cp850(most)}});
    return false;
  }
  if (kind == 2) {
    const double target = cents(balance + paid);
    put(var::NSRECEITA, income_in_cents(simplified_income_for(target), target, simplified_tax_of));
    return true;
  }
  // Complete form: the tax on the base that leaves the target balance after the
  // incentives, the tax reduction and the tax on accumulated income; the private pension
  // deduction follows the income found (12% of it, up to what was paid).
  const double target =
      cents(balance + num(var::I13_22) + num(var::I13_24) - num(var::I13_25) + paid);
  const double others = num(var::I13_19) - num(var::I13_11);
  const double pension_paid = num(var::I13_11T);
  const bool pension = num(var::I13_11) != 0;
  double pension_used = 0;
  double income = complete_income_for(target, others + pension_used);
  for (int round = 0; pension && round < 50; ++round) {
    const double next = std::min(pension_paid, cents(income * 0.12));
    if (same_cents(next, pension_used)) break;
    pension_used = next;
    income = complete_income_for(target, others + pension_used);
  }
  // The deductions of the income found, the pension's share of it included.
  const auto tax_of = [&](double i) {
    const double used = pension ? std::min(pension_paid, cents(i * 0.12)) : 0;
    return annual_table_tax(i - others - used);
  };
  put(var::NSRECEITA, income_in_cents(income, target, tax_of));
  return true;
}

}  // namespace kv
