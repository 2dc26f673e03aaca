// The calculation chain: income, payment, dependant, asset and debt totals, the summary
// lines of both forms, the incentive pools, the foreign tax credit, the balance and the
// quotas, and the chain itself (CALC) with the whole-declaration order.
#include "tax/calc.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "rt/money.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/picture.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "rt/vars.h"
#include "storage/tables.h"
#include "tax/balance.h"
#include "tax/brackets.h"
#include "tax/due.h"
#include "tax/gain_totals.h"
#include "tax/rural.h"
#include "tax/summary.h"
#include "tax/values.h"
#include "tax/varincome.h"
#include "workspace/yearconst.h"

namespace kv {
namespace {

using namespace tax;

// Names of a numbered family of declaration values, built once ("I3_01".."I3_26").
std::vector<std::string> family(std::string_view prefix, int count) {
  std::vector<std::string> names;
  for (int k = 1; k <= count; ++k) names.push_back(family_name(prefix, k));
  return names;
}
const std::vector<std::string>& exempt_lines() {
  static const std::vector<std::string> names = family("I3_", 26);
  return names;
}
const std::vector<std::string>& exclusive_lines() {
  static const std::vector<std::string> names = family("I4_", 12);
  return names;
}
// Column c (1..7) of month m (1..13) of a carnê-leão row: "I2_" + c + two-digit m.
const std::string& month_field(int column, int month) {
  static const auto names = [] {
    std::array<std::array<std::string, 14>, 8> n;
    for (int c = 1; c <= 7; ++c)
      for (int m = 1; m <= 13; ++m) n[c][m] = family_name("I2_" + std::to_string(c), m);
    return n;
  }();
  return names[column][month];
}

double sum_of(std::initializer_list<std::string_view> names) {
  double total = 0;
  for (auto n : names) total += num(n);
  return cents(total);
}

// ---- what one recomputation reads of the working copies

// The fields the counts read of a payment row, of a dependant row and of a carnê-leão
// month row; each list names them in the order of its fields' places.
namespace payment_row {
enum Field : std::size_t { code, paid, not_deductible, person };
constexpr std::string_view kFields[] = {"I6_3", "I6_4", "I6_5", "I6_6"};
}  // namespace payment_row
namespace dependant_row {
enum Field : std::size_t { number, code, name };
constexpr std::string_view kFields[] = {"NRODEPEN", "CODIDEPEN", "NOMEDEPEN"};
}  // namespace dependant_row
namespace month_row {
// CPFDEPEN, then for each month 1..13 (13 the year) columns 1 to 7 (month_column).
constexpr std::size_t kPerson = 0;
constexpr int kColumns = 7;
std::size_t month_column(int column, int month) {
  return 1 + static_cast<std::size_t>(month - 1) * kColumns + static_cast<std::size_t>(column - 1);
}
const std::vector<std::string_view>& fields() {
  static const auto names = [] {
    std::vector<std::string_view> n{"CPFDEPEN"};
    for (int m = 1; m <= 13; ++m)
      for (int c = 1; c <= kColumns; ++c) n.push_back(month_field(c, m));
    return n;
  }();
  return names;
}
}  // namespace month_row
namespace income_row {
constexpr std::string_view kFields[] = {
    "I1_1",  "I1_3",  "I1_4",  "I1_5",  "I1_6",  "I1_7",  "I1_9",  "I1_11", "I1_12",
    "I1_13", "I1_14", "I1_15", "I1_16", "I1_17", "I1_18", "I1_19", "I1_20", "I1_23",
    "I1_24", "I1_25", "I1_26", "I1_27", "I1_28", "I1_29", "I1_30", "I1_31", "I1_32",
    "I1_33", "I1_34", "I1_37", "I1_38", "I1_39", "I1_42", "I1_43", "I1_44", "TIPOCR"};
// The place of a field in the list, found while compiling: a name missing from the list
// does not compile.
consteval std::size_t field(std::string_view name) {
  for (std::size_t i = 0; i < std::size(kFields); ++i)
    if (kFields[i] == name) return i;
  throw "not a field of the income reading";
}
}  // namespace income_row

// The payment, dependant and month rows as the counts read them. Several steps of a
// recomputation count the same rows (the payments by kind, by pension, by person and by
// each incentive pool, the dependants for each deduction), so while a recomputation runs
// each copy is read once, when a count first needs it, and kept with the engine's own
// writes into it (the rows' numbers, the parts above a pool) until the recomputation
// ends; nothing else writes these copies meanwhile. Outside a recomputation a count
// reads the copy itself.
class Reading {
 public:
  CopyRows& payments() { return rows(payments_, table::payments, payment_row::kFields); }
  CopyRows& dependants() { return rows(dependants_, table::dependants, dependant_row::kFields); }
  CopyRows& months() { return rows(months_, table::carne_leao_months, month_row::fields()); }

 private:
  static CopyRows& rows(std::optional<CopyRows>& kept, int table,
                        std::span<const std::string_view> fields) {
    if (!kept) kept.emplace(table, fields);
    return *kept;
  }
  std::optional<CopyRows> payments_, dependants_, months_;
};

Reading* running_reading = nullptr;

// Makes the counts run while it lives share one reading (the outermost one, when
// nested).
class ReadOnce {
 public:
  ReadOnce() : outer_(running_reading) { running_reading = outer_ ? outer_ : &reading_; }
  ~ReadOnce() { running_reading = outer_; }
  ReadOnce(const ReadOnce&) = delete;
  ReadOnce& operator=(const ReadOnce&) = delete;

 private:
  Reading reading_;
  Reading* outer_;
};

// The reading a count uses: the running recomputation's, otherwise `own`.
Reading& reading(Reading& own) { return running_reading ? *running_reading : own; }

// ---- private and public-entity pension from the payments

// One rule for the pension codes wherever they are counted: 36 and 38 deduct what was
// paid less its not-deductible part; 37 counts the part up to the sponsor's contribution
// as official social security and the rest as private pension.
struct Pension {
  double official = 0;  // NFUNPRESP
  double private_ = 0;  // I13_11T
  void add(int code, double paid, double not_deductible) {
    if (code == 36 || code == 38) private_ += paid - not_deductible;
    if (code == 37) {
      official += not_deductible;
      if (paid > not_deductible) private_ += paid - not_deductible;
    }
  }
};

// Counts the pension payments from zero, so a recalculation never adds them twice.
void pension_totals() {
  Pension p;
  Reading own;
  for (const CopyRows::Row row : reading(own).payments())
    p.add(static_cast<int>(row.num(payment_row::code)), row.num(payment_row::paid),
          row.num(payment_row::not_deductible));
  put("NFUNPRESP", cents(p.official));
  put(var::I13_11T, cents(p.private_));
}

// ---- carnê-leão months (table 12): the holder's row has a blank CPFDEPEN

struct CarneLeao {
  double income[2] = {}, abroad[2] = {}, book = 0, tax[2] = {};
};

CarneLeao carne_leao_months() {
  CarneLeao c;
  const bool paid_only = flag(var::SO_REC);
  using month_row::month_column;
  Reading own;
  for (const CopyRows::Row row : reading(own).months()) {
    const int who = row.txt(month_row::kPerson).empty() ? 0 : 1;
    for (int m = 1; m <= 12; ++m) {
      c.income[who] += row.num(month_column(1, m));
      c.abroad[who] += row.num(month_column(2, m));
      c.book += row.num(month_column(3, m));
      const double paid = row.num(month_column(5, m)), due = row.num(month_column(6, m));
      c.tax[who] += paid_only ? paid : std::max(paid, due);
    }
  }
  return c;
}

void carne_leao_figures() {
  const CarneLeao c = carne_leao_months();
  put(var::I13_03, cents(c.income[0]));
  put(var::I13_04, cents(c.income[1]));
  put(var::I13_49, cents(c.abroad[0]));
  put(var::I13_50, cents(c.abroad[1]));
  put(var::I13_18, cents(c.book));
  put(var::I13_29, cents(c.tax[0]));
  put(var::I13_30, cents(c.tax[1]));
}

// ---- incentive pools

// Spreads a pool over the rows of the given codes in table order: each row keeps as
// deductible what the pool still covers, the rest is its not-deductible part (written
// into the row when mark is set). Returns what is left of the pool; adds the deductible
// parts to `deducted`.
double spend_pool(double pool, std::initializer_list<int> codes, bool mark, double& deducted) {
  Reading own;
  for (const CopyRows::Row row : reading(own).payments()) {
    const int code = static_cast<int>(row.num(payment_row::code));
    if (std::find(codes.begin(), codes.end(), code) == codes.end()) continue;
    const double paid = row.num(payment_row::paid);
    double over;
    if (pool > paid) {
      over = 0;
      pool = cents(pool - paid);
    } else {
      over = cents(paid - pool);
      pool = 0;
    }
    if (mark) row.put(payment_row::not_deductible, over);
    deducted += paid - over;
  }
  return pool;
}

// The incentive deductions of the complete form over a tax: the 6% pool over the
// donations of the year and then the direct donations, then the disability support
// programme (code 45) and the oncology programme (code 46), each with its own 1% pool;
// capped at the tax.
double incentives(double tax, bool complete, bool mark) {
  double deducted = 0;
  const double pool6 = complete ? cents(tax * 0.06) : 0;
  const double rest = spend_pool(pool6, {40, 41, 42, 43, 44, 47}, mark, deducted);
  spend_pool(rest, {39, 49}, mark, deducted);
  const double pool1 = complete ? tax * 0.01 : 0;
  spend_pool(pool1, {45}, mark, deducted);
  spend_pool(pool1, {46}, mark, deducted);
  return std::min(cents(deducted), tax);
}

}  // namespace

namespace tax {
void cash_balance() {
  VE_SALDO();
  double ratio = cents(DIV(num(var::SALDO), num(var::RECEITA)) * 100);
  if (ratio < -99.99) ratio = -99.99;
  if (ratio > 1000) ratio = 999;
  put(var::INDGAS, ratio);
}
}  // namespace tax

namespace {

// The refusal of a single quota's automatic debit, as an error notice.
void tell_refusal(QuotaRule rule, Told& told) {
  if (!rule.refusal.empty()) told.push_back({.lines = {std::move(rule.refusal)}, .error = true});
}

void complete_chain(Told& told) {
  FI13_08();
  FI13_11();
  FI13_12();
  FI13_13();
  FI13_19();
  FI13_20();
  put(var::I13_21, annual_tax(num(var::I13_20)));
  FI13_22();
  FI13_23();
  FI13_26();
  FI13_32();
  FI13_35();
  FI13_3526();
  SOMA_TRIBENAO();
  FI13_46();
  FQTD_QUOTA(told);
  cash_balance();
}

}  // namespace

namespace tax {

void simplified_chain(Told& told) {
  // The comparison with the complete form needs that form's deductions as they are now.
  FI13_08();
  FI13_11();
  FI13_12();
  FI13_13();
  put(var::DESPADRAO, std::min(num(var::I13_08) * 0.20, yearconst::NDESCPRAD));
  put_flag(var::LTEMPRAD, true);
  FI13_32();
  FI13_20();
  put(var::I13_21, annual_tax(num(var::I13_20)));
  FI13_23();
  FI13_26();
  FI13_35();
  FI13_3526();
  SOMA_TRIBENAO();
  tell_refusal(quota_rule(false), told);
  cash_balance();
}

}  // namespace tax

// ---- income totals

namespace {

// The month window of the current income row: the twelve amounts of the window (column 2
// of CALC_MENS, in Brazilian notation) go into the row's month fields of the grid column
// being edited (PONTEIRO of screen OPC), and their sum is the person's own social
// security. False when the row refused a month (the table's error says why).
bool month_window_into_row() {
  const int screen = static_cast<int>(num(var::OPC)), column = static_cast<int>(num(var::PONTEIRO));
  int first = 0;  // first grid column whose months the window holds
  if (screen == 1) first = 2;
  if (screen == 2) first = 3;
  if (first != 0 && (column < first || column > first + 2)) return true;
  static const char* const kPrefixes[] = {"I1_4", "I1_6", "I1_5"};
  const char* prefix = first == 0 ? "I1_4" : kPrefixes[column - first];
  Declaration* d = open_declaration();
  dbf::Table* row = d ? d->copy(table::income) : nullptr;
  const Value window = declaration().get(var::CALC_MENS);
  if (!row || row->eof() || !window.is_array()) return true;
  double total = 0;
  for (int m = 1; m <= 12 && static_cast<std::size_t>(m) <= window.as_array()->size(); ++m) {
    const Value& month = (*window.as_array())[static_cast<std::size_t>(m - 1)];
    const double amount = month.is_array() && month.as_array()->size() >= 2
                              ? cents(amount_of((*month.as_array())[1]))
                              : 0;
    if (!row->put(family_name(prefix, m), Value(amount))) return false;
    total += amount;
  }
  const bool dependant = CopyRow(*row).txt("I1_11") == "N";
  put(dependant ? "CARNEDEPEN" : "CARNEINSS", cents(total));
  return true;
}

}  // namespace

bool FI1_T(int mode) {
  if (mode == 2) return month_window_into_row();
  pension_totals();
  std::array<double, 27> i3{};
  std::array<double, 13> i4{};
  double i01 = 0, i02 = 0, i05 = 0, i06 = 0, i17 = 0, i27 = 0, i28 = 0, i25a = 0, i25b = 0,
         i34a = 0, i34b = 0, i10a = 0, i10b = 0, suspended = 0, varia = 0, prev_holder = 0,
         prev_dep = 0, carne_holder = 0, carne_dep = 0, largest = -1;
  std::string payer;
  const int cal = static_cast<int>(num(var::CAL_AUTO));
  const bool own_contributions = cal == 1 || cal == 3;
  using income_row::field;
  // Exempt and exclusive lines fed by every company-income row, holder or dependant.
  struct Feed {
    std::size_t column;
    int line;
  };
  static constexpr Feed kExempt[] = {
      {field("I1_29"), 1},  {field("I1_30"), 3},  {field("I1_15"), 5},  {field("I1_17"), 6},
      {field("I1_43"), 6},  {field("I1_37"), 8},  {field("I1_16"), 9},  {field("I1_23"), 10},
      {field("I1_31"), 12}, {field("I1_13"), 13}, {field("I1_14"), 14}, {field("I1_24"), 15},
      {field("I1_26"), 17}, {field("I1_27"), 18}, {field("I1_28"), 19}, {field("I1_9"), 24},
      {field("I1_44"), 26}};
  static constexpr Feed kExclusive[] = {
      {field("I1_38"), 4}, {field("I1_32"), 8}, {field("I1_33"), 9}, {field("I1_34"), 10}};

  CopyRows rows(table::income, income_row::kFields);
  for (const CopyRows::Row row : rows) {
    const std::string& kind = row.txt(field("I1_1"));
    const bool dependant = row.txt(field("I1_11")) == "N";
    if (kind == "J" || kind == "D") {
      const bool holder = kind == "J";
      const double income = row.num(field("I1_4"));
      if (holder && income > largest) {
        largest = income;
        payer = row.txt(field("I1_3"));
      }
      (holder ? i01 : i02) += income;
      (holder ? i27 : i28) += row.num(field("I1_5"));
      (holder ? prev_holder : prev_dep) += row.num(field("I1_6"));
      if (row.num(field("I1_18")) > 0) {
        i3[7] += row.num(field("I1_18")) + row.num(field("I1_7"));
        (holder ? i27 : i28) += row.num(field("I1_39"));
      } else {
        i4[holder ? 1 : 6] += row.num(field("I1_7"));
      }
      for (const Feed& f : kExempt) i3[f.line] += row.num(f.column);
      for (const Feed& f : kExclusive) i4[f.line] += row.num(f.column);
      suspended += row.num(field("I1_19")) - row.num(field("I1_20"));
    } else if (kind == "P") {
      if (own_contributions) (dependant ? carne_dep : carne_holder) += row.num(field("I1_4"));
    } else if (kind == "A") {
      const bool exclusive = row.txt(field("TIPOCR")) == "N";
      const double net = row.num(field("I1_25")) - row.num(field("I1_5")) - row.num(field("I1_6")) -
                         row.num(field("I1_12"));
      if (exclusive) {
        // The holder's net is never negative; a dependant's may lower his line.
        if (dependant)
          i4[7] += net;
        else
          i4[5] += max0(net);
        (dependant ? i25b : i25a) += row.num(field("I1_20"));
        (dependant ? i34b : i34a) += row.num(field("I1_5"));
      } else {
        (dependant ? i06 : i05) += row.num(field("I1_4"));
        (dependant ? i28 : i27) += row.num(field("I1_5"));
        (dependant ? i10b : i10a) += row.num(field("I1_6"));
        i17 += row.num(field("I1_12"));
        i3[6] += row.num(field("I1_17"));
      }
      i3[24] += row.num(field("I1_9"));
      i3[25] += row.num(field("I1_42"));
    } else if (kind == "V") {
      varia += row.num(field("I1_4"));
    }
  }

  put(var::I13_01, cents(i01));
  put(var::I13_02, cents(i02));
  put(var::I13_05, cents(i05));
  put(var::I13_06, cents(i06));
  put(var::I13_17, cents(i17));
  put(var::I13_27, cents(i27));
  put(var::I13_28, cents(i28));
  put(var::I13_25A, cents(i25a));
  put(var::I13_25B, cents(i25b));
  put(var::I13_34A, cents(i34a));
  put(var::I13_34B, cents(i34b));
  put(var::I13_10A, cents(i10a));
  put(var::I13_10B, cents(i10b));
  put(var::EXGSUSP, cents(suspended));
  put("VARIA", cents(varia));
  put(var::NPREVTIT, cents(prev_holder));
  put(var::NPREVDEP, cents(prev_dep));
  if (largest >= 0) put_text("CGCPAGADOR", payer);
  // The computed exempt and exclusive lines; the others are typed on their pages.
  for (int line : {1, 3, 5, 6, 7, 8, 9, 10, 12, 13, 14, 15, 17, 18, 19, 24, 25, 26})
    put(exempt_lines()[line - 1], cents(i3[line]));
  for (int line : {1, 4, 5, 6, 7, 8, 9, 10}) put(exclusive_lines()[line - 1], cents(i4[line]));
  if (own_contributions) {
    put(var::CARNEINSS, cents(carne_holder));
    put(var::CARNEDEPEN, cents(carne_dep));
  }
  put(var::I13_09, sum_of({"CARNEINSS", "CARNEDEPEN", "NPREVTIT", "NPREVDEP", "NFUNPRESP"}));
  put(var::I13_34, sum_of({"I13_34A", "I13_34B"}));
  put(var::I13_10, sum_of({"I13_10A", "I13_10B"}));
  put(var::I13_25, sum_of({"I13_25A", "I13_25B"}));
  SOMA_TRIBENAO();
  FI13_35();
  FI13_08();
  return true;
}

namespace tax {

IncomeShares income_shares() {
  double exempt = 0, exclusive = 0;
  each_row(table::income, [&](const CopyRow& row) {
    if (row.txt("I1_1") != "D") return;
    for (const char* field :
         {"I1_29", "I1_30", "I1_15", "I1_17", "I1_18", "I1_37", "I1_16", "I1_23", "I1_31", "I1_13",
          "I1_14", "I1_24", "I1_25", "I1_26", "I1_27", "I1_28", "I1_9", "I1_43"})
      exempt += row.num(field);
    for (const char* field : {"I1_38", "I1_32", "I1_33", "I1_34"}) exclusive += row.num(field);
  });
  IncomeShares shares;
  shares.dependant_exempt = cents(exempt);
  shares.dependant_exclusive = cents(exclusive);
  shares.holder_exempt = max0(cents(num(var::I13_44) - exempt));
  shares.holder_exclusive =
      max0(cents(num(var::I13_45) - exclusive - num(var::I4_06) - num("I4_07") - num(var::I4_01)));
  return shares;
}

}  // namespace tax

// ---- payments

void FDE_TUDO(bool whole_declaration) {
  const double alimony_before = num(var::I13_15);
  if (!flag(var::JA_CALC)) {
    double education = 0, medical = 0, reimbursed = 0, court = 0, deed = 0, children = 0,
           culture = 0, one_percent = 0, simplified = 0, declared = 0;
    Pension pension;
    // Expense groups of the monthly cash book, by payment code.
    struct Group {
      const char* name;
      int from, to;
      double total = 0;
    };
    Group groups[] = {{"NADVOGADO", 51, 69}, {"NALUGUEL", 70, 70},  {"NALUGUEL", 76, 76},
                      {"NADMINS", 71, 71},   {"NCORRETOR", 72, 72}, {"NDOABENS", 80, 81},
                      {"NAJUSTE", 90, 90},   {"NPARTIDO", 98, 98},  {"NOUTROS", 99, 99}};
    Reading own;
    for (const CopyRows::Row row : reading(own).payments()) {
      const int code = static_cast<int>(row.num(payment_row::code));
      const double paid = row.num(payment_row::paid),
                   not_deductible = row.num(payment_row::not_deductible);
      if (code >= 91 && code <= 97) continue;
      if (code == 1 || code == 2) education += paid;
      if (code >= 8 && code <= 26) {
        medical += paid - not_deductible;
        if (paid > 0) reimbursed += not_deductible;
      }
      if (code == 30 || code == 31) court += paid;
      if (code == 33 || code == 34) deed += paid;
      pension.add(code, paid, not_deductible);
      if (code == 39) children += paid;
      if (code >= 40 && code <= 44) culture += paid;
      if (code == 45 || code == 46) one_percent += paid;
      for (Group& g : groups) {
        if (code < g.from || code > g.to) continue;
        const double amount = code == 72 ? -paid : paid;
        g.total += amount;
        simplified += amount;
      }
      declared += code >= 8 && code <= 26 ? paid - not_deductible : code == 72 ? -paid : paid;
    }
    put(var::I13_13T, cents(education));
    put(var::I13_14, cents(medical));
    put("I13_14D", cents(reimbursed));
    put(var::I13_15, cents(court));
    put(var::I13_16, cents(deed));
    put(var::I13_11T, cents(pension.private_));
    put("NFUNPRESP", cents(pension.official));
    put("I13_22C", cents(children));
    put(var::I13_22T, cents(culture));
    put("I13_22P", cents(one_percent));
    for (const char* name : {"NADVOGADO", "NALUGUEL", "NADMINS", "NCORRETOR", "NDOABENS", "NAJUSTE",
                             "NPARTIDO", "NOUTROS"})
      put(name, 0);
    for (const Group& g : groups) put(g.name, cents(num(g.name) + g.total));
    put("DESPSIMP", cents(simplified));
    put("DESPDECLA", cents(declared));
    put_flag(var::JA_CALC, true);
  }
  // Court alimony is also a monthly deduction of the carnê-leão, which must then be
  // computed again.
  if (num(var::CAL_AUTO) == 1 && !whole_declaration && num(var::I13_15) != alimony_before)
    put_flag(var::LEAO_CAL, false);
}

// ---- dependants

int NRODP() {
  int counted = 0, dependants = 0, alimony = 0;
  std::string all, abroad, brazil;
  Reading own;
  for (const CopyRows::Row row : reading(own).dependants()) {
    ++counted;
    int number = static_cast<int>(row.num(dependant_row::number));
    if (number == 0) {
      number = counted;
      row.put(dependant_row::number, number);
    }
    const int code = static_cast<int>(row.num(dependant_row::code));
    const std::string entry = LTRIM(STR(number)) + " - " + row.txt(dependant_row::name) + ",;";
    if (code < 98) {
      ++dependants;
      all += entry;
    } else if (code <= 99) {
      ++alimony;
      all += entry;
      (code == 98 ? abroad : brazil) += entry;
    }
  }
  put("NDODEP", counted);
  put(var::N_DEPEN, dependants);
  put(var::DESPALIM, alimony);
  put_text("LISDEP", all);
  put_text("LISALIE", abroad);
  put_text("LISALIB", brazil);
  return dependants;
}

// ---- assets, debts and the patrimonial variation

bool FI7_T() {
  total_columns(table::assets, {{"I7_3", "I13_39"}, {"I7_4", "I13_40"}, {"I7_9", "NTOTBANT1"}});
  return true;
}

bool FI8_T() {
  total_columns(
      table::debts,
      {{"I8_3", "I13_41"}, {"I8_4", "I13_42"}, {"I8_6", "NTOTDANT1"}, {"I8_7", "I13_51"}});
  put(var::AMORT, cents(num(var::I13_41) - num(var::I13_42)));
  return true;
}

double FI10_1() {
  FI7_T();
  FI8_T();
  const double assets_before = num(var::I13_39), assets_now = num(var::I13_40);
  const double debts_before = num(var::I13_41), debts_now = num(var::I13_42);
  const double variation = cents((assets_now + debts_before) - (assets_before + debts_now));
  const double vb = cents(assets_now - assets_before), vd = cents(debts_now - debts_before);
  double loans = 0, sold = 0;
  if (vb >= 0 && vd >= 0) {
    loans = vd > vb ? cents(vd - vb) : 0;
  } else if (vb < 0 && vd >= 0) {
    loans = vd;
    sold = -vb;
  } else if (vb < 0 && vd <= 0) {
    sold = max0(cents(vd - vb));
  }
  put("VARPATR", variation);
  put(var::EMPREST, loans);
  put(var::I10_2, sold);
  put(var::I10_1, max0(variation));
  return num(var::I10_1);
}

bool SOMA_TRIBENAO() {
  double exempt = 0, exclusive = 0;
  for (const auto& n : exempt_lines()) exempt += num(n);
  for (const auto& n : exclusive_lines()) exclusive += num(n);
  put(var::I13_44, cents(exempt));
  put(var::I13_45, cents(exclusive));
  return true;
}

// ---- summary lines

double FI13_08() {
  put(var::I13_08, sum_of({"I13_01", "I13_02", "I13_03", "I13_04", "I13_05", "I13_06", "I13_07",
                           "I13_49", "I13_50"}));
  return num(var::I13_08);
}

double FI13_11() {
  put(var::I13_11, std::min(num(var::I13_11T), cents(num(var::I13_08) * 0.12)));
  return num(var::I13_11);
}

double FI13_12() {
  NRODP();
  put(var::I13_12, cents(num(var::N_DEPEN) * yearconst::NVALDEPANO));
  return num(var::I13_12);
}

double FI13_13() {
  NRODP();
  const std::size_t people = static_cast<std::size_t>(num(var::N_DEPEN) + num(var::DESPALIM) + 1);
  std::vector<double> spent(people, 0.0);
  Reading own;
  for (const CopyRows::Row row : reading(own).payments()) {
    const int code = static_cast<int>(row.num(payment_row::code));
    if (code != 1 && code != 2) continue;
    const double person = row.num(payment_row::person);
    if (person < 0 || person >= static_cast<double>(people)) continue;
    double& cell = spent[static_cast<std::size_t>(person)];
    cell = std::min(cents(cell + row.num(payment_row::paid)), yearconst::NVALESCOL);
  }
  double total = 0;
  for (double s : spent) total += s;
  put(var::I13_13, cents(total));
  return num(var::I13_13);
}

double FI13_19() {
  double total = 0;
  for (int line = 9; line <= 18; ++line) total += num(family_name("I13_", line));
  put(var::I13_19, cents(total));
  put("LIMMAX", max0(cents(num(var::I13_08) - num(var::I13_19))));
  return num(var::I13_19);
}

bool FI13_20() {
  const double income = num(var::I13_08);
  const double discount = std::min(cut(income * 0.20), yearconst::NDESCPRAD);
  put(var::DESPADRAO, discount);
  FI13_19();
  // Both forms on the values as they are now: the complete form's incentives are those
  // its own tax allows, not what an earlier run left in I13_22.
  const double complete_tax = annual_tax(max0(income - num(var::I13_19)));
  const double complete =
      cents(complete_tax - incentives(complete_tax, true, false) - num(var::I13_24));
  const double simple = annual_tax(max0(income - discount));
  put(var::NCOMPL, complete);
  put(var::NSIMPL, simple);
  double used;
  if (complete_form())
    used = num(var::I13_19);
  else
    used = income > 0 ? discount : 0;
  put("DESCON", used);
  put(var::I13_20, max0(cents(income - used)));
  // The tax of the new base at once, so that whatever runs next (the incentive pools,
  // line 23) never works on the tax of the previous base.
  put(var::I13_21, annual_tax(num(var::I13_20)));
  return true;
}

double FI13_22() {
  const bool complete = complete_form();
  put(var::I13_22, incentives(num(var::I13_21), complete, true));
  return num(var::I13_22);
}

double FI13_23() {
  put(var::I13_23,
      complete_form() ? max0(cents(num(var::I13_21) - num(var::I13_22))) : num(var::I13_21));
  return num(var::I13_23);
}

double FI13_26() {
  double due = num(var::I13_23) + num(var::I13_25);
  if (complete_form()) due -= num(var::I13_24);
  put(var::I13_26, max0(cents(due)));
  return num(var::I13_26);
}

namespace tax {

ForeignCredit foreign_credit() {
  ForeignCredit f;
  const double abroad = num(var::I13_49) + num(var::I13_50);
  if (abroad == 0) return f;
  const double income = num(var::I13_08);
  const double without = cents(income - abroad);
  double with_tax, without_tax;
  if (!complete_form()) {
    const double cap = yearconst::NDESCPRAD;
    with_tax = annual_tax(income - std::min(income * 0.20, cap));
    without_tax = annual_tax(without - std::min(without * 0.20, cap));
  } else {
    with_tax = num(var::I13_23);
    const double deductions =
        num(var::I13_09) + num(var::I13_10) + std::min(num(var::I13_11T), cents(without * 0.12)) +
        num(var::I13_12) + num(var::I13_13) + num(var::I13_14) + num(var::I13_15) +
        num(var::I13_16) + num(var::I13_17) + num(var::I13_18);
    without_tax = annual_tax(max0(cents(without - deductions)));
    without_tax = cents(without_tax - std::min(num(var::I13_22T), cents(without_tax * 0.06)));
  }
  f.with_tax = with_tax;
  f.without_tax = without_tax;
  f.limit = cents(with_tax - without_tax);
  f.paid = num(var::IR_EXTER);
  f.applies = f.limit > 0;
  return f;
}

}  // namespace tax

bool FI13_32() {
  if (num(var::I13_49) + num(var::I13_50) == 0) return true;
  const ForeignCredit f = foreign_credit();
  put(var::I13_32, f.applies ? std::min(f.paid, f.limit) : 0);
  return true;
}

bool FI13_35() {
  double total = 0;
  for (int line = 27; line <= 34; ++line) total += num(family_name("I13_", line));
  put(var::I13_35, cents(total));
  return true;
}

double FI13_3526() {
  const double balance = cents(num(var::I13_26) - num(var::I13_35));
  put(var::IMPPGRE, balance);
  put(var::I13_36, balance > 0 ? balance : 0);
  put(var::I13_38, balance < 0 ? -balance : 0);
  return balance;
}

double FQTD_QUOTA(Told& told) {
  QuotaRule rule = quota_rule(true);
  if (rule.one_forced) told.push_back(final_estate_one_quota());
  tell_refusal(std::move(rule), told);
  return num(var::I13_37);
}

double FINFO_CONJ() {
  put("INFO_CONJ", num(var::I9_2));
  return num("INFO_CONJ");
}

double FI13_46() { return num(var::I13_46); }

bool VE_QUOT(Told& told) {
  if (flag(var::LTROCOU)) return false;
  // A refused debit is told; the field opens or not by the rules below either way.
  if (num(var::QTD_QUOTA) == 1) VEJA_UMA_QUOTA(txt(var::DEBITAUT), told);
  if (final_estate() || departure()) return false;
  return num(var::I13_36) != 0;
}

bool FDE_LEAO() {
  FI1_T();
  carne_leao_figures();
  put_flag(var::LEAO_CAL, true);
  return true;
}

void CALC_LEAOTOTAL() {
  const CarneLeao c = carne_leao_months();
  put(var::I13_29, cents(c.tax[0]));
  put(var::I13_30, cents(c.tax[1]));
}

// ---- one month of the carnê-leão

namespace {

constexpr std::string_view kMonthCell = "@Ez 9999,999.99";
constexpr double kMonthlyDiscount = 528;  // the simplified monthly discount, from May

// A cell of a month matrix (row, column from 1) read as a number: its text is in the
// matrix's Brazilian notation.
double cell_of(const ArrayRef& m, int row, int column) {
  if (!m || m->size() < std::size_t(row)) return 0;
  const Value& r = (*m)[std::size_t(row - 1)];
  const ArrayRef cells = r.is_array() ? r.as_array() : ArrayRef();
  if (!cells || cells->size() < std::size_t(column)) return 0;
  const Value& v = (*cells)[std::size_t(column - 1)];
  return v.is_number() ? v.as_number() : CAR_TO_VAL(v);
}

void set_cell(const ArrayRef& m, int row, int column, double amount) {
  if (!m || m->size() < std::size_t(row)) return;
  Value& r = (*m)[std::size_t(row - 1)];
  if (!r.is_array() || r.as_array()->size() < std::size_t(column)) return;
  (*r.as_array())[std::size_t(column - 1)] = Value(TRANSFORM(Value(amount), kMonthCell));
}

void total_column(const ArrayRef& m, int column) {
  double sum = 0;
  for (int r = 1; r <= 12; ++r) sum += cell_of(m, r, column);
  set_cell(m, 13, column, cents(sum));
}

bool is_month_matrix(const ArrayRef& m) { return m && m->size() >= 13; }

}  // namespace

namespace tax {

double leao_month_tax(int month, double individuals, double abroad, double book,
                      double deductions) {
  month = std::clamp(month, 1, 12);
  double base = individuals + abroad - book;
  if (pair_element(month) == 2) {
    // The monthly table of these months subtracts the discount itself: what is handed to
    // it keeps the discount in, and takes out only the deductions above it.
    base = max0(base - std::max(deductions, kMonthlyDiscount)) + kMonthlyDiscount;
  } else {
    base = max0(base - deductions);
  }
  return CALC_IMPOS(12, base, {}, month);
}

double leao_income_for_tax(int month, double target, double abroad, double book,
                           double deductions) {
  month = std::clamp(month, 1, 12);
  using namespace yearconst;
  const std::span<const double> bands[] = {NDEDUME4, NDEDUME3, NDEDUME2, NDEDUME1};
  const double rates[] = {0.275, 0.225, 0.15, 0.075};
  const bool discounted = pair_element(month) == 2;
  const double taken = discounted ? std::max(deductions, kMonthlyDiscount) : deductions;
  const double whole = std::round(target);
  double income = 0;
  for (int i = 0; i < 4; ++i) {
    const double base = (target + monthly(bands[i], month)) / rates[i];
    income = max0(cents(base - abroad + book + taken));
    if (i == 3) break;
    if (std::round(leao_month_tax(month, income, abroad, book, deductions)) == whole) break;
  }
  return income;
}

}  // namespace tax

bool VE_LEAO(int month, int mode, bool inverse) {
  const ArrayRef m = array_value(var::REC_MENSAL);
  if (!is_month_matrix(m) || month < 1 || month > 12) return true;
  const int row = month;
  if (inverse) {
    const double income = tax::leao_income_for_tax(month, cell_of(m, row, 6), cell_of(m, row, 3),
                                                   cell_of(m, row, 4), cell_of(m, row, 5));
    set_cell(m, row, 2, income);
    FX_RT(var::REC_MENSAL, row, 2);
  }
  const double due = tax::leao_month_tax(month, cell_of(m, row, 2), cell_of(m, row, 3),
                                         cell_of(m, row, 4), cell_of(m, row, 5));
  put("LEAO_DEV", due);
  set_cell(m, row, 7, due);
  if (mode == 1) total_column(m, 7);
  if (month == 12) CORR_DARF();
  return true;
}

bool FX_RT(std::string_view matrix_name, int row, int column) {
  (void)row;
  if (UPPER(matrix_name) == "REND_RURAL") return true;  // the rural result totals its months
  const ArrayRef m = array_value(matrix_name);
  if (!is_month_matrix(m)) return true;
  if (matrix_name == "CALC_MENS" && (column == 2 || column == 3)) {
    for (int r = 1; r <= 12; ++r) {
      const double rate = yearconst::TAB_DOLAR[std::size_t(r - 1)];
      if (column == 2)
        set_cell(m, r, 3, TRUNCATE(DIV(cell_of(m, r, 2), rate), 2));
      else
        set_cell(m, r, 2, TRUNCATE(cell_of(m, r, 3) * rate, 2));
    }
    total_column(m, 2);
    total_column(m, 3);
    put("QCR", cell_of(m, 13, 2));
    put("QUF", cell_of(m, 13, 3));
    return true;
  }
  total_column(m, column);
  put_flag(var::LEAO_CAL, false);
  return true;
}

void CORR_DARF(Told& told) {
  const ArrayRef m = array_value(var::REC_MENSAL);
  if (!is_month_matrix(m)) return;
  std::array<double, 12> due{}, paid{};
  for (int r = 1; r <= 12; ++r) {
    due[std::size_t(r - 1)] = cell_of(m, r, 7);
    paid[std::size_t(r - 1)] = cell_of(m, r, 6);
  }
  int base_year = static_cast<int>(num(var::NANOANTER));
  if (base_year <= 0) base_year = yearconst::kDeadlineYear - 1;
  Date payment = date(var::DF_PAGTO);
  if (payment.empty()) payment = proposed_payment_date(DATE());
  bool short_paid = false;
  for (int i = 0; i < 12; ++i)
    short_paid = short_paid || due[std::size_t(i)] > paid[std::size_t(i)];
  std::vector<tax::SelicMonth> selic;
  if (short_paid) {
    tax::SelicTable table = tax::read_selic_table();
    if (!table.problem.empty())
      told.push_back({.lines = {"A tabela da Selic não pode ser usada: " + table.problem,
                                "Os juros do Carnê Leão corrigido não foram calculados."},
                      .error = true});
    selic = std::move(table.months);
  }
  const auto column = due::corrected_months(due, paid, base_year, payment, selic, DATE());
  for (int r = 1; r <= 13; ++r) set_cell(m, r, 8, column[std::size_t(r - 1)]);
}

void CORR_DARF() {
  Told ignored;
  CORR_DARF(ignored);
}

namespace tax {

bool leao_paid_only_by_date() {
  const int edition = static_cast<int>(VAL(txt(var::CANOATUAL)));
  const int year = edition > 0 ? 2000 + edition : yearconst::kDeadlineYear;
  return DATE() >= make_date(year, 2, 1);
}

}  // namespace tax

// ---- the chain and the recomputation

namespace {

// The carnê-leão months of every person's row (table 12), as the month grid computes the
// row it shows: each month's tax due from its income, cash book and deductions, each
// month's unpaid difference corrected to the payment date (with the SELIC table, read
// once and only when a month is short paid), and the year's total of every column. The
// months of the person the page shows (the holder, or the dependant CPFDEPEN when I1_11
// is "N") are the declaration's values of the family too. From 1 February of the
// exercise year on, only the tax paid counts.
void carne_leao_due() {
  if (leao_paid_only_by_date()) put_flag(var::SO_REC, true);
  using month_row::month_column;
  Reading own;
  CopyRows& rows = reading(own).months();
  int base_year = static_cast<int>(num(var::NANOANTER));
  if (base_year <= 0) base_year = yearconst::kDeadlineYear - 1;
  Date payment = date(var::DF_PAGTO);
  if (payment.empty()) payment = proposed_payment_date(DATE());
  std::optional<std::vector<tax::SelicMonth>> selic;
  const std::string shown = is(var::I1_11, "N") ? txt(var::CPFDEPEN) : std::string();
  for (const CopyRows::Row row : rows) {
    std::array<double, 12> due{}, paid{};
    bool short_paid = false;
    for (int m = 1; m <= 12; ++m) {
      const std::size_t i = static_cast<std::size_t>(m - 1);
      due[i] = tax::leao_month_tax(m, row.num(month_column(1, m)), row.num(month_column(2, m)),
                                   row.num(month_column(3, m)), row.num(month_column(4, m)));
      paid[i] = row.num(month_column(5, m));
      short_paid = short_paid || due[i] > paid[i];
      row.put(month_column(6, m), due[i]);
    }
    if (short_paid && !selic) selic = tax::read_selic_table().months;
    static const std::vector<tax::SelicMonth> kNoRates;
    const auto corrected = due::corrected_months(due, paid, base_year, payment,
                                                 short_paid ? *selic : kNoRates, DATE());
    for (int m = 1; m <= 13; ++m) row.put(month_column(7, m), corrected[std::size_t(m - 1)]);
    for (int c = 1; c <= 6; ++c) {
      double year = 0;
      for (int m = 1; m <= 12; ++m) year += row.num(month_column(c, m));
      row.put(month_column(c, 13), cents(year));
    }
    if (row.txt(month_row::kPerson) != shown) continue;
    for (int m = 1; m <= 13; ++m)
      for (int c = 1; c <= month_row::kColumns; ++c)
        put(month_field(c, m), row.num(month_column(c, m)));
  }
}

// The official social security of the declaration: the carnê-leão's own contributions,
// what the companies withheld and the sponsored part of the public pension.
void official_social_security() {
  put(var::I13_09, sum_of({"CARNEINSS", "CARNEDEPEN", "NPREVTIT", "NPREVDEP", "NFUNPRESP"}));
}

void exempt_gains() {
  const double declared = sum_of({"I3_04GCPV", "I3_04UNIC", "I3_04REDU", "I3_04EXTR"});
  const double computed = sum_of({"I3_04GCPVC", "I3_04UNICC", "I3_04REDUC", "I3_04EXTRC"});
  put(var::I3_04D, declared);
  put(var::I3_04C, computed);
  put(var::I3_04, cents(declared + computed));
}

// The tax step: the carnê-leão paid, the official social security and the chain of the
// declaration's form.
void tax_of_the_form(Told& notices) {
  CALC_LEAOTOTAL();
  official_social_security();
  if (num(var::QTD_QUOTA) == 1 && is(var::DEBITAUT, "S")) {
    if (std::string refusal = single_quota_refusal("S"); !refusal.empty()) {
      put_text(var::DEBITAUT, "N");
      notices.push_back({.lines = {std::move(refusal)}, .error = true});
    }
  }
  if (complete_form()) {
    complete_chain(notices);
  } else {
    simplified_chain(notices);
    // The simplified form deducts no incentive: the payment rows say so, and no total of
    // an earlier complete form stays in I13_22.
    put(var::I13_22, incentives(num(var::I13_21), false, true));
  }
}

constexpr Change kAnything = Change::whole;

// Payments are counted from zero: JA_CALC would otherwise let FDE_TUDO keep what an
// earlier count left.
void payments_from_zero() {
  put_flag(var::JA_CALC, false);
  FDE_TUDO(true);
}

// One step of the recomputation: what it reads, and what it writes for the steps after it.
// It runs with what is changed by then.
struct RecomputeStep {
  Change reads;
  Change writes;
  void (*run)(Recomputed&, Change changed);
};

// The one order of the recomputation. The rural result comes before the tax: it writes
// the taxable rural line I13_07 and the exempt line I3_11. The exempt and exclusive
// totals are summed again inside the tax step, after every step that feeds their lines.
const RecomputeStep kSteps[] = {
    // the dependants counted and numbered
    {Change::dependants, Change::tax, [](Recomputed&, Change) { NRODP(); }},
    // the carnê-leão months: the tax due and the corrected difference of each month, and
    // the year's totals, which the yearly figures below read
    {Change::income, Change::tax, [](Recomputed&, Change) { carne_leao_due(); }},
    // income totals, pensions and the carnê-leão's yearly figures
    {Change::income | Change::income_totals | Change::payments, Change::exempt | Change::tax,
     [](Recomputed&, Change) { FDE_LEAO(); }},
    // the exempt and exclusively taxed totals
    {Change::exempt, Change::tax, [](Recomputed&, Change) { SOMA_TRIBENAO(); }},
    // the payments by kind, from zero
    {Change::payments | Change::dependants, Change::tax,
     [](Recomputed&, Change) { payments_from_zero(); }},
    // the variable-income totals: gains and losses, the losses offset (exempt), the net
    // gains (exclusive), the tax paid and withheld
    {Change::gains | Change::gain_records, Change::exempt | Change::tax,
     [](Recomputed&, Change) { CALC_GRV(); }},
    // the capital gains' totals (after the variable income, whose withheld tax they add
    // to), then the exempt capital gains; after an edit of the gain records the totals are
    // counted even when no gain is left
    {Change::gains | Change::gain_records, Change::exempt | Change::tax,
     [](Recomputed&, Change changed) {
       if (overlaps(changed, Change::gain_records))
         capgain::SOMA_NTRIB();
       else
         capgain::gain_totals();
       exempt_gains();
     }},
    // asset and debt totals and the patrimonial variation
    {Change::assets, Change::tax, [](Recomputed&, Change) { FI10_1(); }},
    // the living expenses of the year
    {Change::expenses, Change::tax, [](Recomputed&, Change) { TOTALDESP(); }},
    // the rural result of both activities
    {Change::rural | Change::income, Change::exempt | Change::tax,
     [](Recomputed&, Change) { rural_result(); }},
    // the spouse's income
    {Change::spouse, Change::tax, [](Recomputed&, Change) { FINFO_CONJ(); }},
    // the tax of the declaration's form, its quotas and the cash balance
    {kAnything, Change::tax,
     [](Recomputed& r, Change) {
       // A missing date is told first: the tax of every later notice is that of month 12.
       if (auto lines = missing_date_notice(); !lines.empty())
         r.notices.push_back({.lines = std::move(lines)});
       tax_of_the_form(r.notices);
     }},
    // the summary the outputs read, from everything above
    {kAnything, Change::tax, [](Recomputed&, Change) { refresh_summary(); }},
};

}  // namespace

Recomputed recompute(Change changed) {
  const ReadOnce once;
  Recomputed result;
  Change dirty = changed;
  for (const RecomputeStep& step : kSteps) {
    if (!overlaps(step.reads, dirty)) continue;
    step.run(result, dirty);
    dirty = dirty | step.writes;
  }
  return result;
}

Recomputed CALC(int page) {
  Recomputed result;
  if (flag(var::LTROCOU)) return result;
  const ReadOnce once;
  switch (page) {
    case 1:
    case 2: FDE_LEAO(); break;
    case 3: SOMA_TRIBENAO(); break;
    case 4: FDE_TUDO(); break;
    case 5: exempt_gains(); break;
    case 6: official_social_security(); break;
    case 7: tax_of_the_form(result.notices); break;
    default: break;
  }
  // The pages paint from the summary, so it follows every part recomputed.
  refresh_summary();
  return result;
}

}  // namespace kv
