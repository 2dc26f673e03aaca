// Painting of the tax results: summary page, advice, income and grid totals, balance;
// the page steps that recompute, paint and tell; the repaint hook of the folders below.
#include "pages/paint.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "pages/pages.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/picture.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "screens/repaint.h"
#include "tax/balance.h"
#include "tax/calc.h"
#include "tax/rural.h"
#include "tax/summary.h"
#include "tax/values.h"
#include "term/terminal.h"
#include "toolkit/messages.h"
#include "toolkit/tkstate.h"

namespace kv::pages {
namespace {

using namespace tax;

constexpr const char* kMoney = "@EZ 9999,999,999.99";
// The asset and debt totals under their grids.
constexpr const char* kGridTotal = "@EZ 999,999,999.99";
// Cells of a label of the complete summary's right column.
constexpr int kLabelWidth = 19;
// The advice of the form comparison on the last row of the complete summary, right of
// the tax-paid-abroad field (columns +13 to +27), as wide as its longest text.
constexpr int kAdviceCol = 29;
constexpr int kAdviceWidth = 51;
// The advice box of the simplified summary, right of its value column.
constexpr int kAdviceBoxWidth = 15;

}  // namespace

namespace {

// Writes at a position of the screen (absolute) in the normal or the warning colour.
class Painter {
 public:
  Painter() : top_(frame_origin("ALJ")), left_(frame_origin("ACJ")) {}
  // At the current auxiliary frame.
  struct Auxiliary {};
  explicit Painter(Auxiliary)
      : top_(frame_origin("ALJA", "NTA")), left_(frame_origin("ACJA", "NTA")) {}
  bool on() const { return RT().terminal != nullptr; }
  int top() const { return top_; }
  int left() const { return left_; }
  void text(int row, int col, std::string_view utf8, bool warning = false) const {
    if (!on()) return;
    term::Terminal& t = toolkit_terminal();
    std::string normal = txt(var::CORNORM), alert = txt(var::CORATEN);
    if (normal.empty()) normal = t.colors();
    if (alert.empty()) alert = normal;
    t.write(row, col, cp850(utf8), warning ? alert : normal);
  }
  void amount(int row, int col, double v, const char* picture = kMoney,
              bool warning = false) const {
    if (!on()) return;
    text(row, col, utf8_from_cp850(TRANSFORM(Value(v), picture)), warning);
  }
  // Relative to the page frame.
  void at(int dr, int dc, double v, const char* picture = kMoney, bool warning = false) const {
    amount(top_ + dr, left_ + dc, v, picture, warning);
  }
  void say(int dr, int dc, std::string_view utf8, bool warning = false) const {
    text(top_ + dr, left_ + dc, utf8, warning);
  }
  // Blanks in the screen's fill colour, relative to the page frame: for cells beside the
  // frame that a painting leaves empty, which then read as the screen around the page
  // rather than as an empty field.
  void clear(int dr, int dc, int width) const {
    if (!on()) return;
    term::Terminal& t = toolkit_terminal();
    std::string fill = txt(var::COR_ENCH_C);
    if (fill.empty()) fill = t.colors();
    t.write(top_ + dr, left_ + dc, std::string(static_cast<std::size_t>(width), ' '), fill);
  }

 private:
  int top_, left_;
};

// The deficit over the receipts, as the balance page shows it in the seven cells between
// "Déficit de" and "%". The stored ratio is held at -99.99 to fit its field; the page shows
// the real one: with cents down to -999,99 %, in whole percents below that.
std::string deficit_ratio_text() {
  const double ratio = cents(DIV(num(var::SALDO), num(var::RECEITA)) * 100);
  if (ratio > -1000) return utf8_from_cp850(TRANSFORM(Value(ratio), "@EZ 9999.99"));
  return utf8_from_cp850(TRANSFORM(Value(std::max(ratio, -999999.0)), "@E 9999999"));
}

bool cash_problem() { return num(var::SALDO) <= 0 || num(var::INDGAS) < num(var::INDALERTA); }

}  // namespace

void paint_complete_summary() {
  const Painter p;
  if (!p.on()) return;
  const Summary& s = summary();
  const double left[] = {num(var::I13_01),
                         num(var::I13_02),
                         s.individuals_abroad_holder,
                         s.individuals_abroad_dependants,
                         num(var::I13_05),
                         num(var::I13_06),
                         num(var::I13_07),
                         num(var::I13_08)};
  for (int r = 1; r <= 8; ++r) p.at(r, 25, left[r - 1]);
  for (int line = 9; line <= 19; ++line) p.at(line + 1, 25, num(family_name("I13_", line)));
  const char* right[] = {"I13_20", "I13_21", "I13_22", "I13_23", "I13_25"};
  for (int r = 1; r <= 5; ++r) p.at(r, 64, num(right[r - 1]));
  const double paid = num(var::I13_35), to_pay = num(var::I13_36), refund = num(var::I13_38);
  // Line 25 of the box is the effective rate whatever the balance.
  p.at(6, 64, s.effective_rate, "@E         999.99%");
  p.at(7, 64, num(var::I13_26));
  for (int line = 27; line <= 30; ++line) p.at(line - 18, 64, num(family_name("I13_", line)));
  p.at(16, 64, num(var::I13_34));
  p.at(17, 64, paid);
  p.at(18, 64, to_pay);
  paint_quotas();
  p.at(20, 64, refund);
  // The labels of lines 36 and 38 name the balance; the one of the other balance is
  // cleared, since the form may change it without redrawing the template.
  const std::string label_cell(kLabelWidth, ' ');
  p.say(18, 41, to_pay > 0 ? "    Imposto a PAGAR" : label_cell);
  p.say(20, 41, to_pay <= 0 && refund > 0 ? "Imposto a Restituir" : label_cell);
  // "Sem saldo de Imposto" is wider than the label cell: it goes below the box.
  p.say(22, 13, to_pay <= 0 && refund <= 0 ? "Sem saldo de Imposto" : "                    ");
  p.say(22, 37, cash_problem() ? "PROBLEMA NO CAIXA!" : "                  ", cash_problem());
}

void paint_cash_alert_box() {
  const Painter p;
  const bool problem = cash_problem();
  const char* lines[] = {"  ATENÇAO!!  ", " PROBLEMAS   ", "  NO CAIXA   "};
  for (int i = 0; i < 3; ++i) {
    if (problem)
      p.say(9 + i, 65, lines[i], true);
    else
      p.clear(9 + i, 65, 13);
  }
}

void paint_form_advice(int layout) {
  const Painter p;
  if (!p.on()) return;
  const double complete = num(var::NCOMPL), simple = num(var::NSIMPL);
  if (complete_form()) {
    std::string advice;
    bool warning = false;
    if (simple < complete) {
      if (final_estate())
        advice = "Na declaração Final somente uma quota e completa";
      else if (departure())
        advice = "Na declaração de Saida so uma quota e completa";
      else if (layout != 0) {
        advice = "ATENÇÃO! É mais vantajoso usar o formulário simples";
        warning = true;
      }
    } else if (simple == complete) {
      advice = "Os dois formulários tem o mesmo resultado";
    } else {
      advice = "Essa é a melhor opção de formulário";
    }
    // Padded, so a shorter advice leaves nothing of the one painted before it.
    p.say(23, kAdviceCol, utf8_from_cp850(PADR(cp850(advice), kAdviceWidth)), warning);
    return;
  }
  // The box of the simplified form (rows +13 to +20 right of the value column) is painted
  // over what the last painting left there, which may have been a longer box.
  for (int r = 13; r <= 20; ++r) p.clear(r, 65, kAdviceBoxWidth);
  const auto box = [&](std::initializer_list<const char*> lines, bool warning) {
    int r = 13;
    for (const char* l : lines) p.say(r++, 65, l, warning);
    const double balance = cents(complete - num(var::I13_35));
    if (balance < 0) {
      p.say(r++, 65, "  Devolução    ");
      p.at(r, 65, -balance, "@E 9,999,999.99");
    } else {
      p.say(r++, 65, "   Imposto     ");
      if (balance == 0)
        p.say(r, 65, "    ZERO       ");
      else
        p.at(r, 65, balance, "@E 9,999,999.99");
    }
  };
  if (simple > complete && num(var::I13_08) > 0 && layout == 2) {
    box({"   ATENÇAO!!   ", "a melhor opção ", "é o Formulário ", "   Completo    ",
         "---------------", " No completo   "},
        true);
  } else if (simple == complete) {
    const char* lines[] = {"    Os dois     ", "  Formulários   ", "  tem o mesmo   ",
                           "  resultado     "};
    for (int i = 0; i < 4; ++i) p.say(13 + i, 65, lines[i]);
  } else if (simple < complete && layout == 2) {
    box({"  Essa é a     ", " Melhor opção  ", " o Formulário  ", "   Simples     ",
         "---------------", " No completo   "},
        false);
  }
}

void paint_income_totals(int layout, const IncomeShares& s) {
  const Painter p;
  constexpr const char* kCell = "@EZ 9,999,999.99";
  // The tax cells of the panel are one cell narrower than the income cells: eleven
  // cells between the borders at +66 and +78.
  constexpr const char* kTaxCell = "@EZ 9999,999.99";
  if (layout == 4) {
    p.at(8, 26, num(var::I13_09), kCell);
    p.at(4, 65, num(var::I13_31), kCell);
    p.at(5, 65, num(var::I13_32), kCell);
    p.at(20, 65, num(var::I13_47), kCell);
    return;
  }
  const double rows[6][2] = {
      {num(var::I13_01), num(var::I13_02)},
      {num(var::I4_01), num(var::I4_06)},
      {summary().individuals_abroad_holder, summary().individuals_abroad_dependants},
      {num(var::I13_05), num(var::I13_06)},
      {s.holder_exempt, s.dependant_exempt},
      {s.holder_exclusive, s.dependant_exclusive}};
  const double taxes[5][2] = {
      {num(var::I13_27), num(var::I13_28)},
      {summary().official_security_holder, summary().official_security_dependants},
      {num(var::I13_29), num(var::I13_30)},
      {num(var::I13_34A), num(var::I13_34B)},
      {num(var::I13_25A), num(var::I13_25B)}};
  for (int r = 0; r < 6; ++r) {
    p.at(15 + r, 13, rows[r][0], kCell);
    p.at(15 + r, 29, rows[r][1], kCell);
  }
  for (int r = 0; r < 5; ++r) {
    p.at(15 + r, 55, taxes[r][0], kTaxCell);
    p.at(15 + r, 67, taxes[r][1], kTaxCell);
  }
  p.at(20, 55, num(var::I13_32), kTaxCell);
}

void paint_quotas() {
  const Painter p;
  const bool complete = complete_form();
  p.at(complete ? 19 : 22, complete ? 44 : 24, num(var::QTD_QUOTA), "@Z 9");
  p.at(complete ? 19 : 22, complete ? 64 : 49, num(var::I13_37));
}

void paint_foreign_credit() {
  const Painter p;
  if (complete_form())
    p.at(14, 64, num(var::I13_32));
  else
    p.at(17, 49, num(var::I13_32));
}

namespace {
// Last year's declared total, in the warning colour when it differs from this year's
// "previous year" column of a declaration that is not a rectification.
void declared_total(const Painter& p, int row, int col, double declared, double previous,
                    bool relative) {
  const bool rectifying = !(txt(var::RETIFICA).empty() || is(var::RETIFICA, "N"));
  const bool differs = !rectifying && STR(declared, 15, 2) != STR(previous, 15, 2);
  const int r = relative ? p.top() + row : row, c = relative ? p.left() + col : col;
  if (differs && declared == 0)
    p.text(r, c + 10, "0,00", true);
  else
    p.amount(r, c, declared, kGridTotal, differs);
}
}  // namespace

void paint_asset_totals(int screen) {
  if (screen != 5 && screen != 6 && screen != 22) return;
  const Painter p;
  const int row = screen == 5 ? 12 : 21;
  declared_total(p, row, 20, num(var::NTOTBANT1), num(var::I13_39), false);
  p.amount(row, 47, num(var::I13_39), kGridTotal);
  p.amount(row, 63, num(var::I13_40), kGridTotal);
}

void paint_debt_totals(int screen) {
  if (screen != 6 && screen != 7 && screen != 23) return;
  const Painter p;
  declared_total(p, 20, 20, num(var::NTOTDANT1), num(var::I13_41), true);
  p.at(20, 48, num(var::I13_41), kGridTotal);
  p.at(20, 65, num(var::I13_42), kGridTotal);
  p.at(21, 20, num(var::I13_51) - num(var::AMORT), kGridTotal);
  p.at(21, 48, num(var::AMORT), kGridTotal);
  p.at(21, 65, num(var::I13_51), kGridTotal);
}

void paint_rural_debt_totals() {
  const Painter p;
  p.at(20, 48, num(var::NTOTANT), kGridTotal);
  p.at(20, 63, num(var::NTOTBASE), kGridTotal);
  p.at(22, 33, num("NTOTPAGO"), kGridTotal);
  p.at(22, 48, num("NTOTSALD"), kGridTotal);
  p.at(22, 63, num("NTOTPAGO") - num("NTOTSALD"), kGridTotal);
}

void paint_rural_asset_totals() {
  const Painter p;
  p.at(21, 39, num(var::NTOTANT), kGridTotal);
  p.at(21, 55, num(var::NTOTBASE), kGridTotal);
}

void paint_exempt_exclusive_total() {
  const Painter p;
  if (num(var::OPCIR_1) == 32)
    p.at(13, 64, num(var::I13_45));
  else
    p.at(23, 64, num(var::I13_44));
}

void paint_exempt_gains() {
  const Painter p{Painter::Auxiliary{}};
  constexpr const char* kPart = "@Ez 999,999,999.99";
  const char* computed[] = {"I3_04GCPVC", "I3_04UNICC", "I3_04REDUC", "I3_04EXTRC"};
  for (int r = 0; r < 4; ++r) p.at(r + 1, 52, num(computed[r]), kPart);
  p.at(5, 37, num(var::I3_04D), kPart);
  p.at(5, 52, num(var::I3_04C), kPart);
}

void paint_balance_page() {
  const Painter p;
  if (!p.on()) return;
  const int top = p.top();
  const Summary& s = summary();
  const double receipts[] = {num(var::I13_08),     s.exclusive_receipts, s.variable_income_gains,
                             num(var::I9_2),       num(var::NREC),       num(var::EMPREST),
                             num(var::EMPRUR),     num(var::ENTRADGP),   -num(var::ISENTNAO),
                             s.patrimony_decrease, num(var::EXGSUSP)};
  p.at(1, 24, receipts[0]);
  p.at(2, 24, num(var::I13_44));
  for (int i = 1; i < 11; ++i) p.at(2 + i, 24, receipts[i]);
  const bool counted = !is(var::SOMAG, "N");
  p.at(14, 24, counted ? num(var::VALFUTUR) : 0);
  p.at(16, 24, counted ? 0 : num(var::VALFUTUR));
  p.at(15, 24, num(var::RECEITA));
  p.amount(top + 1, 64, s.taxes_paid);
  p.amount(top + 2, 64, num(var::IMPOANTER));
  const double uses[] = {s.deductions_in_uses, num(var::PREJRVA),  num(var::DESPNAO),
                         num(var::PREJVEN1),   num(var::PREJRUR),  num(var::AMORUR),
                         num(var::CUSTOANT),   num(var::CUSTOANO), s.patrimony_increase};
  for (int i = 0; i < 9; ++i) p.amount(4 + i, 64, uses[i]);
  p.amount(13, 64, num(var::OUTRDES));
  p.amount(14, 64, num(var::DESPESA));
  const double balance = num(var::SALDO);
  const bool low = num(var::INDGAS) < num(var::INDALERTA);
  if (balance > 0) {
    p.say(14, 43, "   Saldo de ");
    p.amount(15, 55, num(var::INDGAS), "@EZ 999.99", low);
    p.amount(15, 64, balance, kMoney, low);
  } else {
    p.text(15, 43, "Déficit de  ", true);
    p.text(15, 54, deficit_ratio_text(), true);
    p.amount(15, 64, balance, kMoney, true);
  }
  p.amount(16, 64, num(var::RECEITA) / 12);
  p.amount(17, 64, balance / 12);
}

namespace {

// A part-of-year declaration lacking its date: the tax shown is that of month 12.
void tell_missing_date(Told& told) {
  if (auto lines = missing_date_notice(); !lines.empty())
    told.push_back({.lines = std::move(lines)});
}

// The foreign tax credit held at its legal limit, told when the credit changed (it was
// `before`) to that limit.
void tell_limited_credit(double before, Told& told) {
  const ForeignCredit f = foreign_credit();
  if (!f.applies || f.paid <= f.limit || STR(before, 15, 2) == STR(f.limit, 15, 2)) return;
  const auto amount = [](double v, const char* picture) {
    return utf8_from_cp850(TRANSFORM(Value(v), picture));
  };
  told.push_back(
      {.lines = {
           "O imposto pago no exterior " + amount(f.paid, "@Ez 999,999,999.99") +
               " não pode execeder ",
           "a diferença entre o imposto devido com e sem esses rendimentos.     ",
           "Ir devido com o Rendimento Exterior:" + amount(f.with_tax, "@EZ 9999,999,999.99") +
               "     ",
           "Ir devido sem o Rendimento Exterior:" + amount(f.without_tax, "@EZ 9999,999,999.99") +
               "     ",
           "      O limite Legal assumido é de.....:" + amount(f.limit, "@EZ 9999,999,999.99")}});
}

void append(Told& told, std::vector<Notice> more) {
  for (Notice& n : more) told.push_back(std::move(n));
}

// The declaration recomputed after `changed`, then the summary of the tax page painted:
// the complete form's with its advice and its foreign credit (on the tax page itself), or
// the simplified summary with its advice box.
void tax_page(Change changed) {
  const double credit_before = num(var::I13_32);
  Recomputed tax = recompute(changed);
  Told told = std::move(tax.notices);
  if (complete_form()) {
    paint_form_advice(1);
    if (num(var::TELA) == 7) {
      // A limited credit is told after a missing date, before the quotas' notices.
      Told limited;
      tell_limited_credit(credit_before, limited);
      const auto at = told.begin() + (missing_date_notice().empty() ? 0 : 1);
      told.insert(at, limited.begin(), limited.end());
      if (foreign_credit().applies) paint_foreign_credit();
    }
    // The complete summary shows no simplified discount.
    put(var::DESPADRAO, 0);
    put_flag(var::LTEMPRAD, false);
    paint_complete_summary();
  } else {
    paint_form_advice(2);
    MOSTRA_SIMPLES();
    paint_cash_alert_box();
  }
  show_notices(told);
}

}  // namespace

void show_calc(int page) {
  if (flag(var::LTROCOU)) return;
  switch (page) {
    case 3: {
      const Recomputed recomputed = recompute(Change::exempt);
      paint_exempt_exclusive_total();
      show_notices(recomputed);
      break;
    }
    case 5: {
      const Recomputed recomputed = recompute(Change::gains);
      paint_exempt_gains();
      show_notices(recomputed);
      break;
    }
    case 7: tax_page(Change::tax); break;
    default: break;
  }
}

void show_summary_after(Change changed) {
  if (flag(var::LTROCOU)) return;
  tax_page(changed | Change::tax);
}

bool show_simplified() {
  if (flag(var::LTROCOU)) return true;
  Told told;
  CSIMPLES(1, told);
  paint_form_advice(2);
  MOSTRA_SIMPLES();
  paint_cash_alert_box();
  paint_quotas();
  Told shown;
  tell_missing_date(shown);
  append(shown, std::move(told));
  show_notices(shown);
  return true;
}

void show_quotas() {
  Told told;
  FQTD_QUOTA(told);
  show_notices(told);
  paint_quotas();
}

void show_foreign_credit() {
  const double before = num(var::I13_32);
  FI13_32();
  Told told;
  tell_limited_credit(before, told);
  show_notices(told);
  if (foreign_credit().applies) paint_foreign_credit();
}

}  // namespace kv::pages

namespace kv {

using namespace tax;
using namespace pages;

void paint_page_totals(Repaint what, int layout) {
  switch (what) {
    case Repaint::income:
      if (layout == 1 || layout == 3 || layout == 4) {
        // The grid has recomputed the income totals, and with them the summary.
        paint_income_totals(layout, income_shares());
      }
      break;
    case Repaint::assets: paint_asset_totals(layout); break;
    case Repaint::debts: paint_debt_totals(layout); break;
    case Repaint::rural_assets: paint_rural_asset_totals(); break;
    case Repaint::rural_debts: paint_rural_debt_totals(); break;
  }
}

void MOSTRA_SIMPLES() {
  const Painter p;
  if (!p.on()) return;
  const double lines[] = {num(var::I13_01),
                          num(var::I13_02),
                          summary().individuals_abroad_holder,
                          summary().individuals_abroad_dependants,
                          num(var::I13_05),
                          num(var::I13_06),
                          num(var::I13_07),
                          num(var::I13_08),
                          num(var::DESPADRAO),
                          num(var::I13_20),
                          num(var::I13_25),
                          num(var::I13_26),
                          num(var::I13_27),
                          num(var::I13_28),
                          summary().carne_leao,
                          num(var::I13_31),
                          num(var::I13_32),
                          num(var::I13_33),
                          num(var::I13_34),
                          num(var::I13_35),
                          num(var::I13_36),
                          num(var::I13_37),
                          num(var::I13_38)};
  for (int r = 0; r < 23; ++r) p.at(r + 1, 49, lines[r]);
  const double paid = num(var::I13_35), to_pay = num(var::I13_36), refund = num(var::I13_38);
  if (to_pay > 0) {
    p.say(21, 1, "A.Efetiva");
    p.at(21, 11, summary().effective_rate, "@E 99.99%");
    p.say(21, 27, "Imposto  a  PAGAR");
  } else {
    p.say(21, 1, std::string(44, ' '));
  }
  if (refund > 0) {
    p.say(23, 1, "A.Efetiva");
    p.at(23, 11, summary().effective_rate, "@E 99.99%");
    p.say(23, 23, "Imposto  a  Restituir");
  } else if (to_pay > 0) {
    p.say(23, 23, std::string(21, ' '));
  } else {
    p.say(23, 1, "A.Efetiva");
    p.at(23, 11, paid > 0 ? summary().effective_rate : 0, "@E 99.99%");
    p.say(23, 23, "Sem saldo de Imposto");
  }
}

void MOS_BALAN() {
  CALC_PREJU();
  cash_balance();
  // The balance was counted again over what the page typed: the summary follows it.
  refresh_summary();
  paint_balance_page();
}

}  // namespace kv
