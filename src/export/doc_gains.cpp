// The capital-gain section of the declaration document (see doc_gains.h).
//
// Every value goes through the export's value writers (CONVNRO, POEASPAS, quoted_verbatim),
// so it is escaped for the markup and the document stays well-formed; the text is the
// program's code page 850 until the document is flushed as UTF-8.
//
// The item writers compute from the stored results of the gain calculation but derive
// their intermediate values by the document's own formulas, which round and truncate at
// other places than the calculation does; where a value differs in form from the
// calculation's, the comment beside it says so.
#include "export/doc_gains.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dbf/table.h"
#include "export/doc_assets.h"
#include "export/document.h"
#include "export/writer.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/tables.h"
#include "storage/value_writers.h"
#include "tax/values.h"
#include "toolkit/messages.h"
#include "workspace/declaration.h"

namespace kv {
namespace {

using capgain::CostRow;
using capgain::GainRecord;

// This one and kEmpty carry their own quotes because they go to attr, which takes a finished
// value. The constants below them are bare text for verbatim or quoted_verbatim. Passing one kind
// where the other is expected would double the quotes or lose them.
constexpr std::string_view kZero = "\"0,00\"";
constexpr std::string_view kEmpty = "\"\"";
constexpr std::string_view kRateZero = "0,000000";
constexpr std::string_view kEmptyCpf = "   .   .   -  ";
constexpr std::string_view kEmptyDate = "  /  /    ";
// A second blank date, shorter than kEmptyDate: transfer_of alone uses it, for the two estate
// dates, while the consolidations use the longer form. The two are not interchangeable in the
// written text.
constexpr std::string_view kShortEmptyDate = " /  /  ";
constexpr std::string_view kInstalmentKind = "serpro.ppgd.irpf.gcap.alienacao.ParcelaAlienacaoBem";

// A division whose divisor is 0 gives 0, as everywhere in the gain formulas.
double div0(double a, double b) { return b == 0 ? 0 : a / b; }
using tax::max0;
// Half of a pair that must not be swapped: cents rounds and cut drops the rest, so 10.567 becomes
// 10.57 here and 10.56 there. Which of the two a formula uses decides the last cent of the written
// value.
double cents(double v) { return ROUND(v, 2); }
double cut(double v) { return TRUNCATE(v, 2); }

using section::Element;
using section::end;

std::string two_digits(int n) { return STRZERO(n, 2); }
std::string seller_cpf(std::string_view stored) { return cpf_picture(stored); }

// ---- values every item writer shares

// The kind of the whole exemption, by the calculation's own test (one predicate for the
// calculation, the document and the statements).
bool only_property(const GainRecord& g) {
  // exemption_of returns one value, so this test and small_value cannot both hold for the same
  // record. The writers rely on that when they give the whole gain to one reduction or to the
  // other.
  return capgain::exemption_of(g) == capgain::Exemption::only_property;
}
bool small_value(const GainRecord& g) {
  return capgain::exemption_of(g) == capgain::Exemption::small_value;
}

// A record without a sale date is not treated as later, so it is still written and counted. With
// base year 2023 a sale dated 2024 is later, and one dated 2023 or 2022 is not. The item writers
// and CALCGACP share this test, so the items and the consolidations leave out the same gains.
bool sold_after_base_year(const GainRecord& g, int base_year) {
  return !g.data_ali.empty() && YEAR(g.data_ali) > base_year;
}

// The document of an acquirer as its punctuated digits (CPF or CNPJ); a number of another
// length keeps its digits only.
std::string acquirer_document(std::string_view typed) {
  const std::string digits = digits_of(typed);
  if (digits.size() == 11) return cpf_picture(digits);
  if (digits.size() == 14) return cnpj_picture(digits);
  return digits;
}

// The acquirers of a sale: one (MAISDE1 "N") from CPFADQ and NOME_ADQ, or the list
// CPFNOME of documents and names; each document written as its punctuated digits. False
// when the list's documents and names do not pair.
bool acquirers_of(const GainRecord& g, std::vector<ListedPerson>& out) {
  // Only "S" selects the list; a blank or any other answer takes the single acquirer. That path
  // cannot fail, so a refusal comes from the list alone.
  if (g.maisde1 != "S") {
    out.push_back({acquirer_document(g.cpfadq), ALLTRIM(g.nome_adq)});
    return true;
  }
  if (!people_of_list(g.cpfnome, out)) return false;
  // The pictures are applied after the list has been split and paired, so the pairing sees the
  // text as it was typed.
  for (ListedPerson& person : out) person.document = acquirer_document(person.document);
  return true;
}

// The acquirers' element, or false (with the error box in the outcome) when the list
// does not pair. `listed` false writes the element without items.
bool write_acquirers(std::string& out, const GainRecord& g, bool listed,
                     std::vector<std::string> error, ItemOutcome& outcome) {
  // With `listed` false the list is not even parsed, so a badly filled list cannot refuse an item
  // that needs no acquirer. The element is then written with no items in it.
  std::vector<ListedPerson> people;
  if (listed && !acquirers_of(g, people)) {
    // The refusal happens before this function appends anything, but the caller has already
    // written the first part of its item. The caller must therefore cut `out` back to where the
    // item began.
    outcome.kind = ItemOutcome::refused;
    outcome.error = std::move(error);
    return false;
  }
  Element(out, "adquirentes")
      .verbatim("tipoItens", "serpro.ppgd.irpf.gcap.adquirente.Adquirente")
      .open();
  for (const ListedPerson& a : people)
    Element(out, "item").verbatim("cpfCnpj", a.document).free_text("nome", a.name).close();
  end(out, "adquirentes");
  return true;
}

// The box has four lines: the two that say what is wrong, the place of the gain, and a fixed
// closing line. Each writer passes its own wording, including the position number that GANHOCAP
// gave it.
std::vector<std::string> acquirer_error(std::string first, std::string second, std::string place) {
  return {cp1252(first), cp1252(second), cp1252(place),
          cp1252("Transferência interrompida. Confira o preenchimento!")};
}

// The day of a month's receipt, "01" (and the notice) for a month without one.
std::string receipt_date(const GainRecord& g, int month, const GainSetting& s, bool& dayless) {
  // Months run from 1 to 12 while the array starts at 0, hence the shift. `dayless` is only ever
  // set here, never cleared, so one flag passed through a whole item remembers a missing day in
  // any of its months.
  const int day = g.months[std::size_t(month - 1)].dia_rec;
  if (day <= 0) dayless = true;
  // The century is fixed and year2 supplies the last two digits. Day 5 of month 3 with year2 "23"
  // gives 05/03/2023, and without a day the same month gives 01/03/2023.
  return (day > 0 ? two_digits(day) : std::string("01")) + "/" + two_digits(month) + "/20" +
         s.year2;
}
// "1" when the last instalment was received in this month of the base year.
bool last_instalment_in(const GainRecord& g, int month, const GainSetting& s) {
  // The year has to be compared as well as the month: with base year 2023, a last instalment dated
  // March 2024 must not mark the March 2023 item as the last one.
  return !g.data_par.empty() && MONTH(g.data_par) == month && YEAR(g.data_par) == s.base_year;
}

// The transfer of an estate: the two dates and the motive.
struct Transfer {
  std::string judged, deadline, motive;  // the two dates already quoted
};
// Three cases. A final declaration with a judicial sharing gives both dates and motive 1; a final
// one without it gives only the deadline and motive 0; a declaration that is not final gives two
// blank dates and motive 1, whatever the judicial answer says.
Transfer transfer_of(const GainSetting& s) {
  const std::string none = quoted_verbatim(kShortEmptyDate);
  if (s.final_estate && s.judicial)
    return {POEASPAS(DTOC(s.decision)), POEASPAS(DTOC(s.deadline)), "1"};
  if (s.final_estate) return {none, POEASPAS(DTOC(s.deadline)), "0"};
  return {none, none, "1"};
}

// alienacaoParcial to corretagemAnosAnteriores, as every kind writes them.
void sale_answers(Element& t, const GainRecord& g) {
  // The two value answers are "0" for the small-value exemption and empty otherwise; this code
  // never writes "1" there. The sale counts as partial as soon as an earlier gain of the asset is
  // recorded in ganhoan, and operation 12 is written as 0012.
  const bool small = small_value(g);
  t.flag("alienacaoParcial", g.ganhoan != 0)
      .attr("bemGrandeValor", small ? "\"0\"" : kEmpty)
      .attr("bemGrandeValorOperacao", small ? "\"0\"" : kEmpty)
      .text("codigoOperacao", STRZERO(g.bem_nro, 4))
      .money("corretagemAnosAnteriores", g.corr_ante);
}

// cpf to motivoTransmissaoCausaMortisDecisaoJudicial (participations write no inCobranca).
void sale_dates(Element& t, const GainRecord& g, const GainSetting& s, bool in_collection = true) {
  // item_opening, this function and earlier_receipts each add a run of attributes to the same
  // unfinished start tag of the item. The writers call them in that order and slip their own
  // attributes in between, so moving a call moves attributes in the document.
  const Transfer tr = transfer_of(s);
  t.text("cpf", seller_cpf(g.cpfalien))
      .money("custoCorretagem", g.val_corr)
      .trimmed_date("dataAlienacao", g.data_ali)
      .text("dataFimPermanencia", s.cdata_fim)
      .text("dataInicioPermanencia", s.cdata_ini)
      .trimmed_date("dataRecebimentoUltimaParcela", g.data_par);
  // The two dates go through attr because transfer_of returns them already quoted; the motive is
  // bare and goes through text.
  t.attr("dataTransitoJulgado", tr.judged)
      .attr("dataVencimentoTCM", tr.deadline)
      .money("ganhoCapitalAlienacaoAnterior", g.ganhoan);
  if (in_collection) t.verbatim("inCobranca", "1");
  t.text("motivoTransmissaoCausaMortisDecisaoJudicial", tr.motive);
}

// The two received-in-earlier-years values, the last with closing 1.
void earlier_receipts(Element& t, const GainRecord& g) {
  // A sale of the base year writes 0 for both. For an earlier sale with val_ante 1000, val_dife
  // 200 and corr_ante 50, the net value is 750 and the gross one 800. The closing open() ends the
  // item's start tag, so every attribute of the item must have been written before this call.
  const bool earlier = g.earlier_sale();
  t.money("valorLiquidoRecebidoAnosAnteriores", earlier ? g.val_ante - g.val_dife - g.corr_ante : 0)
      .money("valorRecebidoAnosAnteriores", earlier ? g.val_ante - g.val_dife : 0)
      .open();
}

// The tax element: the bands of the gain after the earlier gains of the asset.
std::string bands_of(const GainRecord& g) {
  return bracket_text(capgain::FAIXAIMP(g.ganhoan, g.gan_triv));
}

// The adjustment every real-estate and participation item writes empty.
void empty_adjustment(std::string& out) {
  // The average rate here has five decimals, unlike the six of kRateZero, so the constant cannot
  // stand in for it. Movable assets do not use this helper, since GCAP_MOVEL fills an adjustment
  // of its own.
  Element(out, "ajuste")
      .verbatim("aliquotaMedia", "0,00000")
      .empty("faixasCalculoImposto")
      .zeros({"ganhoCapitalTotal", "iRRFLei110332004", "impostoDevido", "impostoDevido2",
              "impostoDevidoNoBrasilRelativoParcelasAnteriores",
              "impostoDevidoRelativoParcelasAnteriores", "impostoPago", "impostoPagoExterior",
              "saldoImpostoDevido", "saldoImpostoDevidoNoBrasil",
              "totalImpostoPagoExteriorPassivelCompensacao"})
      .close();
}

// The item's consolidation opening: the fixed CPF and dates.
Element consolidation(std::string& out) {
  // The element is returned with its start tag still unfinished, so that tax_tail can go on adding
  // the amounts and close it.
  Element t(out, "consolidacao");
  t.verbatim("cpf", kEmptyCpf)
      .verbatim("dataFimPermanencia", kEmptyDate)
      .verbatim("dataInicioPermanencia", kEmptyDate);
  return t;
}

// The tax of a sale of the base year as its consolidation counts it: nothing when the
// gain has no taxable value.
struct SaleTax {
  double sale = 0, instalments = 0;
};
// The test is on the taxable value and not on the stored tax: a record with val_tribu 0 counts no
// tax even if val_imposv or val_imposp still holds an amount. Otherwise `sale` is the tax of the
// whole sale and `instalments` the tax of what was received.
SaleTax counted_tax(const GainRecord& g) {
  if (g.val_tribu == 0) return {};
  return {g.val_imposv, g.val_imposp};
}

// The tax figures in which the consolidations of the three kinds of item differ.
struct ItemTax {
  // The fields start at 0 so that a writer sets only what its kind has. An earlier sale of real
  // estate, for instance, sets `current` alone, and the other amounts are written as 0.
  double current = 0;          // impostoDevidoAnoAtual
  double deferred_before = 0;  // impostoDiferidoAnosAnteriores
  double deferred_after = 0;   // impostoDiferidoAnosPosteriores
  double of_this_sale = 0;     // impostoReferenteAlienacaoAnoAtual
  double total = 0;            // impostoTotal
  double withheld = 0;         // valorIRF
};

// The tax tail of an item: its consolidation and the item's end. The tax paid is the
// gain's; a sale of an earlier year counts none of its income in this one.
void tax_tail(std::string& out, const GainRecord& g, const ItemTax& t) {
  // This has to be the last thing an item writer appends, because it closes the item element
  // opened by item_opening.
  Element c = consolidation(out);
  c.money("impostoDevidoAnoAtual", t.current)
      .money("impostoDiferidoAnosAnteriores", t.deferred_before)
      .money("impostoDiferidoAnosPosteriores", t.deferred_after)
      .money("impostoReferenteAlienacaoAnoAtual", t.of_this_sale)
      .money("impostoTotal", t.total)
      .money("totalImpostoPago", g.imppago);
  if (g.earlier_sale()) {
    c.zeros({"totalRendIsentosNaoTributaveis", "totalRendSujeitosTributacao"});
  } else {
    // The tax paid is taken off the taxable gain: a gain of 10000 with 1500 paid is written as
    // 8500. CALCGACP makes the same subtraction, but on the sums of a seller.
    c.money("totalRendIsentosNaoTributaveis", g.val_naotri)
        .money("totalRendSujeitosTributacao", g.gan_triv - g.imppago);
  }
  c.money("valorIRF", t.withheld).close();
  end(out, "item");
}

// A sale of the base year: the year's tax is what the instalments received bear (the
// whole sale's without instalments); with `defers` the rest of the sale's tax is deferred
// to the years after.
ItemTax base_year_tax(const GainRecord& g, bool defers) {
  // With a sale tax of 1500 of which the instalments received bear 600, `current` is 600 and both
  // `of_this_sale` and `total` are 1500. The remaining 900 goes to `deferred_after` when `defers`
  // is true and is not shown when it is false. Without instalments `current` is 1500 and nothing
  // is deferred.
  const SaleTax tax = counted_tax(g);
  const bool instalments = g.instalment_sale();
  ItemTax t;
  t.current = instalments ? tax.instalments : tax.sale;
  t.deferred_after = defers && instalments ? tax.sale - tax.instalments : 0;
  t.of_this_sale = tax.sale;
  t.total = tax.sale;
  return t;
}

// ---- real estate

// The nature code of an operation code (0 counts as 1).
std::string nature_of(int code, std::span<const std::string_view> codes) {
  // Codes count from 1 and index the table after subtracting 1. A code past the end of the table,
  // or a negative one, gives an empty nature instead of reading outside it.
  if (code == 0) code = 1;
  return code >= 1 && code <= int(codes.size()) ? std::string(codes[std::size_t(code - 1)])
                                                : std::string();
}
// The position is the operation code, so entries cannot be reordered or removed. Code 11 gives
// "2", the nature that property_figures and property_months treat as an exchange.
constexpr std::string_view kRealEstateNatures[] = {"1", "3", "4",  "13", "5", "6",
                                                   "7", "8", "11", "10", "2", "12"};
// Three more codes than the other two asset tables. Codes 11, 13 and 14 give "9", "17" and "15",
// the natures for which GCAP_MOVEL lists no acquirer; "17" also changes the computation element.
constexpr std::string_view kAbroadNatures[] = {"1",  "3",  "4", "13", "5",  "6",  "7", "8",
                                               "11", "10", "9", "12", "17", "15", "16"};
// The empty entry at code 11 holds the place, so that code 12 still reaches "12". Codes 13 to 15
// exist only for assets abroad and give an empty nature here.
constexpr std::string_view kBrazilNatures[] = {"1", "3", "4",  "13", "5", "6",
                                               "7", "8", "11", "10", "",  "12"};
constexpr std::string_view kParticipationNatures[] = {"14", "12", "13", "11"};

// The values the real-estate item derives from its record and cost rows.
struct PropertyFigures {
  // The nature is derived first because the cost of an exchange depends on it. fr1 and fr2 are
  // fractions, multiplied by 100 when written as rates, while perart31 in the record is already a
  // percentage.
  std::string nature;
  double net = 0;        // NVALLIQ
  double exchange = 0;   // PERCTORNA
  double cus_torna = 0;  // CUS_TORNA
  double result1 = 0;    // RESUL_I
  double reduction = 0;  // NREDUCAO
  double fr1 = 0, fr2 = 0;
  double result2 = 0, result3 = 0, result4 = 0, result5 = 0;
  double reinvested = 0;     // NREDUPROP
  double cost_per_real = 0;  // NINDPROP
};

// Computed once per item and handed to the computation, the collection and the months, so that
// these elements start from the same net value, cost and reductions. The order of the steps
// matters, since each result is the base of the next reduction.
PropertyFigures property_figures(const GainItem& it) {
  const GainRecord& g = it.g;
  PropertyFigures f;
  f.nature = nature_of(g.codnatur, kRealEstateNatures);
  f.net = g.val_ali - g.val_corr;
  // In an exchange only part of the cost belongs to the money received. With a cost of 100000 and
  // a net value of 50000 the share is 50000 / 150000 = 0.333333333, so the cost used is 33333.33
  // and, without brokerage, the first result is 16666.67.
  if (f.nature == "2") {
    f.exchange = ROUND(div0(f.net, g.cus_atual + f.net), 9);
    f.cus_torna = cents(g.cus_atual * f.exchange);
    f.result1 = max0(g.val_ali - f.cus_torna - g.val_corr);
  } else {
    // max0 keeps a sale below cost from starting the chain of reductions with a negative gain.
    f.result1 = max0(g.val_ali - g.cus_atual - g.val_corr);
  }
  // The reduction is summed over all cost rows of the asset, with or without lots; an asset
  // without rows has none.
  for (const CostRow& r : it.rows) f.reduction += r.valor_redu;
  // With lots the record itself holds the factors for the whole asset. Without them the last cost
  // row supplies both, and an asset without rows keeps 0, so no factor reduction shows in its
  // months.
  if (g.lots()) {
    f.fr1 = g.fr1;
    f.fr2 = g.fr2;
  } else if (!it.rows.empty()) {
    f.fr1 = it.rows.back().per_red1;
    f.fr2 = it.rows.back().per_red2;
  }
  // The stored factors are the calculation's; the results between them are re-derived.
  f.result2 = f.result1 - f.reduction;
  // Each result takes one more reduction off the one before. With a first result of 100000, a
  // reduction of 10000 and stored factors of 9000 and 8100, the results are 90000, 81000 and
  // 72900; a reinvested share of 50 % then takes 36450 and leaves 36450 as the fifth.
  f.result3 = f.result2 - g.fator1;
  f.result4 = f.result3 - g.fator2;
  // Truncated here, where the calculation rounds the reinvested share.
  f.reinvested = cut(f.result4 * g.perart31 / 100);
  // Under either whole exemption the final gain is 0 while result4 keeps its amount.
  // property_computation writes that amount as the reduction of the exemption, so result4 must not
  // be zeroed too.
  f.result5 = only_property(g) || small_value(g) ? 0 : f.result4 - f.reinvested;
  // The cost carried by each real of net value: 100000 of cost over 250000 net gives 0.4. The
  // collection and the months multiply what was received by it to find the cost that goes with it;
  // a net value of 0 gives 0.
  f.cost_per_real = div0(g.cus_atual, f.net);
  return f;
}

// The names of the instalment collection of real estate and movable assets, in order.
constexpr std::string_view kCollectionNames[] = {
    "custoAquisicaoProporcionalOrigemMEDolarTotal",
    "custoAquisicaoProporcionalOrigemNacionalRealTotal",
    "custoAquisicaoProporcionalTotal",
    "custoAquisicaoTornaProporcionalOrigemMEDolarTotal",
    "custoAquisicaoTornaProporcionalOrigemNacionalRealTotal",
    "custoAquisicaoTornaProporcionalTotal",
    "custoCorretagemDolarTotal",
    "custoCorretagemTotal",
    "ganho1ProporcionalTotal",
    "ganho5ProporcionalTotal",
    "ganhoCapital1ProporcionalMEDolarTotal",
    "ganhoCapital1ProporcionalMERealTotal",
    "ganhoCapital1ProporcionalNacionalRealTotal",
    "ganhoCapital1ProporcionalRealTotal",
    "ganhoCapital2ProporcionalOrigemME",
    "ganhoCapital2ProporcionalOrigemMN",
    "ganhoCapital3ProporcionalOrigemME",
    "ganhoCapital3ProporcionalOrigemMN",
    "ganhoCapital4ProporcionalOrigemME",
    "ganhoCapital4ProporcionalOrigemMN",
    "ganhoCapital5ProporcionalMERealTotal",
    "ganhoCapital5ProporcionalNacionalRealTotal",
    "ganhoCapital5ProporcionalRealTotal",
    "impostoDevido2Total",
    "impostoDevidoTotal",
    "impostoPagoExteriorTotal",
    "impostoPagoTotal",
    "percentualReducaoAplicacaoOutroImovelOrigemME",
    "percentualReducaoAplicacaoOutroImovelOrigemMN",
    "percentualReducaoBemPequenoValorOrigemME",
    "percentualReducaoBemPequenoValorOrigemMN",
    "percentualReducaoLei11196FR1OrigemME",
    "percentualReducaoLei11196FR1OrigemMN",
    "percentualReducaoLei11196FR2OrigemME",
    "percentualReducaoLei11196FR2OrigemMN",
    "percentualReducaoLei7713OrigemME",
    "percentualReducaoLei7713OrigemMN",
    "percentualReducaoUnicoImovelOrigemME",
    "percentualReducaoUnicoImovelOrigemMN",
    "tipoItens",
    "valorInformadoReducaoAplicacaoOutroImovel",
    "valorInformadoReducaoAplicacaoOutroImovelOrigemAmbas",
    "valorInformadoReducaoAplicacaoOutroImovelOrigemME",
    "valorInformadoReducaoAplicacaoOutroImovelOrigemMN",
    "valorLiquidoAlienacaoDolarTotal",
    "valorLiquidoAlienacaoRealTotal",
    "valorLiquidoAlienacaoTotal",
    "valorRecebidoDolarTotal",
    "valorRecebidoRealTotal",
    "valorRecebidoTotal",
    "valorReducaoAplicacaoOutroImovelOrigemAmbas",
    "valorReducaoAplicacaoOutroImovelOrigemME",
    "valorReducaoAplicacaoOutroImovelOrigemMN",
    "valorReducaoBemPequenoValorOrigemME",
    "valorReducaoBemPequenoValorOrigemMN",
    "valorReducaoLei11196FR1OrigemME",
    "valorReducaoLei11196FR1OrigemMN",
    "valorReducaoLei11196FR2OrigemME",
    "valorReducaoLei11196FR2OrigemMN",
    "valorReducaoLei7713OrigemME",
    "valorReducaoLei7713OrigemMN",
    "valorReducaoUnicoImovelOrigemME",
    "valorReducaoUnicoImovelOrigemMN",
};

// The fixed value of a collection attribute of a single-payment sale.
std::string fixed_collection_value(std::string_view name) {
  // Three forms by name: the kind text, six-decimal rates for names beginning with
  // percentualReducao, and a plain zero for the rest. Each is returned quoted, as the values in
  // the caller's map are, because collection passes them on to attr.
  if (name == "tipoItens") return quoted_verbatim(kInstalmentKind);
  if (name.starts_with("percentualReducao")) return quoted_verbatim(kRateZero);
  return std::string(kZero);
}

using Named = std::map<std::string_view, std::string>;
// The collection's opening tag: each name's value from `values`, else its fixed value.
void collection(std::string& out, const Named& values) {
  // The walk follows kCollectionNames and not the map, which fixes the order and writes every name
  // of the list. A key in `values` that is missing from the list or misspelt is dropped silently.
  // The start tag is left unfinished, so the caller must append the closing bracket before any
  // item.
  Element t(out, "colecaoParcelaAlienacao");
  for (std::string_view name : kCollectionNames) {
    const auto v = values.find(name);
    t.attr(name, v != values.end() ? v->second : fixed_collection_value(name));
  }
}

// Builds the opening tag of the instalment collection for both payment forms; the month items
// follow only for an instalment sale. Names that do not appear in the map below take their fixed
// value from fixed_collection_value.
void property_collection(std::string& out, const GainItem& it, const PropertyFigures& f) {
  const GainRecord& g = it.g;
  // The totals run over all twelve months of the record, and the month items show the same four
  // fields one by one.
  double due = 0, paid = 0, brokerage = 0, reinvested = 0;
  for (const capgain::GainMonth& m : g.months) {
    due += m.imp_dev;
    paid += m.imp_pag;
    brokerage += m.val_cor;
    reinvested += m.val_a31;
  }
  // What was received less the brokerage of the months. With 100000 received, 5000 of brokerage
  // and a cost of 0.4 per real, this is 95000, the proportional cost 38000 and the first gain
  // 57000.
  const double received = g.val_recol - brokerage;
  const double cost = received * f.cost_per_real;
  const bool small = small_value(g), only = only_property(g);
  // The two exemption percentages are written for both origins alike, 100 or 0. The share that
  // scales the exchange cost is rounded to six decimals before the multiplication, which can move
  // the last cents of a large cost.
  Named v{
      {"custoAquisicaoProporcionalTotal", CONVNRO(cost)},
      {"custoAquisicaoTornaProporcionalTotal",
       CONVNRO(f.cus_torna * ROUND(div0(g.val_recol, f.net), 6))},
      {"custoCorretagemTotal", CONVNRO(brokerage)},
      {"ganho1ProporcionalTotal", CONVNRO(received - cost)},
      {"ganho5ProporcionalTotal", CONVNRO(received * g.per_tri / 100)},
      {"impostoDevidoTotal", CONVNRO(due)},
      {"impostoPagoTotal", CONVNRO(paid)},
      {"percentualReducaoBemPequenoValorOrigemME",
       quoted_verbatim(small ? "100,000000" : kRateZero)},
      {"percentualReducaoBemPequenoValorOrigemMN",
       quoted_verbatim(small ? "100,000000" : kRateZero)},
      {"percentualReducaoUnicoImovelOrigemME", CONVNRO(only ? 100 : 0, 0, 6)},
      {"percentualReducaoUnicoImovelOrigemMN", CONVNRO(only ? 100 : 0, 0, 6)},
      {"valorInformadoReducaoAplicacaoOutroImovel", CONVNRO(reinvested)},
      {"valorLiquidoAlienacaoTotal", CONVNRO(received)},
      {"valorRecebidoTotal", CONVNRO(g.val_recol)},
  };
  collection(out, v);
  out += '>';
}

// The month items of a real-estate instalment sale.
void property_months(std::string& out, const GainItem& it, const PropertyFigures& f,
                     const GainSetting& s, bool& dayless) {
  // Each month repeats the chain of property_figures on its own receipt: net value, cost,
  // reduction, two factors, reinvestment. The factors are applied to the month's gain as
  // fractions, so rounding happens month by month and the months need not add up to the item's
  // figures to the cent.
  const GainRecord& g = it.g;
  const bool only = only_property(g), small = small_value(g);
  for (int month = 1; month <= 12; ++month) {
    const capgain::GainMonth& m = g.months[std::size_t(month - 1)];
    // A month without a receipt has no item at all, so the number of items is the number of months
    // with money received.
    if (m.rec_mes <= 0) continue;
    const double received = m.rec_mes, brokerage = m.val_cor, applied = m.val_a31;
    const double net = max0(received - brokerage);
    // The month's part of the whole net value, with six decimals. It scales only the exchange
    // cost; the ordinary cost uses cost_per_real.
    const double share = ROUND(div0(net, f.net), 6);
    const double cost = net * f.cost_per_real;
    const double part1 = max0(net - cost);
    // The reduction as a fraction of the first result, so that it can be applied to a part of the
    // gain. A reduction of 10000 on a result of 100000 gives 0.1, and a month with a gain of 57000
    // is reduced by 5700. A first result of 0 gives 0.
    const double p = ROUND(div0(f.reduction, f.result1), 8);
    const double reduction = cents(part1 * p);
    const double part2 = max0(part1 - reduction);
    // The factor works on the gain already reduced, and the second one on what the first leaves.
    // Changing this order changes both amounts.
    const double factor1 = cents(part2 * f.fr1);
    const double part3 = max0(part2 - factor1);
    const double factor2 = cents(part3 * f.fr2);
    const double part4 = max0(part3 - factor2);
    double reinvest_rate = 0, reinvest = 0;
    // A month with nothing reinvested skips the whole step and keeps a rate and an amount of 0.
    if (applied > 0) {
      // The typed amount is compared in whole reais with what the asset's percentage gives. For a
      // gain of 50000 at 50 %, a typed 25000.30 matches 25000, so the item's own percentage and
      // the typed amount are written and no odd rate appears because of some cents.
      if (ROUND(part4 * g.perart31 / 100, 0) == ROUND(applied, 0)) {
        reinvest_rate = g.perart31;
        reinvest = applied;
      } else {
        // Otherwise the rate comes from the month itself. With 20000 applied out of 95000 net and
        // a gain of 50000, the rate is 21.052632 % and the exempt part of the gain is 10526.32;
        // div0 covers a net value of 0.
        reinvest_rate = div0(applied, net) * 100;
        reinvest = cents(div0(part4 * applied, net));
      }
    }
    // As in result5, an exemption leaves no taxable gain, while part4 keeps the amount that is
    // written as the only-property reduction.
    const double part5 = only || small ? 0 : part4 - reinvest;
    const bool exchange = f.nature == "2";
    // An exchange shows its month's cost under the torna attribute and 0 under the ordinary one;
    // any other sale does the reverse.
    const double exchange_cost = exchange ? f.cus_torna * share : 0;
    // One self-closed item per month. The attributes split by origin are zero or empty, since for
    // real estate only the undivided values are filled. Writing the receipt date here is also what
    // raises `dayless`.
    Element t(out, "item");
    t.rate5("aliquotaMedia", g.perimp)
        .verbatim("cotacaoDolar", "0,0000")
        .money("custoAquisicaoProporcional", exchange ? 0 : cost)
        .zeros({"custoAquisicaoProporcionalOrigemMEDolar",
                "custoAquisicaoProporcionalOrigemNacionalReal"})
        .money("custoAquisicaoTornaProporcional", exchange_cost)
        .zeros({"custoAquisicaoTornaProporcionalOrigemMEDolar",
                "custoAquisicaoTornaProporcionalOrigemNacionalReal"})
        .money("custoCorretagem", brokerage)
        .verbatim("custoCorretagemDolar", "0,00")
        .text("dataRecebimento", receipt_date(g, month, s, dayless))
        .money("ganhoCapital1Proporcional", part1)
        .zeros({"ganhoCapital1ProporcionalOrigemMEDolar", "ganhoCapital1ProporcionalOrigemMEReal",
                "ganhoCapital1ProporcionalOrigemNacionalReal",
                "ganhoCapital1ProporcionalTotalReal"})
        .money("ganhoCapital2Proporcional", part2)
        .zeros({"ganhoCapital2ProporcionalME", "ganhoCapital2ProporcionalMN"})
        .money("ganhoCapital3Proporcional", part3)
        .zeros({"ganhoCapital3ProporcionalME", "ganhoCapital3ProporcionalMN"})
        .money("ganhoCapital4Proporcional", part4)
        .zeros({"ganhoCapital4ProporcionalME", "ganhoCapital4ProporcionalMN"})
        .money("ganhoCapital5Proporcional", part5)
        .zeros({"ganhoCapital5ProporcionalME", "ganhoCapital5ProporcionalMN",
                "ganhoCapital5ProporcionalTotalReal", "ganhoCapitalTotal"})
        .money("impostoDevido", m.imp_dev)
        .money("impostoDevido2", m.imp_dev)
        .money("impostoPago", m.imp_pag)
        .zeros({"impostoPagoExterior", "irrfLei110332004"})
        .empties({"percentualGanho", "percentualGanhoOrigemME", "percentualGanhoOrigemNacional"})
        .rate6("percentualReducaoAplicacaoOutroImovel", reinvest_rate)
        .empties({"percentualReducaoAplicacaoOutroImovelME",
                  "percentualReducaoAplicacaoOutroImovelMN", "percentualReducaoBemPequenoValor",
                  "percentualReducaoBemPequenoValorME", "percentualReducaoBemPequenoValorMN"})
        .rate6("percentualReducaoLei11196FR1", f.fr1 * 100)
        .empties({"percentualReducaoLei11196FR1ME", "percentualReducaoLei11196FR1MN"})
        .rate6("percentualReducaoLei11196FR2", f.fr2 * 100)
        .empties({"percentualReducaoLei11196FR2ME", "percentualReducaoLei11196FR2MN"})
        .rate6("percentualReducaoLei7713", p * 100)
        .empties({"percentualReducaoLei7713ME", "percentualReducaoLei7713MN"})
        .rate6("percentualReducaoUnicoImovel", only ? 100 : 0)
        .empties({"percentualReducaoUnicoImovelME", "percentualReducaoUnicoImovelMN"})
        .flag("ultimaParcela", last_instalment_in(g, month, s))
        .zeros({"valorAjuste", "valorAlienacaoOrigemMEDolar", "valorAlienacaoOrigemNacionalDolar",
                "valorAlienacaoOrigemNacionalReal"})
        .money("valorInformadoReducaoAplicacaoOutroImovel", applied)
        .zeros({"valorInformadoReducaoAplicacaoOutroImovelAmbas",
                "valorInformadoReducaoAplicacaoOutroImovelME",
                "valorInformadoReducaoAplicacaoOutroImovelMN"})
        .money("valorLiquidoAlienacao", received - brokerage)
        .zeros({"valorLiquidoAlienacaoDolar", "valorLiquidoAlienacaoReal"})
        .money("valorRecebido", received)
        .zeros({"valorRecebidoDolar", "valorRecebidoReal"})
        .money("valorReducaoAplicacaoOutroImovel", reinvest)
        .zeros({"valorReducaoAplicacaoOutroImovelME", "valorReducaoAplicacaoOutroImovelMN"})
        .money("valorReducaoBemPequenoValor", small ? f.result4 : 0)
        .zeros({"valorReducaoBemPequenoValorME", "valorReducaoBemPequenoValorMN"})
        .money("valorReducaoLei11196FR1", factor1)
        .zeros({"valorReducaoLei11196FR1ME", "valorReducaoLei11196FR1MN"})
        .money("valorReducaoLei11196FR2", factor2)
        .zeros({"valorReducaoLei11196FR2ME", "valorReducaoLei11196FR2MN"})
        .money("valorReducaoLei7713", reduction)
        .zeros({"valorReducaoLei7713ME", "valorReducaoLei7713MN"})
        .money("valorReducaoUnicoImovel", only ? part4 : 0)
        .zeros({"valorReducaoUnicoImovelME", "valorReducaoUnicoImovelMN"})
        .close();
  }
}

// The names of the real-estate computation element, in order, for its empty final form.
constexpr std::string_view kComputationNames[] = {
    "cotacaoDolarOrigemME",
    "cotacaoDolarOrigemNacional",
    "custoAquisicao",
    "custoAquisicaoOrigemMEDolar",
    "custoAquisicaoOrigemNacionalReal",
    "custoAquisicaoTorna",
    "custoAquisicaoTornaOrigemMEDolar",
    "custoAquisicaoTornaOrigemMNReal",
    "custoCorretagem",
    "custoCorretagemDolar",
    "custoCorretagemOrigemMEDolar",
    "custoCorretagemOrigemNacionalDolar",
    "ganhoCapital1",
    "ganhoCapital1OrigemMEDolar",
    "ganhoCapital1OrigemMEReal",
    "ganhoCapital1OrigemNacionalReal",
    "ganhoCapital2",
    "ganhoCapital2OrigemMEReal",
    "ganhoCapital2OrigemMNReal",
    "ganhoCapital3",
    "ganhoCapital3OrigemMEReal",
    "ganhoCapital3OrigemMNReal",
    "ganhoCapital4",
    "ganhoCapital4OrigemMEReal",
    "ganhoCapital4OrigemMNReal",
    "ganhoCapital5",
    "ganhoCapital5OrigemMEReal",
    "ganhoCapital5OrigemMNReal",
    "ganhoCapitalTotalExterior",
    "percentualCustoAquisicaoOrigemME",
    "percentualCustoAquisicaoOrigemMN",
    "percentualReducaoAplicacaoOutroImovel",
    "percentualReducaoAplicacaoOutroImovelOrigemME",
    "percentualReducaoAplicacaoOutroImovelOrigemMN",
    "percentualReducaoBemPequenoValor",
    "percentualReducaoBemPequenoValorOrigemME",
    "percentualReducaoBemPequenoValorOrigemMN",
    "percentualReducaoLei11196FR1",
    "percentualReducaoLei11196FR1OrigemME",
    "percentualReducaoLei11196FR1OrigemMN",
    "percentualReducaoLei11196FR2",
    "percentualReducaoLei11196FR2OrigemME",
    "percentualReducaoLei11196FR2OrigemMN",
    "percentualReducaoLei7713",
    "percentualReducaoLei7713OrigemME",
    "percentualReducaoLei7713OrigemMN",
    "percentualReducaoUnicoImovel",
    "percentualReducaoUnicoImovelOrigemME",
    "percentualReducaoUnicoImovelOrigemMN",
    "valorAlienacao",
    "valorAlienacaoDolar",
    "valorAlienacaoOrigemMEDolar",
    "valorAlienacaoOrigemNacionalDolar",
    "valorLiquidoAlienacao",
    "valorLiquidoAlienacaoDolar",
    "valorLiquidoAlienacaoOrigemMEDolar",
    "valorLiquidoAlienacaoOrigemNacionalDolar",
    "valorLiquidoAlienacaoOrigemNacionalReal",
    "valorReducaoAplicacaoOutroImovel",
    "valorReducaoAplicacaoOutroImovelOrigemME",
    "valorReducaoAplicacaoOutroImovelOrigemMN",
    "valorReducaoBemPequenoValor",
    "valorReducaoBemPequenoValorOrigemME",
    "valorReducaoBemPequenoValorOrigemMN",
    "valorReducaoLei11196FR1",
    "valorReducaoLei11196FR1OrigemME",
    "valorReducaoLei11196FR1OrigemMN",
    "valorReducaoLei11196FR2",
    "valorReducaoLei11196FR2OrigemME",
    "valorReducaoLei11196FR2OrigemMN",
    "valorReducaoLei7713",
    "valorReducaoLei7713OrigemME",
    "valorReducaoLei7713OrigemMN",
    "valorReducaoUnicoImovel",
    "valorReducaoUnicoImovelOrigemME",
    "valorReducaoUnicoImovelOrigemMN",
};

constexpr std::string_view kCostRowKind =
    "serpro.ppgd.irpf.gcap.apuracao.ParcelaApuracaoCustoAquisicao";

// Writes two elements in a row: apuracao with the figures, then apuracaoFinal with the same names
// and no values. The results come from property_figures, while the amounts of the factors and of
// the reduction are the stored ones of the record.
void property_computation(std::string& out, const GainItem& it, const PropertyFigures& f) {
  const GainRecord& g = it.g;
  const bool small = small_value(g), only = only_property(g);
  // The start tag ends with open() because the cost rows follow as children. The rates of fr1 and
  // fr2 are multiplied by 100 here, whereas perart31 is written as it stands.
  Element t(out, "apuracao");
  t.verbatim("cotacaoDolarOrigemME", "0,0000")
      .verbatim("cotacaoDolarOrigemNacional", "0,0000")
      .money("custoAquisicao", g.cus_atual)
      .zeros({"custoAquisicaoOrigemMEDolar", "custoAquisicaoOrigemNacionalReal"})
      .money("custoAquisicaoTorna", f.cus_torna)
      .zeros({"custoAquisicaoTornaOrigemMEDolar", "custoAquisicaoTornaOrigemMNReal"})
      .money("custoCorretagem", g.val_corr)
      .zeros({"custoCorretagemDolar", "custoCorretagemOrigemMEDolar",
              "custoCorretagemOrigemNacionalDolar"})
      .money("ganhoCapital1", f.result1)
      .zeros({"ganhoCapital1OrigemMEDolar", "ganhoCapital1OrigemMEReal",
              "ganhoCapital1OrigemNacionalReal"})
      .money("ganhoCapital2", f.result2)
      .zeros({"ganhoCapital2OrigemMEReal", "ganhoCapital2OrigemMNReal"})
      .money("ganhoCapital3", f.result3)
      .zeros({"ganhoCapital3OrigemMEReal", "ganhoCapital3OrigemMNReal"})
      .money("ganhoCapital4", f.result4)
      .zeros({"ganhoCapital4OrigemMEReal", "ganhoCapital4OrigemMNReal"})
      .money("ganhoCapital5", f.result5)
      .zeros({"ganhoCapital5OrigemMEReal", "ganhoCapital5OrigemMNReal", "ganhoCapitalTotalExterior",
              "percentualCustoAquisicaoOrigemME", "percentualCustoAquisicaoOrigemMN"})
      .rate6("percentualReducaoAplicacaoOutroImovel", g.perart31)
      .verbatims({"percentualReducaoAplicacaoOutroImovelOrigemME",
                  "percentualReducaoAplicacaoOutroImovelOrigemMN"},
                 kRateZero)
      .verbatim("percentualReducaoBemPequenoValor", small ? "100,000000" : kRateZero)
      .verbatims(
          {"percentualReducaoBemPequenoValorOrigemME", "percentualReducaoBemPequenoValorOrigemMN"},
          kRateZero)
      .rate6("percentualReducaoLei11196FR1", f.fr1 * 100)
      .empties({"percentualReducaoLei11196FR1OrigemME", "percentualReducaoLei11196FR1OrigemMN"})
      .rate6("percentualReducaoLei11196FR2", f.fr2 * 100)
      .empties({"percentualReducaoLei11196FR2OrigemME", "percentualReducaoLei11196FR2OrigemMN"})
      .rate6("percentualReducaoLei7713", div0(f.reduction, f.result1) * 100)
      .empties({"percentualReducaoLei7713OrigemME", "percentualReducaoLei7713OrigemMN"})
      .rate6("percentualReducaoUnicoImovel", only ? 100 : 0)
      .verbatims({"percentualReducaoUnicoImovelOrigemME", "percentualReducaoUnicoImovelOrigemMN"},
                 only ? "100,000000" : kRateZero)
      .money("valorAlienacao", g.val_ali)
      .zeros({"valorAlienacaoDolar", "valorAlienacaoOrigemMEDolar",
              "valorAlienacaoOrigemNacionalDolar"})
      .money("valorLiquidoAlienacao", f.net)
      .zeros({"valorLiquidoAlienacaoDolar", "valorLiquidoAlienacaoOrigemMEDolar",
              "valorLiquidoAlienacaoOrigemNacionalDolar",
              "valorLiquidoAlienacaoOrigemNacionalReal"})
      .money("valorReducaoAplicacaoOutroImovel", f.reinvested)
      .zeros(
          {"valorReducaoAplicacaoOutroImovelOrigemME", "valorReducaoAplicacaoOutroImovelOrigemMN"})
      .money("valorReducaoBemPequenoValor", small ? f.result4 : 0)
      .zeros({"valorReducaoBemPequenoValorOrigemME", "valorReducaoBemPequenoValorOrigemMN"})
      .money("valorReducaoLei11196FR1", g.fator1)
      .zeros({"valorReducaoLei11196FR1OrigemME", "valorReducaoLei11196FR1OrigemMN"})
      .money("valorReducaoLei11196FR2", g.fator2)
      .zeros({"valorReducaoLei11196FR2OrigemME", "valorReducaoLei11196FR2OrigemMN"})
      .money("valorReducaoLei7713", g.reducao)
      .zeros({"valorReducaoLei7713OrigemME", "valorReducaoLei7713OrigemMN"})
      .money("valorReducaoUnicoImovel", only ? f.result4 : 0)
      .zeros({"valorReducaoUnicoImovelOrigemME", "valorReducaoUnicoImovelOrigemMN"})
      .open();
  Element(out, "parcelasCustoAquisicao").verbatim("tipoItens", kCostRowKind).open();
  // The collection element is always present, but it has items only for an asset bought in lots; a
  // single purchase is already described by the cost above.
  if (g.lots()) {
    // The index starts at 0 and follows the order of it.rows. GCAP_IMOV numbers the purchase items
    // by the same walk, so a row has the same index in both lists. In a row the two factors are
    // fractions and are multiplied by 100, while per_cust and per_red are written unscaled.
    int index = 0;
    for (const CostRow& r : it.rows) {
      Element(out, "item")
          .trimmed_date("data", r.data_cust)
          .text("indice", std::to_string(index++))
          .rate6("percentualCustoTotal", r.per_cust)
          .verbatims({"percentualCustoTotalDolar", "percentualCustoTotalReal"}, kRateZero)
          .rate6("percentualReducaoLei11196FR1", r.per_red1 * 100)
          .rate6("percentualReducaoLei11196FR2", r.per_red2 * 100)
          .rate6("percentualReducaoLei7713", r.per_red)
          .money("valorPassivelReducao", r.cust_uni)
          .zeros({"valorPassivelReducaoOrigemME", "valorPassivelReducaoOrigemMN"})
          .close();
    }
  }
  end(out, "parcelasCustoAquisicao");
  end(out, "apuracao");

  // The final computation is always empty.
  Element final_tag(out, "apuracaoFinal");
  for (std::string_view name : kComputationNames) {
    // The blank form depends on the name alone: four decimals for quotations, six for reduction
    // rates, the ordinary zero for the rest. Names beginning with percentualCustoAquisicao fall in
    // the last group, as they do in the filled element above.
    if (name.starts_with("cotacaoDolar"))
      final_tag.verbatim(name, "0,0000");
    else if (name.starts_with("percentualReducao"))
      final_tag.verbatim(name, kRateZero);
    else
      final_tag.zero(name);
  }
  final_tag.open();
  Element(out, "parcelasCustoAquisicao").verbatim("tipoItens", kCostRowKind).close_after_blank();
  end(out, "apuracaoFinal");
}

// The branches are tried in order and the first that fits decides: residence abroad, the only
// property, then the value of the sale. Every branch writes the answers that do not apply as
// empty, except the leading date, which only the last branch has.
void property_questions(std::string& out, const GainRecord& g, const GainSetting& s) {
  Element t(out, "perguntas");
  const bool reinvests = g.usa_art31 == "S";
  if (s.resident_abroad) {
    t.empties({"imovelResidencial", "imovelResidencialAux", "mP252", "mP252Aux", "outraAlienacao",
               "outraAlienacaoAux", "propriedadeOutroImovel", "propriedadeOutroImovelAux"});
  } else if (only_property(g)) {
    // Reached whatever the price, because this exemption is tested before the value. It answers
    // "0" both to another sale and to owning another property.
    t.empties({"imovelResidencial", "imovelResidencialAux", "mP252", "mP252Aux"})
        .verbatim("outraAlienacao", "0")
        .empty("outraAlienacaoAux")
        .verbatim("propriedadeOutroImovel", "0")
        .empty("propriedadeOutroImovelAux");
  } else if (g.val_ali < 35000.01 && small_value(g)) {
    // Comparing with 35000.01 lets a sale of exactly 35,000.00 into this branch and the next. An
    // exempt sale leaves all the questions unanswered.
    t.empties({"imovelResidencial", "imovelResidencialAux", "mP252", "mP252Aux", "outraAlienacao",
               "outraAlienacaoAux", "propriedadeOutroImovel", "propriedadeOutroImovelAux"});
  } else if (g.val_ali < 35000.01) {
    // The value is within the limit but the exemption was not given, so the element answers that
    // there was another sale; that answer is what sets this branch apart from the one above.
    t.flag("imovelResidencial", reinvests)
        .empties({"imovelResidencialAux", "mP252", "mP252Aux"})
        .verbatim("outraAlienacao", "1")
        .empties({"outraAlienacaoAux", "propriedadeOutroImovel", "propriedadeOutroImovelAux"});
  } else {
    // The date of the first sale and its flag go together: both are filled when maisum is "S", and
    // otherwise the date is blank and the flag is off.
    const bool more = g.maisum == "S";
    if (more)
      t.trimmed_date("dataPrimeiraAlienacao", g.data_ali);
    else
      t.verbatim("dataPrimeiraAlienacao", kEmptyDate);
    // The reinvestment answer has three forms: "0" for 0 %, "1" for 100 % and "P" for a percentage
    // between, such as 50. The other-property answer is "0" only up to 440,000.00 inclusive and
    // with unic_imov "S"; otherwise it is empty.
    t.flag("imovelResidencial", reinvests)
        .empty("imovelResidencialAux")
        .verbatim("mP252", g.perart31 == 0     ? "0"
                           : g.perart31 == 100 ? "1"
                                               : "P")
        .empty("mP252Aux")
        .flag("mP252PrimeiraAlienacao", more)
        .empties({"outraAlienacao", "outraAlienacaoAux"})
        .attr("propriedadeOutroImovel",
              g.val_ali < 440000.01 && g.unic_imov == "S" ? "\"0\"" : kEmpty)
        .empty("propriedadeOutroImovelAux");
  }
  t.close();
}

}  // namespace

// ---- shared texts

std::string ZEROCOM(double value) {
  // CONVNRO returns its number between quotes, and this drops the first and last character so that
  // several numbers can share one attribute. The result therefore still needs quoting by whoever
  // writes it.
  const std::string quoted = CONVNRO(value);
  return quoted.substr(1, quoted.size() - 2);
}

// Writes one group per band, "sum;earlier;current", each followed by a blank, and then the totals
// in the same form without one. Two bands with earlier 100 and 0 and current 50 and 20 give groups
// of 150;100;50 and 20;0;20 and a total of 170;100;70, each number with its decimals. `current`
// must have at least as many bands as `earlier`.
std::string bracket_text(const capgain::BandSpread& spread) {
  std::string out;
  double all = 0, earlier = 0, current = 0;
  for (std::size_t i = 0; i < spread.earlier.size(); ++i) {
    const double e = spread.earlier[i], c = spread.current[i];
    out += ZEROCOM(e + c) + ";" + ZEROCOM(e) + ";" + ZEROCOM(c) + " ";
    all += e + c;
    earlier += e;
    current += c;
  }
  return out + ZEROCOM(all) + ";" + ZEROCOM(earlier) + ";" + ZEROCOM(current);
}

// ---- real estate

// The opening every gain item writer shares: a sale after the base year is not
// transferred (the outcome says so with the kind's own words, `first` and `second`), else
// the item's start tag with its instalment answers (`aux`: the kind's own answer) and the
// sale's answers. None for an item skipped.
std::optional<Element> item_opening(std::string& out, const GainRecord& g, const GainSetting& s,
                                    std::string_view aux, std::string_view first,
                                    std::string_view second, ItemOutcome& outcome) {
  // Tested before anything is appended, so a skipped gain leaves `out` as it was and its caller
  // can return at once without cutting.
  if (sold_after_base_year(g, s.base_year)) {
    outcome.kind = ItemOutcome::skipped;
    outcome.error = {cp1252(first), cp1252(second)};
    return std::nullopt;
  }
  // The element is handed back with its start tag unfinished, because each kind adds its own
  // attributes; earlier_receipts ends the tag.
  Element item(out, "item");
  item.flag("alienacaoAPrazo", g.instalment_sale()).empties({aux, "alienacaoAnoAnterior"});
  sale_answers(item, g);
  return item;
}

// Appends one real-estate item. `place` is the position used in the error text. A skipped gain
// adds nothing, a refused one is cut away again, and a written one leaves a complete item; the
// caller tells them apart by outcome.kind.
ItemOutcome GCAP_IMOV(const GainItem& it, const GainSetting& s, int place, std::string& out) {
  const GainRecord& g = it.g;
  ItemOutcome outcome;
  // Remembers where the item begins, because the acquirers are checked only after a good part of
  // it has been written.
  const std::size_t start = out.size();
  std::optional<Element> opened = item_opening(out, g, s, "alienacaoAPrazoImovelAux",
                                               "GCAP de imóvel com data posterior ao ano Base",
                                               "Não será transferido para a Receita", outcome);
  if (!opened) return outcome;
  Element& item = *opened;
  // Computed before the first attribute that needs it, the nature, and reused by the acquisition,
  // the computation, the collection and the months.
  const PropertyFigures f = property_figures(it);
  item.verbatim("cotacaoDolarDataAlienacao", "0,0000");
  sale_dates(item, g, s);
  // The last-instalment answer needs both an instalment sale and a date, so a date left in a
  // single-payment record does not raise it.
  item.text("natureza", f.nature)
      .text("nomePaisDeclarante", s.cnompais)
      .empties({"numeroItem", "paisAcordo"})
      .verbatim("paisResidencia", "105")
      .empties({"recebimentoUltimaParcelaAnoAnterior", "residenteBrasil"})
      .flag("temUltimaParcela", g.instalment_sale() && !g.data_par.empty())
      .empty("territorioParaisoFiscal")
      .money("valorAlienacao", g.val_ali)
      .zeros({"valorAlienacaoDolar", "valorAlienacaoReal"})
      .money("valorAplicado", g.val_parte)
      .zeros({"valorCorretagemDolar", "valorCorretagemReal", "valorImpostoExteriorReal"});
  earlier_receipts(item, g);

  Element(out, "bemImovel")
      .verbatim("bemAdquiridoNoBrasil", "1")
      .free_text("especificacao", LEFT(g.espc_bem, 60))
      .open();

  // For an asset bought in lots the acquisition shows a cost of 0 and the reform answer "1", and
  // the cost appears in the rows below. The total of parcelasAquisicao carries the whole cost in
  // both cases.
  const bool lots = g.lots();
  Element(out, "aquisicao")
      .verbatim("cotacaoDolarDataAquisicao", "0,0000")
      .money("custoAquisicao", lots ? 0 : g.cus_atual)
      .zeros({"custoAquisicaoOrigemMEDolar", "custoAquisicaoOrigemNacionalDolar",
              "custoAquisicaoOrigemNacionalReal"})
      .money("custoAquisicaoTorna", f.cus_torna)
      .zeros({"custoAquisicaoTornaOrigemMEDolar", "custoAquisicaoTornaOrigemMNDolar",
              "custoAquisicaoTornaOrigemMNReal", "custoAquisicaoTotalDolar"})
      .trimmed_date("dataAquisicao", g.data_adq)
      .verbatim("houveReforma", lots ? "1" : "0")
      .empty("origemRendimentos")
      .zeros({"percentualCustoAquisicaoOrigemME", "percentualCustoAquisicaoOrigemNacional"})
      .open();
  Element instalments(out, "parcelasAquisicao");
  instalments.zeros({"percentualCustoAquisicaoOrigemME", "percentualCustoAquisicaoOrigemNacional"})
      .verbatim("tipoItens", "serpro.ppgd.irpf.gcap.aquisicao.ParcelaAquisicao")
      .money("totalCustoAquisicao", g.cus_atual)
      .zeros({"totalCustoAquisicaoDolar", "totalCustoAquisicaoOrigemMEDolar",
              "totalCustoAquisicaoOrigemMNDolar", "totalCustoAquisicaoOrigemMNReal"});
  // Without lots the element closes itself and has no end tag of its own, so the end call belongs
  // to the other branch only.
  if (!lots) {
    instalments.close();
  } else {
    instalments.open();
    int index = 0;
    for (const CostRow& r : it.rows) {
      Element(out, "item")
          .verbatim("cotacaoDolar", "0,0000")
          .money("custoAquisicao", r.valor_cust)
          .zeros({"custoAquisicaoOrigemMEDolar", "custoAquisicaoOrigemNacionalDolar",
                  "custoAquisicaoOrigemNacionalReal", "custoAquisicaoTotalDolar"})
          .trimmed_date("data", r.data_cust)
          .text("indice", std::to_string(index++))
          .rate6("percentualCustoTotal", r.per_cust)
          .verbatims({"percentualCustoTotalDolar", "percentualCustoTotalReal"}, kRateZero)
          .close();
    }
    end(out, "parcelasAquisicao");
  }
  end(out, "aquisicao");

  // An address without a number, or with blanks only, is written as "SN". The municipality is the
  // code that read_gains looked up, not the typed town.
  Element(out, "endereco")
      .free_text("bairro", it.bairimo)
      .empty("bairroEx")
      .text("cep", it.cepimo)
      .empties({"cidadeEx", "codigoPostalEx"})
      .free_text("complemento", it.compimo)
      .empty("complementoEx")
      .free_text("logradouro", it.endeimo)
      .empty("logradouroEx")
      .free_text("municipio", it.municipio)
      .free_text("numero", ALLTRIM(it.numimo).empty() ? std::string("SN") : it.numimo)
      .empties({"numeroEx", "paisEx"})
      .free_text("tipoLogradouro", it.ruaimo)
      .text("uf", it.ufimo)
      .close();

  if (!write_acquirers(
          out, g, true,
          acquirer_error("Erro no preenchimento dos campos ", "CPF e Nome do(s) adquirente(s)",
                         "Gcap nro " + STR(place, 2) + " -  Bem Imóvel "),
          outcome)) {
    // Drops everything since the start tag, so a refusal does not leave a half-open item in the
    // text.
    out.resize(start);
    return outcome;
  }
  end(out, "bemImovel");

  property_computation(out, it, f);
  property_questions(out, g, s);

  // property_collection finishes the collection's start tag, so the month items must come after it
  // and before the end call. A sale paid at once has the collection without items.
  property_collection(out, it, f);
  bool dayless = false;
  if (g.instalment_sale()) property_months(out, it, f, s, dayless);
  // Only the title is set here, once per item however many months lack a day; `shows` puts up the
  // notice when the title is not empty.
  if (dayless) outcome.day_notice_title = "Ganho Imovel " + two_digits(g.bem_nro);
  end(out, "colecaoParcelaAlienacao");

  // The average rate of real estate is written as 15 % whatever bands the gain reaches;
  // the bands' text carries the spread.
  Element(out, "calculoImposto")
      .verbatim("aliquotaMedia", "15,000000")
      .text("faixasCalculoImposto", bands_of(g))
      .money("ganhoCapitalTotal", g.gan_triv)
      .verbatim("iRRFLei110332004", "0,00")
      .money("impostoDevido", g.val_imposv)
      .money("impostoDevido2", g.val_imposv)
      .money("impostoPago", g.imppago)
      .verbatim("totalImpostoPagoExteriorPassivelCompensacao", "0,00")
      .close();
  empty_adjustment(out);

  // Real estate defers nothing: an earlier year's sale carries only this year's tax.
  ItemTax tax;
  // For an earlier sale the other amounts stay at the zeros of ItemTax, and tax_tail writes that
  // sale's income as 0 too.
  if (g.earlier_sale()) {
    tax.current = g.val_imposp;
  } else {
    tax = base_year_tax(g, false);
  }
  tax_tail(out, g, tax);
  return outcome;
}

// ---- movable assets

namespace {

// The dollar values of a movable asset abroad, computed once for the whole item.
struct AbroadFigures {
  // The shares are percentages and not fractions, so each use divides by 100. The members ending
  // in _br belong to the cost of national origin and those in _us to the foreign one; sale_br and
  // cost_br are in reais, the other amounts in dollars.
  double total_cost = 0;            // NTOTCOM
  double cpor_br = 0, cpor_us = 0;  // after the origin rule
  double net_us = 0;                // NVALIQUS
  double alie_br = 0, alie_us = 0;
  double gain_us = 0;  // NGANUS
  double sale_br = 0;  // NVEN_BR
  double cost_br = 0;  // NCUS_BR
  std::string origin;
};

// Splits the cost and the net sale in dollars by the origin of the money. With a cost of 100
// national and 200 foreign the shares are 33.33 and 66.67; a net sale of 600 then splits into
// 199.98 and 400.02, and the foreign gain is 200.02.
AbroadFigures abroad_figures(const GainRecord& g) {
  AbroadFigures a;
  a.total_cost = g.aqui_br + g.aqui_us;
  // The national share truncated to two decimals, where the calculation keeps more.
  a.cpor_br = TRUNCATE(div0(g.aqui_br, a.total_cost) * 100, 2);
  // Taken as the complement, so that the two truncated shares still add up to 100.
  a.cpor_us = 100 - a.cpor_br;
  a.net_us = g.valalius - g.val_corr;
  a.alie_br = a.net_us * a.cpor_br / 100;
  a.alie_us = a.net_us * a.cpor_us / 100;
  a.gain_us = max0(a.alie_us - g.aqui_us);
  // Both conversions drop the fractions of a cent: the sale at the dollar of the sale day and the
  // cost at that of the purchase.
  a.sale_br = cut(a.alie_br * g.dolarven);
  a.cost_br = cut(g.aqui_br * g.dolaraqu);
  // Both origins present give "3" and keep the computed shares; a foreign cost alone gives "2"
  // with 100 and 0. Everything else, including an asset without any cost recorded, ends in the
  // last branch with "1" and a wholly national share.
  if (g.aqui_br > 0 && g.aqui_us > 0) {
    a.origin = "3";
  } else if (g.aqui_br == 0 && g.aqui_us > 0) {
    a.origin = "2";
    a.cpor_us = 100;
    a.cpor_br = 0;
  } else {
    a.origin = "1";
    a.cpor_us = 0;
    a.cpor_br = 100;
  }
  return a;
}

// Writes the opening tag only, as property_collection does, but from the record's totals and, for
// assets abroad, from sums over the months. movable_months adds the items afterwards.
void movable_collection(std::string& out, const GainRecord& g, const AbroadFigures& a,
                        bool abroad) {
  // A single payment takes the fixed value for every name and ends the tag with a blank before the
  // bracket. This is a different ending from the one at the foot of the function, so the two
  // cannot be merged without changing the text.
  if (!g.instalment_sale()) {
    collection(out, {});
    out += " >";
    return;
  }
  Named v;
  // Puts a formatted amount under its attribute name. Names that are never stored fall back to
  // their fixed value in `collection`, so only the filled ones appear below.
  auto money = [&](std::string_view name, double value) { v[name] = CONVNRO(value); };
  money("impostoDevidoTotal", g.val_imposp);
  money("impostoPagoTotal", g.imppago);
  // Assets abroad write these six as empty instead of the zero that fixed_collection_value would
  // give, which is why they are put into the map explicitly.
  constexpr std::string_view kReductionsByOrigin[] = {
      "valorReducaoLei11196FR1OrigemME", "valorReducaoLei11196FR1OrigemMN",
      "valorReducaoLei11196FR2OrigemME", "valorReducaoLei11196FR2OrigemMN",
      "valorReducaoLei7713OrigemME",     "valorReducaoLei7713OrigemMN"};
  if (abroad) {
    double foreign_cost = 0, national_cost = 0, brokerage = 0, foreign_gain = 0, national_gain = 0,
           taxable = 0;
    // No month is skipped here: one without amounts adds 0 to each sum, since div0 and the
    // products give 0.
    for (const capgain::GainMonth& m : g.months) {
      const double b = m.val_cor, r = m.rec_usa, rate = m.val_usa;
      // The month's part of the net sale, with nine decimals, is what spreads the cost over the
      // instalments. An item without a net sale value gets 0 and so no cost.
      const double share = ROUND(div0(r - b, a.net_us), 9);
      const double foreign_part = r * a.cpor_us / 100 - b * a.cpor_us / 100;
      const double national_part = r * a.cpor_br / 100 - b * a.cpor_br / 100;
      const double fcost = cents(g.aqui_us * share);
      // The national cost is rounded in dollars first and then converted and truncated in reais.
      // movable_months does it in the same order, so the month costs add up to this total.
      const double ncost = cut(cents(g.aqui_br * share) * g.dolaraqu);
      foreign_cost += fcost;
      national_cost += ncost;
      brokerage += b;
      foreign_gain += foreign_part - std::min(fcost, g.aqui_us);
      national_gain += cut(national_part * rate) - ncost;
      taxable += m.val_tri;
    }
    money("custoAquisicaoProporcionalOrigemMEDolarTotal", foreign_cost);
    money("custoAquisicaoProporcionalOrigemNacionalRealTotal", national_cost);
    money("custoCorretagemDolarTotal", brokerage);
    money("ganhoCapital1ProporcionalMEDolarTotal", foreign_gain - brokerage);
    money("ganhoCapital1ProporcionalMERealTotal", taxable);
    money("ganhoCapital1ProporcionalNacionalRealTotal", national_gain);
    money("ganhoCapital1ProporcionalRealTotal", taxable);
    money("valorLiquidoAlienacaoDolarTotal", g.val_recus - brokerage);
    money("valorRecebidoDolarTotal", g.val_recus);
    for (std::string_view name : kReductionsByOrigin) v[name] = std::string(kEmpty);
  } else {
    // The cost that goes with what was received: with 50000 received out of a net sale of 100000
    // and a cost of 40000, it is 20000. The gain below subtracts it rounded to two decimals.
    const double cost = div0(g.val_recol * g.cus_atual, g.val_ali - g.val_corr);
    money("custoAquisicaoProporcionalTotal", cost);
    money("custoCorretagemTotal", g.val_corr);
    money("ganho1ProporcionalTotal", g.val_recol - ROUND(cost, 2));
    v["valorInformadoReducaoAplicacaoOutroImovel"] = CONVNRO(g.perart31, 0, 5);
    money("valorLiquidoAlienacaoTotal", g.val_recol);
    money("valorRecebidoTotal", g.val_recol);
  }
  collection(out, v);
  out += '>';
}

// Written as zero for assets in Brazil and abroad alike, in the order given here, between the
// first gain and the total gain of a month.
constexpr std::string_view kMovableMonthZeroGains[] = {"ganhoCapital2Proporcional",
                                                       "ganhoCapital2ProporcionalOrigemMN",
                                                       "ganhoCapital3ProporcionalOrigemME",
                                                       "ganhoCapital3ProporcionalOrigemMN",
                                                       "ganhoCapital4ProporcionalOrigemME",
                                                       "ganhoCapital4ProporcionalOrigemMN",
                                                       "ganhoCapital5ProporcionalMERealTotal",
                                                       "ganhoCapital5ProporcionalNacionalRealTotal",
                                                       "ganhoCapital5ProporcionalRealTotal"};
// Every rate in this list has one form per item: empty for an asset abroad, 0,000000 for one in
// Brazil.
constexpr std::string_view kMovableMonthRates[] = {"percentualGanho",
                                                   "percentualGanhoOrigemME",
                                                   "percentualGanhoOrigemNacional",
                                                   "percentualReducaoAplicacaoOutroImovel",
                                                   "percentualReducaoAplicacaoOutroImovelME",
                                                   "percentualReducaoAplicacaoOutroImovelMN",
                                                   "percentualReducaoBemPequenoValor",
                                                   "percentualReducaoBemPequenoValorME",
                                                   "percentualReducaoBemPequenoValorMN",
                                                   "percentualReducaoLei11196FR1",
                                                   "percentualReducaoLei11196FR1ME",
                                                   "percentualReducaoLei11196FR1MN",
                                                   "percentualReducaoLei11196FR2",
                                                   "percentualReducaoLei11196FR2ME",
                                                   "percentualReducaoLei11196FR2MN",
                                                   "percentualReducaoLei7713",
                                                   "percentualReducaoLei7713ME",
                                                   "percentualReducaoLei7713MN",
                                                   "percentualReducaoUnicoImovel",
                                                   "percentualReducaoUnicoImovelME",
                                                   "percentualReducaoUnicoImovelMN"};
constexpr std::string_view kMovableMonthReductions[] = {"valorReducaoAplicacaoOutroImovel",
                                                        "valorReducaoAplicacaoOutroImovelME",
                                                        "valorReducaoAplicacaoOutroImovelMN",
                                                        "valorReducaoBemPequenoValor",
                                                        "valorReducaoBemPequenoValorME",
                                                        "valorReducaoBemPequenoValorMN",
                                                        "valorReducaoLei11196FR1",
                                                        "valorReducaoLei11196FR1ME",
                                                        "valorReducaoLei11196FR1MN",
                                                        "valorReducaoLei11196FR2",
                                                        "valorReducaoLei11196FR2ME",
                                                        "valorReducaoLei11196FR2MN",
                                                        "valorReducaoLei7713",
                                                        "valorReducaoLei7713ME",
                                                        "valorReducaoLei7713MN",
                                                        "valorReducaoUnicoImovel",
                                                        "valorReducaoUnicoImovelME",
                                                        "valorReducaoUnicoImovelMN"};

// One item per month with a receipt in reais, for assets abroad as well. The dollar figures are
// computed for each month and every attribute then picks the side that applies, writing 0 for the
// other.
void movable_months(std::string& out, const GainRecord& g, const AbroadFigures& a, bool abroad,
                    const GainSetting& s, bool& dayless) {
  for (int month = 1; month <= 12; ++month) {
    const capgain::GainMonth& m = g.months[std::size_t(month - 1)];
    if (m.rec_mes <= 0) continue;
    const double b = m.val_cor, r = m.rec_usa, rate = m.val_usa;
    // The shares of each month are recomputed with nine decimals, where the item and the
    // collection use the two-decimal shares of the origin rule.
    const double cpor_br = ROUND(div0(g.aqui_br, g.aqui_br + g.aqui_us) * 100, 9);
    const double cpor_us = 100 - cpor_br;
    // For an asset in Brazil the figures are the default ones, with a net sale of 0, so div0 gives
    // 0; the dollar results that follow are then passed over in favour of 0.
    const double share = ROUND(div0(r - b, a.net_us), 9);
    const double foreign_part = r * cpor_us / 100;
    const double national_part = r * cpor_br / 100;
    // The foreign cost stays in dollars, and the subtraction below never takes off more than the
    // whole foreign cost of the asset.
    const double fcost = cents(g.aqui_us * share);
    const double ncost = cut(cents(g.aqui_br * share) * g.dolaraqu);
    // The month's whole brokerage is charged to the foreign part; the national part keeps its
    // share of the gross receipt.
    const double fgain = foreign_part - std::min(fcost, g.aqui_us) - b;
    const double national_real = cut(national_part * rate);
    const double ngain = national_real - ncost;
    const double fgain_real = fgain * rate;
    // The two gains are added before the floor, so a loss on one side reduces the gain on the
    // other: -100 and 300 give 200. Only a negative sum becomes 0.
    const double taxable = max0(ngain + fgain_real);
    Element t(out, "item");
    // The average rate has five decimals abroad and six in Brazil, and the dollar is filled only
    // abroad.
    if (abroad)
      t.rate5("aliquotaMedia", g.perimp).rate5("cotacaoDolar", rate);
    else
      t.rate6("aliquotaMedia", g.perimp).verbatim("cotacaoDolar", "0,0000");
    // In Brazil the month's cost is what remains of the receipt after its taxable part: a receipt
    // of 1000 with 300 taxable shows 700. Abroad this attribute is 0 and the two by origin carry
    // the cost.
    t.money("custoAquisicaoProporcional", abroad ? 0 : m.rec_mes - m.val_tri)
        .money("custoAquisicaoProporcionalOrigemMEDolar", abroad ? fcost : 0)
        .money("custoAquisicaoProporcionalOrigemNacionalReal", abroad ? ncost : 0)
        .zeros({"custoAquisicaoTornaProporcional", "custoAquisicaoTornaProporcionalOrigemMEDolar",
                "custoAquisicaoTornaProporcionalOrigemNacionalReal"})
        .verbatim("custoCorretagem", "0,00");
    if (abroad)
      t.money("custoCorretagemDolar", b);
    else
      t.verbatim("custoCorretagemDolar", "0,00");
    t.text("dataRecebimento", receipt_date(g, month, s, dayless))
        .money("ganhoCapital1Proporcional", abroad ? 0 : m.val_tri)
        .money("ganhoCapital1ProporcionalOrigemMEDolar", abroad ? fgain : 0)
        .money("ganhoCapital1ProporcionalOrigemMEReal", abroad ? fgain_real : 0)
        .money("ganhoCapital1ProporcionalOrigemNacionalReal", abroad ? ngain : 0)
        .money("ganhoCapital1ProporcionalTotalReal", abroad ? taxable : 0);
    for (std::string_view name : kMovableMonthZeroGains) t.verbatim(name, "0,00");
    // Abroad imp_lei is the tax paid there: it is written as such and taken off the second tax
    // figure, so a tax due of 150 with 50 paid abroad leaves 100. In Brazil the two tax figures
    // are equal.
    t.zero("ganhoCapitalTotal")
        .money("impostoDevido", m.imp_dev)
        .money("impostoDevido2", abroad ? m.imp_dev - m.imp_lei : m.imp_dev)
        .money("impostoPago", m.imp_pag)
        .money("impostoPagoExterior", abroad ? m.imp_lei : 0)
        .zero("irrfLei110332004");
    for (std::string_view name : kMovableMonthRates) {
      if (abroad)
        t.empty(name);
      else
        t.verbatim(name, kRateZero);
    }
    t.flag("ultimaParcela", last_instalment_in(g, month, s))
        .zeros({"valorAjuste", "valorAlienacaoOrigemMEDolar"})
        .money("valorAlienacaoOrigemNacionalDolar", abroad ? national_part : 0)
        .money("valorAlienacaoOrigemNacionalReal", abroad ? national_real : 0)
        .zeros({"valorInformadoReducaoAplicacaoOutroImovel",
                "valorInformadoReducaoAplicacaoOutroImovelAmbas",
                "valorInformadoReducaoAplicacaoOutroImovelME",
                "valorInformadoReducaoAplicacaoOutroImovelMN"})
        .money("valorLiquidoAlienacao", abroad ? 0 : m.rec_mes)
        .money("valorLiquidoAlienacaoDolar", abroad ? r - b : 0)
        .zero("valorLiquidoAlienacaoReal")
        .money("valorRecebido", abroad ? 0 : m.rec_mes)
        .money("valorRecebidoDolar", abroad ? r : 0)
        .zero("valorRecebidoReal");
    for (std::string_view name : kMovableMonthReductions) t.zero(name);
    t.close();
  }
}

// The computation of a movable asset abroad (`final_form` false: apuracao; true:
// apuracaoFinal), or of one in Brazil.
void movable_computation(std::string& out, const GainRecord& g, const AbroadFigures& a, bool abroad,
                         std::string_view nature, bool final_form) {
  Element t(out, final_form ? "apuracaoFinal" : "apuracao");
  // Nature "17" shows the whole gain on the national side: the foreign gains are 0 and the
  // national one is the sum of both. It changes only the first form of an asset abroad.
  const bool interest = nature == "17";
  if (!abroad) {
    if (final_form) {
      // The final form in Brazil writes the quotations as ordinary zeros, while the first form has
      // them with four decimals; the remaining amounts are 0 in the final form and the record's in
      // the first.
      t.zeros({"cotacaoDolarOrigemME", "cotacaoDolarOrigemNacional"});
    } else {
      t.verbatim("cotacaoDolarOrigemME", "0,0000").verbatim("cotacaoDolarOrigemNacional", "0,0000");
    }
    t.money("custoAquisicao", final_form ? 0 : g.cus_atual)
        .zeros({"custoAquisicaoOrigemMEDolar", "custoAquisicaoOrigemNacionalReal"})
        .money("custoCorretagem", final_form ? 0 : g.val_corr)
        .zeros({"custoCorretagemDolar", "custoCorretagemOrigemMEDolar",
                "custoCorretagemOrigemNacionalDolar"})
        .money("ganhoCapital1", final_form ? 0 : g.gan_triv)
        .zeros({"ganhoCapital1OrigemMEDolar", "ganhoCapital1OrigemMEReal",
                "ganhoCapital1OrigemNacionalReal", "ganhoCapitalTotalExterior",
                "percentualCustoAquisicaoOrigemME", "percentualCustoAquisicaoOrigemMN"})
        .money("valorAlienacao", final_form ? 0 : g.val_ali)
        .zeros({"valorAlienacaoDolar", "valorAlienacaoOrigemMEDolar",
                "valorAlienacaoOrigemNacionalDolar"})
        .money("valorLiquidoAlienacao", final_form ? 0 : g.val_ali - g.val_corr)
        .zeros({"valorLiquidoAlienacaoDolar", "valorLiquidoAlienacaoOrigemMEDolar",
                "valorLiquidoAlienacaoOrigemNacionalDolar",
                "valorLiquidoAlienacaoOrigemNacionalReal"})
        .close();
    return;
  }
  // Unlike the one in Brazil, the final form abroad carries figures: the cost, the gains and the
  // values by origin. The undivided values and the brokerage are the ones left at 0.
  if (final_form) {
    t.zeros({"cotacaoDolarOrigemME", "cotacaoDolarOrigemNacional", "custoAquisicao"})
        .money("custoAquisicaoOrigemMEDolar", g.aqui_us)
        .money("custoAquisicaoOrigemNacionalReal", a.cost_br)
        .zeros({"custoCorretagem", "custoCorretagemDolar", "custoCorretagemOrigemMEDolar",
                "custoCorretagemOrigemNacionalDolar", "ganhoCapital1"})
        .money("ganhoCapital1OrigemMEDolar", a.gain_us)
        .money("ganhoCapital1OrigemMEReal", g.gcap_us)
        .money("ganhoCapital1OrigemNacionalReal", g.gcap_br)
        .zeros({"ganhoCapitalTotalExterior", "percentualCustoAquisicaoOrigemME",
                "percentualCustoAquisicaoOrigemMN", "valorAlienacao", "valorAlienacaoDolar"})
        .money("valorAlienacaoOrigemMEDolar", g.valalius)
        .money("valorAlienacaoOrigemNacionalDolar", a.alie_br)
        .zeros({"valorLiquidoAlienacao", "valorLiquidoAlienacaoDolar"})
        .money("valorLiquidoAlienacaoOrigemMEDolar", a.alie_us)
        .money("valorLiquidoAlienacaoOrigemNacionalDolar", a.alie_br)
        .money("valorLiquidoAlienacaoOrigemNacionalReal", a.sale_br)
        .close();
    return;
  }
  // The brokerage is split by the item's shares: 100 with 66.67 % foreign gives 66.67 and 33.33.
  // Under nature "17", with gcap_us 300 and gcap_br 0, the foreign gains are 0 while the national
  // gain, the total and the net national value in reais are each 300.
  t.rate5("cotacaoDolarOrigemME", g.dolarven)
      .rate5("cotacaoDolarOrigemNacional", g.dolarven)
      .zero("custoAquisicao")
      .money("custoAquisicaoOrigemMEDolar", g.aqui_us)
      .money("custoAquisicaoOrigemNacionalReal", a.cost_br)
      .zero("custoCorretagem")
      .money("custoCorretagemDolar", g.val_corr)
      .money("custoCorretagemOrigemMEDolar", g.val_corr * a.cpor_us / 100)
      .money("custoCorretagemOrigemNacionalDolar", g.val_corr * a.cpor_br / 100)
      .zero("ganhoCapital1")
      .money("ganhoCapital1OrigemMEDolar", interest ? 0 : a.gain_us)
      .money("ganhoCapital1OrigemMEReal", interest ? 0 : g.gcap_us)
      .money("ganhoCapital1OrigemNacionalReal", interest ? g.gcap_us + g.gcap_br : g.gcap_br)
      .money("ganhoCapitalTotalExterior", g.gcap_us + g.gcap_br)
      .money("percentualCustoAquisicaoOrigemME", a.cpor_us)
      .money("percentualCustoAquisicaoOrigemMN", a.cpor_br)
      .zero("valorAlienacao")
      .money("valorAlienacaoDolar", g.valalius)
      .zero("valorAlienacaoOrigemMEDolar")
      .money("valorAlienacaoOrigemNacionalDolar",
             interest ? g.valalius : g.valalius * a.cpor_br / 100)
      .zero("valorLiquidoAlienacao")
      .money("valorLiquidoAlienacaoDolar", a.net_us)
      .money("valorLiquidoAlienacaoOrigemMEDolar", a.alie_us)
      .money("valorLiquidoAlienacaoOrigemNacionalDolar", interest ? a.alie_us : a.alie_br)
      .money("valorLiquidoAlienacaoOrigemNacionalReal",
             interest ? g.gcap_us + g.gcap_br : a.sale_br)
      .close();
}

}  // namespace

// Appends one item of a movable asset, in dollars or in reais by where the asset is. It keeps the
// contract of GCAP_IMOV: nothing added for a skipped or refused gain, the reason in the outcome,
// and a complete item otherwise.
ItemOutcome GCAP_MOVEL(const GainItem& it, const GainSetting& s, int place, std::string& out) {
  const GainRecord& g = it.g;
  ItemOutcome outcome;
  const std::size_t start = out.size();
  std::optional<Element> opened = item_opening(out, g, s, "alienacaoAPrazoMovelAux",
                                               "GCAP de bem móvel com data posterior ao ano Base",
                                               "Não será transferido para a Receita", outcome);
  if (!opened) return outcome;
  Element& item = *opened;
  // Only "N" means abroad; a blank answer is handled as an asset in Brazil. This one flag chooses
  // the nature table, the currency of the values, and the form of the computation and the
  // adjustment.
  const bool abroad = g.bembrasil == "N";
  const std::string nature =
      nature_of(g.codnatur, abroad ? std::span<const std::string_view>(kAbroadNatures)
                                   : std::span<const std::string_view>(kBrazilNatures));
  // An asset in Brazil gets figures that are all 0 with an empty origin, so the helpers can take
  // the same argument in both cases.
  const AbroadFigures a = abroad ? abroad_figures(g) : AbroadFigures{};
  item.rate5("cotacaoDolarDataAlienacao", abroad ? g.dolarven : 0);
  sale_dates(item, g, s);
  item.text("natureza", nature).free_text("nomePaisDeclarante", s.cnompais).empty("numeroItem");
  // The agreement country is named only when tax was paid abroad; without that tax the typed code
  // is not written even if the record has one.
  if (g.imp_pagex > 0)
    item.text("paisAcordo", g.codexte);
  else
    item.empty("paisAcordo");
  item.verbatim("paisResidencia", "105")
      .empties({"recebimentoUltimaParcelaAnoAnterior", "residenteBrasil"})
      .flag("temUltimaParcela", g.instalment_sale() && !g.data_par.empty())
      .empty("territorioParaisoFiscal")
      .money("valorAlienacao", abroad ? 0 : g.val_ali)
      .money("valorAlienacaoDolar", abroad ? g.valalius : 0)
      .money("valorAlienacaoReal", abroad ? g.valalius * g.dolarven : 0)
      .money("valorCorretagemDolar", abroad ? g.val_corr : 0)
      .money("valorCorretagemReal", abroad ? g.val_corr * g.dolarven : g.val_corr)
      .money("valorImpostoExteriorReal", abroad ? g.imp_pagex : 0);
  earlier_receipts(item, g);

  Element asset(out, "bemMovel");
  asset.flag("bemAdquiridoNoBrasil", !abroad).free_text("especificacao", LEFT(g.espc_bem, 60));
  // The question about public registration is left empty for an asset abroad instead of being
  // answered with "0".
  if (abroad)
    asset.empty("sujeitoRegistroPublico");
  else
    asset.flag("sujeitoRegistroPublico", g.sujreg == "S");
  asset.open();

  Element acquisition(out, "aquisicao");
  if (abroad) {
    // The costs by origin are in dollars, except the national one repeated in reais at the dollar
    // of the purchase. That product is written without the truncation used for the computation's
    // cost_br.
    acquisition.rate5("cotacaoDolarDataAquisicao", g.dolaraqu)
        .zero("custoAquisicao")
        .money("custoAquisicaoOrigemMEDolar", g.aqui_us)
        .money("custoAquisicaoOrigemNacionalDolar", g.aqui_br)
        .money("custoAquisicaoOrigemNacionalReal", g.aqui_br * g.dolaraqu)
        .money("custoAquisicaoTotalDolar", g.aqui_us + g.aqui_br)
        .trimmed_date("dataAquisicao", g.data_adq)
        .verbatim("origemRendimentos", a.origin)
        .money("percentualCustoAquisicaoOrigemME", a.cpor_us)
        .money("percentualCustoAquisicaoOrigemNacional", a.cpor_br);
  } else {
    // The dollar total comes first in this branch, while the abroad branch has it after the costs
    // by origin. The two orders are part of the text.
    acquisition.verbatim("custoAquisicaoTotalDolar", "0,00")
        .verbatim("cotacaoDolarDataAquisicao", "0,0000")
        .money("custoAquisicao", g.cus_atual)
        .zeros({"custoAquisicaoOrigemMEDolar", "custoAquisicaoOrigemNacionalDolar",
                "custoAquisicaoOrigemNacionalReal"})
        .trimmed_date("dataAquisicao", g.data_adq)
        .empty("origemRendimentos")
        .zeros({"percentualCustoAquisicaoOrigemME", "percentualCustoAquisicaoOrigemNacional"});
  }
  acquisition.close();

  // Redemptions, stock-exchange sales and interest credits abroad have no acquirer.
  const bool listed = !(abroad && (nature == "9" || nature == "15" || nature == "17"));
  if (!write_acquirers(
          out, g, listed,
          acquirer_error("Erro no preenchimento dos campos ", " CPF e Nome do(s) adquirente(s)",
                         "Gcap nro " + STR(place, 2) + " - Bem Movel "),
          outcome)) {
    // As in GCAP_IMOV, the part already written is taken back, including the open asset and item
    // elements.
    out.resize(start);
    return outcome;
  }
  end(out, "bemMovel");

  movable_computation(out, g, a, abroad, nature, false);
  if (abroad)
    movable_computation(out, g, a, abroad, nature, true);
  else
    movable_computation(out, g, a, false, nature, true);

  // The collection's start tag must be finished before the months are added, and `a` is the same
  // set of figures that the computation above used.
  movable_collection(out, g, a, abroad);
  bool dayless = false;
  if (g.instalment_sale()) movable_months(out, g, a, abroad, s, dayless);
  if (dayless) outcome.day_notice_title = "Ganho Movel " + two_digits(g.bem_nro);
  end(out, "colecaoParcelaAlienacao");

  const bool earlier = g.earlier_sale();
  // An earlier sale keeps its average rate and its bands, but its gain, tax due and tax paid are 0
  // here.
  Element(out, "calculoImposto")
      .rate6("aliquotaMedia", g.perimp)
      .text("faixasCalculoImposto", bands_of(g))
      .money("ganhoCapitalTotal", earlier ? 0 : g.gan_triv)
      .verbatim("iRRFLei110332004", "0,00")
      .money("impostoDevido", earlier ? 0 : g.val_imposv)
      .money("impostoDevido2", earlier ? 0 : g.val_imposv)
      .money("impostoPago", earlier ? 0 : g.imppago)
      .verbatim("totalImpostoPagoExteriorPassivelCompensacao", "0,00")
      .close();

  Element adjustment(out, "ajuste");
  if (abroad) {
    // What is due follows the form of payment: the tax of the instalments received, or that of the
    // whole sale when it was paid at once.
    const double due = g.instalment_sale() ? g.val_imposp : g.val_imposv;
    adjustment.rate6("aliquotaMedia", g.perimp)
        .empty("faixasCalculoImposto")
        .money("ganhoCapitalTotal", g.val_tribu)
        .verbatim("iRRFLei110332004", "0,00")
        .money("impostoDevido", due)
        .money("impostoDevido2", due);
    if (!g.data_par.empty()) {
      // The tax of the last instalment's month is the balance, and the rest belongs to the
      // instalments before it: 600 in all with 200 in that month gives 400 and 200. The test for
      // an empty date must come first, because the month is used as an index.
      const double last = g.months[std::size_t(MONTH(g.data_par) - 1)].imp_dev;
      // The amount reinvested (VAL_PARTE) goes where the tax paid abroad is read.
      adjustment.money("impostoDevidoNoBrasilRelativoParcelasAnteriores", g.val_imposp - last)
          .money("impostoDevidoRelativoParcelasAnteriores", g.val_imposp - last)
          .money("impostoPago", g.imppago)
          .money("impostoPagoExterior", g.val_parte)
          .money("saldoImpostoDevido", last)
          .money("saldoImpostoDevidoNoBrasil", last);
    } else {
      adjustment.zeros({"impostoDevidoNoBrasilRelativoParcelasAnteriores",
                        "impostoDevidoRelativoParcelasAnteriores", "impostoPago",
                        "impostoPagoExterior", "saldoImpostoDevido", "saldoImpostoDevidoNoBrasil"});
    }
  } else {
    adjustment.verbatim("aliquotaMedia", kRateZero)
        .empty("faixasCalculoImposto")
        .zeros({"ganhoCapitalTotal", "iRRFLei110332004", "impostoDevido", "impostoDevido2",
                "impostoDevidoNoBrasilRelativoParcelasAnteriores",
                "impostoDevidoRelativoParcelasAnteriores", "impostoPago", "impostoPagoExterior",
                "saldoImpostoDevido", "saldoImpostoDevidoNoBrasil"});
  }
  adjustment.verbatim("totalImpostoPagoExteriorPassivelCompensacao", "0,00").close();

  ItemTax tax;
  if (earlier) {
    // For an earlier sale the tax of the instalments received is this year's, and what remains of
    // the whole sale's goes to the years after: 1500 with 600 received leaves 900. The tax
    // referring to a sale of this year stays 0.
    tax.current = g.val_imposp;
    tax.deferred_after = g.val_imposv - g.val_imposp;
    tax.total = g.val_imposv;
  } else {
    tax = base_year_tax(g, true);
    // The tax deferred from earlier years is added to the sale's own tax and is also shown
    // separately as deferred_before, which both branches share below.
    tax.of_this_sale += g.imp_dife;
  }
  tax.deferred_before = g.imp_dife;
  tax_tail(out, g, tax);
  return outcome;
}

// ---- participations

namespace {

// The kind letter of a participation by the first five characters of NATUOPER.
std::string kind_letter(std::string_view natuoper) {
  // The prefixes are exactly five characters and compared with upper and lower case distinct, so
  // "FII (" includes its blank and bracket. A text shorter than that, or one that matches no
  // entry, counts as "Q".
  constexpr std::pair<std::string_view, std::string_view> kKinds[] = {
      {"Acoes", "A"}, {"Quota", "Q"}, {"FII (", "F"}, {"Fundo", "P"},
      {"FI.Co", "C"}, {"FInve", "E"}, {"Outro", "O"}};
  const std::string head = LEFT(ALLTRIM(natuoper), 5);
  for (const auto& [prefix, letter] : kKinds)
    if (head == prefix) return std::string(letter);
  return "Q";
}

}  // namespace

// Appends one participation item under the same contract as the other two writers. It has no asset
// element, no questions and no reductions, but it adds the lots of the holding, and its acquirers
// come after them.
ItemOutcome GCAP_PARTSOC(const GainItem& it, const GainSetting& s, int place, std::string& out) {
  const GainRecord& g = it.g;
  ItemOutcome outcome;
  const std::size_t start = out.size();
  std::optional<Element> opened =
      item_opening(out, g, s, "alienacaoAPrazoPartSocAux",
                   "GCAP Participação societária com data posterior ao ano Base",
                   "Ele não será transferido para a Receita", outcome);
  if (!opened) return outcome;
  Element& item = *opened;
  // A missing operation code is answered here with "14", which is also the first entry of the
  // table. A code beyond the fourth gives an empty nature.
  const std::string nature =
      g.cod_oper == 0 ? std::string("14") : nature_of(g.cod_oper, kParticipationNatures);
  // The last argument leaves out the collection answer, which participations do not have.
  sale_dates(item, g, s, false);
  item.text("natureza", nature)
      .text("nomePaisDeclarante", s.cnompais)
      .empty("numeroItem")
      .verbatim("paisResidencia", "105")
      .empties({"recebimentoUltimaParcelaAnoAnterior", "residenteBrasil"})
      .flag("temUltimaParcela", g.instalment_sale() && !g.data_par.empty())
      .empty("territorioParaisoFiscal")
      .money("valorAlienacao", g.val_ali);
  earlier_receipts(item, g);

  const std::string letter = kind_letter(g.natuoper);
  Element(out, "participacaoSocietaria")
      .text("cnpj", it.cgc_socie)
      .text("especie", letter)
      .free_text("municipio", it.municipio)
      .free_text("nome", LEFT(g.espc_bem, 60))
      .text("uf", it.est_socie)
      .close();

  Element(out, "apuracao")
      .money("custoAquisicao", g.cus_atual)
      .money("custoCorretagem", g.val_corr)
      .money("ganhoCapital1", g.gan_triv)
      .money("valorAlienacao", g.val_ali)
      .money("valorLiquidoAlienacao", g.val_ali - g.val_corr)
      .close();

  Element parts(out, "colecaoParcelaAlienacao");
  constexpr std::string_view kPartKind = "serpro.ppgd.irpf.gcap.alienacao.ParcelaAlienacao";
  bool dayless = false;
  if (!g.instalment_sale()) {
    // Most totals of a single payment are zeros, and the tag is ended with open() so that the one
    // end call below fits both branches.
    parts.zero("custoAquisicaoProporcionalTotal")
        .verbatim("custoCorretagemTotal", "0,00")
        .zeros({"ganhoProporcionalTotal", "impostoDevido2Total", "impostoDevidoTotal",
                "impostoPagoTotal", "irrfLei110332004Total"})
        .verbatim("tipoItens", kPartKind)
        .zeros({"valorLiquidoAlienacaoTotal", "valorRecebidoTotal"})
        .open();
  } else {
    // The cost is what was received less its taxable part, so 1000 with 300 taxable gives 700. The
    // second tax total is the first less the tax withheld, which has an attribute of its own.
    parts.money("custoAquisicaoProporcionalTotal", g.val_recol - g.val_tribu)
        .verbatim("custoCorretagemTotal", "0,00")
        .money("ganhoProporcionalTotal", g.val_tribu)
        .money("impostoDevido2Total", g.val_imposp - g.lei_11083)
        .money("impostoDevidoTotal", g.val_imposp)
        .money("impostoPagoTotal", g.imppago)
        .money("irrfLei110332004Total", g.lei_11083)
        .verbatim("tipoItens", kPartKind)
        .money("valorLiquidoAlienacaoTotal", g.val_recol)
        .money("valorRecebidoTotal", g.val_recol)
        .open();
    for (int month = 1; month <= 12; ++month) {
      const capgain::GainMonth& m = g.months[std::size_t(month - 1)];
      if (m.rec_mes <= 0) continue;
      // The month repeats the scheme of the totals: cost as receipt less taxable part, and second
      // tax as tax due less imp_lei. The reductions are fixed zeros, and the net value equals the
      // receipt.
      Element(out, "item")
          .rate5("aliquotaMedia", g.perimp)
          .money("custoAquisicaoProporcional", m.rec_mes - m.val_tri)
          .verbatims({"custoAquisicaoTornaProporcional", "custoCorretagem"}, "0,00")
          .text("dataRecebimento", receipt_date(g, month, s, dayless))
          .money("ganhoCapital1Proporcional", m.val_tri)
          .verbatims(
              {"ganhoCapital2Proporcional", "ganhoCapital3Proporcional",
               "ganhoCapital4Proporcional", "ganhoCapital5Proporcional", "ganhoCapitalTotal"},
              "0,00")
          .money("impostoDevido", m.imp_dev)
          .money("impostoDevido2", m.imp_dev - m.imp_lei)
          .money("impostoPago", m.imp_pag)
          .money("irrfLei110332004", m.imp_lei)
          .rate5("percentualGanho", g.per_tri)
          .verbatims({"percentualReducaoAplicacaoOutroImovel", "percentualReducaoBemPequenoValor",
                      "percentualReducaoLei11196FR1", "percentualReducaoLei11196FR2",
                      "percentualReducaoLei7713", "percentualReducaoUnicoImovel"},
                     kRateZero)
          .flag("ultimaParcela", last_instalment_in(g, month, s))
          .verbatim("valorInformadoReducaoAplicacaoOutroImovel", "0,00")
          .money("valorLiquidoAlienacao", m.rec_mes)
          .money("valorRecebido", m.rec_mes)
          .verbatims({"valorReducaoAplicacaoOutroImovel", "valorReducaoBemPequenoValor",
                      "valorReducaoLei11196FR1", "valorReducaoLei11196FR2", "valorReducaoLei7713",
                      "valorReducaoUnicoImovel"},
                     "0,00")
          .close_after_blank();
    }
  }
  if (dayless) outcome.day_notice_title = cp1252("G. Participação nro.") + two_digits(g.bem_nro);
  end(out, "colecaoParcelaAlienacao");

  // The lots: what was held and bought, what was sold. The average divides the cost by
  // the quantity bought, not by what was left to sell.
  double bought = 0, sold = 0;
  // Opening balances and purchases make up what was held, and sales what went out. A row of
  // another type adds to neither.
  for (const CostRow& r : it.rows) {
    if (r.tipo_oper == capgain::kBalance || r.tipo_oper == capgain::kPurchase) bought += r.mov_acao;
    if (r.tipo_oper == capgain::kSale) sold += r.mov_acao;
  }
  // With a cost of 10000, an opening balance of 60 and a purchase of 40, the average is 10000 /
  // 100 = 100. A holding without balance or purchase rows gets 0.
  const double average = div0(g.cus_atual, bought);
  // Letter "O" gives "4"; shares take the type of their first row; everything else is "3". The
  // check for rows comes before front(), which must not be called on an empty list, so shares
  // without rows also get "3".
  const std::string acquisition_kind = letter == "O" ? std::string("4")
                                       : letter == "A" && !it.rows.empty()
                                           ? std::to_string(it.rows.front().tipo_acao)
                                           : std::string("3");
  // The lots are summed up in a single item with the whole cost. The collection's quantity is what
  // was bought and the item's quantity is what was sold.
  Element lots(out, "colecaoParcelaAquisicaoParticipacaoSocietaria");
  lots.money("custoAquisicaoTotal", g.cus_atual)
      .rate5("custoMedioTotal", average)
      .whole("quantidadeQuotasTotal", bought)
      .verbatim("tipoItens",
                "serpro.ppgd.irpf.gcap.psocietarias.ParcelaAquisicaoParticipacaoSocietaria")
      .open();
  Element(out, "item")
      .verbatim("cotacaoDolar", "0,0000")
      .money("custoAquisicao", g.cus_atual)
      .verbatims({"custoAquisicaoOrigemMEDolar", "custoAquisicaoOrigemNacionalDolar",
                  "custoAquisicaoOrigemNacionalReal", "custoAquisicaoTotalDolar"},
                 "0,00")
      .rate5("custoMedio", average)
      .verbatim("data", kEmptyDate)
      .text("especieAquisicao", acquisition_kind)
      .verbatim("indice", "0")
      .verbatims({"percentualCustoTotal", "percentualCustoTotalDolar", "percentualCustoTotalReal"},
                 kRateZero)
      .whole("quantidadeQuotas", sold)
      .open();
  // The two nested elements hold no figures: they carry blank averages and stocks only to complete
  // the structure, and the operations element has no items.
  Element(out, "participacaoSocietariaAlienada")
      .verbatim("custoMedioInicial", kRateZero)
      .verbatims({"estoqueInicial", "saldoInicial"}, "0,00")
      .open();
  Element(out, "operacoesParticipacaoSocietaria")
      .verbatim("custoMedioInicial", kRateZero)
      .verbatims({"estoqueInicial", "saldoInicial"}, "0,00")
      .verbatim("tipoItens", "serpro.ppgd.irpf.gcap.psocietarias.OperacaoParticipacaoSocietaria")
      .verbatims({"totalQtdAdquirida", "totalQtdAlienada"}, "0,00")
      .verbatim("ultimoCustoMedioTransportado", kRateZero)
      .close_after_blank();
  end(out, "participacaoSocietariaAlienada");
  end(out, "item");
  end(out, "colecaoParcelaAquisicaoParticipacaoSocietaria");

  // The acquirers are checked after the instalments and the lots have been written, so a refusal
  // here takes back more text than in the other writers; the cut to `start` covers all of it.
  if (!write_acquirers(
          out, g, true,
          acquirer_error("Erro no preenchimento dos campos", " CPF e Nome do(s) adquirente(s)",
                         " Gcap nro " + STR(place, 2) + "- Participacao societária "),
          outcome)) {
    out.resize(start);
    return outcome;
  }

  Element(out, "calculoImposto")
      .rate6("aliquotaMedia", g.perimp)
      .text("faixasCalculoImposto", bands_of(g))
      .money("ganhoCapitalTotal", g.gan_triv)
      .money("iRRFLei110332004", g.lei_11083)
      .money("impostoDevido", g.val_imposv)
      .money("impostoDevido2", g.val_imposv - g.lei_11083)
      .money("impostoPago", g.imppago)
      .verbatim("totalImpostoPagoExteriorPassivelCompensacao", "0,00")
      .close();
  empty_adjustment(out);

  // The tax withheld on the sale (Law 11.033) is the item's withholding and is not due.
  ItemTax tax;
  // An earlier sale takes its totals from the tax deferred to this year: with imp_dife 900 and 300
  // paid, 600 remains for the years after and the total is 900.
  if (g.earlier_sale()) {
    tax.current = g.val_imposp;
    tax.deferred_after = g.imp_dife - g.imppago;
    tax.total = g.imp_dife;
  } else {
    tax = base_year_tax(g, true);
    // The withheld tax comes off this year's tax only: 1500 with 5 withheld gives 1495, while the
    // total stays 1500.
    tax.current -= g.lei_11083;
    tax.of_this_sale += g.imp_dife;
  }
  tax.deferred_before = g.imp_dife;
  tax.withheld = g.lei_11083;
  tax_tail(out, g, tax);
  return outcome;
}

// ---- foreign currency

namespace {

// The names are matched whole, without accents and with their case, against the trimmed
// description of the gain. Changing a spelling here would make the records that hold it lose their
// code.
constexpr std::pair<std::string_view, std::string_view> kCurrencies[] = {
    {"Bolivar (Venezuela)", "VENEZUE"},
    {"Boliviano (Bolivia)", "BOLIVIA"},
    {"Coroa (Suecia)", "SUECIA"},
    {"Coroa Dinamarquesa (Dinamarca)", "DINAMAR"},
    {"Coroa Eslovaca (Republica Eslovaca)", "ESLOVAQ"},
    {"Coroa Norueguesa (Noruega)", "NORUEGA"},
    {"Coroa Tcheca (Republica Theca)", "TCHECO"},
    {"Dolar (Australia)", "AUSTRAL"},
    {"Dolar (Canada)", "CANADA"},
    {"Dolar (Estados Unidos)", "USA"},
    {"Escudo (Portugal)", "PORTUGA"},
    {"Euro (Uniao Europeia)", "EURO"},
    {"Florim (Hungria)", "HUNGRIA"},
    {"Florim Holandes (Holanda)", "HOLANDA"},
    {"Franco (Belgica)", "BELGICA"},
    {"Franco (Franca)", "FRANCA"},
    {"Franco (Luxemburgo)", "LUXEMBU"},
    {"Franco (Suica)", "SUICA"},
    {"Guarani (Paraguai)", "PARAGUA"},
    {"Iene (Japao)", "JAPAO"},
    {"Iuan Renmimbi (China)", "CHINA"},
    {"Libra (Egito)", "EGITO"},
    {"Libra Esterlina (Reino Unido)", "REINOU"},
    {"Lira (Italia)", "ITALIA"},
    {"Marco (Alemanha)", "ALEMANH"},
    {"Marco Finlandes (Finlandia)", "FINLAND"},
    {"Novo Sol (Peru)", "PERU"},
    {"Outra moeda 1", "OUTRA1"},
    {"Outra moeda 2", "OUTRA2"},
    {"Outra moeda 3", "OUTRA3"},
    {"Outra moeda 4", "OUTRA4"},
    {"Outra moeda 5", "OUTRA5"},
    {"Peseta (Espanha)", "ESPANHA"},
    {"Peso (Argentina)", "ARGENTI"},
    {"Peso (Chile)", "CHILE"},
    {"Peso (Colombia)", "COLOMB"},
    {"Peso (Filipinas)", "FILIPIN"},
    {"Peso (Mexico)", "MEXICO"},
    {"Peso (Uruguai)", "URUGUAI"},
    {"Rand (Africa do Sul)", "AFRICAS"},
    {"Rublo (Russia)", "RUSSIA"},
    {"Rupia (India)", "INDIA"},
    {"Shekel (Israel)", "ISRAEL"},
    {"Sucre (Equador)", "EQUADOR"},
    {"Won (Coreia do Norte)", "COREIAN"},
    {"Won (Coreia do Sul)", "COREIAS"},
    {"Xelim (Austria)", "AUSTRIA"},
};

std::string currency_short_name(std::string_view name) {
  const std::string trimmed = ALLTRIM(name);
  for (const auto& [full, code] : kCurrencies)
    if (trimmed == full) return std::string(code);
  // An unknown name gives an empty code; the item is still written, with an empty currency.
  return {};
}

}  // namespace

// Appends one foreign-cash item with its purchases and sales. It has no `place` argument because
// it never refuses: the one acquirer is written from the record and no list is paired. It also
// does not use item_opening, as its item has none of those answers.
ItemOutcome GCAP_ESPECIE(const GainItem& it, const GainSetting& s, std::string& out) {
  const GainRecord& g = it.g;
  ItemOutcome outcome;
  if (sold_after_base_year(g, s.base_year)) {
    outcome.kind = ItemOutcome::skipped;
    outcome.error = {cp1252("GCAP em Especie com data posterior ao ano Base"),
                     cp1252("Ele não será transferido para a Receita")};
    return outcome;
  }
  // The quantities must be summed before the operations are written: the opening tags show the
  // totals, and each sale's value is a fraction of all that was sold.
  double sold = 0, bought = 0, initial = 0;
  const CostRow* balance = nullptr;
  for (const CostRow& r : it.rows) {
    if (r.tipo_oper == capgain::kSale) sold += r.mov_acao;
    if (r.tipo_oper == capgain::kPurchase) bought += r.mov_acao;
    if (r.tipo_oper == capgain::kBalance) {
      initial += r.mov_acao;
      // Keeps the first balance row, whose cost and quantity open the operations. The pointer
      // stays valid because the rows are not changed while the item is written.
      if (balance == nullptr) balance = &r;
    }
  }
  const double initial_cost = balance ? balance->valor_cust : 0;
  const double initial_quantity = balance ? balance->mov_acao : 0;
  // The average cost of the opening stock; div0 gives 0 when there is no balance row.
  const double initial_average = div0(initial_cost, initial);
  Element(out, "item")
      .text("cpf", seller_cpf(g.cpfalien))
      .rate5("custoMedioInicial", initial_average)
      .text("dataFimPermanencia", s.cdata_fim)
      .text("dataInicioPermanencia", s.cdata_ini)
      .money("estoqueInicial", initial)
      .text("moeda", currency_short_name(g.espc_bem))
      .text("paisDeclarante", s.cnompais)
      .money("saldoInicial", initial_cost)
      .open();
  Element(out, "operacoesEspecie")
      .rate5("custoMedioInicial", initial_average)
      .money("estoqueInicial", initial_quantity)
      .money("saldoInicial", initial_cost)
      .verbatim("tipoItens", "serpro.ppgd.irpf.gcap.especie.OperacaoEspecie")
      .money("totalGanhoCapital", g.val_tribu)
      .money("totalQtdAdquirida", bought)
      .money("totalQtdAlienada", sold)
      .open();
  double balance_money = 0;
  // Each row is written from the running balance of the rows before it, so the order in which
  // read_gains collected them matters. Balance rows write no operation of their own.
  for (const CostRow& r : it.rows) {
    if (r.tipo_oper == capgain::kPurchase) {
      // Added before the item is written, so that the balance shown already includes this
      // purchase.
      balance_money += r.valor_cust;
      Element(out, "item")
          .zero("custoAlienacao")
          .rate5("custoMedio", div0(r.cmed_coef, r.saldo_acao))
          .trimmed_date("data", r.data_cust)
          .money("estoque", r.saldo_acao)
          .zero("ganhoCapital")
          .empties({"niAdquirente", "nomeAdquirente"})
          .money("quantidade", r.mov_acao)
          .money("saldo", balance_money)
          .verbatim("tipo", "1")
          .money("valor", r.valor_cust)
          .close();
    } else if (r.tipo_oper == capgain::kSale) {
      // The sale price is shared out by quantity: a sale of 30 out of 100 sold in all, for a total
      // of 5000, is worth 1500. The cost is the quantity times the weighted average of the row,
      // rounded to cents.
      const double value = div0(r.mov_acao, sold) * g.val_ali;
      const double cost = cents(r.mov_acao * r.cm_ponder);
      // Lowered before writing, like the addition for a purchase, and held at 0 so that rounded
      // costs cannot leave a negative balance. The stock of a sale row is likewise shown after the
      // sale, as its saldo_acao less the quantity sold.
      balance_money = max0(balance_money - cost);
      Element(out, "item")
          .money("custoAlienacao", cost)
          .rate5("custoMedio", div0(r.cmed_coef, r.saldo_acao))
          .trimmed_date("data", r.data_cust)
          .money("estoque", max0(r.saldo_acao - r.mov_acao))
          .money("ganhoCapital", value - cost)
          .verbatim("niAdquirente", acquirer_document(g.cpfadq))
          .free_text("nomeAdquirente", g.nome_adq)
          .money("quantidade", r.mov_acao)
          .money("saldo", balance_money)
          .verbatim("tipo", "2")
          .money("valor", value)
          .close();
    }
  }
  end(out, "operacoesEspecie");
  end(out, "item");
  return outcome;
}

// ---- consolidation slots

GainSlots CALCGACP(const std::vector<GainItem>& gains, std::string_view cpf, int base_year) {
  // Sums the gains of one seller, or of all sellers when `cpf` has no digits. Slots 1 to 5 are
  // assets abroad, 7 to 11 assets in Brazil, and 13 and 14 foreign cash; the remaining ones stay
  // 0. The consolidation writers read the slots by these numbers, so both sides must change
  // together.
  GainSlots slot{};
  const std::string seller = digits_of(cpf);
  for (const GainItem& it : gains) {
    const GainRecord& g = it.g;
    if (g.tipo_bem == capgain::kVariableIncome) continue;
    // Both sides are reduced to digits, so a CPF stored with punctuation matches one without it.
    if (!seller.empty() && digits_of(g.cpfalien) != seller) continue;
    if (sold_after_base_year(g, base_year)) continue;
    const bool this_year = !g.earlier_sale();
    // What is due this year follows the form of payment, for an earlier sale as well as for one of
    // the base year.
    const double due = g.instalment_sale() ? g.val_imposp : g.val_imposv;
    if (g.tipo_bem == capgain::kForeignCash) {
      // Foreign cash is tested before the question of where the asset is, so it stays out of the
      // slots for assets abroad.
      slot[13] += g.val_imposv;
      slot[14] += g.val_tribu;
    } else if (g.abroad()) {
      slot[1] += g.imppago;
      slot[4] += due;
      // The tax paid and due counts for every sale, but the income and the sale's own tax only for
      // one of the base year. tax_tail makes the same distinction in each item.
      if (this_year) {
        slot[2] += g.val_naotri;
        slot[3] += g.gan_triv;
        slot[5] += g.val_imposv;
      }
    } else if (g.tipo_bem == capgain::kRealEstate || g.tipo_bem == capgain::kMovable ||
               g.tipo_bem == capgain::kParticipation) {
      // A participation also counts val_parte as tax paid here; the other two kinds count imppago
      // alone.
      slot[7] += g.imppago + (g.tipo_bem == capgain::kParticipation ? g.val_parte : 0);
      slot[10] += due;
      if (this_year) {
        slot[8] += g.val_naotri;
        slot[9] += g.gan_triv;
        slot[11] += g.val_imposv;
      }
    }
  }
  // The tax paid comes off the taxable income after the loop, on the seller's sums: 10000 with
  // 1500 paid gives 8500. Doing it inside the loop would apply the floor of 0 gain by gain and
  // could give a different sum.
  slot[3] = max0(slot[3] - slot[1]);
  slot[9] = max0(slot[9] - slot[7]);
  return slot;
}

// ---- the section

namespace {

std::string field_text(const dbf::Table& t, std::string_view name) {
  // Looked up first so that get is not asked for a field the table does not have. A missing field
  // and one that is not text both read as empty.
  if (t.field_index(name) < 0) return {};
  const Value v = t.get(name);
  return v.is_text() ? v.as_text() : std::string();
}

// The gains of the open declaration in the copy's order, each with its rows of table 8.
std::vector<GainItem> read_gains() {
  std::vector<GainItem> gains;
  Declaration* d = open_declaration();
  dbf::Table* t7 = d ? d->copy(table::gains) : nullptr;
  if (t7 == nullptr) return gains;
  // The walk moves the position of the working copy, so it is kept here and restored after the
  // loop for whoever else is using the copy.
  const std::int64_t at = t7->recno();
  const capgain::GainReader reader(*t7);
  const std::string holder = ALLTRIM(d->cpf());
  std::vector<std::string> towns;
  for (t7->go_top(); !t7->eof(); t7->skip()) {
    if (t7->deleted()) continue;
    GainItem it;
    it.g = reader.read(*t7);
    // A sale without its seller's CPF is the holder's: his statement and consolidation
    // count it, and its item names him.
    if (ALLTRIM(it.g.cpfalien).empty()) it.g.cpfalien = holder;
    it.ruaimo = field_text(*t7, "RUAIMO");
    it.endeimo = field_text(*t7, "ENDEIMO");
    it.numimo = field_text(*t7, "NUMIMO");
    it.compimo = field_text(*t7, "COMPIMO");
    it.bairimo = field_text(*t7, "BAIRIMO");
    it.cepimo = field_text(*t7, "CEPIMO");
    it.ufimo = field_text(*t7, "UFIMO");
    it.cgc_socie = field_text(*t7, "CGC_SOCIE");
    it.est_socie = field_text(*t7, "EST_SOCIE");
    // One town per gain, pushed together with it, so that the same index serves both vectors in
    // the look-up below. Participations take the company's town and the other kinds that of the
    // property.
    towns.push_back(it.g.tipo_bem == capgain::kParticipation ? field_text(*t7, "CID_SOCIE")
                                                             : field_text(*t7, "MUNICIMO"));
    gains.push_back(std::move(it));
  }
  t7->go_to(at);
  // The municipality codes of the kinds that write one, with both municipality tables
  // opened once for all of them (a table that cannot be opened leaves every code blank,
  // as a look-up that opens them itself does).
  const bool towns_wanted = std::any_of(gains.begin(), gains.end(), [](const GainItem& it) {
    return it.g.tipo_bem == capgain::kRealEstate || it.g.tipo_bem == capgain::kParticipation;
  });
  // A declaration without real estate or participations opens neither municipality table.
  if (towns_wanted) {
    const CatalogueTable authority_list(94);
    std::optional<CatalogueTable> installation_list;
    // The second table is tried only after the first has opened, and `open` needs both. One
    // failure is enough to leave the codes blank.
    if (authority_list) installation_list.emplace(64);
    const bool open = installation_list && *installation_list;
    for (std::size_t i = 0; i < gains.size(); ++i) {
      GainItem& it = gains[i];
      const bool property = it.g.tipo_bem == capgain::kRealEstate;
      if (!property && it.g.tipo_bem != capgain::kParticipation) continue;
      // The town is looked up within a state, the property's or the company's. Without the tables
      // the code is one blank and not an empty text.
      it.municipio = open ? BUSCA_CIDADE(towns[i], property ? it.ufimo : it.est_socie, 0) : " ";
    }
  }
  // Their rows of table 8 in one walk, in the order they were entered.
  if (dbf::Table* t8 = d->copy(table::gain_costs)) {
    std::map<int, std::vector<CostRow>> rows;
    const std::int64_t at8 = t8->recno();
    const capgain::CostReader costs(*t8);
    // Goes through the record numbers, which start at 1, instead of using skip, so the rows come
    // in the order of entry whatever order is active. Foreign cash depends on this for its running
    // balance.
    for (std::int64_t n = 1, last = t8->record_count(); n <= last; ++n) {
      t8->go_to(n);
      if (t8->deleted()) continue;
      CostRow r = costs.read(*t8);
      // The rows are grouped by the number of their asset, so that they are read once for all
      // gains instead of once per gain.
      rows[r.bem_nro].push_back(std::move(r));
    }
    t8->go_to(at8);
    // The rows are copied and not moved, so two gains with the same number would each get them. A
    // gain without rows keeps an empty list, which the writers accept.
    for (GainItem& it : gains)
      if (const auto found = rows.find(it.g.bem_nro); found != rows.end()) it.rows = found->second;
  }
  return gains;
}

struct Seller {
  std::string cpf;   // as stored
  std::string name;  // program text; "" when not found
  // When false the name attribute is left out of the seller's entry instead of being written
  // empty.
  bool named = false;
};

std::string date_text(Date d) { return DTOC(d); }

// Collects once what does not change from gain to gain: the year, the period of residence, the
// country and the estate data. The writers receive it as a constant and read no declaration fields
// for these.
GainSetting setting_of_declaration() {
  GainSetting s;
  s.base_year = int_value(var::NANOANTER);
  s.year2 = text_value(var::CANOANTER);
  const std::string first = "01/01/20" + s.year2, last = "31/12/20" + s.year2;
  // For a departure the period is cut at one end. With a date in DATADECIS it runs from that date
  // to 31 December; without one it runs from 1 January to the departure date. Any other
  // declaration covers the whole year.
  if (tax::is(var::DECSAIDA, "S")) {
    const Date decision = tax::date("DATADECIS");
    if (!decision.empty()) {
      s.cdata_ini = date_text(decision);
      s.cdata_fim = last;
    } else {
      s.cdata_ini = first;
      s.cdata_fim = date_text(tax::date(var::DATASAIDA));
    }
  } else {
    s.cdata_ini = first;
    s.cdata_fim = last;
  }
  s.resident_abroad = tax::is(var::EBRASIL, "N");
  if (s.resident_abroad) {
    // The country table is consulted only for a resident abroad. A code that the table does not
    // have leaves the text as the code, the dash and nothing after it.
    const std::string code = tax::txt(var::CODPAIS);
    doc::CountryNames countries;
    s.cnompais = code + " - " + ALLTRIM(countries.name(code));
    s.country_code = code;
  } else {
    // Living in Brazil is country 105 whatever the register's country field holds (it is
    // usually left blank).
    s.cnompais = "105 - Brasil";
    s.country_code = "105";
  }
  s.final_estate = tax::is(var::DECFINAL, "S");
  s.judicial = tax::is(var::DECJUDI, "S");
  s.decision = tax::date("DATADECIS");
  // The variable may hold something other than a date, so its type is checked before it is read;
  // otherwise the deadline stays empty.
  const Value deadline = named_value(var::DDIAENTRA);
  s.deadline = deadline.is_date() ? deadline.as_date() : Date{};
  return s;
}

// The sellers: with dependants that have a CPF and a code below 98, every distinct CPF
// that sold, in table order; else, or when none was found, the holder alone.
std::vector<Seller> sellers_of(const std::vector<GainItem>& gains, bool& holder_alone) {
  const std::string holder = ALLTRIM(declaration().cpf());
  const std::string holder_name = tax::txt(var::NOMECONTR);
  std::vector<std::pair<std::string, std::string>> dependants;  // digits, name
  tax::each_row(table::dependants, [&](const tax::CopyRow& row) {
    const std::string cpf = digits_of(row.txt("CPFDEPEN"));
    // The CPF is compared by its digits, so one made of blanks or punctuation only does not count
    // as a dependant's.
    if (!cpf.empty() && row.num("CODIDEPEN") < 98)
      dependants.push_back({cpf, row.txt("NOMEDEPEN")});
  });
  std::vector<Seller> sellers;
  // Without such dependants the gains are not searched at all and the holder alone answers for
  // them.
  if (!dependants.empty()) {
    for (const GainItem& it : gains) {
      if (it.g.tipo_bem == capgain::kVariableIncome) continue;
      const std::string cpf = digits_of(it.g.cpfalien);
      if (cpf.empty()) continue;
      // Keeps the first appearance of each CPF, compared by digits, so the sellers come in the
      // order in which their gains stand in the table.
      if (std::any_of(sellers.begin(), sellers.end(),
                      [&](const Seller& s) { return digits_of(s.cpf) == cpf; }))
        continue;
      // A seller who is neither the holder nor one of the dependants is still listed, with no
      // name.
      Seller s{cpf, {}, false};
      if (cpf == digits_of(holder)) {
        s.name = holder_name;
        s.named = true;
      } else {
        for (const auto& [dep_cpf, dep_name] : dependants)
          if (dep_cpf == cpf) {
            s.name = dep_name;
            s.named = true;
            break;
          }
      }
      sellers.push_back(std::move(s));
    }
  }
  // Tells GANHOCAP that there is a single seller, for whom it then totals the gains without
  // filtering by CPF.
  holder_alone = sellers.empty();
  if (holder_alone) sellers.push_back({holder, holder_name, true});
  return sellers;
}

std::string area_code() {
  const std::string code = tax::txt("DDDTEL");
  const double value = VAL(code);
  // A text whose number is outside 10 to 99 gives an empty code, which covers a blank field and
  // one without digits; "11" gives "11".
  return value < 10 || value > 99 ? std::string() : LEFT(code, 2);
}

void shows(const ItemOutcome& o) {
  // The error text is set for a skipped gain as well as for a refused one, so both are shown. The
  // day notice is independent of it and appears for a written item.
  if (!o.error.empty()) AVISOSN(MessageText(o.error), AV_ERROR);
  if (!o.day_notice_title.empty())
    AVISOSN(MessageText({std::string("Mes sem dia marcado assumido dia 01")}), AV_INFO, {},
            o.day_notice_title);
}

// One consolidation item of a seller: Brazil (slots 10, 11, 7, 8, 9) or abroad (4, 5, 1,
// 2, 3).
void consolidation_item(std::string& out, const Seller& seller, const GainSetting& s,
                        const GainSlots& slot, bool abroad) {
  // The same five quantities for either side, so only the slot numbers change. They must agree
  // with the ones CALCGACP fills. The sale's tax is written twice, as the tax of this year's sales
  // and as the total.
  const int due = abroad ? 4 : 10, sale = abroad ? 5 : 11, paid = abroad ? 1 : 7,
            exempt = abroad ? 2 : 8, taxable = abroad ? 3 : 9;
  Element(out, "item")
      .text("cpf", seller_cpf(seller.cpf))
      .text("dataFimPermanencia", s.cdata_fim)
      .text("dataInicioPermanencia", s.cdata_ini)
      .money("impostoDevidoAnoAtual", slot[std::size_t(due)])
      .zeros({"impostoDiferidoAnosAnteriores", "impostoDiferidoAnosPosteriores"})
      .money("impostoReferenteAlienacaoAnoAtual", slot[std::size_t(sale)])
      .money("impostoTotal", slot[std::size_t(sale)])
      .money("totalImpostoPago", slot[std::size_t(paid)])
      .money("totalRendIsentosNaoTributaveis", slot[std::size_t(exempt)])
      .money("totalRendSujeitosTributacao", slot[std::size_t(taxable)])
      .verbatim("valorIRF", "0,00")
      .close();
}

void general_consolidation(std::string& out, std::string_view element, const GainSlots& total,
                           bool abroad) {
  // The same slots as consolidation_item, but read from the sums of all sellers; a change of
  // numbering has to be made in both places.
  const int due = abroad ? 4 : 10, sale = abroad ? 5 : 11, paid = abroad ? 1 : 7,
            exempt = abroad ? 2 : 8, taxable = abroad ? 3 : 9;
  Element(out, element)
      .verbatim("cpf", kEmptyCpf)
      .verbatim("dataFimPermanencia", kEmptyDate)
      .verbatim("dataInicioPermanencia", kEmptyDate)
      .money("impostoDevidoAnoAtual", total[std::size_t(due)])
      .zeros({"impostoDiferidoAnosAnteriores", "impostoDiferidoAnosPosteriores"})
      .money("impostoReferenteAlienacaoAnoAtual", total[std::size_t(sale)])
      .money("impostoTotal", total[std::size_t(sale)])
      .money("totalImpostoPago", total[std::size_t(paid)])
      .money("totalRendIsentosNaoTributaveis", total[std::size_t(exempt)])
      .money("totalRendSujeitosTributacao", total[std::size_t(taxable)])
      .verbatim("valorIRF", "0,00")
      .close();
}

}  // namespace

// Writes the whole capital-gain section into the export's text: the sellers, the items by kind,
// then the consolidations. It returns false and leaves the text as it found it when a gain is
// refused; otherwise it records how many gains were written.
bool GANHOCAP() {
  ExportWork& work = export_work();
  std::string& out = work.TXTGANH;
  // The text may already hold something, so the section's beginning is kept to allow it to be
  // removed later.
  const std::size_t start = out.size();
  const std::vector<GainItem> gains = read_gains();
  const GainSetting s = setting_of_declaration();
  bool holder_alone = false;
  const std::vector<Seller> sellers = sellers_of(gains, holder_alone);

  out += "<gcap>";
  Element(out, "ids").verbatim("tipoItens", "serpro.ppgd.irpf.gcap.IdDemonstrativoGCAP").open();
  for (const Seller& seller : sellers) {
    Element t(out, "item");
    t.text("cpf", seller_cpf(seller.cpf))
        .text("dataFimPermanencia", s.cdata_fim)
        .text("dataInicioPermanencia", s.cdata_ini)
        .verbatim("dataUltimoAcesso", "  /  /       :  :  ")
        .text("dddDeclarante", area_code())
        .text("exercicio", "20" + s.year2);
    // The name is skipped for a CPF that matched neither the holder nor a dependant.
    if (seller.named) t.free_text("nome", seller.name);
    t.text("paisDeclarante", s.country_code)
        .text("telefoneDeclarante", tax::txt(var::TELEFO))
        .empty("territorioParaisoFiscal")
        .close();
  }
  end(out, "ids");

  // The items of each collection in table order; `handled` counts every gain written or
  // skipped, so an error box names the gain's place in the section.
  int handled = 0, written = 0;
  using Writer = ItemOutcome (*)(const GainItem&, const GainSetting&, int, std::string&);
  // Goes through all gains and hands those of one kind to its writer, which keeps the table order
  // within each collection. False means a gain was refused, after its message has been shown, and
  // the section has to be given up.
  auto items = [&](int kind, Writer writer) {
    for (const GainItem& it : gains) {
      if (it.g.tipo_bem != kind) continue;
      // Places count from 1 and run on across the three collections: after two real-estate gains,
      // the first movable asset is number 3, even if one of the two was skipped.
      const ItemOutcome o = writer(it, s, handled + 1, out);
      shows(o);
      if (o.kind == ItemOutcome::refused) return false;
      ++handled;
      if (o.kind == ItemOutcome::written) ++written;
    }
    return true;
  };
  // Removes the section from its opening tag onwards, including the items already complete, and
  // supplies the false that GANHOCAP returns. NROGAN is not touched on this path.
  auto abandon = [&] {
    out.resize(start);
    return false;
  };

  Element realty(out, "bensImoveis");
  realty.verbatim("tipoItens", "serpro.ppgd.irpf.gcap.alienacao.AlienacaoBemImovel");
  // The collection's totals are fixed zeros, written before any item is known; the sums are given
  // by the consolidations at the end.
  realty.zeros(section::kAssetTotals).zero("totalValorIRF").open();
  if (!items(capgain::kRealEstate, GCAP_IMOV)) return abandon();
  end(out, "bensImoveis");

  Element movables(out, "bensMoveis");
  movables.verbatim("tipoItens", "serpro.ppgd.irpf.gcap.alienacao.AlienacaoBemMovel");
  movables.zeros(section::kAssetTotals).zero("totalValorIRF").open();
  if (!items(capgain::kMovable, GCAP_MOVEL)) return abandon();
  end(out, "bensMoveis");

  Element shares(out, "pSocietarias");
  shares.verbatim("tipoItens", "serpro.ppgd.irpf.gcap.alienacao.AlienacaoParticipacaoSocietaria")
      .zeros(section::kParticipationTotals)
      .zero("totalValorIRF")
      .open();
  if (!items(capgain::kParticipation, GCAP_PARTSOC)) return abandon();
  end(out, "pSocietarias");

  Element(out, "especie")
      .verbatim("aliquotaMedia", kRateZero)
      .verbatim("cpf", kEmptyCpf)
      .verbatims({"dataFimPermanencia", "dataInicioPermanencia"}, kEmptyDate)
      .zeros({"ganhoCapitalTotal", "impostoDevido"})
      .verbatim("tipoItens", "serpro.ppgd.irpf.gcap.especie.MoedaAlienada")
      .open();
  // Foreign cash has a loop of its own because its writer takes no place and cannot refuse. Its
  // gains add to `written` but do not advance `handled`.
  for (const GainItem& it : gains) {
    if (it.g.tipo_bem != capgain::kForeignCash) continue;
    const ItemOutcome o = GCAP_ESPECIE(it, s, out);
    shows(o);
    if (o.kind == ItemOutcome::written) ++written;
  }
  end(out, "especie");

  std::vector<GainSlots> slots;
  GainSlots total{};
  for (const Seller& seller : sellers) {
    // With the holder alone an empty CPF is passed, which makes CALCGACP count the gains of every
    // seller. Otherwise each seller gets his own, and since the CPFs are distinct no gain is
    // counted twice.
    slots.push_back(CALCGACP(gains, holder_alone ? std::string_view() : seller.cpf, s.base_year));
    // The general totals are the sum of the sellers' slots, taken after the floor at 0 has been
    // applied to each of them, so they agree with the items listed.
    for (std::size_t i = 0; i < total.size(); ++i) total[i] += slots.back()[i];
  }

  constexpr std::string_view kConsolidationKind = "serpro.ppgd.irpf.gcap.consolidacao.Consolidacao";
  Element(out, "consolidacoesBrasil").verbatim("tipoItens", kConsolidationKind).open();
  // `slots` was filled in the order of `sellers`, so one index serves both here and in the two
  // loops that follow.
  for (std::size_t i = 0; i < sellers.size(); ++i)
    consolidation_item(out, sellers[i], s, slots[i], false);
  out += ' ';
  end(out, "consolidacoesBrasil");
  out += ' ';
  Element(out, "consolidacoesExterior").verbatim("tipoItens", kConsolidationKind).open();
  for (std::size_t i = 0; i < sellers.size(); ++i)
    consolidation_item(out, sellers[i], s, slots[i], true);
  end(out, "consolidacoesExterior");

  general_consolidation(out, "consolidacaoGeralBrasil", total, false);
  general_consolidation(out, "consolidacaoGeralExterior", total, true);

  Element(out, "consolidacaoGeralEspecie")
      .money("ganhoCapitalTotal", total[14])
      .money("impostoDevido", total[13])
      .verbatim("tipoItens", "serpro.ppgd.irpf.gcap.consolidacao.ConsolidacaoEspecie")
      .open();
  for (std::size_t i = 0; i < sellers.size(); ++i) {
    const GainSlots& slot = slots[i];
    // The rate is the seller's tax over his taxable gain from foreign cash, and div0 makes it 0
    // for a seller without any. Every seller has an item here, even when both amounts are 0.
    Element(out, "item")
        .rate5("aliquotaMedia", ROUND(div0(slot[13], slot[14]), 6))
        .text("cpf", seller_cpf(sellers[i].cpf))
        .text("dataFimPermanencia", s.cdata_fim)
        .text("dataInicioPermanencia", s.cdata_ini)
        .money("ganhoCapitalTotal", slot[14])
        .money("impostoDevido", slot[13])
        .close();
  }
  end(out, "consolidacaoGeralEspecie");
  out += "</gcap>";
  // Set only once the section is complete, and without the gains skipped for being sold after the
  // base year.
  work.NROGAN = written;
  return true;
}

}  // namespace kv
