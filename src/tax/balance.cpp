// The cash balance of receipts against uses and its detail lists.
#include "tax/balance.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "dbf/table.h"
#include "dbf/workspace.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "rt/vars.h"
#include "storage/catalogue.h"
#include "storage/tables.h"
#include "tax/calc.h"
#include "tax/values.h"

namespace kv {
namespace {

using namespace tax;

// Floor applied by VE_SALDO to the stored and returned balance. There is no matching ceiling, and
// RECEITA and DESPESA are stored without this limit.
constexpr double kLowestBalance = -99999999.99;

// Gives an empty string when the variable is missing or is not text, so callers need no check of
// their own. A label built from it is then just "20".
std::string two_digit_year(std::string_view name) {
  const Value* v = RT().vars.find(name);
  return v && v->is_text() ? TRIM(v->as_text()) : std::string();
}

// The deductions the balance counts as uses, by form.
double deductions_used() {
  // Outside the complete form, SO_SIMPLES decides between the standard deduction and the itemised
  // figures; the two are never added together. deductions_list makes the same choice, so change
  // both together.
  if (!complete_form()) {
    if (is("SO_SIMPLES", "S")) return num(var::DESPADRAO) + num("DESPSIMP");
    return num("DESPDECLA") + num(var::I13_09) + num(var::I13_18);
  }
  // Differs from the itemised sum above by I13_12 alone, the dependants' deduction, which
  // deductions_list also shows just for the complete form.
  return num("DESPDECLA") + num(var::I13_09) + num(var::I13_12) + num(var::I13_18);
}

// Appends rows to a vector owned by the caller, which must outlive the Lister. The list functions
// share it so that filtering of zeros, rounding and percentages are the same everywhere.
struct Lister {
  std::vector<DetailRow>& rows;
  // Read once at construction, as the bases of the percentages. VE_SALDO stores both variables, so
  // it has to run before a list is built for the shares to match the current balance.
  double receipts = num(var::RECEITA), uses = num(var::DESPESA);
  // Adds a row; zero amounts only when asked.
  void add(std::string_view utf8, double amount, bool use = false, bool keep_zero = false) {
    add_cp850(cp850(utf8), amount, use, keep_zero);
  }
  // The same with a text already in the program's code page (a description of a row).
  void add_cp850(std::string text, double amount, bool use = false, bool keep_zero = false) {
    // Only an exact zero is dropped; a negative amount still makes a row, which POERESTO relies on
    // for NCORRETOR.
    if (amount == 0 && !keep_zero) return;
    // A use gets two shares, an entry gets one. With receipts of 1000 and uses of 500, a use of
    // 250 shows 25% of receipts and 50% of uses; an entry of 250 shows 25% and 0.
    DetailRow r{std::move(text), cents(amount), cents(DIV(amount, receipts) * 100),
                use ? cents(DIV(amount, uses) * 100) : 0};
    rows.push_back(std::move(r));
  }
  // Pushes the row directly because add would drop its zero amount.
  void blank() { rows.push_back(DetailRow{}); }
};

// The total is read from I13_08, not summed from the rows above it, so it follows that variable
// even if a row is added or removed here.
void taxable_list(Lister& l) {
  l.add("Recebido de P.Jurídica pelo Titular ", num(var::I13_01));
  l.add("Recebido de P.Jurídica pelo Dependente", num(var::I13_02));
  l.add("Rec. P.Física pelo Titular ", num(var::I13_03));
  l.add("Recebido de P.Física pelo Dependente", num(var::I13_04));
  l.add("Recebido do Exterior pelo Titular ", num(var::I13_49));
  l.add("Recebido do Exterior pelo Dependente", num(var::I13_50));
  l.add("Acumulado do Titular ", num(var::I13_05));
  l.add("Acumulado do Dependente", num(var::I13_06));
  l.add("Resultado Tributável da Atividade Rural", num(var::I13_07));
  l.add("Total dos Rendimentos Tributáveis", num(var::I13_08));
}

// The names are matched to the I3_ family by position: kNames[k - 1] labels member k. Inserting or
// reordering a name shifts the labels of those after it, and the loop limit must follow the
// array's length.
void exempt_list(Lister& l) {
  static constexpr std::string_view kNames[] = {"Bolsa de Estudo ",
                                                "Capital ou Prêmio de seguro pago",
                                                "Indenizações p/rescisão ou acidentes",
                                                "Valores isentos no ganho de capital",
                                                "Lucros e dividendos recebidos",
                                                "Parcela isenta aposentad. Maior 65 anos",
                                                "Pensão,aposentadoria por moléstia grave",
                                                "Rendimentos de caderneta de poupança",
                                                "Rendimentos de Sócio de ME ou EPP",
                                                "Transf. patrimonial, doações, heranças",
                                                "Parcela isenta da atividade rural",
                                                "IR de anos anteriores compensado",
                                                "75% de rend. recebido por servidor exter.",
                                                "Incorporação de reservas ao capital",
                                                "Bolsa de Estudo medico residente",
                                                "Beneficios indiretos voluntario FIFA",
                                                "Transf. patrimonial, dissolucao casamento",
                                                "Ganho liquido na bolsa até 20 mil",
                                                "Ganho liquido em ouro  até 20 mil",
                                                "Recuperacao de prejuizos em R.Variavel",
                                                "Rendimentos brutos ate 60% - carga",
                                                "Rendimentos brutos ate 40% - transporte",
                                                "Restituicao do IR de anos anteriores",
                                                "Outros isentos",
                                                "Juros RRA",
                                                "Pensão Alimenticia"};
  bool any = false;
  for (int k = 1; k <= 26; ++k) {
    const double amount = num(family_name("I3_", k));
    // Stricter than the filter in Lister::add: negative amounts are left out as well as zeros.
    if (amount <= 0) continue;
    l.add(kNames[k - 1], amount);
    any = true;
  }
  // The total comes from I13_44 and not from the loop, which just records whether a row was
  // listed.
  if (any) l.add("Total dos rendimentos isentos", num(var::I13_44));
}

// Building this list changes program variables. I13_34A and I13_34B are cleared before FI1_T runs
// and read after it, so the order of these three calls must stay.
void exclusive_list(Lister& l) {
  put(var::I13_34A, 0);
  put(var::I13_34B, 0);
  FI1_T(0);
  static constexpr std::string_view kNames[] = {"Décimo terceiro salário (do Titular) ",
                                                "Ganhos de capital na alienação de bens",
                                                "",
                                                "Rendimentos de aplicações financeiras ",
                                                "Recebido acumulado pelo titular       ",
                                                "13ro Salário recebido pelos dependentes",
                                                "Recebido acumulado pelos dependentes  ",
                                                "Juros sobre capital próprio          ",
                                                "Participacao nos lucros              ",
                                                "Outros ",
                                                "Ganhos em Bens/aplic.moedas estrangeira",
                                                "Ganhos na alienação de moedas especie"};
  double total = 0;
  for (int k = 1; k <= 12; ++k) {
    // The third name is an empty placeholder that keeps kNames[k - 1] aligned with the member
    // number.
    if (k == 3) continue;
    double amount = num(family_name("I4_", k));
    // The test comes before the two additions, so they raise a row that already has a positive
    // amount but never create one: 100 in the fifth member with 500 in I13_34A gives a row of 600.
    if (amount <= 0) continue;
    if (k == 5) amount += num(var::I13_34A);
    if (k == 7) amount += num(var::I13_34B);
    l.add(kNames[k - 1], amount);
    total += amount;
  }
  // Testing the rows works because balance_detail hands over an empty vector; this total, unlike
  // the exempt one, is summed in the loop.
  if (!l.rows.empty()) l.add("Total do rendimento tributado na fonte", total);
}

void variable_income_list(Lister& l) {
  static constexpr std::string_view kMonthNames[] = {
      "Janeiro", "Fevereiro", "Março",    "Abril",   "Maio",     "Junho",
      "Julho",   "Agosto",    "Setembro", "Outubro", "Novembro", "Dezembro"};
  double gains = 0, losses = 0;
  each_row(table::gains, [&](const CopyRow& row) {
    // Type 4 rows belong to this list; capital_gain_list reads the same table and skips them, so
    // no row is counted in both.
    if (row.num("TIPO_BEM") != 4) return;
    const int line = static_cast<int>(row.num("RVAR_NRO"));
    const std::string kind = row.txt("DAY_TRADE");
    std::string label;
    // Three combinations of line and DAY_TRADE are listed. Other rows leave the callback here and
    // add nothing to the totals either.
    if (line == 14 && kind == "1")
      label = " Acoes Comum";
    else if (line == 14 && kind == "2")
      label = " Acoes DTrade";
    else if (line == 1 && kind == "3")
      label = " FII/FIAGRO";
    else
      return;
    for (int m = 1; m <= 12; ++m) {
      const double result = row.num(family_name("REC_MES", m));
      if (result == 0) continue;
      const std::string month(kMonthNames[m - 1]);
      // Losses are stored as negative results and shown as positive uses: -150 in March becomes a
      // "Prejuízo" row of 150 and adds 150 to losses.
      if (result < 0) {
        l.add("Prejuízo no mês " + month + label, -result, true);
        losses += -result;
      } else {
        l.add("Lucro no mês " + month + label, result);
        gains += result;
      }
    }
  });
  if (l.rows.empty()) return;
  l.blank();
  // Once a month has been listed both totals appear, even when one of them is zero.
  l.add("Total Ganho na Renda Variável", gains, false, true);
  l.add("Total Prejuízo na Renda Variável", losses, true, true);
}

// A capital gain of the year as the detail of the balance reads it.
struct Gain {
  // BEM_NRO, the key by which the cost rows find their gain.
  int number = 0;
  std::string description;
  // Flags read from text columns; together they choose the cost formula for costs dated outside
  // the base year.
  bool instalments = false, bought_in_instalments = false, exchange = false, difference = false;
  // For a sale in instalments, collected takes the place of sale as the amount that entered.
  double sale = 0, collected = 0, current_cost = 0, brokerage = 0;
};

// Works in two passes over two tables: the gains are gathered first, because each cost row needs
// the flags and values of its gain. Rows then come out as entries, costs of the year, brokerage,
// costs written off, and the exemption summary.
void capital_gain_list(Lister& l) {
  // The stored year has two digits: "24" gives 2024.
  const int base_year = 2000 + static_cast<int>(VAL(two_digit_year("CANOANTER")));
  std::vector<Gain> gains;
  each_row(table::gains, [&](const CopyRow& row) {
    if (row.num("TIPO_BEM") == 4) return;
    const Date sold = row.date("DATA_ALI");
    // Sales of earlier years stay in; undated sales and those after the base year are left out.
    // With base year 2024, a sale of 2023 is kept and one of 2025 is not.
    if (sold.empty() || YEAR(sold) > base_year) return;
    Gain g;
    g.number = static_cast<int>(row.num("BEM_NRO"));
    g.description = row.txt("ESPC_BEM");
    g.instalments = row.txt("VEN_PRAZO") == "S";
    g.bought_in_instalments = row.txt("PARCOMPRA") == "S";
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // text after "Permuta" does not matter.
    g.exchange = row.txt("NATUOPER").rfind("Permuta", 0) == 0;
    g.difference = row.txt("FOIDIFE") == "S";
    g.sale = row.num("VAL_ALI");
    g.collected = row.num("VAL_RECOL");
    g.current_cost = row.num("CUS_ATUAL");
    if (g.instalments) {
      // An instalment sale carries its brokerage in twelve monthly columns; other sales take the
      // difference of two columns below.
      for (int m = 1; m <= 12; ++m) g.brokerage += row.num(family_name("VAL_COR", m));
    } else {
      g.brokerage = row.num("VAL_CORR") - row.num("CORR_ANTE");
    }
    // The conversion by DOLARVEN comes before the rounding, so the product is rounded once, in the
    // converted currency.
    if (row.num("TIPO_BEM") == 2 && row.txt("BEMBRASIL") == "N") g.brokerage *= row.num("DOLARVEN");
    g.brokerage = cents(g.brokerage);
    gains.push_back(std::move(g));
  });
  // Returns the first gain with the number, or null. The pointers point into the vector, which no
  // longer grows after the pass above.
  const auto gain_of = [&](int number) -> const Gain* {
    for (const Gain& g : gains)
      if (g.number == number) return &g;
    return nullptr;
  };
  // Cuts by bytes and leaves shorter text whole. It is meant for text already in the program's
  // code page; UTF-8 text could be split inside a character.
  const auto left = [](const std::string& text, std::size_t n) {
    return text.substr(0, std::min(n, text.size()));
  };

  double entries = 0;
  for (const Gain& g : gains) {
    const double amount = g.instalments ? g.collected : g.sale;
    l.add_cp850(left(g.description, 40), amount);
    entries += amount;
  }
  if (!gains.empty()) {
    l.add("Total das entradas no Ganho de Capital", entries, false, true);
    l.blank();
  }
  // Costs paid in the year, and costs of other years written off with the sale.
  double year_costs = 0, written_off = 0;
  std::vector<DetailRow> earlier;
  // Costs of both kinds arrive mixed in table order, but the written-off ones must appear after
  // the totals of the year. They collect here, with the same percentage bases, until they are
  // moved into the list.
  Lister older{earlier, l.receipts, l.uses};
  each_row(table::gain_costs, [&](const CopyRow& row) {
    const Gain* g = gain_of(static_cast<int>(row.num("BEM_NRO")));
    // A cost whose gain was filtered out above is ignored.
    if (!g) return;
    const Date when = row.date("DATA_CUST");
    const std::string label = left(g->description, 26) + " Em " + DTOC(when);
    const int kind = static_cast<int>(row.num("TIPO_OPER"));
    // Costs of the base year count in full as paid: kind 0 at its recorded value, kind 3 as
    // quantity times weighted cost. Other kinds are skipped.
    if (!when.empty() && YEAR(when) == base_year) {
      double cost;
      if (kind == 0)
        cost = row.num("VALOR_CUST");
      else if (kind == 3)
        cost = cents(row.num("MOV_ACAO") * row.num("CM_PONDER"));
      else
        return;
      l.add_cp850(label, cost, true);
      year_costs += cost;
      return;
    }
    // Reached by costs with another year or no date; just kind 0 is written off.
    if (kind != 0) return;
    double cost = 0;
    // An exchange writes off nothing. A sale paid at once writes off the full cost. An instalment
    // sale writes off the share collected: cost 60000, sale 200000 and collected 50000 give 15000.
    // With the difference flag, and no purchase in instalments, the cost equals the amount
    // collected.
    if (g->exchange)
      cost = 0;
    else if (!g->instalments)
      cost = g->bought_in_instalments ? row.num("VALOR_CUST") : g->current_cost;
    else if (g->bought_in_instalments)
      cost = cents(DIV(row.num("VALOR_CUST"), g->sale) * g->collected);
    else
      cost = g->difference ? g->collected : cents(DIV(g->collected, g->sale) * g->current_cost);
    older.add_cp850(label, cost, true);
    written_off += cost;
  });
  double brokerage = 0, last_brokerage = 0;
  for (const Gain& g : gains) {
    l.add_cp850("Corretagem " + left(g.description, 16), g.brokerage, true);
    brokerage += g.brokerage;
    last_brokerage = g.brokerage;
  }
  // Without gains no cost row can have matched, so the list stays empty instead of showing zero
  // totals.
  if (gains.empty() && year_costs == 0 && written_off == 0) return;
  l.add("Total da corretagem", brokerage, true, true);
  l.add("Total do custo no ano dos Bens Vendidos", year_costs + brokerage, true, true);
  l.blank();
  // The held-back rows go in here, directly above their own total.
  for (DetailRow& r : earlier) l.rows.push_back(std::move(r));
  l.add("Total do custo dos Bens Baixados", written_off, true, true);
  // A separator row; its zero amount needs keep_zero to be shown.
  l.add("-------------------------------", 0, false, true);
  const double small = num("I3_04GCPVC"), only_home = num("I3_04UNICC"),
               reduction = num("I3_04REDUC"), taxed = num("I4_02");
  l.add("Bens de pequeno valor", small, false, true);
  l.add("Venda do único imóvel nos últimos 5 anos", only_home, false, true);
  l.add("Valor da redução na venda de imóveis", reduction, false, true);
  l.add("Valor tributado na alienação de Bens", taxed, false, true);
  l.add("Total Abatimento de Isentos e Tributado", small + only_home + reduction + taxed, false,
        true);
  l.add("Valor a receber no Ganho de capital", num(var::VALFUTUR) + last_brokerage, false, true);
}

// The spouse's form in CONJPAD chooses the rows: the simplified one shows tax withheld and Carnê
// Leão separately. With neither form the list stays empty, without even the total.
void spouse_list(Lister& l) {
  const std::string form = txt(var::CONJPAD);
  if (complete_form(form)) {
    l.add("+ Base de cálculo", num(var::I13_1C));
    l.add("+ Rendimentos Isentos e Não Tributados", num(var::I13_2C));
    l.add("+ Rendimentos Tributados na fonte", num(var::I13_3C));
    l.add("- Total dos impostos pagos", num(var::I13_4C));
  } else if (simplified_form(form)) {
    l.add("+ Base de cálculo", num(var::I13_1C));
    l.add("+ Rendimentos Isentos e Não Tributados", num(var::I13_2C));
    l.add("+ Rendimentos Tributados na fonte", num(var::I13_3C));
    l.add("- Impostos retido na Fonte Tit e Depen", num(var::I13_4C));
    l.add("- Carnê Leão - I.Complementar", num(var::I13_5C));
  } else {
    return;
  }
  l.add("Total rendimento oficial do conjuge", num(var::I9_2), false, true);
  if (num(var::I9_3) != 0) {
    // A heading without an amount, pushed directly, so it must do the code page conversion that
    // add would have done.
    l.rows.push_back(DetailRow{cp850("Outras rendas do cônjuge")});
    l.add("Saldo no balanço do cônjuge", num(var::I9_3));
    l.add("Diferença entre Rendimento e Saldo", num(var::I9_3) - num(var::I9_2), false, true);
  }
}

void patrimony_list(Lister& l) {
  // Both calls come before the reads below, so the figures are taken as these calls leave them.
  FI7_T();
  FI8_T();
  const std::string base = "20" + two_digit_year("CANOANTER"),
                    before = "20" + two_digit_year("CANOANTES");
  // The suffix 1 marks the base year and 0 the year before; a is assets, d is debts.
  const double a1 = num(var::I13_40), a0 = num(var::I13_39), d1 = num(var::I13_42),
               d0 = num(var::I13_41), paid = num(var::I13_51);
  l.add(" Valor dos Bens declarado em " + base + " (+)", a1, false, true);
  l.add(" Valor das Dívidas declarado em " + before + " (-)", d0, false, true);
  l.add(" Valor dos Bens declarado em " + before + " (+)", a0, false, true);
  l.add(" Valor das Dívidas declarado em " + base + " (=)", d1, false, true);
  l.add(" Variação nos Bens ", a1 - a0, false, true);
  l.add(" Variação nas Dívidas", d0 - d1, false, true);
  // A falling debt counts as growth. Assets from 250000 to 300000, debts from 60000 to 40000 and
  // 5000 in I13_51 give 50000 + 20000 - 5000 = 65000.
  l.add(" Variação Patrimonial total", a1 + d0 - a0 - d1 - paid, false, true);
}

void taxes_list(Lister& l) {
  double total = 0;
  // Shows and sums the same variable in one step, so the total cannot drift from the rows.
  const auto tax = [&](std::string_view name, std::string_view field) {
    l.add(name, num(field), true);
    total += num(field);
  };
  tax("Imposto retido do Titular", "I13_27");
  tax("Imposto retido do Dependente", "I13_28");
  tax("Carnê Leão do Titular ", "I13_29");
  tax("Carnê Leão do Dependente", "I13_30");
  tax("Imposto complementar ", "I13_31");
  tax("Imposto Pago no Exterior", "I13_32");
  tax("Imposto Lei 11.033/2004", "I13_33");
  tax("Imposto retido RRA     ", "I13_34");
  tax("Impostos Sobre Ganho de Capital", "I13_46");
  tax("Impostos Pagos na Renda Variável", "I13_47");
  tax("Day trade e Lei 11.033 Retido na Fonte", "I13_48");
  if (!l.rows.empty()) l.add("Total dos Impostos pagos no Ano", total, true);
}

void deductions_list(Lister& l) {
  double total = 0;
  const auto use = [&](std::string_view name, double amount) {
    l.add(name, amount, true);
    total += amount;
  };
  if (!complete_form() && is("SO_SIMPLES", "S")) {
    use("Valor do abatimento Padrão", num(var::DESPADRAO));
    // POERESTO appends to this same vector and returns the running total, which must replace the
    // local one. Kind 2 leaves out the instruction, medical, alimony and incentive rows, since the
    // standard deduction is used here.
    total = POERESTO(l.rows, total, 2);
  } else {
    use("Contribuição previdenciária Oficial", num(var::I13_09));
    use("Contribuição previdenciária RAA", num(var::I13_10));
    use("Contribuição previdenciária Privada", num(var::I13_11T));
    use("Livro Caixa", num(var::I13_18));
    if (complete_form()) use("Abatimento com Dependentes", num(var::I13_12));
    total = POERESTO(l.rows, total, 1);
  }
  // Tested after POERESTO, so rows added there alone are enough to bring up the total.
  if (!l.rows.empty()) l.add("Total das despesas declaradas", total, true);
}

}  // namespace

// Takes the sum of the monthly amounts for twelve months: 100.10 becomes 1201.20. VE_SALDO reads
// DESPNAO without calling this, so call it first when the expenses have changed.
double TOTALDESP() {
  double monthly = 0;
  each_row(table::living_expenses, [&](const CopyRow& row) { monthly += row.num("VALODESP"); });
  put(var::DESPNAO, cents(monthly * 12));
  return num(var::DESPNAO);
}

// Leaves its results in NREC, RECEITA, DESPESA and SALDO as well as returning the balance; the
// detail lists depend on the second and third.
double VE_SALDO() {
  const double spouse = num(var::I9_2);
  // The part of I9_3 beyond the official income; negative when I9_3 is the smaller. Added to
  // spouse in the receipts, it brings them to I9_3.
  const double spouse_rest = cents(num(var::I9_3) - spouse);
  put(var::NREC, spouse_rest);
  // Runs after NREC is stored and before I13_08 is read for the receipts.
  FI13_08();
  // ISENTNAO, I4_03 and I3_20 are taken off amounts that are added elsewhere in the sum. VALFUTUR
  // counts unless SOMAG is "N".
  const double receipts = spouse + spouse_rest + num(var::I10_2) + num(var::EMPREST) +
                          num(var::EMPRUR) + num(var::OUTREC) + num(var::ENTRADGP) -
                          num(var::ISENTNAO) + num(var::EXGSUSP) + num(var::I13_08) +
                          num(var::I13_44) + num(var::I13_45) - num(var::I4_03) +
                          (num(var::LUCRRVA) - num(var::I3_20)) +
                          (is(var::SOMAG, "N") ? 0 : num(var::VALFUTUR)) + num(var::I13_34);
  const double uses = num(var::IMPOANTER) + num(var::I13_35) + num(var::I13_46) + num(var::I13_47) +
                      num(var::I13_48) + num(var::I10_1) + num(var::AMORUR) + num(var::PREJRVA) +
                      num(var::PREJVEN1) + num(var::PREJRUR) + num(var::DESPNAO) +
                      num(var::OUTRDES) + num(var::CUSTOANO) + num(var::CUSTOANT) +
                      deductions_used();
  put(var::RECEITA, cents(receipts));
  put(var::DESPESA, cents(uses));
  // Rounded after the subtraction, from the full sums and not from the two rounded figures stored
  // above.
  double balance = cents(receipts - uses);
  if (balance < kLowestBalance) balance = kLowestBalance;
  put(var::SALDO, balance);
  return balance;
}

// Continues a list begun by the caller: adds rows to it and returns the given total plus the
// amounts used here. Amounts of zero leave no row.
double POERESTO(std::vector<DetailRow>& rows, double total, int kind) {
  Lister l{rows};
  const auto use = [&](std::string_view name, double amount) {
    l.add(name, amount, true);
    total += amount;
  };
  if (kind == 1) {
    use("Despesas com instrução", num(var::I13_13T));
    use("Despesas médicas e/ou hospitalares", num(var::I13_14) + num("I13_14D"));
    use("Pensão alimentícia judicial", num(var::I13_15));
    use("Pensão alimentícia Cartório", num(var::I13_16));
    use("Pensão alimentícia RAA", num(var::I13_17));
    use("Doações e incentivos a cultura", num(var::I13_22T));
    use("Doações e incentivos a criança", num("I13_22C"));
  }
  use("Doações a Partidos/Candidatos Políticos", num(var::NPARTIDO));
  use("Advogados, Engenheiros etc", num(var::NADVOGADO));
  use("Aluguéis e Arrendamentos rurais", num(var::NALUGUEL));
  use("Outros", num(var::NOUTROS));
  use("Doações em espécie ou Bens", num(var::NDOABENS));
  // A negative value lowers the total: -300 gives a row of -300 and takes 300 off. Zero or
  // positive values are not listed.
  if (num("NCORRETOR") < 0) use("Pagamentos de corretagem ja computado", num("NCORRETOR"));
  use("Administrador de Imoveis ", num("NADMINS"));
  use("Valor usado para ajustes no caixa", num(var::NAJUSTE));
  return cents(total);
}

// Each call starts from an empty vector, which the lists need for their tests of empty rows. Lists
// 3 and 7 also update program variables.
std::vector<DetailRow> balance_detail(int list) {
  std::vector<DetailRow> rows;
  Lister l{rows};
  switch (list) {
    case 1: taxable_list(l); break;
    case 2: exempt_list(l); break;
    case 3: exclusive_list(l); break;
    case 4: variable_income_list(l); break;
    case 5: spouse_list(l); break;
    case 6: capital_gain_list(l); break;
    case 7: patrimony_list(l); break;
    case 8: taxes_list(l); break;
    case 9: deductions_list(l); break;
    // An unknown list number gives an empty result, not an error.
    default: break;
  }
  return rows;
}

}  // namespace kv
