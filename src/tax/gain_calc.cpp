// The calculation of a capital gain (see calc.h).
#include "tax/gain_calc.h"

#include <algorithm>
#include <cmath>

#include "rt/money.h"
#include "rt/number.h"

namespace kv::capgain {
namespace {

// The reduction dates of the 2005 rules.
Date first_factor_start() { return make_date(2005, 10, 14); }
// The day after first_factor_end, so the two periods in CALC_RED adjoin and no month counts twice.
Date second_factor_start() { return make_date(2005, 12, 1); }
Date first_factor_end() { return make_date(2005, 11, 30); }

// The lower ends of the bands of kBandRates.
constexpr double kBandFloors[] = {0, 5'000'000, 10'000'000, 30'000'000};

// The part of [start, end) that falls in band i.
double band_part(std::size_t i, double start, double end) {
  const double low = kBandFloors[i];
  const double high = i + 1 < std::size(kBandFloors) ? kBandFloors[i + 1] : 1e300;
  // A range that misses the band gives a negative difference, which max0 turns into 0. From 4 to
  // 12 million the first three bands get 1, 5 and 2 million.
  return max0(std::min(end, high) - std::max(start, low));
}

}  // namespace

// ---- dates

int DIF_MESES(Date sale, Date cost) {
  if (sale.empty()) return 0;
  // An undated cost, or one before 31 December 1995, counts from January 1996.
  if (cost.empty() || cost < make_date(1995, 12, 31)) cost = make_date(1996, 1, 1);
  const int years = YEAR(sale) - YEAR(cost);
  // Both end months count: March 2010 to June 2012 is 24 + 4 = 28, and a sale in the month of
  // purchase is 1.
  return 12 * std::max(years, 0) + (MONTH(sale) - MONTH(cost) + 1);
}

Date ADDMES(Date d, int months) {
  if (d.empty()) return d;
  // Whole years and leftover months are added apart: November 2023 plus 14 gives month 13 of 2024,
  // carried to January 2025.
  int month = MONTH(d) + months % 12;
  int year = YEAR(d) + months / 12;
  if (month > 12) {
    month -= 12;
    ++year;
  }
  // The day is counted on from the first of the month, so 31 January plus one month runs over into
  // March.
  return make_date(year, month, 1) + (DAY(d) - 1);
}

int reduction_by_year(int year) {
  if (year <= 0 || year > 1988) return 0;
  if (year < 1970) return 100;
  // Five points for each year up to 1988: 1988 gives 5 and 1970 gives 95.
  return (1989 - year) * 5;
}

// ---- reductions

int FPER_RED(const GainRecord& g, Date cost, const GainContext& cx, Warnings* w) {
  if (cx.resident_abroad) return 0;
  if (g.data_ali.empty()) return 0;
  // An undated cost is no reduction at all (year 0 would otherwise read as before 1970).
  if (cost.empty()) return 0;
  // This warning and the next only inform; the percentage is still taken from the date as given.
  if (!g.data_adq.empty() && cost < g.data_adq)
    warn(w, "Atenção " + DTOC(cost) +
                "é menor que a data de aquisição!\nO cálculo não estará correto mantendo essa "
                "data!");
  if (cost > g.data_ali)
    warn(w, "Atenção " + DTOC(cost) +
                " é maior que a data da venda!\nO cálculo não estará correto mantendo essa "
                "data!");
  return reduction_by_year(YEAR(cost));
}

Fractions CALC_RED(const GainRecord& g, Date cost, const GainContext& cx, Warnings* w) {
  Fractions f;
  if (cx.resident_abroad || g.data_ali.empty() || cost.empty()) return f;
  const Date sale = g.data_ali;
  // The sale date picks the rule. Before 14 October 2005 only the 0.35 % factor applies, and from
  // then to 30 November only the 0.60 % one, both truncated to six places. Later sales are rounded
  // to eight places and use both factors, unless the cost dates from 2006 or after.
  if (sale < first_factor_start()) {
    f.second = TRUNCATE(1 - 1 / std::pow(1.0035, DIF_MESES(sale, cost)), 6);
  } else if (sale <= first_factor_end()) {
    f.first = TRUNCATE(1 - 1 / std::pow(1.0060, DIF_MESES(sale, cost)), 6);
  } else if (YEAR(cost) > 2005) {
    f.second = ROUND(1 - 1 / std::pow(1.0035, DIF_MESES(sale, cost)), 8);
  } else {
    // The months are split at the end of November 2005: a cost of January 2000 sold in December
    // 2006 has 71 months at 0.60 % and 13 at 0.35 %. A cost of December 2005 has 0 months in the
    // first part, so its first factor is 0.
    f.first = ROUND(1 - 1 / std::pow(1.0060, DIF_MESES(first_factor_end(), cost)), 8);
    f.second = ROUND(1 - 1 / std::pow(1.0035, DIF_MESES(sale, second_factor_start())), 8);
  }
  // A cost two or more months after the sale in the same year makes the month count negative, and
  // with it the factor; both factors are then dropped.
  if (f.first < 0 || f.second < 0) {
    warn(w, "Data invalida. Posterior ao mes da venda");
    return {};
  }
  return f;
}

Fractions reduction_factors(const GainRecord& g, const std::vector<CostRow>& rows, double result2,
                            double result3) {
  // A single cost has one pair of factors, which its row holds. Lots have a pair per row, so the
  // overall ones are derived back from the amounts, each over the result it was taken from.
  if (!g.lots() && !rows.empty()) return {rows.front().per_red1, rows.front().per_red2};
  return {DIV(g.fator1, result2), DIV(g.fator2, result3)};
}

// ---- tax

BandSpread FAIXAIMP(double earlier_gain, double gain) {
  BandSpread s;
  // The earlier gain fills the lower bands first: 3 million after 4 million puts 1 million in the
  // first band and 2 million in the second.
  const double start = max0(earlier_gain), end = start + max0(gain);
  // kBandRates and kBandFloors must keep the same length, since this index reads both.
  for (std::size_t i = 0; i < kBandRates.size(); ++i) {
    s.earlier[i] = band_part(i, 0, start);
    s.current[i] = band_part(i, start, end);
  }
  return s;
}

Tax VALIMP(double gain, int sale_year, double earlier_gain, bool real_estate_fund) {
  Tax t;
  if (gain <= 0) return t;
  // Sales before 2017 pay one flat rate, and the earlier gain plays no part.
  if (sale_year < 2017) {
    t.rate = real_estate_fund ? 20 : 15;
    t.tax = cut(gain * t.rate / 100);
    return t;
  }
  const BandSpread spread = FAIXAIMP(earlier_gain, gain);
  int bands_used = 0;
  double single_rate = 0;
  for (std::size_t i = 0; i < kBandRates.size(); ++i) {
    const double part = spread.current[i];
    if (part <= 0) continue;
    // Each band's tax is cut to cents on its own, before the sum.
    t.tax += cut(part * kBandRates[i] / 100);
    single_rate = kBandRates[i];
    ++bands_used;
  }
  t.tax = cents(t.tax);
  // Within one band the exact rate is kept; across several the rate is the average that the tax
  // represents.
  t.rate = bands_used == 1 ? single_rate : ROUND(t.tax / gain * 100, 6);
  return t;
}

// ---- exemptions

double small_value_limit(const GainRecord& g) { return g.shares() ? 20000 : 35000; }

Exemption exemption_of(const GainRecord& g) {
  // These two types are never exempt, whatever answers the record holds.
  if (g.tipo_bem == kForeignCash || g.tipo_bem == kVariableIncome) return Exemption::none;
  // A small-value answer left from an earlier, smaller sale value never exempts more.
  if (g.peq_valor == "S" && g.val_ali <= small_value_limit(g)) return Exemption::small_value;
  // The limit of 440000.01 lets in a sale of exactly 440000.00.
  if (g.tipo_bem == kRealEstate && g.unic_imov == "S" && g.usu_440 == "N" && g.val_ali < 440000.01)
    return Exemption::only_property;
  return Exemption::none;
}

// ---- the gain

namespace {

void set_tax(GainRecord& g, double taxable) {
  // The gain is rounded before the tax is found, so the tax matches the stored figure. VALIMP also
  // reads the sale date and ganhoan, which must be set by now.
  g.gan_triv = cents(max0(taxable));
  const Tax t = VALIMP(g.gan_triv, YEAR(g.data_ali), g.ganhoan,
                       g.tipo_bem == kParticipation && g.tipopart == 3);
  g.perimp = t.rate;
  g.val_imposv = t.tax;
}

// Leaves val_naotri to the caller, as set_tax does.
void no_tax(GainRecord& g) {
  g.gan_triv = 0;
  g.perimp = 0;
  g.val_imposv = 0;
}

// The lots of a participation or of foreign currency: the running quantity, cost and
// average of every row, the cost of the quantity sold, and the sale date.
double lot_cost(GainRecord& g, std::vector<CostRow>& rows, Warnings* w) {
  double quantity = 0, cost = 0, average = 0;
  const char* what = g.tipo_bem == kForeignCash ? "Moedas" : "Ações";
  for (CostRow& r : rows) {
    if (r.tipo_oper == kSale) {
      if (r.mov_acao > quantity)
        warn(w, std::string("Atenção! Venda maior que a quantidade de ") + what + " existentes.");
      // A sale takes the average reached so far; only the other rows move the totals.
      r.cm_ponder = average;
    } else {
      quantity += r.mov_acao;
      cost += r.valor_cust;
      average = TRUNCATE(DIV(cost, quantity), 6);
      r.cm_ponder = average;
    }
    r.saldo_acao = quantity;
    r.cmed_coef = cost;
    r.per_red = 0;
    r.per_red1 = r.per_red2 = r.per_cust = r.valor_redu = r.cust_uni = r.resul_2 = r.resul_3 = 0;
  }
  // The cost of what was sold, from the totals up to each sale.
  double total_value = 0, total_quantity = 0, sold = 0, sold_cost = 0;
  for (const CostRow& r : rows) {
    if (r.tipo_oper == kSale) {
      sold += r.mov_acao;
      // Replaced at each sale, not added to: all units sold so far are priced at the average up to
      // this row. Buying 100 for 1000, selling 50, buying 100 for 2000 and selling 50 gives 3000 /
      // 200 x 100 = 1500. The order of the rows therefore matters, and the last sale row sets the
      // sale date.
      sold_cost = DIV(total_value, total_quantity) * sold;
      g.data_ali = r.data_cust;
    } else {
      total_value += r.valor_cust;
      total_quantity += r.mov_acao;
    }
  }
  g.mov_acao = sold;
  g.cm_ponder = DIV(total_value, total_quantity);
  return cents(sold_cost);
}

// Real estate: the reductions of the rows, the result and the exemptions.
void real_estate(GainRecord& g, std::vector<CostRow>& rows, const GainContext& cx, GainFigures& f,
                 Warnings* w) {
  double cost = g.cus_atual;
  if (g.lots()) {
    cost = 0;
    for (const CostRow& r : rows) cost += r.valor_cust;
    cost = cents(cost);
  }
  f.cost_total = cost;
  g.cus_atual = cost;
  // Result 1: the exchange with a cash difference takes the part of the cost that the
  // difference stands for.
  double r1;
  if (g.tipo_bem == kRealEstate && g.codnatur == 11) {
    const double net = g.val_ali - g.val_corr;
    // With a cost of 300000 and a net difference of 100000, the share is 100000 / 400000, so 75000
    // of the cost is used and the result is 25000.
    f.cus_torna = ROUND(cost * DIV(net, cost + net), 6);
    r1 = net - f.cus_torna;
  } else {
    r1 = g.val_ali - (cost + g.val_corr);
  }
  r1 = cents(max0(r1));
  f.result1 = r1;

  // Cleared because the loop adds to them and the record may hold figures from an earlier run.
  g.reducao = g.fator1 = g.fator2 = 0;
  for (CostRow& r : rows) {
    // Only a single cost borrows the acquisition date; an undated lot stays undated and gets no
    // reduction.
    const Date when = r.data_cust.empty() && !g.lots() ? g.data_adq : r.data_cust;
    r.per_red = FPER_RED(g, when, cx, w);
    const Fractions fr = CALC_RED(g, when, cx, w);
    r.per_red1 = fr.first;
    r.per_red2 = fr.second;
    // Without a cost there is nothing to divide by, so the row takes the whole result.
    r.per_cust = cost == 0 ? 100 : std::min(100.0, TRUNCATE(r.valor_cust / cost * 100, 6));
    r.valor_redu = r.per_red == 0 ? 0 : cut(r.per_cust / 100 * r1 * r.per_red / 100);
    r.cust_uni = cents(max0(r.per_cust / 100 * r1));
    // The second factor works on what the first left, and both shrink by the year reduction. For a
    // share of 1000, a reduction of 50 and factors 0.2 and 0.1, f1 is 200 and f2 80, stored as 100
    // and 40.
    const double f1 = cut(r.cust_uni * r.per_red1);
    const double f2 = cut((r.cust_uni - f1) * r.per_red2);
    r.resul_2 = cut(f1 * (100 - r.per_red) / 100);
    r.resul_3 = cut(f2 * (100 - r.per_red) / 100);
    g.reducao += r.valor_redu;
    g.fator1 += r.resul_2;
    g.fator2 += r.resul_3;
  }
  g.reducao = cents(g.reducao);
  g.fator1 = cents(g.fator1);
  g.fator2 = cents(g.fator2);

  f.result2 = cents(r1 - g.reducao);
  f.result3 = cents(f.result2 - g.fator1);
  // A single cost has its second amount taken anew from the rounded result3, so that it agrees
  // with the factor shown. This must come before redutotal and result4, which use it.
  if (!g.lots() && !rows.empty()) g.fator2 = cut(f.result3 * rows.front().per_red2);
  const Fractions factors = reduction_factors(g, rows, f.result2, f.result3);
  g.fr1 = factors.first;
  g.fr2 = factors.second;
  f.redutotal = cut(g.fator1 + g.fator2);
  f.result4 = cut(f.result3 - g.fator2);
  // The gain of an earlier year's sale already received in earlier years (before the tax,
  // whose bands continue after it).
  if (g.earlier_sale() && g.val_dife != 0) {
    const double received = g.val_ante - g.val_dife;
    const double i1 = DIV(g.apli_ante + g.corr_ante, received);
    const double i2 = DIV(f.result4, g.val_ante - g.val_corr);
    // With 200000 received of 300000, 50000 in apli_ante, no corr_ante or val_corr and a result4
    // of 150000, i1 is 0.25 and i2 0.5, which gives 100000 - 25000 = 75000.
    g.ganhoan = cents(max0(received * i2 - received * i1 * i2));
  }

  // Reinvestment, or one of the whole exemptions.
  f.exemption = exemption_of(g);
  const double left = r1 - g.reducao - f.redutotal;
  // Reinvestment is looked at before the exemptions. It frees its percentage of what the
  // reductions left: 25 on 80000 is 20000, and 100 or more frees everything.
  if (g.perart31 > 0 && !cx.resident_abroad) {
    f.reinvested_reduction = g.perart31 >= 100 ? cents(left) : cents(left * g.perart31 / 100);
    g.val_naotri = cents(max0(g.reducao + f.redutotal + f.reinvested_reduction));
  } else if (f.exemption != Exemption::none) {
    f.reinvested_reduction = left;
    g.val_naotri = r1;
  } else {
    f.reinvested_reduction = 0;
    g.val_naotri = r1 > 0 ? cents(g.reducao + f.redutotal) : 0;
  }
  if (g.earlier_sale()) g.val_naotri = 0;
  // An exemption clears the tax even when the reinvestment branch was taken above.
  if (r1 > 0 && f.exemption == Exemption::none)
    set_tax(g, r1 - g.reducao - f.redutotal - f.reinvested_reduction);
  else
    no_tax(g);
  if (r1 <= 0) g.val_naotri = 0;
}

// Movable asset abroad: the cost split by the origin of the money, in dollars and reais.
void abroad(GainRecord& g, GainFigures& f) {
  f.cpor_br = ROUND(DIV(g.aqui_br, g.aqui_br + g.aqui_us) * 100, 9);
  // Taken as the remainder, so the two shares add up to 100.
  f.cpor_us = 100 - f.cpor_br;
  const double net_usd = g.valalius - g.val_corr;
  g.alie_br = net_usd * f.cpor_br / 100;
  g.alie_us = net_usd * f.cpor_us / 100;
  // This part is measured in dollars and converted once at dolarven, so a change in the exchange
  // rate adds no gain. The other part converts sale and cost each at its own rate, so there the
  // change counts.
  const double foreign_gain_usd = max0(g.alie_us - g.aqui_us);
  g.gcap_us = cut(foreign_gain_usd * g.dolarven);
  const double sale_brl = cut(g.alie_br * g.dolarven);
  const double cost_brl = cut(g.aqui_br * g.dolaraqu);
  g.gcap_br = max0(sale_brl - cost_brl);
  // Rounded only now, because the gains above need the unrounded shares.
  g.alie_br = cents(g.alie_br);
  g.alie_us = cents(g.alie_us);
  g.cus_atual = cents(cost_brl + g.aqui_us * g.dolaraqu);
  f.cost_total = g.cus_atual;
  g.val_ali = cut(g.valalius * g.dolarven) - cut(g.val_corr * g.dolarven);
  f.result1 = cents(g.gcap_us + g.gcap_br);
  if (g.codexte.empty()) g.imp_pagex = 0;
}

void earlier_movable_or_participation(GainRecord& g, GainFigures& f) {
  const double received = max0(g.val_ante - g.val_dife);
  const double net = g.val_ante - g.val_corr;
  if (g.tipo_bem == kParticipation) {
    if (g.per_tri == 0) {
      no_tax(g);
      f.result1 = cents(net - g.cus_atual);
      return;
    }
    // A net value of 90000 taxed at 40 percent with half received gives 18000 of earlier gain.
    g.ganhoan = cents(max0(net * g.per_tri / 100 * DIV(received, g.val_ante)));
    g.cus_atual = cents(net - received);
    f.result1 = cents(received);
  } else {
    g.ganhoan = cents(max0((received - g.corr_ante) * g.per_tri / 100));
    f.result1 = cents(net - g.cus_atual);
  }
  // Has to follow the setting of ganhoan, after which the tax bands continue.
  set_tax(g, net * g.per_tri / 100);
  g.val_naotri = 0;
}

}  // namespace

// Changes the record and its rows in place and returns the figures that go with them. Each asset
// type first finds its cost and result; real estate also settles its own exemption and tax, which
// the other types do in the shared block after the switch. Credits, the taxable percentage and
// deferred tax come last, as they need the finished tax.
GainFigures FCALGAN(GainRecord& g, std::vector<CostRow>& rows, const GainContext& cx, Warnings* w) {
  GainFigures f;
  if (g.earlier_sale() && g.val_ante > 0) {
    if (g.abroad())
      g.valalius = g.val_ante;
    else
      g.val_ali = g.val_ante;
  }
  const bool one_payment_cost = (g.tipo_bem == kRealEstate || g.tipo_bem == kMovable) && !g.lots();
  if (one_payment_cost) {
    // A single cost is still handled as a row, created when absent and overwritten from the record
    // on each run, so edits to that row's value or date do not last.
    if (rows.empty()) {
      CostRow r;
      r.cpf = g.cpf;
      r.bem_nro = g.bem_nro;
      rows.push_back(r);
    }
    rows.front().valor_cust = g.cus_atual;
    rows.front().data_cust = g.data_adq;
  }
  if (cx.resident_abroad) g.perart31 = 0;

  switch (g.tipo_bem) {
    case kRealEstate: real_estate(g, rows, cx, f, w); break;
    case kMovable:
      if (g.abroad()) {
        abroad(g, f);
      } else {
        if (g.earlier_sale() && g.lots()) {
          double sum = 0;
          for (const CostRow& r : rows) sum += r.valor_cust;
          g.cus_atual = cents(sum);
        }
        f.cost_total = g.cus_atual;
        f.result1 = cents(max0(g.val_ali - (g.cus_atual + g.val_corr)));
      }
      break;
    case kParticipation:
    case kForeignCash:
      // Also sets data_ali from the sale rows, so it must run before set_tax reads the sale year.
      g.cus_atual = lot_cost(g, rows, w);
      f.cost_total = g.cus_atual;
      f.result1 = cents(max0(g.val_ali - (g.cus_atual + g.val_corr)));
      break;
    // Other types leave here with default figures and their tax fields untouched.
    default: return f;
  }

  if (g.tipo_bem != kRealEstate) {
    g.reducao = g.fator1 = g.fator2 = 0;
    f.exemption = exemption_of(g);
    if (g.earlier_sale() && !g.abroad() && g.tipo_bem != kForeignCash) {
      earlier_movable_or_participation(g, f);
    } else if (f.exemption == Exemption::small_value) {
      no_tax(g);
      g.reducao = g.tipo_bem == kMovable ? f.result1 : 0;
      g.val_naotri = g.earlier_sale() ? 0 : f.result1;
    } else {
      set_tax(g, f.result1);
      g.val_naotri = 0;
    }
  }

  // The tax left after what was withheld or paid abroad.
  double credit = 0;
  if (g.shares()) credit = g.lei_11083;
  // Replaces the credit above instead of adding to it.
  if (g.abroad()) credit = g.imp_pagex;
  // A credit larger than the tax leaves 0, never a negative amount.
  f.tax_to_pay = max0(g.val_imposv - credit);

  // The taxable share of the net sale value, for the instalments (an earlier year's sale
  // keeps the percentage typed from that year).
  if (!g.earlier_sale()) {
    const double net = g.val_ali - g.val_corr;
    // A gain of 30000 on a net sale of 120000 gives 25 percent.
    g.per_tri =
        g.gan_triv > 0 && g.val_ali > 0 ? std::min(100.0, ROUND(DIV(g.gan_triv, net) * 100, 8)) : 0;
  }
  // The deferred tax of an earlier year's sale; a sale of the base year defers nothing.
  if (g.earlier_sale()) {
    if (!g.abroad())
      g.imp_dife =
          cut((g.val_dife - (g.val_corr - g.corr_ante)) * g.per_tri / 100 * g.perimp / 100);
  } else {
    g.val_dife = 0;
    g.imp_dife = 0;
    g.imp_ante = g.instalment_sale() ? f.tax_to_pay : 0;
  }
  return f;
}

// Repeats the result1 formula of real_estate from the stored cost, so a change to one must be made
// in the other.
double result_one(const GainRecord& g) {
  if (g.tipo_bem == kRealEstate && g.codnatur == 11) {
    const double net = g.val_ali - g.val_corr;
    return cents(max0(net - ROUND(g.cus_atual * DIV(net, g.cus_atual + net), 6)));
  }
  return cents(max0(g.val_ali - (g.cus_atual + g.val_corr)));
}

void single_payment_months(GainRecord& g) {
  g.data_par = {};
  // Every month is emptied first, so nothing remains from instalments or another sale date. The
  // sale month is then filled from figures that FCALGAN has already stored.
  g.months = {};
  g.val_tribu = 0;
  const int month = MONTH(g.data_ali);
  if (month >= 1 && month <= 12) {
    GainMonth& m = g.months[std::size_t(month - 1)];
    m.val_tri = exemption_of(g) == Exemption::none ? max0(g.gan_triv) : 0;
    g.val_tribu = m.val_tri;
    if (g.abroad()) {
      m.rec_usa = g.valalius;
      m.val_usa = g.dolarven;
      m.rec_mes = cents(g.valalius * g.dolarven);
      m.imp_lei = g.imp_pagex;
    } else {
      m.rec_mes = g.val_ali;
      m.imp_lei = g.lei_11083;
    }
    m.val_cor = g.val_corr;
    m.val_a31 = g.val_parte;
    m.imp_dev = g.val_imposv;
    m.imp_pag = g.imppago;
  }
  g.val_recol = g.val_ali;
  g.corr_ante = 0;
}

}  // namespace kv::capgain
