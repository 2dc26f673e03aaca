// Variable income (stock-market operations month by month for the holder and each
// dependant, and the real-estate and agribusiness investment funds) and the rural
// activity (properties with their partners, monthly revenue and expenses, the result, the
// herd, the rural debts, for Brazil and abroad, and the rural assets) of the declaration
// document.
#include <array>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "export/doc_assets.h"
#include "export/document.h"
#include "export/writer.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/text.h"
#include "storage/tables.h"
#include "storage/value_writers.h"
#include "tax/rural.h"
#include "tax/values.h"
#include "tax/varincome.h"
#include "toolkit/messages.h"
#include "workspace/declaration.h"

namespace kv {
namespace {

using doc::CopySnapshot;
using doc::kEmptyValue;
using section::Element;

// A value shown with its sign changed; zero stays zero (no "-0,00").
double negated(double v) { return v == 0 ? 0 : -v; }
// Trimmed because the CPF is compared as exact text with table fields, where padding would make
// equal numbers differ.
std::string taxpayer_cpf() { return ALLTRIM(declaration().cpf()); }

// ---- variable income

// The stored variable-income lines (rows of asset kind 4 of table 7), read once.
struct IncomeLine {
  std::string person;  // the dependant's CPF; "" for the holder
  std::string kind;    // DAY_TRADE: "1" common, "2" day trade, "3" funds
  int line = 0;        // RVAR_NRO
  std::array<double, 12> months{};
};

// Reads the table once into memory. The writers below pick from this list by person and kind for
// each month, which would otherwise mean a pass over the table each time.
std::vector<IncomeLine> income_lines() {
  std::vector<IncomeLine> lines;
  const std::string holder = taxpayer_cpf();
  tax::each_row(table::gains, [&](const tax::CopyRow& row) {
    // The table also holds rows of other asset kinds, which are passed over here.
    if (row.num("TIPO_BEM") != 4) return;
    IncomeLine l;
    l.person = row.txt("CPF_DEPE");
    // The holder's rows may carry the holder's own CPF or none. Both become "", so the rest of the
    // section needs a single test for the holder.
    if (l.person == holder) l.person.clear();
    l.kind = row.txt("DAY_TRADE");
    l.line = int(row.num("RVAR_NRO"));
    // The fields run from REC_MES01 to REC_MES12 and the array from 0, so March is REC_MES03 and
    // months[2].
    for (int m = 1; m <= 12; ++m) l.months[std::size_t(m - 1)] = row.num("REC_MES" + STRZERO(m, 2));
    lines.push_back(l);
  });
  return lines;
}

// Stops at the first line that meets the condition and is false for an empty list.
bool any_line(const std::vector<IncomeLine>& lines, auto&& holds) {
  for (const IncomeLine& l : lines)
    if (holds(l)) return true;
  return false;
}

// The month grid of the stock-market operations: 28 lines by the common and the day-trade
// column, from the person's stored lines.
struct MarketGrid {
  // Starts at zero, so a line with no stored row is written as a zero amount instead of being left
  // undefined.
  std::array<std::array<double, 2>, 28> cells{};
  // Lines are numbered from 1, as in RVAR_NRO. The index is not checked, so callers must stay
  // within 1 to 28.
  double common(int line) const { return cells[std::size_t(line - 1)][0]; }
  double day_trade(int line) const { return cells[std::size_t(line - 1)][1]; }
};
MarketGrid market_grid(const std::vector<IncomeLine>& lines, std::string_view person, int month) {
  MarketGrid g;
  for (const IncomeLine& l : lines) {
    // The range check protects the array from a stored line number outside the grid.
    if (l.person != person || l.line < 1 || l.line > 28) continue;
    // Fund lines share the list but have no column here; without this check they would be taken
    // for day trade by the choice below.
    if (l.kind != tax::kOrdinary && l.kind != tax::kDayTrade) continue;
    // The cell is set, not added to: if a person has two rows with the same line and kind, the
    // later one counts.
    g.cells[std::size_t(l.line - 1)][l.kind == tax::kOrdinary ? 0 : 1] =
        l.months[std::size_t(month - 1)];
  }
  return g;
}

// operacoesComuns or operacoesDayTrade of one month.
void write_operations(std::string& out, const MarketGrid& g, bool day_trade) {
  // Both elements have the same attributes, so one function writes them and this picks the column
  // by line number.
  const auto G = [&](int line) { return day_trade ? g.day_trade(line) : g.common(line); };
  Element tag(out, day_trade ? "operacoesDayTrade" : "operacoesComuns");
  // attr takes the value with its quotes included, which is why the literals carry their own.
  tag.attr("aliquotaDoImposto", day_trade ? "\"20%\"" : "\"15%\"");
  tag.money("baseCalculoImposto", G(16));
  // The tax due is the one attribute whose line depends on the column: 18 for common operations
  // and 19 for day trade.
  tag.money("impostoDevido", day_trade ? G(19) : G(18));
  tag.money("mercadoFuturoDolar", G(8));
  tag.money("mercadoFuturoIndices", G(9));
  tag.money("mercadoFuturoJuros", G(10));
  tag.money("mercadoFuturoOutros", G(11));
  tag.money("mercadoOpcoesAcoes", G(4));
  tag.money("mercadoOpcoesForaDeBolsa", G(6));
  tag.money("mercadoOpcoesOuro", G(5));
  tag.money("mercadoOpcoesOutros", G(7));
  tag.money("mercadoTermoAcoes", G(12));
  tag.money("mercadoTermoOutros", G(13));
  tag.money("mercadoVistaAcoes", G(1));
  tag.money("mercadoVistaForaBolsa", G(3));
  tag.money("mercadoVistaOuro", G(2));
  // Losses are written with the opposite sign to the stored one: a stored 150 appears as -150, and
  // zero passes through negated without a sign.
  tag.money("prejuizoCompensar", negated(G(17)));
  tag.money("resultadoLiquidoMes", G(14));
  tag.money("resultadoNegativoMesAnterior", negated(G(15)));
  tag.close();
}

// MES_A_MES_RV: the twelve months of the person's stock-market operations.
void MES_A_MES_RV(const std::vector<IncomeLine>& lines, std::string_view person) {
  // TXTDECL is the shared text of the section; this function and the elements it creates append to
  // the same string, so the order of calls is the order in the document.
  std::string& out = export_work().TXTDECL;
  for (int m = 1; m <= 12; ++m) {
    // The stored lines hold twelve months each, so a grid is made anew for each month.
    const MarketGrid g = market_grid(lines, person, m);
    // Kept in a variable because the end tag, written after both child elements, needs the same
    // name.
    const std::string name = doc::month_element(m);
    Element tag(out, name);
    tag.money("impostoApagar", g.common(18));
    tag.money("impostoPago", g.common(28));
    tag.money("impostoRetidoFonteLei11033", g.common(24));
    tag.money("impostoRetidoFonteLei11033MesesAnteriores", g.common(25));
    tag.money("impostoRetidoFonteLei11033MesesCompensar", g.common(26));
    tag.money("irFonteDayTradeAcompensar", g.day_trade(23));
    tag.money("irFonteDayTradeMesAtual", g.day_trade(21));
    tag.money("irFonteDayTradeMesesAnteriores", g.day_trade(22));
    tag.money("totalImpostoDevido", g.common(27));
    // Attributes have to be complete before this call, as it ends the start tag and what follows
    // becomes content.
    tag.open();
    write_operations(out, g, false);
    write_operations(out, g, true);
    section::end(out, name);
  }
}

// MES_A_MES_FI: the twelve months of the person's funds, from the fund statement's stored
// lines as the tax engine reads them; a carried loss and a loss to offset are written as
// positive amounts.
void MES_A_MES_FI(std::string_view person) {
  // The funds use three-letter month elements, unlike the names doc::month_element gives for the
  // market.
  static constexpr const char* kMonths[] = {"jan", "fev", "mar", "abr", "mai", "jun",
                                            "jul", "ago", "set", "out", "nov", "dez"};
  // Loaded once for the person, outside the month loop; an empty person means the holder.
  const tax::Statement f = tax::stored_statement(tax::kFunds, person);
  std::string& out = export_work().TXTDECL;
  for (int m = 1; m <= 12; ++m) {
    const auto F = [&](int line) {
      const double v = f.at(line, m);
      return (line == 2 || line == 4) && v < 0 ? -v : v;
    };
    Element tag(out, kMonths[m - 1]);
    // The rate is fixed text and, unlike the market's, has decimals and no percent sign.
    tag.attr("aliquotaImposto", "\"20,00\"");
    tag.money("baseCalcImposto", F(3));
    tag.money("impostoAPagar", F(9));
    tag.money("impostoDevido", F(5));
    tag.money("impostoPago", F(10));
    // January carries nothing over from the year before.
    if (m == 1)
      tag.zero("impostoRetidoCompensar");
    else
      tag.money("impostoRetidoCompensar", F(8));
    tag.money("impostoRetidoFonte", F(7));
    if (m == 1)
      tag.zero("impostoRetidoMesesAnteriores");
    else
      tag.money("impostoRetidoMesesAnteriores", F(6));
    tag.money("prejuizoCompensar", F(4));
    tag.money("resultLiquidoMes", F(1));
    tag.money("resultNegativoAnterior", F(2));
    tag.close();
  }
}

void write_market(const std::vector<IncomeLine>& lines, std::string_view person) {
  std::string& out = export_work().TXTDECL;
  Element renda_variavel(out, "rendaVariavel");
  // The yearly totals are written as zero for holder and dependants alike; the amounts are found
  // in the month elements inside.
  renda_variavel.zeros({"totalBaseCalculo", "totalIRFonteDayTrade", "totalImpostoAPagar",
                        "totalImpostoPago", "totalImpostoRetidoFonteLei11033"});
  renda_variavel.open();
  MES_A_MES_RV(lines, person);
  section::end(out, "rendaVariavel");
}

// The CPFs of the dependants (code below 98, CPF filled), in the table's order.
std::vector<std::string> dependant_cpfs() {
  std::vector<std::string> cpfs;
  // The order of this list becomes the order of the items in both dependants' elements.
  tax::each_row(table::dependants, [&](const tax::CopyRow& row) {
    const std::string cpf = row.txt("CPFDEPEN");
    // A person with code 11 and a CPF is kept; code 98 or above, or a blank CPF, leaves the row
    // out. The CPF is the key to the stored lines, and "" would select the holder's.
    if (row.num("CODIDEPEN") < 98 && !cpf.empty()) cpfs.push_back(cpf);
  });
  return cpfs;
}

}  // namespace

// Writes four blocks in a fixed order: the holder's market, the dependants' market, the holder's
// funds and the dependants' funds. The holder's blocks appear with zeros even without stored
// lines, while a dependant needs lines to get an item. The result is true on every path.
bool PREP_RVAR(int /*mode: the document's sections are the one form there is*/) {
  const std::vector<IncomeLine> lines = income_lines();
  const std::vector<std::string> dependants = dependant_cpfs();
  std::string& out = export_work().TXTDECL;
  // Captures the lines by reference, so it is cheap to call once per dependant. With funds_only
  // set, market lines do not count.
  const auto has_lines = [&](std::string_view cpf, bool funds_only) {
    return any_line(lines, [&](const IncomeLine& l) {
      return l.person == cpf && (!funds_only || l.kind == tax::kFunds);
    });
  };

  // The empty person selects the holder, as income_lines has normalised it.
  write_market(lines, "");

  Element renda_variavel_dependente(out, "rendaVariavelDependente");
  renda_variavel_dependente.attr("tipoItens",
                                 "\"serpro.ppgd.irpf.rendavariavel.ItemRendaVariavelDependente\"");
  renda_variavel_dependente.zeros({"totalBaseCalculo", "totalIRFonteDayTrade", "totalImpostoAPagar",
                                   "totalImpostoPago", "totalImpostoRetidoFonteLei11033"});
  renda_variavel_dependente.open();
  // Looks for a market line of some dependant before going through the table; without one the
  // element stays empty but keeps its zero totals.
  if (any_line(lines,
               [](const IncomeLine& l) { return !l.person.empty() && l.kind != tax::kFunds; })) {
    // Goes by the dependants' table and not by the lines, so a line whose CPF is not in that list
    // gets no item.
    for (const std::string& cpf : dependants) {
      if (!has_lines(cpf, false)) continue;
      Element item(out, "item");
      item.cpf("cpf", cpf);
      item.open();
      write_market(lines, cpf);
      section::end(out, "item");
    }
  }
  section::end(out, "rendaVariavelDependente");

  Element fundos_investimentos(out, "fundosInvestimentos");
  fundos_investimentos.zeros({"totalBaseCalcImposto", "totalImpostoDevido", "totalImpostoPago",
                              "totalImpostoRetidoFonteLei11033"});
  fundos_investimentos.open();
  // Written without asking whether fund lines exist: the holder's twelve months are part of the
  // document in either case.
  MES_A_MES_FI("");
  section::end(out, "fundosInvestimentos");

  Element fundos_investimentos_dependente(out, "fundosInvestimentosDependente");
  fundos_investimentos_dependente.attr(
      "tipoItens", "\"serpro.ppgd.irpf.rendavariavel.ItemFundosInvestimentosDependente\"");
  fundos_investimentos_dependente.zeros({"totalBaseCalculo", "totalImpostoDevido",
                                         "totalImpostoPago", "totalImpostoRetidoFonteLei11033"});
  fundos_investimentos_dependente.open();
  if (any_line(lines,
               [](const IncomeLine& l) { return !l.person.empty() && l.kind == tax::kFunds; })) {
    for (const std::string& cpf : dependants) {
      // Here market lines must not count, or a dependant who only traded shares would get an item
      // of empty funds.
      if (!has_lines(cpf, true)) continue;
      Element item(out, "item");
      item.cpf("cpf", cpf);
      item.open();
      // The dependant's months sit one level deeper than the holder's: item, then
      // fundosInvestimentos, then the month. This inner element has three totals, where the
      // holder's has four.
      Element fundos_investimentos2(out, "fundosInvestimentos");
      fundos_investimentos2.zeros(
          {"totalBaseCalcImposto", "totalImpostoDevido", "totalImpostoPago"});
      fundos_investimentos2.open();
      MES_A_MES_FI(cpf);
      section::end(out, "fundosInvestimentos");
      // Closed from the inside out; section::end writes the name it is given, so the order of
      // these calls is what keeps the nesting right.
      section::end(out, "item");
    }
  }
  section::end(out, "fundosInvestimentosDependente");
  return true;
}

// ---- rural activity

namespace {

// Pairs the element written for a species with the ending of its fields in the result record.
struct Species {
  const char* element;
  const char* suffix;
};
// The order is that of the elements in the document. The suffix completes names such as I7_2S, the
// purchases of suinos, or I7_3V1, the births of outros.
constexpr Species kHerd[] = {
    {"bovinos", "B"}, {"suinos", "S"}, {"caprinos", "C"}, {"asininos", "A"}, {"outros", "V1"}};

// These type names include their quotes because they are handed to attr, which expects a quoted
// value. Properties in Brazil and abroad have different types; debts and assets share one for
// both.
constexpr std::string_view kPropertiesBrazil =
    "\"serpro.ppgd.irpf.atividaderural.brasil.ImovelARBrasil\"";
constexpr std::string_view kPropertiesAbroad = "\"serpro.ppgd.irpf.atividaderural.ImovelAR\"";
constexpr std::string_view kRevenueAbroad =
    "\"serpro.ppgd.irpf.atividaderural.exterior.ReceitaDespesa\"";
constexpr std::string_view kRuralDebtKind = "\"serpro.ppgd.irpf.atividaderural.DividaAR\"";
constexpr std::string_view kRuralAssetKind = "\"serpro.ppgd.irpf.atividaderural.BemAR\"";

// The rural copies as the section read them.
struct RuralData {
  // References to objects that write_rural_activity owns, so this struct must not outlive that
  // call.
  const CopySnapshot& main;
  const CopySnapshot& properties;
  const CopySnapshot& assets;
  const CopySnapshot& debts;
  doc::CountryNames& countries;
};

// "S" stands for the activity in Brazil and "N" for the one abroad. The four copies hold rows of
// both, so each reader filters with this.
bool of_activity(const CopySnapshot& rows, std::size_t r, std::string_view a) {
  return rows.text(r, "ATV_BRASIL") == a;
}

// The herd with the final stock of each species (no result record: all zero).
void write_herd(std::string& out, const CopySnapshot* main, std::size_t r) {
  Element movimentacao_rebanho(out, "movimentacaoRebanho");
  movimentacao_rebanho.open();
  for (const Species& s : kHerd) {
    // With no record the count is zero and r is not used, which lets ZUTVAZIO pass a null pointer
    // and write the same elements.
    const auto count = [&](int k) {
      return main ? main->number(r, "I7_" + std::to_string(k) + s.suffix) : 0.0;
    };
    // Worked out here from the stored counts: opening 10, bought 5, born 3, consumed 2 and sold 4
    // give 12.
    const double final_stock = count(1) + count(2) + count(3) - count(4) - count(5);
    Element tag(out, s.element);
    // Head counts go through the money format too, so 5 animals are written as 5,00.
    tag.money("aquisicoesAno", count(2));
    tag.money("consumo", count(4));
    tag.money("estoqueFinal", final_stock);
    tag.money("estoqueInicial", count(1));
    tag.money("nascidosAno", count(3));
    tag.money("vendas", count(5));
    tag.close();
  }
  section::end(out, "movimentacaoRebanho");
}

// ZUTVAZIO: the empty block of an activity, wrapped in brasil or exterior unless inner.
void ZUTVAZIO(std::string_view a, bool inner) {
  std::string& out = export_work().TXTDECL;
  const bool brazil = a == "S";
  const char* wrapper = brazil ? "brasil" : "exterior";
  // With inner true the caller has already opened the wrapper and will close it. Passing false
  // there would nest brasil inside brasil.
  if (!inner) {
    Element tag(out, wrapper);
    tag.open();
  }
  Element identificacao_imovel(out, "identificacaoImovel");
  identificacao_imovel.attr("tipoItens", brazil ? kPropertiesBrazil : kPropertiesAbroad);
  identificacao_imovel.empty("ultimoIndiceGerado");
  identificacao_imovel.close();
  // The two activities have different shapes: Brazil has twelve months with revenue and expenses,
  // while abroad there is a list of items by country, which here has none.
  if (brazil) {
    Element receitas_despesas(out, "receitasDespesas");
    receitas_despesas.zeros({"totalDespesas", "totalReceita"});
    receitas_despesas.open();
    for (int m = 1; m <= 12; ++m) {
      // The months are written even in an empty activity, each with two zeros.
      Element tag(out, doc::month_element(m));
      tag.zeros({"despesaCusteioInvestimento", "receitaBrutaMensal"});
      tag.close();
    }
    section::end(out, "receitasDespesas");
    Element apuracao_resultado(out, "apuracaoResultado");
    apuracao_resultado.zeros({"compensacaoPrejuizoExerciciosAnteriores", "despesaCusteio",
                              "limiteVintePorCentoReceitaBruta"});
    // Sits between two groups of zeros so that the attributes keep their order. It is empty and
    // not "2", as no choice was made.
    apuracao_resultado.empty("opcaoFormaApuracao");
    apuracao_resultado.zeros({"prejuizoCompensar", "prejuizoExercicioAnterior", "receitaBrutaTotal",
                              "receitaRecebidaContaVenda", "resultadoI", "resultadoNaoTributavel",
                              "resultadoTributavel", "valorAdiantamento"});
    apuracao_resultado.close();
  } else {
    // With no countries to list, the element closes itself and has no content.
    Element receitas_despesas(out, "receitasDespesas");
    receitas_despesas.attr("tipoItens", kRevenueAbroad);
    receitas_despesas.zero("totais");
    receitas_despesas.close();
    Element apuracao_resultado(out, "apuracaoResultado");
    apuracao_resultado.zeros(
        {"compensacaoPrejuizoExerciciosAnteriores", "limiteVintePorCentoReceitaBruta"});
    apuracao_resultado.empty("opcaoFormaApuracao");
    apuracao_resultado.zeros({"prejuizoCompensar", "prejuizoExercicioAnterior",
                              "receitaRecebidaContaVenda", "resultadoI_EmDolar",
                              "resultadoI_EmReais", "resultadoNaoTributavel", "resultadoTributavel",
                              "valorAdiantamento"});
    apuracao_resultado.close();
  }
  // The null record makes each species a row of zeros.
  write_herd(out, nullptr, 0);
  Element dividas(out, "dividas");
  dividas.attr("tipoItens", kRuralDebtKind);
  dividas.zeros({"totalAnterior", "totalAtual", "valorPagamentoAnual"});
  dividas.close();
  // Matches the start tag written at the top under the same condition; both must change together.
  if (!inner) section::end(out, wrapper);
}

// Writes the partners of one property inside its item. The index is the property's number, so
// partners of the second property all carry indice 2.
void write_partners(std::string& out, const std::vector<ListedPerson>& partners, int index) {
  Element participants(out, "participantesImovelAR");
  participants.attr("tipoItens", "\"serpro.ppgd.irpf.atividaderural.ParticipanteImovelAR\"");
  participants.open();
  for (const ListedPerson& p : partners) {
    // Reduced to digits before comparing, so eleven zeros are recognised with or without
    // punctuation.
    const std::string digits = digits_of(p.document);
    // A partner abroad has no CPF: the office types eleven zeros.
    const bool foreign = digits == "00000000000";
    Element item(out, "item");
    // A partner with a CPF gets a single space here, not a zero or an empty value.
    item.attr("estrangeiro", foreign ? "\"1\"" : "\" \"");
    item.whole("indice", index);
    if (foreign)
      item.empty("ni");
    else
      item.text("ni", p.document);
    item.free_text("nome", p.name);
    item.close();
  }
  section::end(out, "participantesImovelAR");
}

// identificacaoImovel with the named properties of the activity; false (after the
// message) when a partner list does not pair.
bool write_properties(std::string& out, const RuralData& d, std::string_view a) {
  const bool brazil = a == "S";
  const CopySnapshot& p = d.properties;
  Element identificacao_imovel(out, "identificacaoImovel");
  identificacao_imovel.attr("tipoItens", brazil ? kPropertiesBrazil : kPropertiesAbroad);
  // Stays at zero even when items with their own indices follow.
  identificacao_imovel.attr("ultimoIndiceGerado", "\"0\"");
  identificacao_imovel.open();
  int index = 0;
  for (std::size_t r = 0; r < p.size(); ++r) {
    // A property without a name is passed over before its partners are read, so a faulty list on
    // such a row does not stop the export.
    if (!of_activity(p, r, a) || p.text(r, "I2R_01").empty()) continue;
    // The partners of the property: CPF_NOME pairs CPFs with names.
    std::vector<ListedPerson> partners;
    // The pairing is checked before the item is begun, and a list that does not pair is told to
    // the user.
    if (!people_of_list(p.text(r, "CPF_NOME"), partners)) {
      AVISOSN({cp1252("Erro no preenchimento dos campos "), cp1252(" CPF e Nome do(s) parceiro(s)"),
               cp1252("At. Rural Transferência interrompida. Confira o preenchimento!")});
      // The element is still open in TXTDECL at this point, so the text is unusable and each
      // caller has to pass the false on.
      return false;
    }
    // Counts written properties and not rows: with the second of three rows unnamed, the indices
    // are 1 and 2.
    ++index;
    Element item(out, "item");
    item.one_decimal("area", p.number(r, "I2R_02"));
    // This attribute belongs to properties in Brazil and is left out for those abroad.
    if (brazil) item.text("cib", p.text(r, "I2R_03"));
    item.whole("codigo", p.number(r, "I2R_07"));
    item.whole("condicaoExploracao", p.number(r, "I2R_05"));
    item.whole("indice", index);
    item.free_text("localizacao", p.text(r, "I2R_06"));
    item.free_text("nome", p.text(r, "I2R_01"));
    item.money("participacao", p.number(r, "I2R_04"));
    item.open();
    // The partners' element is content of the item, so it comes after the item has been opened and
    // before its end tag.
    write_partners(out, partners, index);
    section::end(out, "item");
  }
  section::end(out, "identificacaoImovel");
  return true;
}

// The taxable result is never written below zero.
double taxable(double v) { return v > 0 ? v : 0; }

// Takes its figures from the one result record found by DADO_ATIV. Totals come from their stored
// fields and are not summed again from the months.
void write_result_brazil(std::string& out, const CopySnapshot& m, std::size_t r) {
  Element receitas_despesas(out, "receitasDespesas");
  receitas_despesas.money("totalDespesas", m.number(r, "I4R_02"));
  receitas_despesas.money("totalReceita", m.number(r, "I4R_01"));
  receitas_despesas.open();
  for (int month = 1; month <= 12; ++month) {
    // The month and a two-letter ending form the field: I3_03OD is March's expenses and I3_03OR
    // its revenue.
    const std::string field = "I3_" + STRZERO(month, 2);
    Element tag(out, doc::month_element(month));
    tag.money("despesaCusteioInvestimento", m.number(r, field + "OD"));
    tag.money("receitaBrutaMensal", m.number(r, field + "OR"));
    tag.close();
  }
  section::end(out, "receitasDespesas");
  Element apuracao_resultado(out, "apuracaoResultado");
  apuracao_resultado.money("compensacaoPrejuizoExerciciosAnteriores", m.number(r, "I4R_05"));
  // The same field as totalDespesas above, as receitaBrutaTotal below repeats totalReceita, so the
  // two elements agree.
  apuracao_resultado.money("despesaCusteio", m.number(r, "I4R_02"));
  apuracao_resultado.money("limiteVintePorCentoReceitaBruta", m.number(r, "I4R_06"));
  // A blank or other value in OPT_20 counts as the second option, since only "S" gives the first.
  apuracao_resultado.attr("opcaoFormaApuracao", m.text(r, "OPT_20") == "S" ? "\"1\"" : "\"2\"");
  apuracao_resultado.money("prejuizoCompensar", m.number(r, "I5_08"));
  apuracao_resultado.money("prejuizoExercicioAnterior", m.number(r, "I4R_04"));
  apuracao_resultado.money("receitaBrutaTotal", m.number(r, "I4R_01"));
  apuracao_resultado.money("receitaRecebidaContaVenda", m.number(r, "I5_09"));
  apuracao_resultado.money("resultadoI", m.number(r, "I4R_03"));
  apuracao_resultado.money("resultadoNaoTributavel", m.number(r, "I6_10"));
  // A stored result of -500 is written as 0,00; the loss itself is reported in prejuizoCompensar
  // from its own field.
  apuracao_resultado.money("resultadoTributavel", taxable(m.number(r, "I4R_07")));
  apuracao_resultado.money("valorAdiantamento", m.number(r, "I5_10"));
  apuracao_resultado.close();
}

// Combines two sources: the list by country comes from the properties and the assessment from
// result record r.
void write_result_abroad(std::string& out, const RuralData& d, std::size_t r) {
  const CopySnapshot& p = d.properties;
  const CopySnapshot& m = d.main;
  // The total written is the revenue of the first property abroad, not a sum over the
  // properties: that is what the authority's program has been given so far.
  double first_revenue = 0;
  // Ends at the first property abroad even if its revenue is zero; with none, the total stays 0.
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (!of_activity(p, i, "N")) continue;
    first_revenue = p.number(i, "RECEXT");
    break;
  }
  Element receitas_despesas(out, "receitasDespesas");
  receitas_despesas.attr("tipoItens", kRevenueAbroad);
  receitas_despesas.money("totais", first_revenue);
  receitas_despesas.open();
  // One item for each property abroad, so two properties in the same country give two items.
  // Unlike write_properties, this does not ask for a name.
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (!of_activity(p, i, "N")) continue;
    const std::string country = p.text(i, "CODPAIS");
    Element item(out, "item");
    // The stored field is the country's code; its name is looked up, and both are written.
    item.free_text("descricaoPais", d.countries.name(country));
    item.money("despesaCusteio", p.number(i, "DESEXT"));
    item.text("pais", country);
    item.money("receitaBruta", p.number(i, "RECEXT"));
    // In the country's own currency and rounded to cents, because a difference such as 1000,10
    // less 400,05 is not exact in binary.
    item.money("resultadoIMoedaOriginal",
               tax::cents(p.number(i, "RECEXT") - p.number(i, "DESEXT")));
    // The dollar result is read as stored; no conversion is done here.
    item.money("resultadoI_EmDolar", p.number(i, "RESUS"));
    item.close();
  }
  section::end(out, "receitasDespesas");
  Element apuracao_resultado(out, "apuracaoResultado");
  apuracao_resultado.money("compensacaoPrejuizoExerciciosAnteriores", m.number(r, "I4R_05"));
  apuracao_resultado.money("limiteVintePorCentoReceitaBruta", m.number(r, "I4R_06"));
  // The option abroad has its own field, OPT_20E, separate from OPT_20 for Brazil.
  apuracao_resultado.attr("opcaoFormaApuracao", m.text(r, "OPT_20E") == "S" ? "\"1\"" : "\"2\"");
  apuracao_resultado.money("prejuizoCompensar", m.number(r, "I5_08"));
  apuracao_resultado.money("prejuizoExercicioAnterior", m.number(r, "I4R_04"));
  apuracao_resultado.money("receitaRecebidaContaVenda", m.number(r, "I5_09"));
  // The same field names mean different things in the two activities: here I4R_02 is the result in
  // dollars, while in the Brazilian record it is the expenses.
  apuracao_resultado.money("resultadoI_EmDolar", m.number(r, "I4R_02"));
  apuracao_resultado.money("resultadoI_EmReais", m.number(r, "I4R_03"));
  apuracao_resultado.money("resultadoNaoTributavel", m.number(r, "I6_10"));
  apuracao_resultado.money("resultadoTributavel", taxable(m.number(r, "I4R_07")));
  apuracao_resultado.money("valorAdiantamento", m.number(r, "I5_10"));
  apuracao_resultado.close();
}

void write_rural_debts(std::string& out, const CopySnapshot& debts, std::string_view a) {
  // The totals are attributes of the element that holds the items, so they must be known before
  // the first item is written. That is why the rows are gone through twice.
  double previous = 0, current = 0, paid = 0;
  for (std::size_t r = 0; r < debts.size(); ++r) {
    if (!of_activity(debts, r, a)) continue;
    previous += debts.number(r, "I9R_2");
    current += debts.number(r, "I9R_3");
    paid += debts.number(r, "I9R_4");
  }
  Element dividas(out, "dividas");
  dividas.attr("tipoItens", kRuralDebtKind);
  // Rounded once after adding up, which removes the binary remainders of the sum.
  dividas.money_or_empty("totalAnterior", tax::cents(previous));
  dividas.money_or_empty("totalAtual", tax::cents(current));
  dividas.money_or_empty("valorPagamentoAnual", tax::cents(paid));
  dividas.open();
  for (std::size_t r = 0; r < debts.size(); ++r) {
    // A row without a description adds to the totals above but gets no item.
    if (!of_activity(debts, r, a) || debts.text(r, "I9R_1").empty()) continue;
    Element item(out, "item");
    item.money_or_empty("contraidasAteExercicioAnterior", debts.number(r, "I9R_2"));
    item.money_or_empty("contraidasAteExercicioAtual", debts.number(r, "I9R_3"));
    item.free_text("discriminacao", debts.text(r, "I9R_1"));
    item.money_or_empty("valorPagamentoAnual", debts.number(r, "I9R_4"));
    item.close();
  }
  section::end(out, "dividas");
}

// DADO_ATIV: the content of one activity; false when the export must stop.
bool DADO_ATIV(const RuralData& d, std::string_view a) {
  const std::string cpf = taxpayer_cpf();
  std::size_t r = 0;
  while (r < d.main.size() && !(of_activity(d.main, r, a) && d.main.text(r, "CPF") == cpf)) ++r;
  // Reaching the end means no record for this activity and CPF, which includes an empty table. The
  // activity is then written as empty, and that is not an error.
  if (r == d.main.size()) {
    // Inner, because ATIVIDADE has already opened brasil or exterior.
    ZUTVAZIO(a, true);
    return true;
  }
  std::string& out = export_work().TXTDECL;
  // Comes first in the element and is the one step that can fail, so nothing after it is written
  // when the partners do not pair.
  if (!write_properties(out, d, a)) return false;
  if (a == "S")
    write_result_brazil(out, d.main, r);
  else
    write_result_abroad(out, d, r);
  // Herd and debts follow in the same order as in ZUTVAZIO, so a filled and an empty activity have
  // the same outline.
  write_herd(out, &d.main, r);
  write_rural_debts(out, d.debts, a);
  return true;
}

// ATIVIDADE: brasil or exterior holding the activity's content.
bool ATIVIDADE(const RuralData& d, std::string_view a) {
  std::string& out = export_work().TXTDECL;
  const char* wrapper = a == "S" ? "brasil" : "exterior";
  Element tag(out, wrapper);
  tag.open();
  // On failure the wrapper is left without its end tag, as the export stops.
  if (!DADO_ATIV(d, a)) return false;
  section::end(out, wrapper);
  return true;
}

// The text so far goes to the temporary document once it passes 1000 characters. A
// failed write leaves the document failed for good, and the driver reports it when it
// closes the document.
void append_when_long() {
  // Callers hold a reference to TXTDECL itself, not a copy, so they can go on appending after the
  // text has been passed on.
  if (export_work().TXTDECL.size() > 1000) static_cast<void>(flush_document());
}

// BENS_RURAL: the rural-asset items of one activity.
void BENS_RURAL(const RuralData& d, std::string_view a) {
  std::string& out = export_work().TXTDECL;
  const CopySnapshot& b = d.assets;
  const bool abroad = a == "N";
  for (std::size_t r = 0; r < b.size(); ++r) {
    // An asset without a description is passed over; the others keep their stored ITEM as index,
    // so gaps in the numbering are possible.
    if (!of_activity(b, r, a) || b.text(r, "I8R_1").empty()) continue;
    const double code = b.number(r, "CODIGO");
    const std::string country = b.text(r, "I8R_3");
    Element item(out, "item");
    // An asset with no code is given 99 instead of 00.
    if (code == 0)
      item.attr("codigo", "\"99\"");
    else
      item.two_digits("codigo", STR(code, 3));
    item.free_text("discriminacao", b.text(r, "I8R_1"));
    item.whole("indice", b.number(r, "ITEM"));
    // Abroad the name is made of code and country name; for Brazil both attributes are fixed, and
    // the stored country is not consulted.
    if (abroad)
      item.free_text("nomePais", country + " - " + d.countries.name(country));
    else
      item.attr("nomePais", "\"105 - Brasil\"");
    if (abroad)
      item.text("pais", country);
    else
      item.attr("pais", "\"105\"");
    item.money_or_empty("valorExercicioAnterior", b.number(r, "I8R_2"));
    item.money_or_empty("valorExercicioAtual", b.number(r, "I8R_5"));
    item.close();
    // Called after a finished item, so a long list of assets does not gather in memory as one
    // text.
    append_when_long();
  }
}

}  // namespace

// Writes the whole rural block: the activity in Brazil, the one abroad, then the assets of both.
// False means a partner list did not pair; the text is then incomplete and must not be used.
bool write_rural_activity() {
  std::string& out = export_work().TXTDECL;
  Element atividade_rural(out, "atividadeRural");
  atividade_rural.empty("ultimoIndiceGerado");
  atividade_rural.open();
  // Without rural activity the tables are not read at all: both activities are written empty with
  // their wrappers, followed by an assets element with zero totals.
  if (ALLTRIM(declaration().text(var::TEMRURAL)) != "S") {
    ZUTVAZIO("S", false);
    ZUTVAZIO("N", false);
    Element bens(out, "bens");
    bens.attr("tipoItens", kRuralAssetKind);
    bens.zeros({"totalAnterior", "totalAtual"});
    bens.empty("ultimoIndiceGerado");
    bens.close();
    section::end(out, "atividadeRural");
    return true;
  }
  // The copies are taken before MUDA_ATV changes the activity shown, and the assets are still
  // written from them afterwards.
  const CopySnapshot main(table::rural_result), properties(table::rural_properties),
      assets(table::rural_assets), debts(table::rural_debts);
  // One lookup object serves both the revenue abroad and the assets, through the reference in
  // RuralData.
  doc::CountryNames countries;
  const RuralData d{main, properties, assets, debts, countries};
  // Brazil comes first, and if it fails the activity abroad is not attempted, so the user sees one
  // message and not two.
  if (!ATIVIDADE(d, "S") || !ATIVIDADE(d, "N")) return false;
  // The program shows the Brazilian activity again after the export. A failure to load it
  // is told; the document does not depend on it.
  static_cast<void>(ok_or_shown(MUDA_ATV("S")));
  Element bens(out, "bens");
  bens.attr("tipoItens", kRuralAssetKind);
  // Takes the ITEM of the last row in the table, whichever activity it belongs to. The size is
  // tested first because size() - 1 on an empty table would wrap around to a huge index.
  const double last_item = assets.size() == 0 ? 0 : assets.number(assets.size() - 1, "ITEM");
  bens.digits("ultimoIndiceGerado", last_item);
  bens.open();
  // Both activities go into the same bens element, with the Brazilian assets first whatever their
  // order in the table.
  BENS_RURAL(d, "S");
  BENS_RURAL(d, "N");
  section::end(out, "bens");
  section::end(out, "atividadeRural");
  return true;
}

}  // namespace kv
