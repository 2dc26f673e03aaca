// Capital gains of the open declaration (see totals.h).
#include "tax/gain_totals.h"

#include <map>
#include <optional>

#include "dbf/table.h"
#include "rt/names.h"
#include "rt/number.h"
#include "storage/tables.h"
#include "tax/gain_instalments.h"
#include "tax/values.h"
#include "tax/varincome.h"
#include "workspace/declaration.h"

namespace kv::capgain {
namespace {

// Null when no declaration is open, so every caller tests the pointer first.
dbf::Table* copy_of(int table) {
  const Declaration* open = open_declaration();
  return open ? open->copy(table) : nullptr;
}

// Every capital gain of the copy (variable-income lines left out), in the copy's order;
// the copy's filter and row are put back.
// With a reader of a few fields, only those are read.
std::vector<GainRecord> all_gains(dbf::Table& t, const GainReader* few = nullptr) {
  // Rows are visited by record number, deleted ones included, hence the test for them in the loop.
  // The result is a list of copies, so the caller may move or write the table while walking it.
  // Without a TIPO_BEM field the list is empty.
  std::vector<GainRecord> gains;
  const std::int64_t at = t.recno();
  const int kind = t.field_index("TIPO_BEM");
  if (kind < 0) return gains;
  std::optional<GainReader> whole;
  if (!few) whole.emplace(t);
  const GainReader& reader = few ? *few : *whole;
  for (std::int64_t n = 1, last = t.record_count(); n <= last; ++n) {
    t.go_to(n);
    if (t.deleted() || int(t.number(kind)) == kVariableIncome) continue;
    gains.push_back(reader.read(t));
  }
  t.go_to(at);
  return gains;
}

// Searching backwards from position 0 can match only at the very start, so this is a prefix test:
// a text with the word further on does not count.
bool exchange(const GainRecord& g) { return g.natuoper.rfind("Permuta", 0) == 0; }

}  // namespace

// The year is held as a count from 2000: 23 gives 2023.
GainContext declaration_context() {
  GainContext cx;
  cx.base_year = 2000 + int(VAL(tax::txt(var::CANOANTER)));
  cx.resident_abroad = tax::is(var::EXTERIOR, "S");
  return cx;
}

namespace {

// One gain computed from its record and rows, and written back when nothing is refused.
std::string compute_and_write(GainRecord& g, std::vector<CostRow>& rows, dbf::Table& gains,
                              dbf::Table& costs, const GainContext& cx, Warnings& warnings) {
  // Both copies are taken before FCALGAN changes the record and its rows; the writers compare
  // against them and store only the fields that differ.
  const GainRecord read = g;
  const std::vector<CostRow> rows_read = rows;
  FCALGAN(g, rows, cx, &warnings);
  // The months are filled after FCALGAN and before the checks, so the refusal test sees the final
  // figures. Instalment sales take them from the matrix, other sales from the single payment.
  if (g.instalment_sale())
    read_back(open_matrix(g, cx), g, cx, nullptr);
  else
    single_payment_months(g);
  // Everything is checked before anything is written.
  std::string refused = refusal(g);
  // The first refusal found is kept, the gain's own before those of its rows.
  for (const CostRow& r : rows)
    if (refused.empty()) refused = refusal(r);
  if (refused.empty()) refused = write_cost_rows(costs, rows, &rows_read);
  if (refused.empty()) refused = write_gain_row(gains, g, &read);
  return refused;
}

}  // namespace

// Recomputes gain after gain. A refused one is reported by number and the rest still go on.
// Nothing happens when either table is absent.
void recompute_all_gains(Warnings& warnings, std::vector<std::string>& refused) {
  dbf::Table* gains = copy_of(table::gains);
  dbf::Table* costs = copy_of(table::gain_costs);
  if (!gains || !costs) return;
  const GainContext cx = declaration_context();
  std::map<int, std::vector<CostRow>> rows;
  {
    // The cost rows are grouped by gain number in a single pass, instead of searching the whole
    // table again for each gain. Without a BEM_NRO field the loop has an upper limit of 0 and
    // never runs.
    const std::int64_t at = costs->recno();
    const int nro = costs->field_index("BEM_NRO");
    const CostReader reader(*costs);
    for (std::int64_t n = 1, last = nro < 0 ? 0 : costs->record_count(); n <= last; ++n) {
      costs->go_to(n);
      if (!costs->deleted() && int(costs->number(nro)) > 0)
        rows[int(costs->number(nro))].push_back(reader.read(*costs));
    }
    costs->go_to(at);
  }
  const std::int64_t at = gains->recno();
  for (GainRecord& g : all_gains(*gains)) {
    // A gain without cost rows gets an empty list here, and is computed all the same.
    std::vector<CostRow>& own = rows[g.bem_nro];
    if (std::string why = compute_and_write(g, own, *gains, *costs, cx, warnings); !why.empty())
      refused.push_back("Ganho " + std::to_string(g.bem_nro) + ": " + why);
  }
  gains->go_to(at);
}

// True only when the gain was found, computed and written. Finding it moves the table's row, so
// each exit after that point puts the row back.
bool recompute_gain(int number, Warnings& warnings, std::string& refused) {
  dbf::Table* gains = copy_of(table::gains);
  dbf::Table* costs = copy_of(table::gain_costs);
  if (!gains || !costs) {
    refused = "Ganho de Capital não existente";
    return false;
  }
  const std::int64_t at = gains->recno();
  GainRecord g;
  if (!find_gain(*gains, number, g)) {
    gains->go_to(at);
    refused = "Ganho de Capital não existente";
    return false;
  }
  const GainContext cx = declaration_context();
  std::vector<CostRow> rows = cost_rows(*costs, number);
  refused = compute_and_write(g, rows, *gains, *costs, cx, warnings);
  gains->go_to(at);
  return refused.empty();
}

// Adds up the results already stored in the gain rows and computes no gain itself, so a changed
// gain must go through recompute_gain first. Without a gains table the sums stay zero and are
// still put.
void SOMA_NTRIB(const GainRecord* open_gain) {
  using tax::cents;
  // The variable-income totals first: the tax they find withheld at source is where the
  // tax withheld on share instalments is added, so a totalling run twice gives the same.
  tax::CALC_GRV();
  const GainContext cx = declaration_context();
  double small_value = 0, only_property = 0, reductions = 0, small_abroad = 0;
  double exclusive = 0, exclusive_abroad = 0, exclusive_cash = 0, paid = 0, withheld = 0;
  double received = 0, future = 0, net_of_tax = 0, cost_year = 0, cost_before = 0, brokerage = 0;

  dbf::Table* gains_table = copy_of(table::gains);
  std::vector<GainRecord> gains;
  if (gains_table) {
    // The fields the totals below and the exemption test read, and no other.
    const GainReader few(
        *gains_table,
        {"BEM_NRO",  "TIPO_BEM",  "TIPOPART",   "BEMBRASIL", "NATUOPER",  "DATA_ALI",  "VAL_ALI",
         "VAL_CORR", "CUS_ATUAL", "UNIC_IMOV",  "USU_440",   "PEQ_VALOR", "PARCOMPRA", "VEN_PRAZO",
         "VENDAANT", "FOIDIFE",   "VAL_DIFE",   "CORR_ANTE", "DOLARVEN",  "IMP_PAGEX", "LEI_11083",
         "IMPPAGO",  "GAN_TRIV",  "VAL_NAOTRI", "VAL_RECOL", "IMP_LEI",   "VAL_COR"});
    // A field outside the list above stays 0 or empty in these records, so a new total that reads
    // another field must also name it there.
    gains = all_gains(*gains_table, &few);
  }
  // The pointers lead into the gains list, which must not grow or shrink from here on. When two
  // gains share a number, emplace keeps the first.
  std::map<int, const GainRecord*> by_number;
  for (const GainRecord& g : gains) by_number.emplace(g.bem_nro, &g);

  // The costs of the sold assets, for the balance of resources against uses.
  if (dbf::Table* costs = copy_of(table::gain_costs)) {
    const std::int64_t at = costs->recno();
    // Only the fields the costs need are read, row after row.
    const int nro = costs->field_index("BEM_NRO"), movement = costs->field_index("TIPO_OPER"),
              when = costs->field_index("DATA_CUST"), value = costs->field_index("VALOR_CUST"),
              quantity = costs->field_index("MOV_ACAO"), average = costs->field_index("CM_PONDER");
    // One missing field makes the whole set unusable, and then no cost is counted.
    const bool complete =
        nro >= 0 && movement >= 0 && when >= 0 && value >= 0 && quantity >= 0 && average >= 0;
    for (std::int64_t n = 1, last = complete ? costs->record_count() : 0; n <= last; ++n) {
      costs->go_to(n);
      if (costs->deleted() || int(costs->number(nro)) == 0) continue;
      CostRow r;
      r.tipo_oper = int(costs->number(movement));
      // Opening balances and purchases are not costs of a sale. What passes is the sale rows and
      // the rows with no lot movement.
      if (r.tipo_oper == kBalance || r.tipo_oper == kPurchase) continue;
      r.bem_nro = int(costs->number(nro));
      const Value d = costs->field(when);
      r.data_cust = d.is_date() ? d.as_date() : Date{};
      r.valor_cust = costs->number(value);
      r.mov_acao = costs->number(quantity);
      r.cm_ponder = costs->number(average);
      // A row whose gain is deleted, or is of variable income, finds no match and is left out.
      const auto it = by_number.find(r.bem_nro);
      if (it == by_number.end()) continue;
      const GainRecord& g = *it->second;
      if (YEAR(g.data_ali) > cx.base_year) continue;
      // A sale row costs its quantity times the average: 100 shares at 12.50 make 1250. Other rows
      // carry their cost directly.
      const double cost = r.tipo_oper == kSale ? r.mov_acao * r.cm_ponder : r.valor_cust;
      // A cost dated in the base year counts in full there and skips the proportions below, which
      // are for earlier costs only.
      if (YEAR(r.data_cust) == cx.base_year) {
        cost_year += cost;
        continue;
      }
      if (exchange(g)) continue;
      // For lots sold in instalments, only the part of the cost matching what was received counts:
      // with a price of 800, 200 received and a cost of 400, the share is 200/800 and 100 is
      // added.
      if (!g.instalment_sale())
        cost_before += g.lots() ? cost : g.cus_atual;
      else if (g.foidife == "S")
        cost_before += g.lots() ? cost * DIV(g.val_recol, g.val_ali) : g.val_recol;
      else
        cost_before += g.lots() ? cost * DIV(g.val_recol, g.val_ali)
                                : DIV(g.val_recol, g.val_ali) * g.cus_atual;
    }
    costs->go_to(at);
  }

  for (const GainRecord& g : gains) {
    const int year = YEAR(g.data_ali);
    if (year > cx.base_year) continue;
    // Sales of earlier years still add to the receipts, exemptions, tax paid and brokerage; this
    // flag keeps them out of the sums that belong to the base year alone.
    const bool base_year_sale = year == cx.base_year;
    if (base_year_sale && g.tipo_bem == kRealEstate && exchange(g)) cost_before -= g.cus_atual;
    if (g.shares())
      for (const GainMonth& m : g.months) withheld += m.imp_lei;
    // The exempt parts, by the one exemption test.
    const Exemption e = exemption_of(g);
    // Real estate has three destinations: small value, only property, or else reductions. Other
    // assets count here only under the small-value exemption, split between those abroad and the
    // rest.
    if (g.tipo_bem == kRealEstate) {
      if (e == Exemption::small_value)
        small_value += g.val_naotri;
      else if (e == Exemption::only_property)
        only_property += g.val_naotri;
      else
        reductions += max0(g.val_naotri);
    } else if (e == Exemption::small_value) {
      (g.abroad() ? small_abroad : small_value) += g.val_naotri;
    }
    received += g.val_recol;
    if (base_year_sale) {
      // What is still to be received: a price of 800 with 200 received leaves 600.
      if (g.val_recol < g.val_ali) future += g.val_ali - g.val_recol;
      net_of_tax += g.val_naotri + g.gan_triv - g.imppago;
      if (g.tipo_bem == kForeignCash) {
        exclusive_cash += max0(g.gan_triv - g.imppago);
      } else if (g.abroad()) {
        // Tax paid abroad lowers the net gain and also joins the tax paid. With a gain of 1000,
        // IMPPAGO 100 and IMP_PAGEX 50, 850 goes here and 150 in all to the tax paid, the 100
        // being added further down.
        exclusive_abroad += max0(g.gan_triv - (g.imppago + g.imp_pagex));
        paid += g.imp_pagex;
      } else if (g.shares()) {
        exclusive += max0(g.gan_triv - (g.imppago + g.lei_11083));
      } else {
        exclusive += max0(g.gan_triv - g.imppago);
      }
    } else if (g.earlier_sale() && g.foidife == "N") {
      // For a sale of an earlier year the starting point is VAL_DIFE, not the sale price.
      future += g.val_dife - g.val_recol;
    }
    // The tax paid here, once for every gain.
    paid += g.imppago;
    if (g.val_corr > 0) {
      double b = 0;
      if (g.instalment_sale())
        for (const GainMonth& m : g.months) b += m.val_cor;
      else
        b = g.val_corr - g.corr_ante;
      // Brokerage abroad is turned into reais at the sale's dollar rate: 100 at 5.00 adds 500.
      brokerage += g.abroad() ? b * g.dolarven : b;
    }
  }

  // Rounding happens once, on the finished sums, so the cents of single gains do not pile up as
  // error.
  tax::put("I3_04GCPVC", cents(small_value));
  tax::put("I3_04UNICC", cents(only_property));
  tax::put("I3_04REDUC", cents(reductions));
  tax::put("I3_04EXTRC", cents(small_abroad));
  tax::put("I4_02", cents(exclusive));
  tax::put("I4_11", cents(exclusive_abroad));
  tax::put("I4_12", cents(exclusive_cash));
  tax::put(var::I13_46, cents(paid));
  // This adds to the stored value instead of replacing it, and so relies on CALC_GRV having set it
  // afresh at the start of the run.
  tax::put(var::I13_48, cents(tax::num(var::I13_48) + withheld));
  tax::put(var::ENTRADGP, cents(received));
  tax::put(var::VALFUTUR, cents(future));
  tax::put(var::ISENTNAO, cents(net_of_tax));
  tax::put(var::CUSTOANO, cents(cost_year));
  tax::put(var::CUSTOANT, cents(cost_before));
  tax::put("TOTCORRET", cents(brokerage));
  tax::put("INDIPAGO", 0);
  tax::put("PREJVEN", 0);

  if (open_gain) note_sale_dates(*open_gain);
}

// Applies to a dated real-estate sale with a declaration open, and leaves the declaration alone
// otherwise.
void note_sale_dates(const GainRecord& g) {
  if (g.tipo_bem != kRealEstate || g.data_ali.empty() || !open_declaration()) return;
  Declaration& d = declaration();
  const Date sale = g.data_ali;
  const Date reinvested = d.date("ULTRESI");
  // Only calendar years are compared. For a sale in 2023, a date in 2018 stays (2018 + 5 is not
  // below 2023) and one in 2017 is replaced. An empty date is filled only when VAL_PARTE is above
  // zero.
  if ((reinvested.empty() && g.val_parte > 0) ||
      (!reinvested.empty() && YEAR(reinvested) + 5 < YEAR(sale)))
    d.put("ULTRESI", Value(sale));
  const Date last = d.date("ULTIMOV");
  // The same five-year rule, but here an empty date is filled without further condition.
  if (last.empty() || YEAR(last) + 5 < YEAR(sale)) d.put("ULTIMOV", Value(sale));
}

// Runs the totals only if at least one live gain is not of variable income; with none, the stored
// totals stay untouched. The search stops at the first hit.
void gain_totals() {
  dbf::Table* t = copy_of(table::gains);
  if (!t) return;
  const int kind = t->field_index("TIPO_BEM");
  if (kind < 0) return;
  const std::int64_t at = t->recno();
  bool any = false;
  for (std::int64_t n = 1, last = t->record_count(); n <= last && !any; ++n) {
    t->go_to(n);
    any = !t->deleted() && int(t->number(kind)) != kVariableIncome;
  }
  // The row is put back before the totals run, since they walk the same table and restore the row
  // they find.
  t->go_to(at);
  if (any) SOMA_NTRIB();
}

}  // namespace kv::capgain
