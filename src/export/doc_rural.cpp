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

void zero_totals(std::string& out, std::initializer_list<std::string_view> names) {
  for (std::string_view n : names) put_attr(out, n, kZero);
}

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
  section::open_tag(day_trade ? "operacoesDayTrade" : "operacoesComuns");
  put_attr(out, "aliquotaDoImposto", day_trade ? "\"20%\"" : "\"15%\"");
  put_attr(out, "baseCalculoImposto", money(G(16)));
  put_attr(out, "impostoDevido", money(day_trade ? G(19) : G(18)));
  put_attr(out, "mercadoFuturoDolar", money(G(8)));
  put_attr(out, "mercadoFuturoIndices", money(G(9)));
  put_attr(out, "mercadoFuturoJuros", money(G(10)));
  put_attr(out, "mercadoFuturoOutros", money(G(11)));
  put_attr(out, "mercadoOpcoesAcoes", money(G(4)));
  put_attr(out, "mercadoOpcoesForaDeBolsa", money(G(6)));
  put_attr(out, "mercadoOpcoesOuro", money(G(5)));
  put_attr(out, "mercadoOpcoesOutros", money(G(7)));
  put_attr(out, "mercadoTermoAcoes", money(G(12)));
  put_attr(out, "mercadoTermoOutros", money(G(13)));
  put_attr(out, "mercadoVistaAcoes", money(G(1)));
  put_attr(out, "mercadoVistaForaBolsa", money(G(3)));
  put_attr(out, "mercadoVistaOuro", money(G(2)));
  put_attr(out, "prejuizoCompensar", money(negated(G(17))));
  put_attr(out, "resultadoLiquidoMes", money(G(14)));
  put_attr(out, "resultadoNegativoMesAnterior", money(negated(G(15))));
  out += "/>";
}

// MES_A_MES_RV: the twelve months of the person's stock-market operations.
void MES_A_MES_RV(const std::vector<IncomeLine>& lines, std::string_view person) {
  std::string& out = export_work().TXTDECL;
  for (int m = 1; m <= 12; ++m) {
    const MarketGrid g = market_grid(lines, person, m);
    const std::string name = doc::month_element(m);
    section::open_tag(name);
    put_attr(out, "impostoApagar", money(g.common(18)));
    put_attr(out, "impostoPago", money(g.common(28)));
    put_attr(out, "impostoRetidoFonteLei11033", money(g.common(24)));
    put_attr(out, "impostoRetidoFonteLei11033MesesAnteriores", money(g.common(25)));
    put_attr(out, "impostoRetidoFonteLei11033MesesCompensar", money(g.common(26)));
    put_attr(out, "irFonteDayTradeAcompensar", money(g.day_trade(23)));
    put_attr(out, "irFonteDayTradeMesAtual", money(g.day_trade(21)));
    put_attr(out, "irFonteDayTradeMesesAnteriores", money(g.day_trade(22)));
    put_attr(out, "totalImpostoDevido", money(g.common(27)));
    out += '>';
    write_operations(out, g, false);
    write_operations(out, g, true);
    section::close_tag(name);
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
    section::open_tag(kMonths[m - 1]);
    put_attr(out, "aliquotaImposto", "\"20,00\"");
    put_attr(out, "baseCalcImposto", money(F(3)));
    put_attr(out, "impostoAPagar", money(F(9)));
    put_attr(out, "impostoDevido", money(F(5)));
    put_attr(out, "impostoPago", money(F(10)));
    // January carries nothing over from the year before.
    put_attr(out, "impostoRetidoCompensar", m == 1 ? std::string(kZero) : money(F(8)));
    put_attr(out, "impostoRetidoFonte", money(F(7)));
    put_attr(out, "impostoRetidoMesesAnteriores", m == 1 ? std::string(kZero) : money(F(6)));
    put_attr(out, "prejuizoCompensar", money(F(4)));
    put_attr(out, "resultLiquidoMes", money(F(1)));
    put_attr(out, "resultNegativoAnterior", money(F(2)));
    out += "/>";
  }
}

void write_market(const std::vector<IncomeLine>& lines, std::string_view person) {
  std::string& out = export_work().TXTDECL;
  section::open_tag("rendaVariavel");
  zero_totals(out, {"totalBaseCalculo", "totalIRFonteDayTrade", "totalImpostoAPagar",
                    "totalImpostoPago", "totalImpostoRetidoFonteLei11033"});
  out += '>';
  MES_A_MES_RV(lines, person);
  section::close_tag("rendaVariavel");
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

  section::open_tag("rendaVariavelDependente");
  put_attr(out, "tipoItens", "\"serpro.ppgd.irpf.rendavariavel.ItemRendaVariavelDependente\"");
  zero_totals(out, {"totalBaseCalculo", "totalIRFonteDayTrade", "totalImpostoAPagar",
                    "totalImpostoPago", "totalImpostoRetidoFonteLei11033"});
  out += '>';
  if (any_line(lines,
               [](const IncomeLine& l) { return !l.person.empty() && l.kind != tax::kFunds; })) {
    for (const std::string& cpf : dependants) {
      if (!has_lines(cpf, false)) continue;
      section::open_tag("item");
      put_attr(out, "cpf", quoted_verbatim(cpf_picture(cpf)));
      out += '>';
      write_market(lines, cpf);
      section::close_tag("item");
    }
  }
  section::close_tag("rendaVariavelDependente");

  section::open_tag("fundosInvestimentos");
  zero_totals(out, {"totalBaseCalcImposto", "totalImpostoDevido", "totalImpostoPago",
                    "totalImpostoRetidoFonteLei11033"});
  out += '>';
  MES_A_MES_FI("");
  section::close_tag("fundosInvestimentos");

  section::open_tag("fundosInvestimentosDependente");
  put_attr(out, "tipoItens",
           "\"serpro.ppgd.irpf.rendavariavel.ItemFundosInvestimentosDependente\"");
  zero_totals(out, {"totalBaseCalculo", "totalImpostoDevido", "totalImpostoPago",
                    "totalImpostoRetidoFonteLei11033"});
  out += '>';
  if (any_line(lines,
               [](const IncomeLine& l) { return !l.person.empty() && l.kind == tax::kFunds; })) {
    for (const std::string& cpf : dependants) {
      if (!has_lines(cpf, true)) continue;
      section::open_tag("item");
      put_attr(out, "cpf", quoted_verbatim(cpf_picture(cpf)));
      out += '>';
      section::open_tag("fundosInvestimentos");
      zero_totals(out, {"totalBaseCalcImposto", "totalImpostoDevido", "totalImpostoPago"});
      out += '>';
      MES_A_MES_FI(cpf);
      section::close_tag("fundosInvestimentos");
      section::close_tag("item");
    }
  }
  section::close_tag("fundosInvestimentosDependente");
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
  section::open_tag("movimentacaoRebanho");
  out += '>';
  for (const Species& s : kHerd) {
    const auto count = [&](int k) {
      return main ? main->number(r, "I7_" + std::to_string(k) + s.suffix) : 0.0;
    };
    const double final_stock = count(1) + count(2) + count(3) - count(4) - count(5);
    section::open_tag(s.element);
    put_attr(out, "aquisicoesAno", money(count(2)));
    put_attr(out, "consumo", money(count(4)));
    put_attr(out, "estoqueFinal", money(final_stock));
    put_attr(out, "estoqueInicial", money(count(1)));
    put_attr(out, "nascidosAno", money(count(3)));
    put_attr(out, "vendas", money(count(5)));
    out += "/>";
  }
  section::close_tag("movimentacaoRebanho");
}

// ZUTVAZIO: the empty block of an activity, wrapped in brasil or exterior unless inner.
void ZUTVAZIO(std::string_view a, bool inner) {
  std::string& out = export_work().TXTDECL;
  const bool brazil = a == "S";
  const char* wrapper = brazil ? "brasil" : "exterior";
  if (!inner) {
    section::open_tag(wrapper);
    out += '>';
  }
  section::open_tag("identificacaoImovel");
  put_attr(out, "tipoItens", brazil ? kPropertiesBrazil : kPropertiesAbroad);
  put_attr(out, "ultimoIndiceGerado", kEmptyValue);
  out += "/>";
  if (brazil) {
    section::open_tag("receitasDespesas");
    zero_totals(out, {"totalDespesas", "totalReceita"});
    out += '>';
    for (int m = 1; m <= 12; ++m) {
      section::open_tag(doc::month_element(m));
      zero_totals(out, {"despesaCusteioInvestimento", "receitaBrutaMensal"});
      out += "/>";
    }
    section::close_tag("receitasDespesas");
    section::open_tag("apuracaoResultado");
    zero_totals(out, {"compensacaoPrejuizoExerciciosAnteriores", "despesaCusteio",
                      "limiteVintePorCentoReceitaBruta"});
    put_attr(out, "opcaoFormaApuracao", kEmptyValue);
    zero_totals(out, {"prejuizoCompensar", "prejuizoExercicioAnterior", "receitaBrutaTotal",
                      "receitaRecebidaContaVenda", "resultadoI", "resultadoNaoTributavel",
                      "resultadoTributavel", "valorAdiantamento"});
    out += "/>";
  } else {
    section::open_tag("receitasDespesas");
    put_attr(out, "tipoItens", kRevenueAbroad);
    put_attr(out, "totais", kZero);
    out += "/>";
    section::open_tag("apuracaoResultado");
    zero_totals(out,
                {"compensacaoPrejuizoExerciciosAnteriores", "limiteVintePorCentoReceitaBruta"});
    put_attr(out, "opcaoFormaApuracao", kEmptyValue);
    zero_totals(out, {"prejuizoCompensar", "prejuizoExercicioAnterior", "receitaRecebidaContaVenda",
                      "resultadoI_EmDolar", "resultadoI_EmReais", "resultadoNaoTributavel",
                      "resultadoTributavel", "valorAdiantamento"});
    out += "/>";
  }
  write_herd(out, nullptr, 0);
  section::open_tag("dividas");
  put_attr(out, "tipoItens", kRuralDebtKind);
  zero_totals(out, {"totalAnterior", "totalAtual", "valorPagamentoAnual"});
  out += "/>";
  if (!inner) section::close_tag(wrapper);
}

void write_partners(std::string& out, const std::vector<ListedPerson>& partners, int index) {
  section::open_tag("participantesImovelAR");
  put_attr(out, "tipoItens", "\"serpro.ppgd.irpf.atividaderural.ParticipanteImovelAR\"");
  out += '>';
  for (const ListedPerson& p : partners) {
    const std::string digits = digits_of(p.document);
    // A partner abroad has no CPF: the office types eleven zeros.
    const bool foreign = digits == "00000000000";
    section::open_tag("item");
    put_attr(out, "estrangeiro", foreign ? "\"1\"" : "\" \"");
    put_attr(out, "indice", whole(index));
    put_attr(out, "ni", foreign ? std::string(kEmptyValue) : text_value(p.document));
    put_attr(out, "nome", free_text(p.name));
    out += "/>";
  }
  section::close_tag("participantesImovelAR");
}

// identificacaoImovel with the named properties of the activity; false (after the
// message) when a partner list does not pair.
bool write_properties(std::string& out, const RuralData& d, std::string_view a) {
  const bool brazil = a == "S";
  const CopySnapshot& p = d.properties;
  section::open_tag("identificacaoImovel");
  put_attr(out, "tipoItens", brazil ? kPropertiesBrazil : kPropertiesAbroad);
  put_attr(out, "ultimoIndiceGerado", "\"0\"");
  out += '>';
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
    section::open_tag("item");
    put_attr(out, "area", CONVNRO(p.number(r, "I2R_02"), 0, 2));
    if (brazil) put_attr(out, "cib", text_value(p.text(r, "I2R_03")));
    put_attr(out, "codigo", whole(p.number(r, "I2R_07")));
    put_attr(out, "condicaoExploracao", whole(p.number(r, "I2R_05")));
    put_attr(out, "indice", whole(index));
    put_attr(out, "localizacao", free_text(p.text(r, "I2R_06")));
    put_attr(out, "nome", free_text(p.text(r, "I2R_01")));
    put_attr(out, "participacao", money(p.number(r, "I2R_04")));
    out += '>';
    write_partners(out, partners, index);
    section::close_tag("item");
  }
  section::close_tag("identificacaoImovel");
  return true;
}

// The taxable result is never written below zero.
std::string taxable(double v) { return v > 0 ? money(v) : std::string(kZero); }

void write_result_brazil(std::string& out, const CopySnapshot& m, std::size_t r) {
  section::open_tag("receitasDespesas");
  put_attr(out, "totalDespesas", money(m.number(r, "I4R_02")));
  put_attr(out, "totalReceita", money(m.number(r, "I4R_01")));
  out += '>';
  for (int month = 1; month <= 12; ++month) {
    const std::string field = "I3_" + STRZERO(month, 2);
    section::open_tag(doc::month_element(month));
    put_attr(out, "despesaCusteioInvestimento", money(m.number(r, field + "OD")));
    put_attr(out, "receitaBrutaMensal", money(m.number(r, field + "OR")));
    out += "/>";
  }
  section::close_tag("receitasDespesas");
  section::open_tag("apuracaoResultado");
  put_attr(out, "compensacaoPrejuizoExerciciosAnteriores", money(m.number(r, "I4R_05")));
  put_attr(out, "despesaCusteio", money(m.number(r, "I4R_02")));
  put_attr(out, "limiteVintePorCentoReceitaBruta", money(m.number(r, "I4R_06")));
  put_attr(out, "opcaoFormaApuracao", m.text(r, "OPT_20") == "S" ? "\"1\"" : "\"2\"");
  put_attr(out, "prejuizoCompensar", money(m.number(r, "I5_08")));
  put_attr(out, "prejuizoExercicioAnterior", money(m.number(r, "I4R_04")));
  put_attr(out, "receitaBrutaTotal", money(m.number(r, "I4R_01")));
  put_attr(out, "receitaRecebidaContaVenda", money(m.number(r, "I5_09")));
  put_attr(out, "resultadoI", money(m.number(r, "I4R_03")));
  put_attr(out, "resultadoNaoTributavel", money(m.number(r, "I6_10")));
  put_attr(out, "resultadoTributavel", taxable(m.number(r, "I4R_07")));
  put_attr(out, "valorAdiantamento", money(m.number(r, "I5_10")));
  out += "/>";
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
  section::open_tag("receitasDespesas");
  put_attr(out, "tipoItens", kRevenueAbroad);
  put_attr(out, "totais", money(first_revenue));
  out += '>';
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (!of_activity(p, i, "N")) continue;
    const std::string country = p.text(i, "CODPAIS");
    section::open_tag("item");
    put_attr(out, "descricaoPais", free_text(d.countries.name(country)));
    put_attr(out, "despesaCusteio", money(p.number(i, "DESEXT")));
    put_attr(out, "pais", text_value(country));
    put_attr(out, "receitaBruta", money(p.number(i, "RECEXT")));
    put_attr(out, "resultadoIMoedaOriginal",
             money(tax::cents(p.number(i, "RECEXT") - p.number(i, "DESEXT"))));
    put_attr(out, "resultadoI_EmDolar", money(p.number(i, "RESUS")));
    out += "/>";
  }
  section::close_tag("receitasDespesas");
  section::open_tag("apuracaoResultado");
  put_attr(out, "compensacaoPrejuizoExerciciosAnteriores", money(m.number(r, "I4R_05")));
  put_attr(out, "limiteVintePorCentoReceitaBruta", money(m.number(r, "I4R_06")));
  put_attr(out, "opcaoFormaApuracao", m.text(r, "OPT_20E") == "S" ? "\"1\"" : "\"2\"");
  put_attr(out, "prejuizoCompensar", money(m.number(r, "I5_08")));
  put_attr(out, "prejuizoExercicioAnterior", money(m.number(r, "I4R_04")));
  put_attr(out, "receitaRecebidaContaVenda", money(m.number(r, "I5_09")));
  put_attr(out, "resultadoI_EmDolar", money(m.number(r, "I4R_02")));
  put_attr(out, "resultadoI_EmReais", money(m.number(r, "I4R_03")));
  put_attr(out, "resultadoNaoTributavel", money(m.number(r, "I6_10")));
  put_attr(out, "resultadoTributavel", taxable(m.number(r, "I4R_07")));
  put_attr(out, "valorAdiantamento", money(m.number(r, "I5_10")));
  out += "/>";
}

void write_rural_debts(std::string& out, const CopySnapshot& debts, std::string_view a) {
  double previous = 0, current = 0, paid = 0;
  for (std::size_t r = 0; r < debts.size(); ++r) {
    if (!of_activity(debts, r, a)) continue;
    previous += debts.number(r, "I9R_2");
    current += debts.number(r, "I9R_3");
    paid += debts.number(r, "I9R_4");
  }
  section::open_tag("dividas");
  put_attr(out, "tipoItens", kRuralDebtKind);
  put_attr(out, "totalAnterior", money_or_empty(tax::cents(previous)));
  put_attr(out, "totalAtual", money_or_empty(tax::cents(current)));
  put_attr(out, "valorPagamentoAnual", money_or_empty(tax::cents(paid)));
  out += '>';
  for (std::size_t r = 0; r < debts.size(); ++r) {
    if (!of_activity(debts, r, a) || debts.text(r, "I9R_1").empty()) continue;
    section::open_tag("item");
    put_attr(out, "contraidasAteExercicioAnterior", money_or_empty(debts.number(r, "I9R_2")));
    put_attr(out, "contraidasAteExercicioAtual", money_or_empty(debts.number(r, "I9R_3")));
    put_attr(out, "discriminacao", free_text(debts.text(r, "I9R_1")));
    put_attr(out, "valorPagamentoAnual", money_or_empty(debts.number(r, "I9R_4")));
    out += "/>";
  }
  section::close_tag("dividas");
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
  section::open_tag(wrapper);
  out += '>';
  if (!DADO_ATIV(d, a)) return false;
  section::close_tag(wrapper);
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
    section::open_tag("item");
    put_attr(out, "codigo", code == 0 ? "\"99\"" : POEASPAS(STR(code, 3), 0, 2));
    put_attr(out, "discriminacao", free_text(b.text(r, "I8R_1")));
    put_attr(out, "indice", whole(b.number(r, "ITEM")));
    put_attr(out, "nomePais",
             abroad ? free_text(country + " - " + d.countries.name(country)) : "\"105 - Brasil\"");
    put_attr(out, "pais", abroad ? text_value(country) : "\"105\"");
    put_attr(out, "valorExercicioAnterior", money_or_empty(b.number(r, "I8R_2")));
    put_attr(out, "valorExercicioAtual", money_or_empty(b.number(r, "I8R_5")));
    out += "/>";
    append_when_long();
  }
}

}  // namespace

bool write_rural_activity() {
  std::string& out = export_work().TXTDECL;
  section::open_tag("atividadeRural");
  put_attr(out, "ultimoIndiceGerado", kEmptyValue);
  out += '>';
  if (ALLTRIM(declaration().text("TEMRURAL")) != "S") {
    ZUTVAZIO("S", false);
    ZUTVAZIO("N", false);
    section::open_tag("bens");
    put_attr(out, "tipoItens", kRuralAssetKind);
    zero_totals(out, {"totalAnterior", "totalAtual"});
    put_attr(out, "ultimoIndiceGerado", kEmptyValue);
    out += "/>";
    section::close_tag("atividadeRural");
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
  section::open_tag("bens");
  put_attr(out, "tipoItens", kRuralAssetKind);
  const double last_item = assets.size() == 0 ? 0 : assets.number(assets.size() - 1, "ITEM");
  put_attr(out, "ultimoIndiceGerado", CONVNRO(last_item, 0, 3));
  out += '>';
  BENS_RURAL(d, "S");
  BENS_RURAL(d, "N");
  section::close_tag("bens");
  section::close_tag("atividadeRural");
  return true;
}

}  // namespace kv
