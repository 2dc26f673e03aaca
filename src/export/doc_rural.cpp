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

constexpr std::string_view kZero = "\"0,00\"";

std::string money(double v) { return CONVNRO(v); }
// Money of the rural debts and assets: empty when zero.
std::string money_or_empty(double v) { return CONVNRO(v, 0, 10); }
std::string whole(double v) { return CONVNRO(v, 0, 1); }
std::string free_text(std::string_view v) { return POEASPAS(v, 0, 1); }
std::string text_value(std::string_view v) { return POEASPAS(v); }
// A value shown with its sign changed; zero stays zero (no "-0,00").
double negated(double v) { return v == 0 ? 0 : -v; }
std::string taxpayer_cpf() { return ALLTRIM(declaration().cpf()); }

// ---- variable income

// The stored variable-income lines (rows of asset kind 4 of table 7), read once.
struct IncomeLine {
  std::string person;  // the dependant's CPF; "" for the holder
  std::string kind;    // DAY_TRADE: "1" common, "2" day trade, "3" funds
  int line = 0;        // RVAR_NRO
  std::array<double, 12> months{};
};

std::vector<IncomeLine> income_lines() {
  std::vector<IncomeLine> lines;
  const std::string holder = taxpayer_cpf();
  tax::each_row(table::gains, [&](const tax::CopyRow& row) {
    if (row.num("TIPO_BEM") != 4) return;
    IncomeLine l;
    l.person = row.txt("CPF_DEPE");
    if (l.person == holder) l.person.clear();
    l.kind = row.txt("DAY_TRADE");
    l.line = int(row.num("RVAR_NRO"));
    for (int m = 1; m <= 12; ++m) l.months[std::size_t(m - 1)] = row.num("REC_MES" + STRZERO(m, 2));
    lines.push_back(l);
  });
  return lines;
}

bool any_line(const std::vector<IncomeLine>& lines, auto&& holds) {
  for (const IncomeLine& l : lines)
    if (holds(l)) return true;
  return false;
}

// The month grid of the stock-market operations: 28 lines by the common and the day-trade
// column, from the person's stored lines.
struct MarketGrid {
  std::array<std::array<double, 2>, 28> cells{};
  double common(int line) const { return cells[std::size_t(line - 1)][0]; }
  double day_trade(int line) const { return cells[std::size_t(line - 1)][1]; }
};
MarketGrid market_grid(const std::vector<IncomeLine>& lines, std::string_view person, int month) {
  MarketGrid g;
  for (const IncomeLine& l : lines) {
    if (l.person != person || l.line < 1 || l.line > 28) continue;
    if (l.kind != tax::kOrdinary && l.kind != tax::kDayTrade) continue;
    g.cells[std::size_t(l.line - 1)][l.kind == tax::kOrdinary ? 0 : 1] =
        l.months[std::size_t(month - 1)];
  }
  return g;
}

// operacoesComuns or operacoesDayTrade of one month.
void write_operations(std::string& out, const MarketGrid& g, bool day_trade) {
  const auto G = [&](int line) { return day_trade ? g.day_trade(line) : g.common(line); };
  Element tag(out, day_trade ? "operacoesDayTrade" : "operacoesComuns");
  tag.attr("aliquotaDoImposto", day_trade ? "\"20%\"" : "\"15%\"");
  tag.attr("baseCalculoImposto", money(G(16)));
  tag.attr("impostoDevido", money(day_trade ? G(19) : G(18)));
  tag.attr("mercadoFuturoDolar", money(G(8)));
  tag.attr("mercadoFuturoIndices", money(G(9)));
  tag.attr("mercadoFuturoJuros", money(G(10)));
  tag.attr("mercadoFuturoOutros", money(G(11)));
  tag.attr("mercadoOpcoesAcoes", money(G(4)));
  tag.attr("mercadoOpcoesForaDeBolsa", money(G(6)));
  tag.attr("mercadoOpcoesOuro", money(G(5)));
  tag.attr("mercadoOpcoesOutros", money(G(7)));
  tag.attr("mercadoTermoAcoes", money(G(12)));
  tag.attr("mercadoTermoOutros", money(G(13)));
  tag.attr("mercadoVistaAcoes", money(G(1)));
  tag.attr("mercadoVistaForaBolsa", money(G(3)));
  tag.attr("mercadoVistaOuro", money(G(2)));
  tag.attr("prejuizoCompensar", money(negated(G(17))));
  tag.attr("resultadoLiquidoMes", money(G(14)));
  tag.attr("resultadoNegativoMesAnterior", money(negated(G(15))));
  tag.close();
}

// MES_A_MES_RV: the twelve months of the person's stock-market operations.
void MES_A_MES_RV(const std::vector<IncomeLine>& lines, std::string_view person) {
  std::string& out = export_work().TXTDECL;
  for (int m = 1; m <= 12; ++m) {
    const MarketGrid g = market_grid(lines, person, m);
    const std::string name = doc::month_element(m);
    Element tag(out, name);
    tag.attr("impostoApagar", money(g.common(18)));
    tag.attr("impostoPago", money(g.common(28)));
    tag.attr("impostoRetidoFonteLei11033", money(g.common(24)));
    tag.attr("impostoRetidoFonteLei11033MesesAnteriores", money(g.common(25)));
    tag.attr("impostoRetidoFonteLei11033MesesCompensar", money(g.common(26)));
    tag.attr("irFonteDayTradeAcompensar", money(g.day_trade(23)));
    tag.attr("irFonteDayTradeMesAtual", money(g.day_trade(21)));
    tag.attr("irFonteDayTradeMesesAnteriores", money(g.day_trade(22)));
    tag.attr("totalImpostoDevido", money(g.common(27)));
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
  static constexpr const char* kMonths[] = {"jan", "fev", "mar", "abr", "mai", "jun",
                                            "jul", "ago", "set", "out", "nov", "dez"};
  const tax::Statement f = tax::stored_statement(tax::kFunds, person);
  std::string& out = export_work().TXTDECL;
  for (int m = 1; m <= 12; ++m) {
    const auto F = [&](int line) {
      const double v = f.at(line, m);
      return (line == 2 || line == 4) && v < 0 ? -v : v;
    };
    Element tag(out, kMonths[m - 1]);
    tag.attr("aliquotaImposto", "\"20,00\"");
    tag.attr("baseCalcImposto", money(F(3)));
    tag.attr("impostoAPagar", money(F(9)));
    tag.attr("impostoDevido", money(F(5)));
    tag.attr("impostoPago", money(F(10)));
    // January carries nothing over from the year before.
    tag.attr("impostoRetidoCompensar", m == 1 ? std::string(kZero) : money(F(8)));
    tag.attr("impostoRetidoFonte", money(F(7)));
    tag.attr("impostoRetidoMesesAnteriores", m == 1 ? std::string(kZero) : money(F(6)));
    tag.attr("prejuizoCompensar", money(F(4)));
    tag.attr("resultLiquidoMes", money(F(1)));
    tag.attr("resultNegativoAnterior", money(F(2)));
    tag.close();
  }
}

void write_market(const std::vector<IncomeLine>& lines, std::string_view person) {
  std::string& out = export_work().TXTDECL;
  Element renda_variavel(out, "rendaVariavel");
  renda_variavel.zeros({"totalBaseCalculo", "totalIRFonteDayTrade", "totalImpostoAPagar",
                        "totalImpostoPago", "totalImpostoRetidoFonteLei11033"});
  renda_variavel.open();
  MES_A_MES_RV(lines, person);
  section::end(out, "rendaVariavel");
}

// The CPFs of the dependants (code below 98, CPF filled), in the table's order.
std::vector<std::string> dependant_cpfs() {
  std::vector<std::string> cpfs;
  tax::each_row(table::dependants, [&](const tax::CopyRow& row) {
    const std::string cpf = row.txt("CPFDEPEN");
    if (row.num("CODIDEPEN") < 98 && !cpf.empty()) cpfs.push_back(cpf);
  });
  return cpfs;
}

}  // namespace

bool PREP_RVAR(int /*mode: the document's sections are the one form there is*/) {
  const std::vector<IncomeLine> lines = income_lines();
  const std::vector<std::string> dependants = dependant_cpfs();
  std::string& out = export_work().TXTDECL;
  const auto has_lines = [&](std::string_view cpf, bool funds_only) {
    return any_line(lines, [&](const IncomeLine& l) {
      return l.person == cpf && (!funds_only || l.kind == tax::kFunds);
    });
  };

  write_market(lines, "");

  Element renda_variavel_dependente(out, "rendaVariavelDependente");
  renda_variavel_dependente.attr("tipoItens",
                                 "\"serpro.ppgd.irpf.rendavariavel.ItemRendaVariavelDependente\"");
  renda_variavel_dependente.zeros({"totalBaseCalculo", "totalIRFonteDayTrade", "totalImpostoAPagar",
                                   "totalImpostoPago", "totalImpostoRetidoFonteLei11033"});
  renda_variavel_dependente.open();
  if (any_line(lines,
               [](const IncomeLine& l) { return !l.person.empty() && l.kind != tax::kFunds; })) {
    for (const std::string& cpf : dependants) {
      if (!has_lines(cpf, false)) continue;
      Element item(out, "item");
      item.attr("cpf", quoted_verbatim(cpf_picture(cpf)));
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
      if (!has_lines(cpf, true)) continue;
      Element item(out, "item");
      item.attr("cpf", quoted_verbatim(cpf_picture(cpf)));
      item.open();
      Element fundos_investimentos2(out, "fundosInvestimentos");
      fundos_investimentos2.zeros(
          {"totalBaseCalcImposto", "totalImpostoDevido", "totalImpostoPago"});
      fundos_investimentos2.open();
      MES_A_MES_FI(cpf);
      section::end(out, "fundosInvestimentos");
      section::end(out, "item");
    }
  }
  section::end(out, "fundosInvestimentosDependente");
  return true;
}

// ---- rural activity

namespace {

struct Species {
  const char* element;
  const char* suffix;
};
constexpr Species kHerd[] = {
    {"bovinos", "B"}, {"suinos", "S"}, {"caprinos", "C"}, {"asininos", "A"}, {"outros", "V1"}};

constexpr std::string_view kPropertiesBrazil =
    "\"serpro.ppgd.irpf.atividaderural.brasil.ImovelARBrasil\"";
constexpr std::string_view kPropertiesAbroad = "\"serpro.ppgd.irpf.atividaderural.ImovelAR\"";
constexpr std::string_view kRevenueAbroad =
    "\"serpro.ppgd.irpf.atividaderural.exterior.ReceitaDespesa\"";
constexpr std::string_view kRuralDebtKind = "\"serpro.ppgd.irpf.atividaderural.DividaAR\"";
constexpr std::string_view kRuralAssetKind = "\"serpro.ppgd.irpf.atividaderural.BemAR\"";

// The rural copies as the section read them.
struct RuralData {
  const CopySnapshot& main;
  const CopySnapshot& properties;
  const CopySnapshot& assets;
  const CopySnapshot& debts;
  doc::CountryNames& countries;
};

bool of_activity(const CopySnapshot& rows, std::size_t r, std::string_view a) {
  return rows.text(r, "ATV_BRASIL") == a;
}

// The herd with the final stock of each species (no result record: all zero).
void write_herd(std::string& out, const CopySnapshot* main, std::size_t r) {
  Element movimentacao_rebanho(out, "movimentacaoRebanho");
  movimentacao_rebanho.open();
  for (const Species& s : kHerd) {
    const auto count = [&](int k) {
      return main ? main->number(r, "I7_" + std::to_string(k) + s.suffix) : 0.0;
    };
    const double final_stock = count(1) + count(2) + count(3) - count(4) - count(5);
    Element tag(out, s.element);
    tag.attr("aquisicoesAno", money(count(2)));
    tag.attr("consumo", money(count(4)));
    tag.attr("estoqueFinal", money(final_stock));
    tag.attr("estoqueInicial", money(count(1)));
    tag.attr("nascidosAno", money(count(3)));
    tag.attr("vendas", money(count(5)));
    tag.close();
  }
  section::end(out, "movimentacaoRebanho");
}

// ZUTVAZIO: the empty block of an activity, wrapped in brasil or exterior unless inner.
void ZUTVAZIO(std::string_view a, bool inner) {
  std::string& out = export_work().TXTDECL;
  const bool brazil = a == "S";
  const char* wrapper = brazil ? "brasil" : "exterior";
  if (!inner) {
    Element tag(out, wrapper);
    tag.open();
  }
  Element identificacao_imovel(out, "identificacaoImovel");
  identificacao_imovel.attr("tipoItens", brazil ? kPropertiesBrazil : kPropertiesAbroad);
  identificacao_imovel.attr("ultimoIndiceGerado", kEmptyValue);
  identificacao_imovel.close();
  if (brazil) {
    Element receitas_despesas(out, "receitasDespesas");
    receitas_despesas.zeros({"totalDespesas", "totalReceita"});
    receitas_despesas.open();
    for (int m = 1; m <= 12; ++m) {
      Element tag(out, doc::month_element(m));
      tag.zeros({"despesaCusteioInvestimento", "receitaBrutaMensal"});
      tag.close();
    }
    section::end(out, "receitasDespesas");
    Element apuracao_resultado(out, "apuracaoResultado");
    apuracao_resultado.zeros({"compensacaoPrejuizoExerciciosAnteriores", "despesaCusteio",
                              "limiteVintePorCentoReceitaBruta"});
    apuracao_resultado.attr("opcaoFormaApuracao", kEmptyValue);
    apuracao_resultado.zeros({"prejuizoCompensar", "prejuizoExercicioAnterior", "receitaBrutaTotal",
                              "receitaRecebidaContaVenda", "resultadoI", "resultadoNaoTributavel",
                              "resultadoTributavel", "valorAdiantamento"});
    apuracao_resultado.close();
  } else {
    Element receitas_despesas(out, "receitasDespesas");
    receitas_despesas.attr("tipoItens", kRevenueAbroad);
    receitas_despesas.attr("totais", kZero);
    receitas_despesas.close();
    Element apuracao_resultado(out, "apuracaoResultado");
    apuracao_resultado.zeros(
        {"compensacaoPrejuizoExerciciosAnteriores", "limiteVintePorCentoReceitaBruta"});
    apuracao_resultado.attr("opcaoFormaApuracao", kEmptyValue);
    apuracao_resultado.zeros({"prejuizoCompensar", "prejuizoExercicioAnterior",
                              "receitaRecebidaContaVenda", "resultadoI_EmDolar",
                              "resultadoI_EmReais", "resultadoNaoTributavel", "resultadoTributavel",
                              "valorAdiantamento"});
    apuracao_resultado.close();
  }
  write_herd(out, nullptr, 0);
  Element dividas(out, "dividas");
  dividas.attr("tipoItens", kRuralDebtKind);
  dividas.zeros({"totalAnterior", "totalAtual", "valorPagamentoAnual"});
  dividas.close();
  if (!inner) section::end(out, wrapper);
}

void write_partners(std::string& out, const std::vector<ListedPerson>& partners, int index) {
  Element participants(out, "participantesImovelAR");
  participants.attr("tipoItens", "\"serpro.ppgd.irpf.atividaderural.ParticipanteImovelAR\"");
  participants.open();
  for (const ListedPerson& p : partners) {
    const std::string digits = digits_of(p.document);
    // A partner abroad has no CPF: the office types eleven zeros.
    const bool foreign = digits == "00000000000";
    Element item(out, "item");
    item.attr("estrangeiro", foreign ? "\"1\"" : "\" \"");
    item.attr("indice", whole(index));
    item.attr("ni", foreign ? std::string(kEmptyValue) : text_value(p.document));
    item.attr("nome", free_text(p.name));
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
  identificacao_imovel.attr("ultimoIndiceGerado", "\"0\"");
  identificacao_imovel.open();
  int index = 0;
  for (std::size_t r = 0; r < p.size(); ++r) {
    if (!of_activity(p, r, a) || p.text(r, "I2R_01").empty()) continue;
    // The partners of the property: CPF_NOME pairs CPFs with names.
    std::vector<ListedPerson> partners;
    if (!people_of_list(p.text(r, "CPF_NOME"), partners)) {
      AVISOSN({cp1252("Erro no preenchimento dos campos "), cp1252(" CPF e Nome do(s) parceiro(s)"),
               cp1252("At. Rural Transferência interrompida. Confira o preenchimento!")});
      return false;
    }
    ++index;
    Element item(out, "item");
    item.attr("area", CONVNRO(p.number(r, "I2R_02"), 0, 2));
    if (brazil) item.attr("cib", text_value(p.text(r, "I2R_03")));
    item.attr("codigo", whole(p.number(r, "I2R_07")));
    item.attr("condicaoExploracao", whole(p.number(r, "I2R_05")));
    item.attr("indice", whole(index));
    item.attr("localizacao", free_text(p.text(r, "I2R_06")));
    item.attr("nome", free_text(p.text(r, "I2R_01")));
    item.attr("participacao", money(p.number(r, "I2R_04")));
    item.open();
    write_partners(out, partners, index);
    section::end(out, "item");
  }
  section::end(out, "identificacaoImovel");
  return true;
}

// The taxable result is never written below zero.
std::string taxable(double v) { return v > 0 ? money(v) : std::string(kZero); }

void write_result_brazil(std::string& out, const CopySnapshot& m, std::size_t r) {
  Element receitas_despesas(out, "receitasDespesas");
  receitas_despesas.attr("totalDespesas", money(m.number(r, "I4R_02")));
  receitas_despesas.attr("totalReceita", money(m.number(r, "I4R_01")));
  receitas_despesas.open();
  for (int month = 1; month <= 12; ++month) {
    const std::string field = "I3_" + STRZERO(month, 2);
    Element tag(out, doc::month_element(month));
    tag.attr("despesaCusteioInvestimento", money(m.number(r, field + "OD")));
    tag.attr("receitaBrutaMensal", money(m.number(r, field + "OR")));
    tag.close();
  }
  section::end(out, "receitasDespesas");
  Element apuracao_resultado(out, "apuracaoResultado");
  apuracao_resultado.attr("compensacaoPrejuizoExerciciosAnteriores", money(m.number(r, "I4R_05")));
  apuracao_resultado.attr("despesaCusteio", money(m.number(r, "I4R_02")));
  apuracao_resultado.attr("limiteVintePorCentoReceitaBruta", money(m.number(r, "I4R_06")));
  apuracao_resultado.attr("opcaoFormaApuracao", m.text(r, "OPT_20") == "S" ? "\"1\"" : "\"2\"");
  apuracao_resultado.attr("prejuizoCompensar", money(m.number(r, "I5_08")));
  apuracao_resultado.attr("prejuizoExercicioAnterior", money(m.number(r, "I4R_04")));
  apuracao_resultado.attr("receitaBrutaTotal", money(m.number(r, "I4R_01")));
  apuracao_resultado.attr("receitaRecebidaContaVenda", money(m.number(r, "I5_09")));
  apuracao_resultado.attr("resultadoI", money(m.number(r, "I4R_03")));
  apuracao_resultado.attr("resultadoNaoTributavel", money(m.number(r, "I6_10")));
  apuracao_resultado.attr("resultadoTributavel", taxable(m.number(r, "I4R_07")));
  apuracao_resultado.attr("valorAdiantamento", money(m.number(r, "I5_10")));
  apuracao_resultado.close();
}

void write_result_abroad(std::string& out, const RuralData& d, std::size_t r) {
  const CopySnapshot& p = d.properties;
  const CopySnapshot& m = d.main;
  // The total written is the revenue of the first property abroad, not a sum over the
  // properties: that is what the authority's program has been given so far.
  double first_revenue = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (!of_activity(p, i, "N")) continue;
    first_revenue = p.number(i, "RECEXT");
    break;
  }
  Element receitas_despesas(out, "receitasDespesas");
  receitas_despesas.attr("tipoItens", kRevenueAbroad);
  receitas_despesas.attr("totais", money(first_revenue));
  receitas_despesas.open();
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (!of_activity(p, i, "N")) continue;
    const std::string country = p.text(i, "CODPAIS");
    Element item(out, "item");
    item.attr("descricaoPais", free_text(d.countries.name(country)));
    item.attr("despesaCusteio", money(p.number(i, "DESEXT")));
    item.attr("pais", text_value(country));
    item.attr("receitaBruta", money(p.number(i, "RECEXT")));
    item.attr("resultadoIMoedaOriginal",
              money(tax::cents(p.number(i, "RECEXT") - p.number(i, "DESEXT"))));
    item.attr("resultadoI_EmDolar", money(p.number(i, "RESUS")));
    item.close();
  }
  section::end(out, "receitasDespesas");
  Element apuracao_resultado(out, "apuracaoResultado");
  apuracao_resultado.attr("compensacaoPrejuizoExerciciosAnteriores", money(m.number(r, "I4R_05")));
  apuracao_resultado.attr("limiteVintePorCentoReceitaBruta", money(m.number(r, "I4R_06")));
  apuracao_resultado.attr("opcaoFormaApuracao", m.text(r, "OPT_20E") == "S" ? "\"1\"" : "\"2\"");
  apuracao_resultado.attr("prejuizoCompensar", money(m.number(r, "I5_08")));
  apuracao_resultado.attr("prejuizoExercicioAnterior", money(m.number(r, "I4R_04")));
  apuracao_resultado.attr("receitaRecebidaContaVenda", money(m.number(r, "I5_09")));
  apuracao_resultado.attr("resultadoI_EmDolar", money(m.number(r, "I4R_02")));
  apuracao_resultado.attr("resultadoI_EmReais", money(m.number(r, "I4R_03")));
  apuracao_resultado.attr("resultadoNaoTributavel", money(m.number(r, "I6_10")));
  apuracao_resultado.attr("resultadoTributavel", taxable(m.number(r, "I4R_07")));
  apuracao_resultado.attr("valorAdiantamento", money(m.number(r, "I5_10")));
  apuracao_resultado.close();
}

void write_rural_debts(std::string& out, const CopySnapshot& debts, std::string_view a) {
  double previous = 0, current = 0, paid = 0;
  for (std::size_t r = 0; r < debts.size(); ++r) {
    if (!of_activity(debts, r, a)) continue;
    previous += debts.number(r, "I9R_2");
    current += debts.number(r, "I9R_3");
    paid += debts.number(r, "I9R_4");
  }
  Element dividas(out, "dividas");
  dividas.attr("tipoItens", kRuralDebtKind);
  dividas.attr("totalAnterior", money_or_empty(tax::cents(previous)));
  dividas.attr("totalAtual", money_or_empty(tax::cents(current)));
  dividas.attr("valorPagamentoAnual", money_or_empty(tax::cents(paid)));
  dividas.open();
  for (std::size_t r = 0; r < debts.size(); ++r) {
    if (!of_activity(debts, r, a) || debts.text(r, "I9R_1").empty()) continue;
    Element item(out, "item");
    item.attr("contraidasAteExercicioAnterior", money_or_empty(debts.number(r, "I9R_2")));
    item.attr("contraidasAteExercicioAtual", money_or_empty(debts.number(r, "I9R_3")));
    item.attr("discriminacao", free_text(debts.text(r, "I9R_1")));
    item.attr("valorPagamentoAnual", money_or_empty(debts.number(r, "I9R_4")));
    item.close();
  }
  section::end(out, "dividas");
}

// DADO_ATIV: the content of one activity; false when the export must stop.
bool DADO_ATIV(const RuralData& d, std::string_view a) {
  const std::string cpf = taxpayer_cpf();
  std::size_t r = 0;
  while (r < d.main.size() && !(of_activity(d.main, r, a) && d.main.text(r, "CPF") == cpf)) ++r;
  if (r == d.main.size()) {
    ZUTVAZIO(a, true);
    return true;
  }
  std::string& out = export_work().TXTDECL;
  if (!write_properties(out, d, a)) return false;
  if (a == "S")
    write_result_brazil(out, d.main, r);
  else
    write_result_abroad(out, d, r);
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
  if (!DADO_ATIV(d, a)) return false;
  section::end(out, wrapper);
  return true;
}

// The text so far goes to the temporary document once it passes 1000 characters. A
// failed write leaves the document failed for good, and the driver reports it when it
// closes the document.
void append_when_long() {
  if (export_work().TXTDECL.size() > 1000) static_cast<void>(flush_document());
}

// BENS_RURAL: the rural-asset items of one activity.
void BENS_RURAL(const RuralData& d, std::string_view a) {
  std::string& out = export_work().TXTDECL;
  const CopySnapshot& b = d.assets;
  const bool abroad = a == "N";
  for (std::size_t r = 0; r < b.size(); ++r) {
    if (!of_activity(b, r, a) || b.text(r, "I8R_1").empty()) continue;
    const double code = b.number(r, "CODIGO");
    const std::string country = b.text(r, "I8R_3");
    Element item(out, "item");
    item.attr("codigo", code == 0 ? "\"99\"" : POEASPAS(STR(code, 3), 0, 2));
    item.attr("discriminacao", free_text(b.text(r, "I8R_1")));
    item.attr("indice", whole(b.number(r, "ITEM")));
    item.attr("nomePais",
              abroad ? free_text(country + " - " + d.countries.name(country)) : "\"105 - Brasil\"");
    item.attr("pais", abroad ? text_value(country) : "\"105\"");
    item.attr("valorExercicioAnterior", money_or_empty(b.number(r, "I8R_2")));
    item.attr("valorExercicioAtual", money_or_empty(b.number(r, "I8R_5")));
    item.close();
    append_when_long();
  }
}

}  // namespace

bool write_rural_activity() {
  std::string& out = export_work().TXTDECL;
  Element atividade_rural(out, "atividadeRural");
  atividade_rural.attr("ultimoIndiceGerado", kEmptyValue);
  atividade_rural.open();
  if (ALLTRIM(declaration().text(var::TEMRURAL)) != "S") {
    ZUTVAZIO("S", false);
    ZUTVAZIO("N", false);
    Element bens(out, "bens");
    bens.attr("tipoItens", kRuralAssetKind);
    bens.zeros({"totalAnterior", "totalAtual"});
    bens.attr("ultimoIndiceGerado", kEmptyValue);
    bens.close();
    section::end(out, "atividadeRural");
    return true;
  }
  const CopySnapshot main(table::rural_result), properties(table::rural_properties),
      assets(table::rural_assets), debts(table::rural_debts);
  doc::CountryNames countries;
  const RuralData d{main, properties, assets, debts, countries};
  if (!ATIVIDADE(d, "S") || !ATIVIDADE(d, "N")) return false;
  // The program shows the Brazilian activity again after the export. A failure to load it
  // is told; the document does not depend on it.
  static_cast<void>(ok_or_shown(MUDA_ATV("S")));
  Element bens(out, "bens");
  bens.attr("tipoItens", kRuralAssetKind);
  const double last_item = assets.size() == 0 ? 0 : assets.number(assets.size() - 1, "ITEM");
  bens.attr("ultimoIndiceGerado", CONVNRO(last_item, 0, 3));
  bens.open();
  BENS_RURAL(d, "S");
  BENS_RURAL(d, "N");
  section::end(out, "bens");
  section::end(out, "atividadeRural");
  return true;
}

}  // namespace kv
