// Instalment receipts of a capital gain (see instalments.h).
#include "tax/gain_instalments.h"

#include <algorithm>
#include <cmath>

#include "rt/money.h"
#include "rt/number.h"
#include "rt/picture.h"
#include "rt/text.h"

namespace kv::capgain {
namespace {

// Formats an amount for the messages below. The Z in the picture blanks a zero, so an empty result
// is replaced by "0,00" and each message still shows a figure.
std::string money(double v) {
  const std::string t = ALLTRIM(TRANSFORM(Value(v), "@Ez 999,999,999.99"));
  return t.empty() ? "0,00" : t;
}

// Reads an optional column as 0 when the layout lacks it. Column numbers start at 1, so passing 0
// straight to at() would index before the start of the row.
double column(const InstalmentMatrix& m, int row, int c) { return c > 0 ? m.at(row, c) : 0; }

}  // namespace

// Goes negative when more was deducted earlier than declared; layout_of gives the month a
// brokerage column only while this is above zero.
double brokerage_left(const GainRecord& g) { return cents(g.val_corr - g.corr_ante); }
double reinvestment_left(const GainRecord& g) { return cents(g.val_parte - g.apli_ante); }

// The other functions call this again rather than keep the layout, so the declared and earlier
// amounts must not change while a matrix is open. Shares with val_corr 500 and corr_ante 200 have
// 300 left: brokerage is column 7 and withheld 8. With corr_ante 500 the brokerage column goes and
// withheld moves to 7, where old cells would be misread.
InstalmentLayout layout_of(const GainRecord& g) {
  InstalmentLayout l;
  const bool brokerage = brokerage_left(g) > 0;
  // Tested before the kind of asset, so a gain abroad gets these columns whatever its tipo_bem.
  // The rate takes column 6 and pushes the tax paid to 7.
  if (g.abroad()) {
    l.rate = 6;
    l.tax_paid = 7;
    l.paid_abroad = 8;
    l.brokerage = brokerage ? 9 : 0;
    l.columns = brokerage ? 9 : 8;
  } else if (g.shares()) {
    l.brokerage = brokerage ? 7 : 0;
    l.withheld = brokerage ? 8 : 7;
    l.columns = brokerage ? 8 : 7;
  } else if (g.tipo_bem == kRealEstate) {
    l.brokerage = brokerage ? 7 : 0;
    if (g.val_parte > 0 && reinvestment_left(g) > 0) l.reinvested = brokerage ? 8 : 7;
    l.columns = 6 + (l.brokerage ? 1 : 0) + (l.reinvested ? 1 : 0);
  } else {
    l.brokerage = brokerage ? 7 : 0;
    l.columns = brokerage ? 7 : 6;
  }
  return l;
}

bool CONF_DIA(int day, int month) {
  // Days up to 28 pass without a look at the month. Day 0 passes too: it stands for a day not yet
  // given, which PEGA_VALOR and read_back report themselves.
  if (day < 29) return day >= 0;
  // No year is known here, so 29 February passes in any year.
  if (month == 2) return day == 29;
  if (day == 29 || day == 30) return month >= 1 && month <= 12;
  if (day == 31)
    return month == 1 || month == 3 || month == 5 || month == 7 || month == 8 || month == 10 ||
           month == 12;
  return false;
}

void TOTALIZA(const GainRecord& g, InstalmentMatrix& m) {
  const InstalmentLayout l = layout_of(g);
  // Indexed from 0 while the layout counts columns from 1, hence the -1 in each index below. The
  // optional columns are tested first because 0 would wrap to a huge index.
  std::array<double, 9> total{};
  for (const GainMonth& mo : g.months) {
    total[0] += mo.val_tri;
    total[1] += mo.imp_dev;
    total[std::size_t(l.received - 1)] += g.abroad() ? mo.rec_usa : mo.rec_mes;
    total[std::size_t(l.tax_paid - 1)] += mo.imp_pag;
    if (l.brokerage) total[std::size_t(l.brokerage - 1)] += mo.val_cor;
    if (l.reinvested) total[std::size_t(l.reinvested - 1)] += mo.val_a31;
    if (l.withheld) total[std::size_t(l.withheld - 1)] += mo.imp_lei;
    if (l.paid_abroad) total[std::size_t(l.paid_abroad - 1)] += mo.imp_lei;
  }
  for (int c = 1; c <= 9; ++c)
    m.at(13, c) = c == 3 || c == 4 ? 0 : cents(total[std::size_t(c - 1)]);
}

namespace {

// Sums the rows of the matrix, unlike TOTALIZA, which sums the record's months; after an edit in
// the grid only this one reflects the new cells. A sum of dollar rates would mean nothing, so that
// column stays 0.
void total_row(const GainRecord& g, InstalmentMatrix& m) {
  const InstalmentLayout l = layout_of(g);
  for (int c = 1; c <= 9; ++c) {
    if (c == 3 || c == 4 || c == l.rate) {
      m.at(13, c) = 0;
      continue;
    }
    double sum = 0;
    for (int r = 1; r <= 12; ++r) sum += m.at(r, c);
    m.at(13, c) = cents(sum);
  }
}

}  // namespace

void FX_GANHO(const GainRecord& g, InstalmentMatrix& m, int month, const GainContext& cx,
              Warnings* w) {
  // A month's tax needs nothing of the declaration; cx is taken as the other steps take it.
  static_cast<void>(cx);
  if (month < 1 || month > 12) return;
  const InstalmentLayout l = layout_of(g);
  const double received = m.at(month, l.received);
  const double brokerage = column(m, month, l.brokerage);
  // The ceiling for the receipt check at the end: the deferred amount for an earlier sale,
  // otherwise the sale value less the whole brokerage.
  const double to_receive = g.earlier_sale() ? g.val_dife
                            : g.abroad()     ? g.valalius - g.val_corr
                                             : g.val_ali - g.val_corr;
  // Only month numbers are compared, so the test is skipped for an earlier sale, whose receipts
  // may fall in a lower-numbered month. The warning does not stop the calculation.
  if (!g.earlier_sale() && received > 0 && month < MONTH(g.data_ali))
    warn(w, "Atenção! Valor lançando em mês anterior a venda");
  const Exemption exemption = exemption_of(g);

  double taxable = 0, tax = 0;
  if (g.abroad()) {
    // Splits the receipt by the origin of the money that paid for the asset. With aqui_br 3,000
    // and aqui_us 1,000 the parts are 75% and 25%; the second is taken as the remainder so that
    // the two add up to 100.
    const double cpor_br = ROUND(DIV(g.aqui_br, g.aqui_br + g.aqui_us) * 100, 9);
    const double cpor_us = 100 - cpor_br;
    // The fraction of the net sale this receipt represents, used to release the same fraction of
    // the cost. A receipt of 5,100 with brokerage 100, on a sale of 20,100 with brokerage 100,
    // gives 5,000 / 20,000 = 0.25.
    const double share = ROUND(DIV(received - brokerage, g.valalius - g.val_corr), 9);
    const double brokerage_us = cents(brokerage * cpor_us / 100);
    const double brokerage_br = cents(brokerage * cpor_br / 100);
    const double part_us = cents(received * cpor_us / 100 - brokerage_us);
    const double part_br = cents(received * cpor_br / 100 - brokerage_br);
    // The cap keeps a share above 1 from deducting more than the whole aqui_us cost. In the
    // example the cost is 250 dollars.
    const double cost_us = std::min(g.aqui_us, cents(g.aqui_us * share));
    // This cost is converted at the acquisition rate dolaraqu, while the receipt uses the month's
    // rate, so the exchange variation enters this part of the gain. With dolaraqu 2, 750 dollars
    // cost 1,500 reais.
    const double cost_br = cents(cut(g.aqui_br * share) * g.dolaraqu);
    const double rate = m.at(month, l.rate);
    const double gain_br = cents(part_br * rate) - cost_br;
    // Receipt and cost are both converted at the month's rate here. At rate 3 the example gives
    // (1,250 - 250) * 3 = 3,000, and gain_br is 3,750 * 3 - 1,500 = 9,750.
    const double gain_us = (part_us - cost_us) * rate;
    // The two parts are added before negatives are cut to zero, so a loss in one offsets a gain in
    // the other. The example is taxed on 12,750.
    taxable = exemption == Exemption::none ? cents(max0(gain_br + gain_us)) : 0;
    // Tax paid abroad is deducted down to zero at most. At 15% the example owes 1,912.50, and 500
    // paid abroad leaves 1,412.50.
    tax = max0(cut(taxable * g.perimp / 100) - m.at(month, l.paid_abroad));
  } else {
    // Real estate with a declared reinvestment is worked out step by step, since the reinvestment
    // reduces the gain of its own month; other gains take the flat per_tri share.
    if (g.tipo_bem == kRealEstate && g.val_parte > 0) {
      double reinvested = column(m, month, l.reinvested);
      if (l.reinvested && reinvested > received) {
        warn(w,
             "Erro no valor da aplicação em outro imóvel\nO valor está maior que a parcela "
             "recebida!\nO programa vai ajustar.");
        reinvested = l.brokerage ? max0(received - brokerage) : received;
        // The adjusted amount goes back into the matrix, so the totals row and read_back see it as
        // well. A receipt of 1,000 with brokerage 100 and 1,200 typed ends up with 900.
        m.at(month, l.reinvested) = reinvested;
      }
      const double net = max0(received - brokerage);
      // The cost follows the receipt in proportion. A net 900 of a net sale of 9,000 carries 300
      // of a cost of 3,000, leaving part1 at 600.
      const double cost_share = DIV(net * g.cus_atual, g.val_ali - g.val_corr);
      const double part1 = max0(net - cost_share);
      // The three reductions are chained, each taken from what the previous one left, so their
      // order changes the rounding. From 600, a ratio of 0.1 leaves 540, fr1 of 0.1 leaves 486 and
      // fr2 of 0.5 leaves 243.
      const double by_year = cents(part1 * ROUND(DIV(g.reducao, result_one(g)), 8));
      const double part2 = max0(part1 - by_year);
      const double factor1 = cents(part2 * g.fr1);
      const double part3 = max0(part2 - factor1);
      const double factor2 = cents(part3 * g.fr2);
      const double part4 = max0(part3 - factor2);
      double reduction = 0;
      // When perart31 percent of the gain equals the typed amount in whole reais, the typed amount
      // is used, which avoids differences of centavos. Otherwise the gain is reduced by the
      // reinvested fraction of the net receipt: 450 of 900 takes 121.50 off 243.
      if (reinvested > 0)
        reduction = std::lround(part4 * g.perart31 / 100) == std::lround(reinvested)
                        ? reinvested
                        : cents(part4 * DIV(reinvested, net));
      taxable = cents(max0(part4 - reduction));
    } else {
      // A receipt of 1,000 with brokerage 100 and per_tri 40 is taxed on 360.
      taxable = cut((received - brokerage) * g.per_tri / 100);
      if (taxable < 0) {
        warn(w, "Verifique valor da corretagem maior que o valor recebido!");
        taxable = 0;
      }
    }
    // Applied after the branches, so an exempt gain still gets their warnings and the adjusted
    // reinvestment.
    if (exemption != Exemption::none) taxable = 0;
    tax = cut(taxable * g.perimp / 100);
    // Withheld tax is deducted for shares only: 360 at 15% is 54, and 4 withheld leaves 50.
    if (g.shares()) tax = cut(tax - column(m, month, l.withheld));
  }
  m.at(month, 1) = taxable;
  m.at(month, 2) = tax;
  if (received > to_receive + 0.001)
    warn(w, std::string("A parcela recebida está maior do que o valor ") +
                (g.earlier_sale() ? "a Receber" : "da Alienação"));
  // Must come last, since it sums columns 1 and 2 just written and any adjusted reinvestment.
  total_row(g, m);
}

InstalmentMatrix open_matrix(const GainRecord& g, const GainContext& cx) {
  InstalmentMatrix m;
  const InstalmentLayout l = layout_of(g);
  for (int r = 1; r <= 12; ++r) {
    const GainMonth& mo = g.months[std::size_t(r - 1)];
    m.at(r, 4) = mo.dia_rec;
    m.at(r, l.received) = g.abroad() ? mo.rec_usa : mo.rec_mes;
    m.at(r, l.tax_paid) = mo.imp_pag;
    if (l.brokerage) m.at(r, l.brokerage) = mo.val_cor;
    if (l.reinvested) m.at(r, l.reinvested) = mo.val_a31;
    if (l.withheld) m.at(r, l.withheld) = mo.imp_lei;
    if (l.paid_abroad) m.at(r, l.paid_abroad) = mo.imp_lei;
    if (l.rate) m.at(r, l.rate) = mo.val_usa;
    // Runs after the row's inputs are in place because it reads them from the matrix. No warning
    // list is passed, so opening the grid collects no messages.
    FX_GANHO(g, m, r, cx);
  }
  // Replaces the totals left by FX_GANHO with the record's own, so columns 1 and 2 of the totals
  // row come from the stored val_tri and imp_dev until a month is next calculated.
  TOTALIZA(g, m);
  return m;
}

ReceiptWindow PEGA_VALOR(const GainRecord& g, const InstalmentMatrix& m, int month,
                         const GainContext& cx, Warnings* w) {
  ReceiptWindow win;
  if (month < 1 || month > 12) return win;
  const InstalmentLayout l = layout_of(g);
  const double received = m.at(month, l.received);
  // Without a receipt there is nothing to deduct from, so the window comes back with nothing to
  // ask.
  if (received == 0) return win;
  win.tax_paid = m.at(month, l.tax_paid);
  // Taken from the matrix, not recalculated, so FX_GANHO must have run on the month since its last
  // change.
  win.tax_due = m.at(month, 2);
  // Receipts beyond the sale value are wrong whatever follows.
  double all = 0;
  int months_with_receipts = 0;
  for (int r = 1; r <= 12; ++r)
    if (m.at(r, l.received) != 0) {
      all += m.at(r, l.received);
      ++months_with_receipts;
    }
  const double sale = g.abroad() ? g.valalius : g.val_ali;
  if (all > sale + 0.001) {
    win.stop = true;
    win.reason = g.tipo_bem == kRealEstate && months_with_receipts <= 1
                     ? "O valor dessa parcela está maior que o da venda"
                     : std::string("Os valores das parcelas estão maiores que o da ") +
                           (g.tipo_bem == kRealEstate ? "venda" : "Venda");
    return win;
  }
  // Brokerage: what is left of the limit after the other months.
  const double limit = g.earlier_sale() ? brokerage_left(g) : g.val_corr;
  double others = 0;
  if (l.brokerage)
    for (int r = 1; r <= 12; ++r)
      if (r != month) others += m.at(r, l.brokerage);
  if (g.abroad()) others += g.corr_ante;
  const double current = column(m, month, l.brokerage);
  // With a limit of 500 and 300 in the other months, 200 is left; a receipt of 150 then gets 150
  // as both suggestion and maximum.
  const double rest = cents(max0(limit - others));
  if (l.brokerage && limit > 0) {
    // A month that already has brokerage is still asked when nothing is left, so that its amount
    // can be corrected. That amount is kept as the suggestion even above the maximum, and CONF_LIM
    // then refuses it.
    win.ask_brokerage = rest > 0 || current > 0;
    win.brokerage = current > 0 ? current : std::min(received, rest);
    win.largest_brokerage = std::min(received, rest);
  }
  // Reinvestment in another property: within 180 days of the sale only.
  if (g.tipo_bem == kRealEstate && l.reinvested) {
    const double rlimit = g.earlier_sale() ? reinvestment_left(g) : g.val_parte;
    double other_reinvested = 0;
    for (int r = 1; r <= 12; ++r)
      if (r != month) other_reinvested += m.at(r, l.reinvested);
    const int day = int(m.at(month, 4));
    bool allowed = true;
    // Without a day the 180 days are estimated as six months. For a sale of this year that only
    // warns: sold in March, the warning starts in October. For an earlier sale it refuses: sold in
    // August, receipts from March on get no reinvestment.
    if (day == 0) {
      warn(w, "Informe o dia do Recebimento");
      const int sale_month = MONTH(g.data_ali);
      if (!g.earlier_sale() && sale_month + 6 < 13 && month > sale_month + 6)
        warn(w, "Parcela recebida após seis meses?");
      if (g.earlier_sale() && month > sale_month - 6) {
        warn(w, "Parcela recebida após 180 dias não poderá ter abatimento!");
        allowed = false;
      }
    } else {
      const Date receipt = make_date(cx.base_year, month, day);
      const Date last = g.data_ali + 180;
      // The last day itself still counts. If either date is empty the test is skipped and the
      // reinvestment stays allowed.
      if (!receipt.empty() && !g.data_ali.empty() && receipt > last) {
        warn(w, "Parcela recebida depois de 180 dias não poderá ter abatimento!A data limite é " +
                    DTOC(last));
        allowed = false;
      }
    }
    if (allowed && other_reinvested >= rlimit) {
      warn(w, "Todo valor aplicado já foi lançado");
      allowed = false;
    }
    if (allowed) {
      const double left = cents(rlimit - other_reinvested);
      const double b = win.brokerage;
      // Fits the reinvestment beside the suggested brokerage b. With left 700, b 50 and 300
      // reinvested in other months, a receipt of 400 goes to the second branch, where 650 does not
      // fit and 350 is suggested; a receipt of 900 gives 650.
      double s;
      if (received <= other_reinvested + others + b)
        s = left > received ? received - b : left + b <= received ? left : left - b;
      else
        s = left - b <= received ? left - b : received - b;
      win.ask_reinvestment = true;
      win.reinvestment = cents(max0(s));
      win.largest_reinvestment = win.reinvestment;
    }
  }
  return win;
}

// Stores the answers without checking them and leaves the taxable value, tax and totals as they
// were, so FX_GANHO has to run on the month afterwards. Answers for columns the layout lacks are
// dropped.
void take_receipt(const GainRecord& g, InstalmentMatrix& m, int month, double brokerage,
                  double reinvestment, double tax_paid) {
  if (month < 1 || month > 12) return;
  const InstalmentLayout l = layout_of(g);
  m.at(month, l.tax_paid) = cents(tax_paid);
  if (l.brokerage) m.at(month, l.brokerage) = cents(brokerage);
  if (l.reinvested) m.at(month, l.reinvested) = cents(reinvestment);
}

std::string CONF_LIM(const ReceiptWindow& win, double value, int kind) {
  if (kind == 1 && value > win.largest_brokerage + 0.001) {
    if (win.largest_brokerage <= 0) return "O valor total da corretagem já foi lançada!";
    return "O valor máximo a ser lançado como corretagem é R$ " +
           ALLTRIM(STR(win.largest_brokerage, 15, 2));
  }
  // The 0.001 margin absorbs floating-point noise. Kinds other than 1 and 3 are accepted without a
  // check.
  if (kind == 3 && std::abs(value - win.tax_due) > 0.001)
    return "O Imposto devido nesse mês é R$ " + money(win.tax_due);
  return {};
}

void read_back(const InstalmentMatrix& m, GainRecord& g, const GainContext& cx, Warnings* errors) {
  const InstalmentLayout l = layout_of(g);
  // The loop adds onto these totals, so they start from zero and a second call gives the same
  // result. lei_11083 is rebuilt only for a participation; other gains keep theirs.
  g.val_tribu = g.val_imposp = g.val_recol = g.imppago = g.val_recus = g.imp_pagex = 0;
  if (g.tipo_bem == kParticipation) g.lei_11083 = 0;
  double brokerage = 0, reinvested = 0;
  int last_month = 0, last_day = 0;
  for (int r = 1; r <= 12; ++r) {
    GainMonth& mo = g.months[std::size_t(r - 1)];
    // Cleared first so that amounts whose column the layout no longer has do not survive from an
    // earlier reading.
    mo = {};
    mo.val_tri = m.at(r, 1);
    mo.imp_dev = m.at(r, 2);
    mo.dia_rec = int(m.at(r, 4));
    mo.imp_pag = m.at(r, l.tax_paid);
    if (g.abroad()) {
      mo.rec_usa = m.at(r, l.received);
      mo.val_usa = m.at(r, l.rate);
      // The receipt in reais is derived from dollars and rate, so val_recol is in reais for a gain
      // abroad too: 1,000 at 3.20 gives 3,200.
      mo.rec_mes = cents(mo.rec_usa * mo.val_usa);
      mo.imp_lei = m.at(r, l.paid_abroad);
      g.imp_pagex += mo.imp_lei;
      g.val_recus += mo.rec_usa;
    } else {
      mo.rec_mes = m.at(r, l.received);
      if (l.withheld) mo.imp_lei = m.at(r, l.withheld);
      if (g.tipo_bem == kParticipation) g.lei_11083 += mo.imp_lei;
    }
    mo.val_cor = column(m, r, l.brokerage);
    mo.val_a31 = column(m, r, l.reinvested);
    g.val_tribu += mo.val_tri;
    g.val_imposp += mo.imp_dev;
    g.val_recol += mo.rec_mes;
    g.imppago += mo.imp_pag;
    brokerage += mo.val_cor;
    reinvested += mo.val_a31;
    if (m.at(r, l.received) != 0) {
      last_month = r;
      last_day = mo.dia_rec;
    }
  }
  for (double* v : {&g.val_tribu, &g.val_imposp, &g.val_recol, &g.imppago, &g.val_recus,
                    &g.imp_pagex, &g.lei_11083})
    *v = cents(*v);
  g.gan_trip = g.val_tribu;

  // ULTIMA_PAR: everything received sets the date of the last instalment.
  const double got = g.abroad() ? g.val_recus : g.val_recol;
  const double due = g.earlier_sale() ? g.val_dife : g.abroad() ? g.valalius : g.val_ali;
  const bool more = cents(got) > cents(due);
  // Cleared on each call and set again only when the receipts match the amount due to the cent, so
  // a partly received sale has no final date.
  g.data_par = {};
  if (!more && cents(got) == cents(due) && last_month > 0) {
    if (last_day == 0) {
      warn(errors, "Falta colocar o dia da última parcela");
    } else {
      const int year = std::max(cx.base_year, YEAR(g.data_ali));
      g.data_par = make_date(year, last_month, last_day);
      if (!g.data_par.empty() && g.data_par < g.data_ali)
        warn(errors, "Data da parcela final está menor que a da venda");
    }
  }
  const std::string tail =
      "Se os valores recebidos estão com juros e/ou multa esses não podem ser lançados aqui, mas "
      "nos tributados Pessoa Física ou Pessoa Jurídica. Sem a correção haverá problema no "
      "Programa da Receita.";
  if (more && !g.abroad()) {
    if (g.earlier_sale())
      warn(errors, "R$ " + money(got) + " recebido nas parcelas é maior que o valor\n" +
                       "informado no diferido em 20" + STRZERO(cx.base_year % 100 - 1, 2) + " R$ " +
                       money(g.val_dife) + "\n" + tail);
    else
      warn(errors, "R$ " + money(got) + " recebido nas parcelas é maior que o valor \n" +
                       "declarado inicialmente de R$ " + money(g.val_ali) + "\n" + tail);
  }
  // Deducting too much is reported at any time, but too little only once the final date is set,
  // because later receipts may still carry the rest.
  const bool all_received = !g.data_par.empty();
  const double brokerage_total = cents(brokerage + g.corr_ante);
  if (brokerage_total > cents(g.val_corr) ||
      (all_received && brokerage_total < cents(g.val_corr))) {
    const bool above = brokerage_total > cents(g.val_corr);
    if (g.earlier_sale())
      warn(errors, "R$ " + money(brokerage) + " de corretagem abatido nas parcelas somado com R$ " +
                       money(g.corr_ante) + " abatido anteriormente " +
                       (above ? "é maior corretagem declarada de R$ "
                              : "é menor que a corretagem declarada de R$ ") +
                       money(g.val_corr));
    else
      warn(errors, "R$ " + money(brokerage) +
                       (above ? " de corretagem abatido nas parcelas é maior"
                              : " de corretagem abatido nas parcelas é menor ") +
                       "que a corretagem declarada de R$ " + money(g.val_corr));
  }
  const double reinvested_total = cents(reinvested + g.apli_ante);
  if (g.tipo_bem == kRealEstate && (reinvested_total > cents(g.val_parte) ||
                                    (all_received && reinvested_total < cents(g.val_parte)))) {
    const bool above = reinvested_total > cents(g.val_parte);
    std::string text = "R$ " + money(reinvested) + " usado para abatimento em outro imóvel ";
    if (g.earlier_sale())
      text += "lançado nas parcelas somado com R$ " + money(g.apli_ante) +
              (above ? " lançado anteriormente é maior que o abatimento declarado R$ "
                     : " lançado anteriormente é menor que o abatimento declarado R$ ") +
              money(g.val_parte);
    else
      text +=
          std::string(above ? "lançado nas parcelas é maior que o abatimento declarado de R$ "
                            : "lançado nas parcelas é menor que o abatimento declarado de R$ ") +
          money(g.val_parte);
    warn(errors, text);
  }
}

}  // namespace kv::capgain
