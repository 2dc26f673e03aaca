// Declaration document, the income sections after the company income: income from
// individuals of the holder and of the dependants with their monthly sums and monthly
// accounts (rendPFTitular, rendPFDependente), income received cumulatively (rendAcm),
// exempt income (rendIsentos) and income taxed exclusively at source
// (rendTributacaoExclusiva), with their detail tables built from the income rows.
#include <algorithm>
#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

#include "export/doc_identification.h"
#include "export/document.h"
#include "export/writer.h"
#include "rt/date.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/picture.h"
#include "rt/text.h"
#include "storage/tables.h"
#include "storage/value_writers.h"
#include "tax/values.h"
#include "toolkit/messages.h"

namespace kv {
namespace {

using tax::CopyRow;
using tax::each_row;
using tax::num;
using tax::txt;

// The CPF that stands for "all dependants together" in the monthly sums.
constexpr std::string_view kAllDependants = "99999999999";

// Month element names of the document, and the month names its monthly accounts show.
constexpr std::array<std::string_view, 12> kMonthElements = {
    "janeiro", "fevereiro", "marco",    "abril",   "maio",     "junho",
    "julho",   "agosto",    "setembro", "outubro", "novembro", "dezembro"};
constexpr std::array<std::string_view, 12> kMonthNames = {
    "Janeiro", "Fevereiro", "Marco",    "Abril",   "Maio",     "Junho",
    "Julho",   "Agosto",    "Setembro", "Outubro", "Novembro", "Dezembro"};

using section::Element;

std::string month_suffix(int month) { return PADL(std::to_string(month), 2, '0'); }

// ---- monthly sums of income from individuals

// The two tables of monthly sums: rows 0 to 11 are the months, row 12 the year total.
struct MonthlySums {
  enum Column { abroad, cash_book, dependants, social_security, alimony, darf_paid, due, kColumns };
  enum Income { work, rent, other, kIncomes };
  static constexpr int kYear = 12;
  std::array<std::array<double, kColumns>, 13> first{};
  std::array<std::array<double, kIncomes>, 13> second{};

  void add(int month, Column c, double v) {
    first[month - 1][c] += v;
    first[kYear][c] += v;
  }
  void add(int month, Income i, double v) {
    second[month - 1][i] += v;
    second[kYear][i] += v;
  }
  double year(Column c) const { return first[kYear][c]; }
  double year(Income i) const { return second[kYear][i]; }
  bool any_year_total() const {
    for (const double v : first[kYear])
      if (v > 0) return true;
    for (const double v : second[kYear])
      if (v > 0) return true;
    return false;
  }
};

// Whose income a set of monthly sums gathers: the holder (blank CPF), one dependant, or
// all dependants together (kAllDependants).
struct Person {
  std::string flag;  // "S" holder, "N" dependant
  std::string cpf;
  bool holder() const { return flag == "S"; }
  bool all_dependants() const { return cpf == kAllDependants; }
};

// An income row of the person: the holder flag I1_11 decides the side ("N" a dependant's,
// anything else the holder's, as the tax engine counts them); one dependant's rows also
// carry his CPF in I1_8.
bool person_income_row(const CopyRow& row, const Person& p) {
  const bool dependants_row = row.txt("I1_11") == "N";
  if (p.holder()) return !dependants_row;
  return dependants_row && (p.all_dependants() || row.txt("I1_8") == p.cpf);
}
// A monthly carnê-leão row of the person: blank CPFDEPEN for the holder.
bool person_carne_row(const CopyRow& row, const Person& p) {
  const std::string who = row.txt("CPFDEPEN");
  if (p.holder()) return who.empty();
  return p.all_dependants() ? !who.empty() : who == p.cpf;
}

// The income column of a type: "A" rent, "O" other, anything else work.
MonthlySums::Income income_of_type(std::string_view type) {
  if (type == "A") return MonthlySums::rent;
  if (type == "O") return MonthlySums::other;
  return MonthlySums::work;
}
// Where an income row from individuals goes: its own type, else work when it names its
// payer, else the declaration's default type.
MonthlySums::Income income_of_row(const CopyRow& row) {
  const std::string type = row.txt("I1_41");
  if (!type.empty()) return income_of_type(type);
  if (!row.txt("I1_3").empty()) return MonthlySums::work;
  return income_of_type(txt(var::TIPO_PF));
}

int carne_mode() { return static_cast<int>(num(var::CAL_AUTO)); }

// The month's dependants' deduction: the dependants counted times the monthly amount per
// dependant, in cents, so that deductions typed to the cent compare equal to it.
double dependants_deduction() {
  const ArrayRef per = array_value(var::NVALDEPEN);
  const double each = per && !per->empty() && (*per)[0].is_number() ? (*per)[0].as_number() : 0;
  return tax::cents(export_work().NQT_DEPEND * each);
}

// One income row into the sums (carnê-leão modes 1 and 3).
void SOMAPF(MonthlySums& s, int mode, const CopyRow& row) {
  const std::string kind = row.txt("I1_1");
  auto add = [&](int month, double v) {
    if (kind == "P") s.add(month, MonthlySums::social_security, v);
    if (kind == "E") s.add(month, MonthlySums::abroad, v);
    if (kind == "L") s.add(month, MonthlySums::cash_book, v);
    if (kind == "F") s.add(month, income_of_row(row), v);
  };
  if (kind != "P" && kind != "E" && kind != "L" && kind != "F") return;
  // In the cash-book mode the posted amounts of individuals and of the cash book fall in
  // the month of their posting date; everything else is kept month by month.
  if (mode == 3 && (kind == "L" || kind == "F")) {
    const int month = MONTH(row.date("DT_LC"));
    if (month >= 1 && month <= 12) add(month, row.num("I1_4"));
    return;
  }
  for (int m = 1; m <= 12; ++m) add(m, row.num("I1_4" + month_suffix(m)));
}

// One monthly carnê-leão row into the sums (modes 2 and 4).
void SOMAPF2(MonthlySums& s, const CopyRow& row) {
  const double d = dependants_deduction();
  const MonthlySums::Income by_default = income_of_type(txt(var::TIPO_PF));
  for (int m = 1; m <= 12; ++m) {
    const std::string mm = month_suffix(m);
    s.add(m, by_default, row.num("I2_1" + mm));
    s.add(m, MonthlySums::abroad, row.num("I2_2" + mm));
    s.add(m, MonthlySums::cash_book, row.num("I2_3" + mm));
    // The deductions cover the dependants first; what passes them is social security.
    const double deductions = row.num("I2_4" + mm);
    if (deductions >= d) {
      s.add(m, MonthlySums::dependants, d);
      s.add(m, MonthlySums::social_security, deductions - d);
    } else {
      s.add(m, MonthlySums::social_security, deductions);
    }
  }
}

// BUSRENDPF: the monthly sums of a person, and whether any year total is above zero.
MonthlySums BUSRENDPF(const Person& p, bool& any) {
  MonthlySums s;
  const int mode = carne_mode();
  if (mode == 1 || mode == 3) {
    each_row(table::income, [&](const CopyRow& row) {
      if (person_income_row(row, p)) SOMAPF(s, mode, row);
    });
  }
  if (mode == 2 || mode == 4) {
    each_row(table::carne_leao_months, [&](const CopyRow& row) {
      if (person_carne_row(row, p)) SOMAPF2(s, row);
    });
  }
  const bool paid_only = tax::flag("SO_REC");
  const double d = dependants_deduction();
  each_row(table::carne_leao_months, [&](const CopyRow& row) {
    if (!person_carne_row(row, p)) return;
    for (int m = 1; m <= 12; ++m) {
      const std::string mm = month_suffix(m);
      const double paid = row.num("I2_5" + mm), owed = row.num("I2_6" + mm);
      s.add(m, MonthlySums::due, owed);
      s.add(m, MonthlySums::darf_paid, paid_only ? paid : std::max(paid, owed));
      if (!p.all_dependants()) {
        s.first[m - 1][MonthlySums::dependants] = d;
        s.first[MonthlySums::kYear][MonthlySums::dependants] += d;
      }
    }
  });
  any = s.any_year_total();
  return s;
}

// The holder's alimony paid, month by month, from the alimony payments.
void add_alimony(MonthlySums& s) {
  each_row(table::payments, [&](const CopyRow& row) {
    const double code = row.num("I6_3");
    if (code < 30 || code > 34) return;
    for (int m = 1; m <= 12; ++m) s.add(m, MonthlySums::alimony, row.num("I6_4" + month_suffix(m)));
  });
}

// ---- the monthly accounts (contasAno)

// One account item of a month.
void account_item(const Person& p, int month, std::string_view beneficiary, std::string_view payer,
                  bool payer_is_beneficiary, double amount) {
  Element item("item");
  item.cpf("cpfBeneficiarioServico", beneficiary);
  item.cpf("cpfContribuinte", p.holder() ? declaration().cpf() : p.cpf);
  item.cpf("cpfTitularPagamento", payer);
  item.verbatim("dataMesAno", month_suffix(month) + "20" + txt("CANOATUAL"));
  item.verbatim("indBeneficiarioNaoPossuiCPF", "0");
  item.verbatim("indTitularEhBeneficiario", payer_is_beneficiary ? "1" : "0");
  item.verbatim("nomeMes", kMonthNames[month - 1]);
  item.money("valor", amount);
  item.close();
}

// The items of one month: the rows of income from work of the person (by month in mode
// 1, by posting date in mode 3), or the month's total alone in the other modes.
void account_items(const Person& p, int month, double total) {
  const int mode = carne_mode();
  if (mode != 1 && mode != 3) {
    account_item(p, month, "", "", true, total);
    return;
  }
  each_row(table::income, [&](const CopyRow& row) {
    // The accounts are the rows that the sums counted as work income.
    if (row.txt("I1_1") != "F" || !person_income_row(row, p)) return;
    if (income_of_row(row) != MonthlySums::work) return;
    double amount = 0;
    if (mode == 1) {
      amount = row.num("I1_4" + month_suffix(month));
    } else {
      if (MONTH(row.date("DT_LC")) != month || row.txt("TIPOCR") == "D") return;
      amount = row.num("I1_4");
    }
    if (amount == 0) return;
    const std::string beneficiary = row.txt("I1_40"), payer = row.txt("I1_3");
    account_item(p, month, beneficiary.empty() ? payer : beneficiary, payer,
                 beneficiary.empty() && !payer.empty(), amount);
  });
}

// PEGA_CLIENTES: the monthly accounts of a person.
void PEGA_CLIENTES(const Person& p, const MonthlySums& s) {
  Element contas_ano("contasAno");
  contas_ano.open();
  for (int m = 1; m <= 12; ++m) {
    const double work = s.second[m - 1][MonthlySums::work];
    Element tag(kMonthElements[m - 1]);
    tag.whole("nomeMes", m);
    tag.verbatim("tipoItens", "serpro.ppgd.irpf.rendpf.Conta");
    tag.money("totalRendTrabNaoAssPF", work);
    tag.open();
    if (work > 0) account_items(p, m, work);
    section::end(kMonthElements[m - 1]);
  }
  section::end("contasAno");
}

// ---- rendPFTitular and rendPFDependente

// The year totals of a person's income from individuals. The holder's carry his alimony
// and the dependants' count; the dependants' alimony is the holder's to declare.
void year_totals(Element& e, const MonthlySums& s, bool holder) {
  e.money("totalAlugueis", s.year(MonthlySums::rent));
  e.money("totalDarfPago", s.year(MonthlySums::darf_paid));
  e.zero("totalDependentes");
  e.money("totalExterior", s.year(MonthlySums::abroad));
  e.zero("totalImpostoPagoExteriorCompensar");
  e.money("totalLivroCaixa", s.year(MonthlySums::cash_book));
  if (holder) e.digits("totalNumDependentes", export_work().NQT_DEPEND);
  e.money("totalOutros", s.year(MonthlySums::other));
  if (holder)
    e.money("totalPensao", s.year(MonthlySums::alimony));
  else
    e.zero("totalPensao");
  e.money("totalPessoaFisica", s.year(MonthlySums::work));
  e.money("totalPrevidencia", s.year(MonthlySums::social_security));
}

// The twelve month elements of a person.
void month_elements(const MonthlySums& s, bool holder) {
  for (int m = 0; m < 12; ++m) {
    const auto& first = s.first[m];
    const auto& second = s.second[m];
    Element tag(kMonthElements[m]);
    tag.money("alugueis", second[MonthlySums::rent]);
    tag.money("carneLeao", first[MonthlySums::due]);
    tag.money("darfPago", first[MonthlySums::darf_paid]);
    tag.zero("dependentes");
    tag.money("exterior", first[MonthlySums::abroad]);
    tag.zero("impostoPagoCompensarExterior");
    tag.money("livroCaixa", first[MonthlySums::cash_book]);
    tag.verbatim("mes", "0");
    if (holder) tag.digits("numDependentes", export_work().NQT_DEPEND);
    tag.money("outros", second[MonthlySums::other]);
    if (holder)
      tag.money("pensao", first[MonthlySums::alimony]);
    else
      tag.zero("pensao");
    tag.money("pessoaFisica", second[MonthlySums::work]);
    tag.money("previdencia", first[MonthlySums::social_security]);
    tag.close();
  }
}

void write_holder_individual_income() {
  const Person holder{"S", ""};
  bool any = false;
  MonthlySums s = BUSRENDPF(holder, any);
  add_alimony(s);
  Element holder_income("rendPFTitular");
  holder_income.text("NITPISPASEP", txt(var::NIT_TIT));
  year_totals(holder_income, s, true);
  holder_income.verbatim("usouImportacaoCarneLeaoWeb", "0");
  holder_income.open();
  month_elements(s, true);
  PEGA_CLIENTES(holder, s);
  section::end("rendPFTitular");
}

void write_dependants_individual_income() {
  constexpr std::string_view kElement = "rendPFDependente";
  constexpr std::string_view kind = "serpro.ppgd.irpf.rendpf.ItemRendPFDependente";
  bool any = false;
  MonthlySums all;
  if (!export_work().dependants.empty())
    all = BUSRENDPF(Person{"N", std::string(kAllDependants)}, any);
  // Without income of the dependants the element is written empty, every total zero.
  if (!any) all = MonthlySums{};
  Element dependants_income(kElement);
  dependants_income.verbatim("tipoItens", kind);
  year_totals(dependants_income, all, false);
  dependants_income.verbatim("usouImportacaoCarneLeaoWeb", "0");
  if (!any) {
    dependants_income.close();
    return;
  }
  dependants_income.open();
  for (const ExportDependant& d : export_work().dependants) {
    const Person p{"N", TRIM(d.cpf)};
    bool own = false;
    const MonthlySums s = BUSRENDPF(p, own);
    if (!own) continue;
    Element item("item");
    item.cpf("cpf", d.cpf);
    item.zero("ValoresPreenchidos");
    item.open();
    Element rendimentos("rendimentos");
    rendimentos.text("NITPISPASEP", d.nit);
    year_totals(rendimentos, s, false);
    rendimentos.open();
    month_elements(s, false);
    if (s.year(MonthlySums::work) > 0) PEGA_CLIENTES(p, s);
    section::end("rendimentos");
    section::end("item");
  }
  section::end(kElement);
}

// ---- rendAcm

// The name of the person of the dependants' table with this CPF ("" when none).
std::string dependant_name(std::string_view cpf_stored) {
  std::string name;
  if (cpf_stored.empty()) return name;
  each_row(table::dependants, [&](const CopyRow& row) {
    if (name.empty() && row.txt("CPFDEPEN") == cpf_stored) name = row.txt("NOMEDEPEN");
  });
  return name;
}

void cumulative_item(const CopyRow& row, bool dependants) {
  Element item("item");
  item.money("contribuicaoPrevOficial", row.num("I1_6"));
  if (dependants) item.cpf("cpfDependente", row.txt("I1_8"));
  item.money("impostoDevidoRRA", row.num("I1_20"));
  item.money("impostoRetidoFonte", row.num("I1_5"));
  item.two_digits("mesRecebimento", row.txt("I1_36"));
  item.text("niFontePagadora", row.txt("I1_3"));
  item.free_text("nomeFontePagadora", row.txt("I1_2"));
  item.one_decimal("numMeses", row.num("I1_21"));
  item.verbatim("opcaoTributacao", row.txt("TIPOCR") == "S" ? "A" : "E");
  item.money("parcIsenta65Anos", row.num("I1_17"));
  item.money("pensaoAlimenticia", row.num("I1_12"));
  item.money("rendRecebidos", row.num("I1_4") + row.num("I1_17"));
  item.money("rendRecebidosInformado", row.num("I1_4"));
  item.money("valorJuros", row.num("I1_42"));
  item.open();
  const double alimony = row.num("I1_12");
  Element pensao_alimenticia_quadro_auxiliar("pensaoAlimenticiaQuadroAuxiliar");
  pensao_alimenticia_quadro_auxiliar.verbatim(
      "tipoItens", "serpro.ppgd.irpf.rendpf.ItemQuadroPensaoAlimenticia");
  pensao_alimenticia_quadro_auxiliar.money("totais", alimony);
  pensao_alimenticia_quadro_auxiliar.open();
  if (alimony > 0) {
    Element item2("item");
    item2.free_text("alimentando", dependant_name(row.txt("I1_22")));
    item2.money("valor", alimony);
    item2.close();
  }
  section::end("pensaoAlimenticiaQuadroAuxiliar");
  section::end("item");
}

// FAZ_ACUMULADO: the totals and items of one side's cumulative income. The side's rows
// are marked in NEW1 (every other row unmarked), and the items are the marked rows.
void FAZ_ACUMULADO(Element& collection, int side) {
  const bool dependants = side == 2;
  // Sums by group: 0 adjustment (TIPOCR "S"), 1 exclusive.
  struct Group {
    double social_security = 0, due = 0, withheld = 0, alimony = 0, received = 0;
  } groups[2];
  double interest = 0, exempt65 = 0;
  each_row(table::income, [&](const CopyRow& row) {
    const bool marked = row.txt("I1_1") == "A" && (row.txt("I1_11") == "N") == dependants;
    row.put("NEW1", Value(marked));
    if (!marked) return;
    Group& g = groups[row.txt("TIPOCR") == "S" ? 0 : 1];
    g.social_security += row.num("I1_6");
    g.due += row.num("I1_20");
    g.withheld += row.num("I1_5");
    g.alimony += row.num("I1_12");
    g.received += row.num("I1_25");
    interest += row.num("I1_42");
    exempt65 += row.num("I1_17");
  });
  const Group& adj = groups[0];
  const Group& exc = groups[1];
  if (exc.due > 0)
    AVISOSN({"Confira no Rendimento Recebido Acumulado", "o valor do imposto devido no RRA"});
  collection.money("totaisContribuicaoPrevOficial", adj.social_security + exc.social_security);
  collection.money("totaisContribuicaoPrevOficialAjuste", adj.social_security);
  collection.money("totaisContribuicaoPrevOficialExclusiva", exc.social_security);
  collection.money("totaisImpostoDevidoRRA", exc.due);
  collection.money("totaisImpostoRetidoFonte", adj.withheld + exc.withheld);
  collection.money("totaisImpostoRetidoFonteAjuste", adj.withheld);
  collection.money("totaisImpostoRetidoFonteExclusiva", exc.withheld);
  if (!dependants) collection.money("totaisJuros", interest);
  collection.money("totaisPensaoAlimenticia", adj.alimony + exc.alimony);
  collection.money("totaisPensaoAlimenticiaAjuste", adj.alimony);
  collection.money("totaisPensaoAlimenticiaExclusiva", exc.alimony);
  collection.money("totaisRendRecebidos", adj.received + exc.received);
  collection.money("totaisRendRecebidosAjuste", adj.received);
  collection.money("totaisRendRecebidosExclusiva", exc.received);
  collection.open();
  if (adj.received + exc.received + exempt65 <= 0) return;
  each_row(table::income, [&](const CopyRow& row) {
    if (row.table().get("NEW1").as_logical()) cumulative_item(row, dependants);
  });
}

// ---- detail tables of exempt and exclusive income

// ENCHEQUADRO: one item for each company, dependant or cumulative income row whose field
// is above zero, in the layout of its detail table.
void ENCHEQUADRO(std::string_view field, int layout) {
  each_row(table::income, [&](const CopyRow& row) {
    const std::string kind = row.txt("I1_1");
    if ((kind != "J" && kind != "D" && kind != "A") || row.num(field) <= 0) return;
    // A cumulative-income row belongs to the side its holder flag names.
    const bool holder = kind == "J" || (kind == "A" && row.txt("I1_11") != "N");
    const std::string beneficiary = holder ? declaration().cpf() : row.txt("I1_8");
    const std::string_view type = holder ? "Titular" : "Dependente";
    const double value = row.num(field);
    auto common_tail = [&](Element& item) {
      item.verbatim("tipoBeneficiario", type);
      item.money("valor", value);
      if (field == "I1_17")
        item.money("valor13Salario", row.num("I1_43"));
      else
        item.zero("valor13Salario");
    };
    Element item("item");
    switch (layout) {
      case 1:
        item.text("cnpjEmpresa", row.txt("I1_3"));
        item.empty("codBem");
        item.cpf("cpfAlimentante", "");
        item.cpf("cpfBeneficiario", beneficiary);
        item.free_text("nomeFonte", row.txt("I1_2"));
        common_tail(item);
        break;
      case 2:
        item.empty("codBem");
        item.cpf("cpfBeneficiario", beneficiary);
        item.text("niDoadorEspolio", row.txt("I1_3"));
        item.free_text("nomeDoadorEspolio", row.txt("I1_2"));
        common_tail(item);
        break;
      case 4:
        item.empty("codBem");
        item.cpf("cpfBeneficiario", beneficiary);
        common_tail(item);
        break;
      case 5:
        item.text("cnpjEmpresa", row.txt("I1_3"));
        item.empty("codBem");
        item.cpf("cpfBeneficiario", beneficiary);
        item.free_text("descricaoRendimento", row.txt("I1_35"));
        item.free_text("nomeFonte", row.txt("I1_2"));
        item.verbatim("tipoBeneficiario", type);
        item.money("valor", value);
        item.money("valor13Salario", row.num("I1_43"));
        break;
      case 6:
        item.empty("codBem");
        item.cpf("cpfBeneficiario", beneficiary);
        item.text("niEmpresa", row.txt("I1_3"));
        item.free_text("nomeFonte", row.txt("I1_2"));
        item.verbatim("tipoBeneficiario", type);
        item.money("valor", row.num("I1_18"));
        item.money("valor13Salario", row.num("I1_7"));
        item.money("valorIRRF", row.num("I1_5"));
        item.money("valorIRRF13Salario", row.num("I1_39"));
        item.money("valorPrevidenciaOficial", row.num("I1_6"));
        item.money("valorTotal", row.num("I1_18") + row.num("I1_7"));
        break;
      case 7:
        item.empty("codBem");
        item.text("cpfAlimentante", row.txt("I1_3"));
        item.cpf("cpfBeneficiario", beneficiary);
        item.free_text("nomeAlimentante", row.txt("I1_2"));
        common_tail(item);
        break;
    }
    item.close();
  });
}

// One detail table: the rows of one line of the summary, written from the income field
// that carries them.
struct DetailTable {
  std::string_view element;
  std::string_view item_class;
  std::string_view line;   // the summary value: the table's total and its condition
  std::string_view field;  // the income rows' field
  int layout;
};

void detail_table(const DetailTable& t) {
  Element tag(t.element);
  tag.verbatim("tipoItens", "serpro.ppgd.irpf.rendIsentos." + std::string(t.item_class));
  tag.money("totais", num(t.line));
  tag.open();
  if (num(t.line) > 0) ENCHEQUADRO(t.field, t.layout);
  section::end(t.element);
}

// The pension table carries the 13th salary and the tax of the pension rows besides
// their amount.
void pension_table() {
  constexpr std::string_view kElement = "pensaoQuadroAuxiliar";
  // The pension rows' totals of the company income, summed before the document started.
  const CompanyIncomeTotals& p = company_income_totals();
  const double pension = num("I3_07");
  Element table(kElement);
  table.verbatim("tipoItens", "serpro.ppgd.irpf.rendIsentos.ItemQuadroPensaoMolestiaGrave");
  table.money("totais", pension + p.pension_thirteenth);
  table.money("total13Salario", p.pension_thirteenth);
  table.money("totalIRRF13SalarioDependentes", p.dependants.pension_thirteenth_tax);
  table.money("totalIRRF13SalarioTitular", p.holder.pension_thirteenth_tax);
  table.money("totalIRRFDependentes", p.dependants.pension_withheld);
  table.money("totalIRRFTitular", p.holder.pension_withheld);
  table.money("totalPrevidenciaOficialDependentes", p.dependants.pension_social_security);
  table.money("totalPrevidenciaOficialTitular", p.holder.pension_social_security);
  table.money("totalRendimento", pension);
  table.open();
  if (pension > 0) ENCHEQUADRO("I1_18", 6);
  section::end(kElement);
}

// An attribute of the summary record: its name in the document and the value's names
// (one, or two added together).
struct SummaryAttr {
  std::string_view name;
  std::string_view value;
  std::string_view plus = {};
};
void summary_attrs(Element& e, std::initializer_list<SummaryAttr> attrs) {
  for (const SummaryAttr& a : attrs)
    e.money(a.name, num(a.value) + (a.plus.empty() ? 0 : num(a.plus)));
}

}  // namespace

void write_individual_income() {
  write_holder_individual_income();
  write_dependants_individual_income();
}

void write_cumulative_income() {
  Element rend_acm("rendAcm");
  rend_acm.zero("totalRendRecebAcumuladamente");
  rend_acm.open();
  constexpr std::string_view kind = "serpro.ppgd.irpf.rendacm.RendAcmTitular";
  Element holder_collection("colecaoRendAcmTitular");
  holder_collection.verbatim("tipoItens", kind);
  FAZ_ACUMULADO(holder_collection, 1);
  section::end("colecaoRendAcmTitular");
  Element dependants_collection("colecaoRendAcmDependente");
  dependants_collection.zero("totaisJuros");
  dependants_collection.verbatim("tipoItens", kind);
  FAZ_ACUMULADO(dependants_collection, 2);
  section::end("colecaoRendAcmDependente");
  section::end("rendAcm");
}

void write_exempt_income() {
  Element exempt("rendIsentos");
  summary_attrs(exempt, {
                            {"bensPequenoValorInformado", "I3_04GCPV"},
                            {"bensPequenoValorTransportado", "I3_04GCPVC"},
                            {"bolsaEstudos", "I3_01"},
                            {"capitalApolices", "I3_02"},
                            {"ganhosCapitalOuro", "I3_19"},
                            {"ganhosLiquidosAcoes", "I3_18"},
                            {"impostoRendasAnterioresCompensadoJudicialmente", "I3_12"},
                            {"incorporacaoReservaCapital", "I3_14"},
                            {"indenizacoes", "I3_03"},
                            {"jurosRra", "I3_25"},
                            {"lucroAlienacao", "I3_04"},
                            {"lucroRecebido", "I3_05"},
                            {"meacaoDissolucao", "I3_17"},
                            {"medicosResidentes", "I3_15"},
                            {"moedaEstrangeiraEspecieInformado", "I3_04EXTR"},
                            {"outros", "I3_24"},
                            {"outrosBensImoveisInformado", "I3_04REDU"},
                            {"outrosBensImoveisTransportado", "I3_04REDUC"},
                            {"parcIsentaAposentadoria", "I3_06"},
                            {"parcIsentaAtivRural", "I3_11"},
                            {"pensao", "I3_07"},
                            {"pensaoAlimenticia", "I3_26"},
                            {"poupanca", "I3_08"},
                            {"recuperacaoPrejuizosBolsaValores", "I3_20"},
                            {"rendAssalariadosMoedaEstrangeira", "I3_13"},
                            {"rendSocio", "I3_09"},
                            {"restituicaoImpostoRendaAnosAnteriores", "I3_23"},
                            {"somaBensPequenoValor", "I3_04GCPV", "I3_04GCPVC"},
                            {"somaOutrosBensImoveis", "I3_04REDU", "I3_04REDUC"},
                            {"somaUnicoImovel", "I3_04UNIC", "I3_04UNICC"},
                            {"total", "I13_44"},
                            {"totalInformado", "I3_04GCPV"},
                            {"totalTransportado", "I3_04"},
                            {"transferencias", "I3_10"},
                            {"transportadorCargas", "I3_21"},
                            {"transportadorPassageiros", "I3_22"},
                            {"unicoImovelInformado", "I3_04UNIC"},
                            {"unicoImovelTransportado", "I3_04UNICC"},
                        });
  exempt.zero("voluntariosCopa");
  exempt.open();
  constexpr DetailTable kBefore[] = {
      {"bolsaEstudosQuadroAuxiliar", "ItemQuadroTransporteDetalhado", "I3_01", "I1_29", 1},
      {"indenizacoesQuadroAuxiliar", "ItemQuadroRendimentosNI", "I3_03", "I1_30", 1},
      {"lucroRecebidoQuadroAuxiliar", "ItemQuadroTransporteDetalhado", "I3_05", "I1_15", 1},
      {"parcIsentaAposentadoriaQuadroAuxiliar", "ItemQuadroTransporteDetalhado", "I3_06", "I1_17",
       1},
  };
  constexpr DetailTable kAfter[] = {
      {"poupancaQuadroAuxiliar", "ItemQuadroTransporteDetalhado", "I3_08", "I1_37", 1},
      {"rendSocioQuadroAuxiliar", "ItemQuadroTransporteDetalhado", "I3_09", "I1_16", 1},
      {"transferenciasQuadroAuxiliar", "ItemQuadroTransferenciaPatrimonial", "I3_10", "I1_23", 2},
      {"impostoRendasAnterioresCompensadoJudicialmenteQuadroAuxiliar", "ItemQuadroRendimentosNI",
       "I3_12", "I1_31", 1},
      {"rendAssalariadoMoedaEstrangeiraQuadroAuxiliar", "ItemQuadroTransporteDetalhado", "I3_13",
       "I1_13", 1},
      {"incorporacaoReservaCapitalQuadroAuxiliar", "ItemQuadroTransporteDetalhado", "I3_14",
       "I1_14", 1},
      {"medicosResidentesQuadroAuxiliar", "ItemQuadroTransporteDetalhado", "I3_15", "I1_24", 1},
      {"voluntariosCopaQuadroAuxiliar", "ItemQuadroTransporteDetalhado", "I3_16", "I1_25", 1},
      {"meacaoDissolucaoQuadroAuxiliar", "ItemQuadroMeacaoDissolucao", "I3_17", "I1_26", 4},
      {"ganhosLiquidosAcoesQuadroAuxiliar", "ItemQuadroGanhosAcoesOuro", "I3_18", "I1_27", 4},
      {"ganhosCapitalOuroQuadroAuxiliar", "ItemQuadroGanhosAcoesOuro", "I3_19", "I1_28", 4},
      {"pensaoAlimenticiaQuadroAuxiliar", "ItemQuadroPensaoAlimenticiaRendIsentos", "I3_26",
       "I1_44", 7},
      {"outrosQuadroAuxiliar", "ItemQuadroOutrosRendimentos", "I3_24", "I1_9", 5},
  };
  for (const DetailTable& t : kBefore) detail_table(t);
  pension_table();
  for (const DetailTable& t : kAfter) detail_table(t);
  section::end("rendIsentos");
}

void write_exclusive_income() {
  Element exclusive("rendTributacaoExclusiva");
  summary_attrs(exclusive, {
                               {"decimoTerceiro", "I4_01"},
                               {"decimoTerceiroDependentes", "I4_06"},
                               {"ganhosCapital", "I4_02"},
                               {"ganhosCapitalEmEspecie", "I4_12"},
                               {"ganhosCapitalEstrangeira", "I4_11"},
                               {"ganhosRendaVariavel", "I4_03"},
                               {"jurosCapitalProprio", "I4_08"},
                               {"outros", "I4_10"},
                               {"participacaoLucrosResultados", "I4_09"},
                               {"rendAplicacoes", "I4_04"},
                               {"rraDependentes", "I4_07"},
                               {"rraTitular", "I4_05"},
                               {"total", "I13_45"},
                           });
  exclusive.open();
  constexpr DetailTable kTables[] = {
      {"rendAplicacoesQuadroAuxiliar", "ItemQuadroTransporteDetalhado", "I4_04", "I1_38", 1},
      {"outrosQuadroAuxiliar", "ItemQuadroOutrosRendimentos", "I4_10", "I1_34", 5},
      {"jurosCapitalProprioQuadroAuxiliar", "ItemQuadroTransporteDetalhado", "I4_08", "I1_32", 1},
      {"participacaoLucrosResultadosQuadroAuxiliar", "ItemQuadroTransporteDetalhado", "I4_09",
       "I1_33", 1},
  };
  for (const DetailTable& t : kTables) detail_table(t);
  section::end("rendTributacaoExclusiva");
}

}  // namespace kv
