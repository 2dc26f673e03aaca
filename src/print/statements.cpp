// The capital-gain statements (one sold asset each) and the variable-income statement of
// the taxpayer loaded for printing. The figures are those the gain form, its calculation
// and the variable-income grid stored; the statement only derives the lines in between
// (differences, shares, totals) and writes nothing back.
#include "print/statements.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "dbf/table.h"
#include "print/device.h"
#include "print/folha.h"
#include "print/sheet.h"
#include "rt/money.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/picture.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/tables.h"
#include "tax/gain_calc.h"
#include "tax/gain_record.h"
#include "term/keys.h"
#include "toolkit/datetime.h"
#include "toolkit/form.h"
#include "toolkit/messages.h"
#include "workspace/declaration.h"

namespace kv {
namespace {

using capgain::CostRow;
using capgain::GainRecord;

// The page length the statements break at, whatever NROLINHAS says.
constexpr int kStatementRows = 60;

std::string pic(double v, std::string_view picture) { return TRANSFORM(Value(v), picture); }
std::string money(double v) { return money14(v); }
std::string money13(double v) { return pic(v, "@Ez 99,999,999.99"); }
// Any flag other than "S", an empty one included, prints as "Nao".
std::string yes_no(const std::string& flag) { return flag == "S" ? "Sim" : "Nao"; }
void newline() { skip_lines(1); }
void divider() { put_line(0, page().lin_div1); }
// A label at column 1 and its amount at column 66.
void amount_line(std::string_view label, double v) {
  put_at(1, label);
  put_line(66, money(v));
}
// A zero divisor gives 0 instead of an infinity, so a sale without a value or a gain of zero
// prints a blank amount or rate under the "@Z" pictures.
double ratio(double a, double b) { return b == 0 ? 0 : a / b; }
// The year without its century: the callers put "20" before it, so "22" prints as 2022.
std::string base_year() { return ALLTRIM(text_value(var::CANOANTER)); }

// The name of the country of the code in the country table (opened for the look-up and
// closed again), codes compared with their leading zeros; "" when it has none.
std::string country_name(std::string_view code) {
  CatalogueTable countries(table::countries, CatalogueTable::keep_if_open);
  if (!countries.ok()) return {};
  const auto text = [](const Value& v) {
    return ALLTRIM(v.is_text() ? v.as_text() : std::string());
  };
  // Both sides are padded to three digits, so a stored "5" and a wanted "005" meet. An empty code
  // would become "000" here, which is why abroad_data looks up only a code that is not empty.
  const std::string wanted = PADL(ALLTRIM(code), 3, '0');
  dbf::Table& t = countries.table();
  for (bool more = t.go_top(); more && !t.eof(); more = t.skip())
    if (PADL(text(t.get("CODPAIS")), 3, '0') == wanted) return text(t.get("NOMPAIS"));
  return {};
}

// ---- one capital-gain statement

class GainStatement {
 public:
  // Reads the record the gains table stands on, so the caller must have moved to the gain first.
  // The statement keeps its own copy of the figures and takes over the cost rows; the table is not
  // needed after construction.
  GainStatement(const dbf::Table& gains, std::vector<CostRow> rows)
      : g_(capgain::read_gain(gains)), rows_(std::move(rows)) {
    // The order of these names is the index that data_section passes to extra(): 0 to 7 are the
    // property's address, 8 to 10 the company's CNPJ, city and state. A field the table lacks
    // still adds an empty string, so the later indexes do not shift.
    for (const char* name : {"RUAIMO", "ENDEIMO", "NUMIMO", "COMPIMO", "BAIRIMO", "CEPIMO",
                             "MUNICIMO", "UFIMO", "CGC_SOCIE", "CID_SOCIE", "EST_SOCIE"})
      extra_.push_back(gains.field_index(name) >= 0 ? RTRIM(gains.get(name).as_text())
                                                    : std::string());
    // The nature of the operation is free to go on after its first seven characters; only these
    // decide whether real_estate_computation prints the lines of an exchange with a cash
    // difference.
    exchange_ = LEFT(g_.natuoper, 7) == "Permuta";
    // Starts as the stored taxable gain. movable_computation replaces it with its own result 1;
    // for real estate and assets abroad the stored figure stays.
    val_tribu_ = g_.val_tribu;
  }

  void print();

 private:
  const std::string& extra(int i) const { return extra_[std::size_t(i)]; }
  void title();
  void header(int head);
  void page_check(int head, bool head_now, int lines);
  void new_page();
  void asset_description(bool second_part);
  void operation_lines();
  void data_section();
  void abroad_data();
  void questions();
  void acquirers();
  void real_estate_costs();
  void real_estate_computation();
  void movable_computation();
  void abroad_computation();
  void participation_lots();
  void currency();
  void single_payment_tax();
  void bands();
  void instalments();
  void abroad_instalment_apuration(double received, double received_reais, double taxable,
                                   double due, double paid, double abroad_tax, double last_tax);
  void consolidation();

  GainRecord g_;
  std::vector<CostRow> rows_;
  std::vector<std::string> extra_;
  bool exchange_ = false;
  // Origin of the money of an asset abroad: 0 national, 1 foreign, 2 both. abroad_data sets it,
  // and header(2), abroad_computation and abroad_instalment_apuration choose their lines by it, so
  // data_section has to run before them.
  int nqmoed_ = 0;
  // The national and the foreign share of the cost in percent, set by abroad_data. They add up to
  // 100 and split the received instalments in abroad_instalment_apuration.
  double cporbr_ = 0, cporus_ = 0;
  // The taxable gain that single_payment_tax and consolidation print, so the computation of the
  // asset's kind must come before both.
  double val_tribu_ = 0;
};

// Sets the position and QLIN to the top by itself, so it serves both the first page from print()
// and each page begun after new_page(). It takes the first lines of the page, and the caller's
// column header follows below.
void GainStatement::title() {
  print_device().reset_position(0, 0);
  page().qlin = 0;
  put_at(1, "Nome: ");
  put_at(7, ALLTRIM(text_value(var::NOMECONTR)));
  put_line(58, "GANHOS DE CAPITAL");
  put_at(1, "CPF: ");
  put_at(6, cpf_text(ALLTRIM(g_.cpfalien)));
  put_line(58, "Ano-Calendario 20" + base_year());
  put_at(1, "DEMONSTRATIVO DA APURACAO DOS GANHOS DE CAPITAL N.");
  put_at(52, pic(g_.bem_nro, "99"));
  switch (g_.tipo_bem) {
    case capgain::kRealEstate: put_line(56, "BENS IMOVEIS"); break;
    case capgain::kMovable: put_line(56, "BENS MOVEIS"); break;
    case capgain::kParticipation: put_line(56, "PARTICIPACAO SOCIETARIA"); break;
    default: put_line(56, "MOEDA EM ESPECIE"); break;
  }
  divider();
}

// The column headers: 1 the reductions, 2 the cost breakdown of real estate or the
// instalments abroad, 3 the instalments, 4 the lots of a participation.
void GainStatement::header(int head) {
  // A head of 0 falls to the default and prints nothing: sections without columns pass it to
  // page_check, and a new page then gets the title only. Head 2 also prints nothing for an asset
  // that is neither real estate nor abroad.
  switch (head) {
    case 1:
      put_line(0, " APURACAO DE GANHO");
      divider();
      put_line(12, "Custo uni./  Val.Passivel  --- Lei 7.713 ------   Lei 11.196 de 2005");
      put_line(4, "Data    custo total    de Reducao  % red.      Valor R$     % FR1     % FR2");
      break;
    case 2:
      if (g_.tipo_bem == capgain::kRealEstate) {
        put_line(0, " DESDOBRAMENTO DO CUSTO DE AQUISICAO");
        divider();
        put_line(0, "                  Desdobramento       Coeficiente              Total      ");
        put_line(0, " Data             Custo aquisicao      custo/total            Acumulado    ");
        divider();
      } else if (g_.abroad()) {
        newline();
        // The origin in the heading comes from nqmoed_, which abroad_data has set by the time the
        // instalments are printed.
        put_line(0, std::string(" CALCULO DO IMPOSTO A PRAZO ") +
                        (nqmoed_ == 2   ? "MOEDA NACIONAL E ESTRANGEIRA"
                         : nqmoed_ == 1 ? "MOEDA ESTRANGEIRA"
                                        : "MOEDA NACIONAL"));
        divider();
        put_line(0, "          Valor       Valor    G.CAP      % do        Imposto        Imposto");
        put_line(0, " Mes    Recebido US$  Dolar  Proporcional Imposto      Devido          Pago ");
        divider();
      }
      break;
    case 3:
      newline();
      put_line(0, " CALCULO DO IMPOSTO A PRAZO          CODIGO RECOLHIMENTO - 4600");
      divider();
      put_line(0,
               "           Valor   %Ganho sobre    G.CAP      % do        Imposto        Imposto");
      put_line(0,
               " Mes     Recebido  V. Alienado  Proporcional Imposto       Devido          Pago ");
      divider();
      break;
    case 4:
      newline();
      put_line(0, "    APURACAO DO CUSTO AQUISICAO                  APURACAO DO GANHO DE CAPITAL ");
      divider();
      put_line(0,
               " QUANTIDADE DE  CUSTO MEDIO  CUSTO TOTAL DE       VALOR      GANHO DE CAPITAL  ");
      put_line(0,
               " QUOTAS/ACOES    PONDERADO      AQUISICAO     DA ALIENACAO      RESULTADO 1    ");
      put_line(0, "   ALIENADAS");
      divider();
      break;
    default: break;
  }
}

// A new page: an empty text at row 0 makes the device break the page (the title that
// follows starts at its first column).
void GainStatement::new_page() {
  page().qlin = 0;
  print_device().print_at(0, 0, "");
}

// TESTA_QUEBRA: the page breaks when the next lines do not fit; the new page gets the
// title and the header. A header due now is printed once, on this page or the new one.
void GainStatement::page_check(int head, bool head_now, int lines) {
  // The lines argument is the room the next block needs, counted from the line about to be
  // written. With QLIN 52 and 8 lines the sum is 60 and the block stays on the page; with QLIN 53
  // it is 61 and the page breaks. The dividing line closes the old page before QLIN goes back to
  // 0.
  if (page().qlin + lines > kStatementRows) {
    divider();
    new_page();
    title();
    header(head);
  } else if (head_now) {
    // Reached only without a break, so a header that is due is not printed twice. With head_now
    // false the header appears only as the repeat at the top of a new page.
    header(head);
  }
}

void GainStatement::asset_description(bool second_part) {
  // The first 76 characters make one line and the text from character 77 on the next. A part that
  // is blank takes no line, so the height of the description varies from none to two lines.
  const std::string first = SUBSTR(g_.espc_bem, 1, 76);
  if (!ALLTRIM(first).empty()) put_line(3, RTRIM(first));
  if (!second_part) return;
  const std::string rest = SUBSTR(g_.espc_bem, 77, 152);
  if (!ALLTRIM(rest).empty()) put_line(3, RTRIM(rest));
}

// Shared by real estate and by movable assets in Brazil, whose column captions data_section prints
// just before. Assets abroad take abroad_data instead, because their amounts are in dollars.
void GainStatement::operation_lines() {
  put_at(1, RTRIM(g_.natuoper));
  put_at(32, date_text(Value(g_.data_adq)));
  put_line(49, date_text(Value(g_.data_ali)));
  put_line(1, " Valor da alienacao  Custo da Corretagem        Valor Liquido");
  put_at(6, money(g_.val_ali));
  put_at(27, money(g_.val_corr));
  // The net value is worked out here from the two stored amounts: 100,000.00 less a brokerage of
  // 5,000.00 prints 95,000.00.
  put_line(48, money(g_.val_ali - g_.val_corr));
  divider();
}

// Prints the asset and its operation in the layout of its kind. For a movable asset abroad it also
// fills the currency fields through abroad_data, on which the later computation relies, so it
// cannot be moved after it.
void GainStatement::data_section() {
  switch (g_.tipo_bem) {
    case capgain::kRealEstate:
      put_line(1, "DADOS DO IMOVEL");
      divider();
      put_line(1, "Especificacao e endereco");
      asset_description(true);
      put_at(1, extra(0));
      put_at(13, extra(1));
      put_at(45, extra(2));
      put_line(53, extra(3));
      put_at(1, extra(4));
      put_at(25, TRANSFORM(Value(extra(5)), "@R 99999-999"));
      put_at(37, extra(6));
      put_line(60, extra(7));
      divider();
      put_line(0, "DADOS DA OPERACAO");
      divider();
      put_line(0, "Natureza da Operacao             Aquisicao        Alienacao");
      operation_lines();
      break;
    case capgain::kMovable:
      put_line(1, "DADOS DO MOVEL");
      divider();
      put_line(1, "Especificacao");
      asset_description(false);
      if (g_.abroad()) {
        abroad_data();
      } else {
        put_line(1, "Natureza da Operacao             Aquisicao        Alienacao");
        operation_lines();
      }
      break;
    case capgain::kParticipation:
      put_line(1, "DADOS DA PARTICIPACAO");
      divider();
      put_line(1, "Nome da Sociedade");
      asset_description(false);
      put_at(0, " CNPJ                CIDADE                         UF");
      // Only the caption depends on causa: the same sale date is printed below it either way, as
      // the date a court decision became final or as the date of the sale.
      if (g_.causa == "S")
        put_line(56, "Data transito em julgado");
      else
        put_line(60, "Data da alienacao     ");
      put_at(2, cnpj_text(extra(8)));
      put_at(22, extra(9));
      put_at(53, extra(10));
      put_line(60, date_text(Value(g_.data_ali)));
      put_line(0, " Especie de participacao      Valor de alienacao           Custo de aquisicao ");
      put_at(1, RTRIM(g_.natuoper));
      put_at(34, money(g_.val_ali));
      put_line(63, money(g_.cus_atual));
      divider();
      break;
    default:
      put_line(1, " Moeda Estrangeira");
      asset_description(false);
      break;
  }
}

// A movable asset abroad: where its money came from, the acquisition and the sale in
// dollars (and in reais when bought with national money), the country of the treaty.
void GainStatement::abroad_data() {
  // The case with both amounts is tested first, as either one alone would also match it. When
  // neither amount is above zero the result is 0, and the asset is printed as bought with national
  // money.
  nqmoed_ = g_.aqui_us > 0 && g_.aqui_br > 0 ? 2 : g_.aqui_us > 0 ? 1 : 0;
  // The share is cut, not rounded, to two decimals, and the foreign one is the rest up to 100.
  // Costs of 1,000 national and 2,000 foreign give 33.33 and 66.67, so the two printed percentages
  // add up exactly.
  cporbr_ = TRUNCATE(ratio(g_.aqui_br, g_.aqui_br + g_.aqui_us) * 100, 2);
  cporus_ = 100 - cporbr_;
  // aqui_br is the part paid with national money, held in dollars; the rate of the acquisition
  // date turns it into reais, cut to cents. 1,000.00 at 3.1234 gives 3,123.40.
  const double cost_reais = TRUNCATE(g_.aqui_br * g_.dolaraqu, 2);
  divider();
  put_line(1, " DADOS DA AQUISICAO");
  divider();
  put_at(1, "Data Aquisicao        Origem dos Rendimentos");
  // The rate of the acquisition matters only for money of national origin, so it is left out when
  // everything was paid with foreign income.
  if (nqmoed_ != 1) put_at(50, "Valor do Dolar na Aquisicao");
  // The line goes on here and not in the write before, because the last column is optional: QLIN
  // must advance once whether that column was printed or not. The other optional columns below
  // follow the same pattern.
  newline();
  put_at(5, date_text(Value(g_.data_adq)));
  put_at(20, "Rendimento em ");
  put_at(34, nqmoed_ == 2 ? "ambas Moedas" : nqmoed_ == 1 ? "moeda estrangeira" : "moeda Nacional");
  if (nqmoed_ != 1) put_at(58, pic(g_.dolaraqu, "@Z 999.9999"));
  newline();
  if (nqmoed_ == 2) {
    put_line(1, "   Custo em US$    Moeda Nacional   Custo em US$  Moeda estrangeira Total em US$");
    put_at(1, money(g_.aqui_br));
    put_at(21, pic(cporbr_, "@z 999.99"));
    put_at(27, "%");
    put_at(34, money(g_.aqui_us));
    put_at(53, pic(cporus_, "@z 999.99"));
    put_at(59, "%");
    put_line(66, money(g_.aqui_br + g_.aqui_us));
    put_line(1, "   Custo em R$  Moeda Nacional");
    put_line(1, money(cost_reais));
  } else if (nqmoed_ == 1) {
    put_line(0, "   Custo em US$ ");
    put_line(1, money(g_.aqui_us));
  } else {
    put_line(0, "   Custo em US$        Custo em R$");
    put_at(1, money(g_.aqui_br));
    put_line(20, money(cost_reais));
  }
  divider();
  put_line(0, " DADOS DA OPERACAO");
  divider();
  put_at(1, "Natureza                      Dolar na venda  Alienacao em US$");
  if (nqmoed_ == 0) put_at(65, "Alienacao em R$");
  newline();
  put_at(1, RTRIM(LEFT(g_.natuoper, 30)));
  put_at(33, pic(g_.dolarven, "@z 9999.9999"));
  put_at(48, money(g_.valalius));
  // The sale in reais appears only for a purely national origin. For the other origins the
  // conversion is shown later, part by part, in abroad_computation.
  if (nqmoed_ == 0) put_at(66, money(TRUNCATE(g_.valalius * g_.dolarven, 2)));
  newline();
  put_at(0, "Data de Alienacao                            Corretagem em US$");
  if (nqmoed_ == 0) put_at(64, "Corretagem em R$");
  newline();
  put_at(5, date_text(Value(g_.data_ali)));
  put_at(48, money(g_.val_corr));
  if (nqmoed_ == 0) put_at(66, money(TRUNCATE(g_.val_corr * g_.dolarven, 2)));
  newline();
  put_line(0, "Pais com acordo Internacional               Imposto Pago em R$");
  const std::string code = ALLTRIM(g_.codexte);
  const std::string country = code.empty() ? std::string() : country_name(code);
  // Cut to 40 characters so that a long country name ends before the tax paid abroad, which starts
  // at column 48 of the same line.
  put_at(0, LEFT(country, 40));
  put_line(48, money(g_.val_parte));
  divider();
}

void GainStatement::questions() {
  // Foreign cash has no questions, so only the closing divider is printed for it.
  if (g_.tipo_bem != capgain::kForeignCash) {
    put_line(0, " PERGUNTAS");
    put_at(1, "A alienacao foi a Prazo/Prestacao");
    put_line(74, yes_no(g_.ven_prazo));
    if (g_.tipo_bem == capgain::kMovable && !g_.abroad()) {
      put_at(1, "Sujeiro a Registro Publico?");
      put_line(74, yes_no(g_.sujreg));
    }
    // For a gain carried over from an earlier sale the questions about exemptions and reinvestment
    // are left out; only the ones above are repeated.
    if (!g_.earlier_sale()) {
      const std::string over_35000 =
          "O valor dos bens da mesma natureza no mes foi superior a R$35.000,00     Nao";
      if (g_.tipo_bem == capgain::kRealEstate) {
        put_at(1, "Houve edificacao, ampliacao, reforma ou adquirido em datas diferentes");
        put_line(74, yes_no(g_.parcompra));
        const std::string& art31 = g_.usa_art31;
        if (g_.peq_valor == "S") {
          // peq_valor marks two different exemptions of real estate, told apart by the sale value.
          // A sale of 30,000.00 prints the single small-value answer; one of 300,000.00 prints the
          // two answers about owning no other property and making no other sale in five years.
          if (g_.val_ali <= 35000) {
            put_line(1, over_35000);
          } else {
            put_line(
                1, "Voce possui outro imovel como proprietario individual ou em comunhao     Nao");
            put_line(
                1, "Nos ultimos cinco anos, voce efetuou outra alienacao a qualquer titulo   Nao");
          }
        } else if (art31 == "N" || art31 == "2") {
          // Text with accents goes through cp850, since the printer device takes lines in the code
          // page of the print file; the unaccented literals need no conversion.
          put_line(1,
                   cp850("Nao adquiri outro imovel até 180 dias usando a lei nro 11.196 de 2005."));
        } else if (art31 == "3") {
          put_line(1, cp850("Pretendia usar, mas não fez dentro do prazo."));
        } else if (art31 == "4") {
          put_line(1, "Ja utilizei esse recurso antes de 5 anos.");
        } else if (art31 == "S" || art31 == "1") {
          // art31 has two spellings for some answers: "N" or "2" and "S" or "1" are each treated
          // alike. A value outside the tested ones, a blank included, prints no line at all.
          put_at(1, "Foi adquirido outro imovel no prazo de 180 dias conforme lei 11.196");
          // perart31 is the percentage of the gain reinvested: 0 prints "Nao", 100 prints "Sim"
          // and anything else, such as 60, prints "Parcial". The longer word starts at column 72,
          // and the two blanks before "Sim" bring it back to column 74 like the other answers.
          if (g_.perart31 == 0)
            put_line(74, "Nao");
          else
            put_line(72, g_.perart31 == 100 ? "  Sim" : "Parcial");
          amount_line("Valor aplicado na aquisicao de imoveis", g_.val_parte);
          put_at(1, "A isencao esta aplicado em mais de um imovel");
          put_line(74, yes_no(g_.maisum));
        }
      } else if (g_.peq_valor == "S") {
        put_line(1, over_35000);
      }
    }
  }
  divider();
}

void GainStatement::acquirers() {
  const bool several = g_.maisde1 == "S";
  // An "s" or nothing, joined to each word of the captions to make them plural; UPPER of an empty
  // mark stays empty.
  const std::string mark = several ? "s" : "";
  put_line(0, " ADQUIRENTE" + UPPER(mark));
  put_line(1, "Cpf/Cnpj do" + mark + " adquirente" + mark + " Nome do adquirente" + mark);
  if (!several) {
    put_at(1, RTRIM(g_.cpfadq));
    put_line(25, RTRIM(g_.nome_adq));
  } else {
    // The list holds each acquirer's CPF or CNPJ and name, each followed by a comma: a
    // piece with a digit is a number, one without is the name that ends the line.
    std::string rest = g_.cpfnome;
    bool line_open = false;
    while (!rest.empty()) {
      // Each turn takes the text up to the next comma and keeps the remainder. With
      // "123,ALFA,456,BETA," the first turn writes 123 at column 1, the second ALFA at column 25
      // and ends the line, and the next two do the same for the other pair. Without a further
      // comma the piece is all that is left and rest becomes empty, which ends the loop.
      const std::size_t comma = rest.find(',');
      const std::string piece = ALLTRIM(rest.substr(0, comma));
      rest = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
      if (piece.empty()) continue;
      if (piece.find_first_of("0123456789") != std::string::npos) {
        // A number that follows a number means the first one had no name: its line is closed here,
        // or both would be written at the same place.
        if (line_open) newline();
        put_at(1, piece);
        line_open = true;
      } else {
        put_line(25, piece);
        line_open = false;
      }
    }
    // A last number without a name leaves its line open, and the divider would otherwise be
    // written on it.
    if (line_open) newline();
  }
  divider();
}

// The cost of a property bought in parts: each part's share of the whole, then the
// reduction of each part by its acquisition date.
void GainStatement::real_estate_costs() {
  // Prints the rows twice: first the cost of each part with the accumulated total under header 2,
  // then the reductions of the same parts under header 1. Both tables repeat their own header when
  // they go over to a new page.
  header(2);
  double running = 0;
  for (const CostRow& r : rows_) {
    running += r.valor_cust;
    put_at(1, date_text(Value(r.data_cust)));
    put_at(18, money13(r.valor_cust));
    put_at(38, pic(r.per_cust, "@Z 999.999999"));
    put_line(60, money(running));
    if (page().qlin > 57) {
      divider();
      new_page();
      title();
      header(2);
    }
  }
  put_at(1, "Total........");
  put_line(18, money13(running));
  divider();
  header(1);
  for (const CostRow& r : rows_) {
    // Only the month of the part's date goes into this column, unlike the table above, which
    // prints the whole date.
    put_at(1, pic(MONTH(r.data_cust), "@Z 99"));
    put_at(5, money(r.cust_uni));
    put_at(21, pic(r.per_cust, "@Z 99.999999"));
    put_at(41, pic(r.per_red, "@Z 999"));
    put_at(45, money(r.valor_redu));
    // per_red1 and per_red2 are fractions and need the factor 100, so 0.05 prints as 5.000000.
    // per_cust and per_red are already percentages and print as they are.
    put_at(61, pic(r.per_red1 * 100, "@Z 99.999999"));
    put_line(71, pic(r.per_red2 * 100, "@Z 99.999999"));
    page_check(1, false, 5);
  }
  divider();
}

void GainStatement::real_estate_computation() {
  // One percentage stands for the whole property, taken from the first cost row. It is printed
  // only for a property not bought in parts, since real_estate_costs already lists the percentage
  // of each part; without rows it is 0 and prints "Zero".
  const int per_red = rows_.empty() ? 0 : rows_.front().per_red;
  const double result1 = capgain::result_one(g_);
  const double net = g_.val_ali - g_.val_corr;
  // The cost of the cash difference as the calculation took it for result 1.
  const double cus_torna = exchange_ ? ROUND(g_.cus_atual * ratio(net, g_.cus_atual + net), 6) : 0;
  // Each result is the one before less one reduction. A result 1 of 100,000 with a reduction of
  // 10,000 gives 90,000; a first factor of 9,000 leaves 81,000 as result 3 and a second of 8,100
  // leaves 72,900 as result 4.
  const double result2 = result1 - g_.reducao;
  put_line(0, " APURACAO DOS GANHOS DE CAPITAL");
  // For a sale of a year before NANOANTER the proportional cost is not stored apart, so it is
  // worked back from the gain: a value of 50,000 with a taxable gain of 20,000 prints a cost of
  // 30,000.
  if (YEAR(g_.data_ali) < int_value(var::NANOANTER)) {
    amount_line("Valor proporcional da Alienacao ", g_.val_ali);
    amount_line("Custo proporcional de Aquisicao", g_.val_ali - g_.val_tribu);
  } else if (exchange_) {
    amount_line("Valor da Torna ", g_.val_ali);
    amount_line("Custo de Corretagem ", g_.val_corr);
    amount_line("Valor liquido da Torna", net);
    // The cash carries the part of the cost that it has in cost plus cash. With a cost of 100,000
    // and a net amount of 25,000 the part is 25,000 / 125,000 = 0.2, so 20,000.00 is printed.
    amount_line("Custo da Aquisicao da Torna", cus_torna);
  } else {
    amount_line("Valor da Alienacao ", g_.val_ali);
    amount_line("Custo de Corretagem ", g_.val_corr);
    amount_line("Valor liquido de alienacao", net);
    amount_line("Custo de Aquisicao", g_.cus_atual);
  }
  amount_line("Ganho de Capital - Resultado 1", result1);
  if (!g_.lots()) {
    put_at(1, "Percentual de reducao (Lei n. 7.713, de 1988)");
    if (per_red > 0) {
      put_at(61, pic(per_red, "@Z 999"));
      put_line(64, "%");
    } else {
      put_line(61, "Zero");
    }
  }
  amount_line("Valor de reducao (Lei n. 7.713, de 1988)", g_.reducao);
  amount_line("Ganho de Capital - Resultado 2", result2);
  // The percentage is left out when the fraction is zero, but the amount line is written in both
  // cases, so the height of the section does not depend on the reductions.
  auto factor_line = [](std::string_view label, double fraction, double value) {
    put_at(1, label);
    if (fraction > 0) {
      put_at(53, pic(fraction * 100, "@z 99.999999"));
      put_at(62, "%");
    }
    put_line(66, money(value));
  };
  const double result3 = result2 - g_.fator1;
  // The percentages the gain form shows, from the same rule.
  const capgain::Fractions factors = capgain::reduction_factors(g_, rows_, result2, result3);
  factor_line("Valor de reducao (Lei n. 11.196, de 2005 - FR1)", factors.first, g_.fator1);
  amount_line("Ganho de Capital - Resultado 3", result3);
  factor_line("Valor de reducao (Lei n. 11.196, de 2005 - FR2)", factors.second, g_.fator2);
  const double result4 = result3 - g_.fator2;
  amount_line("Ganho de Capital - Resultado 4", result4);
  // The whole exemptions are the calculation's own test (the stored tax is 0 then).
  const capgain::Exemption exemption = capgain::exemption_of(g_);
  if (exemption != capgain::Exemption::none) {
    put_at(1, exemption == capgain::Exemption::only_property
                  ? "Valor da reducao do unico imovel residencial"
                  : "Valor da reducao do imovel pequeno valor");
    // A whole exemption takes away all that is left after the factors, so it prints as 100% with
    // result 4 as its amount.
    put_at(53, pic(100, "@z 999.999999"));
    put_at(63, "%");
    put_line(66, money(result4));
  } else {
    const double base = result1 - g_.reducao - (g_.fator1 + g_.fator2);
    // base equals result 4, and the reinvested percentage of it is rounded to cents: 72,900 with a
    // perart31 of 60 prints 43,740.00. The amount is derived for this line only; result 5 below is
    // the stored taxable gain and is not computed from it.
    const double reinvested = g_.perart31 > 0 ? ROUND(base * g_.perart31 / 100, 2) : 0;
    put_at(1, "Valor Aplicado na aquisicao imovel residencial");
    if (g_.perart31 > 0) {
      put_at(53, pic(g_.perart31, "@z 999.999999"));
      put_at(63, "%");
    }
    put_line(66, money(reinvested));
  }
  amount_line("Ganho de Capital - Resultado 5", g_.val_tribu);
  divider();
}

// Movable assets in Brazil and participations: result 1 is the taxable gain.
void GainStatement::movable_computation() {
  // A loss prints as zero, because max0 cuts the result: a sale of 10,000 with a cost of 12,000
  // shows no gain.
  const double result1 = capgain::max0(g_.val_ali - g_.cus_atual - g_.val_corr);
  put_line(0, " APURACAO DO GANHO DE CAPITAL");
  put_at(1, "Valor da alienacao");
  put_line(48, money(g_.val_ali));
  put_at(1, "Custo de aquisicao");
  put_line(48, money(g_.cus_atual));
  put_at(1, "Valor de corretagem");
  put_line(48, money(g_.val_corr));
  put_at(1, "Ganhos de capital - Resultado 1");
  put_line(48, money(result1));
  divider();
  // Hands the gain just printed to single_payment_tax and consolidation, which run after it.
  // participation_lots ends with this method too, so its sales pass the figure on the same way.
  val_tribu_ = result1;
}

// Shows the gain by the origin of the money: the national part is measured in reais, the foreign
// part in dollars and then converted. The split amounts and gains are the stored ones; only the
// conversions and the differences in dollars are made here.
void GainStatement::abroad_computation() {
  const double cost_reais = TRUNCATE(g_.aqui_br * g_.dolaraqu, 2);
  const std::string rate = pic(g_.dolarven, "@z 999.9999");
  put_line(0, " APURACAO DO GANHO DE CAPITAL");
  if (nqmoed_ == 0) put_line(1, "Origem em Moeda Nacional");
  if (nqmoed_ == 1) put_line(1, "Origem em Moeda Estrangeira");
  amount_line("Valor da alienacao         em US$", g_.valalius);
  amount_line("Valor de corretagem        em US$", g_.val_corr);
  // When the brokerage is higher than the sale, the net value prints as zero and not as a negative
  // amount.
  amount_line("Valor Liquido de Alienacao em US$", capgain::max0(g_.valalius - g_.val_corr));
  auto rate_line = [&](std::string_view label) {
    put_at(1, label);
    put_line(72, rate);
  };
  // With both origins the left column carries the national part and the right one the foreign
  // part, so most lines are built from two writes at the same QLIN and only the second goes on to
  // the next line.
  if (nqmoed_ == 2) {
    put_line(45, "Moeda Nacional    Moeda Estrangeira");
    put_at(1, "Valor Liquido de Alienacao              US$");
    put_at(45, money(g_.alie_br));
    put_at(61, "US$");
    put_line(66, money(g_.alie_us));
    put_at(1, "Cotacao do Dolar na data Alienacao       R$");
    put_line(51, rate);
    put_at(1, "Valor Liquido de Alienacao               R$");
    put_line(45, money(TRUNCATE(g_.alie_br * g_.dolarven, 2)));
    put_at(1, "Custo de Aquisicao                       R$");
    put_at(45, money(cost_reais));
    put_at(61, "US$");
    put_line(66, money(g_.aqui_us));
    // The gain in dollars concerns the foreign part alone. The national part has no such line, as
    // its sale and its cost were each turned into reais at their own date's rate.
    amount_line("Ganho de capital em Dolar                                   US$",
                g_.alie_us - g_.aqui_us);
    rate_line("Cotacao do Dolar na data da Alienacao                        R$");
    put_at(1, "Ganho de capital total em Reais          R$");
    put_at(45, money(g_.gcap_br));
    put_at(62, "R$");
    put_line(66, money(g_.gcap_us));
    put_at(39, "Ganho de capital total R$");
    // The whole gain is the sum of both stored parts in reais, so it agrees with the two amounts
    // on the line above.
    put_line(66, money(g_.gcap_us + g_.gcap_br));
  } else if (nqmoed_ == 1) {
    amount_line("Custo de Aquisicao                                           US$", g_.aqui_us);
    amount_line("Ganho de capital em Dolar                                    US$",
                g_.alie_us - g_.aqui_us);
    rate_line("Cotacao do Dolar na data da Alienacao                         R$");
    amount_line("Ganho de capital em Reais                                     R$", g_.gcap_us);
  } else {
    rate_line("Cotacao do Dolar na data da Alienacao                         R$");
    amount_line("Valor liquido da Alienacao                                    R$",
                TRUNCATE(g_.alie_br * g_.dolarven, 2));
    amount_line("Custo de Aquisicao                                            R$", cost_reais);
    amount_line("Ganho de capital                                              R$", g_.gcap_br);
  }
  divider();
}

// The lots of shares or quotas sold, at their weighted average cost.
void GainStatement::participation_lots() {
  header(4);
  double quantity = 0, last_cost = 0;
  bool sold = false;
  for (const CostRow& r : rows_) {
    // The rows hold every movement of the participation; the purchases are already contained in
    // the weighted average and are passed over.
    if (r.tipo_oper != capgain::kSale) continue;
    sold = true;
    quantity += r.mov_acao;
    // The average does not add up over the sales, so the total line shows that of the last sale
    // row. The total cost beside it is the stored cus_atual, not a sum made here.
    last_cost = r.cm_ponder;
    put_at(3, pic(r.mov_acao, "@Ez 999,999,999"));
    put_at(16, pic(r.cm_ponder, "@EZ 999,999.9999"));
    put_line(29, money13(r.cm_ponder * r.mov_acao));
  }
  if (sold) {
    divider();
    put_at(3, pic(quantity, "@Ez 999,999,999"));
    put_at(16, pic(last_cost, "@EZ 999,999.9999"));
    put_at(29, money13(g_.cus_atual));
  }
  // Continues the total line, since the writes before it leave QLIN in place. Without any sale row
  // the divider and the totals are skipped, and the sale value and the gain stand alone on the
  // line.
  put_at(46, money(g_.val_ali));
  put_line(62, money(g_.val_tribu));
  divider();
  // Prints the summary and sets val_tribu_, which the tax section needs next.
  movable_computation();
}

void GainStatement::currency() {
  // The whole quantity is summed in a first pass because each sale's value is a share of the one
  // stored total, and the shares cannot be known before the sum.
  double sold = 0;
  for (const CostRow& r : rows_)
    if (r.tipo_oper == capgain::kSale) sold += r.mov_acao;
  for (const CostRow& r : rows_) {
    if (r.tipo_oper != capgain::kSale) continue;
    // Sales of 300 and 100 units for 2,000.00 in all give 0.75 and 0.25, so the blocks print
    // 1,500.00 and 500.00. A total quantity of zero gives a share of 0 through ratio().
    const double share = ratio(r.mov_acao, sold) * g_.val_ali;
    const double cost = r.mov_acao * r.cm_ponder;
    put_line(1, " Data da alienacao       Quantidade                Valor da alienacao(R$)");
    put_at(3, date_text(Value(r.data_cust)));
    put_at(27, pic(r.mov_acao, "@Ez 9,999,999"));
    put_line(55, money(share));
    put_line(1, " Custo medio R$         Custo de Aquisicao (R$)    Ganho de capital (R$)");
    put_at(4, pic(r.cm_ponder, "@EZ 999,999.9999"));
    put_at(25, money(cost));
    put_line(55, money(share - cost));
    divider();
  }
  put_line(1, " CONSOLIDACAO");
  put_line(1, "  Ganho de capital total (R$)       Aliquota Media (%)   Imposto devido (R$)");
  put_at(9, money(g_.val_tribu));
  // The average rate is the stored tax over the stored gain: 3,000 on 20,000 prints 15.00000. With
  // no gain the ratio is 0 and the field stays blank.
  put_at(41, pic(ratio(g_.val_imposv, g_.val_tribu) * 100, "@z 999.99999"));
  put_line(55, money(g_.val_imposv));
  divider();
}

void GainStatement::single_payment_tax() {
  // Eight lines is the section at its longest, with the two lines on withheld tax that only shares
  // have, so it is kept whole on one page.
  page_check(0, false, 8);
  put_line(0, "CALCULO DO IMPOSTO - ALIENACAO `A VISTA");
  // The caption follows the source of val_tribu_: the stored result 5 for real estate, otherwise
  // result 1 or, for assets abroad, the stored taxable gain.
  amount_line(g_.tipo_bem == capgain::kRealEstate ? "Ganho de Capital resultado 5"
                                                  : "Ganho de Capital resultado 1",
              val_tribu_);
  put_at(1, "Imposto devido ");
  // With no tax due a note takes the place of the rate, which would otherwise suggest that it had
  // been applied.
  if (g_.val_imposv == 0) {
    put_at(19, "(Zero devido aos dados digitados)");
  } else {
    put_at(19, pic(g_.perimp, "@Ez 99.999999"));
    put_at(28, "%");
  }
  put_line(66, money(g_.val_imposv));
  if (g_.shares()) {
    amount_line("Imposto Renda retido (lei 11.033)", g_.lei_11083);
    // The withheld tax is taken off without a floor, so an amount withheld above the tax due gives
    // a negative difference.
    amount_line("Imposto devido apos compensacao", g_.val_imposv - g_.lei_11083);
  }
  amount_line("Imposto pago", g_.imppago);
  amount_line("Rendimento isento e nao-tributavel", g_.val_naotri);
  divider();
}

// The spread of the gain over the progressive bands, after the earlier gains of the same
// asset: the tax's own spread, so the statement shows the bands the tax was computed by.
void GainStatement::bands() {
  page_check(0, false, 8);
  put_at(1, "Ja houve venda parcial desse bem?");
  // The answer is drawn from the amount of earlier gains and not from a flag of its own, so it
  // agrees with the sum printed on the next line.
  put_line(36, g_.ganhoan > 0 ? "Sim(x) Nao( )" : "Sim( ) Nao(x)");
  amount_line("Soma dos Ganhos de capital de alineacoes anteriores:", g_.ganhoan);
  amount_line("Ganho de capital de alineacao atual:", g_.gan_triv);
  divider();
  page_check(0, false, 8);
  const capgain::BandSpread spread = capgain::FAIXAIMP(g_.ganhoan, g_.gan_triv);
  newline();
  put_line(46, "Ganho de capital distribuido");
  put_line(1, "Faixa do G.Capital   aliquota            Total         Anterior          Atual");
  static constexpr std::array<const char*, 4> kLabels = {
      " ate 5 milhoes         15%", " de  5 ate 10 milhoes  17,5%", " de 10 ate 30 milhoes  20%",
      " Acima de  30 milhoes  22,5%"};
  double earlier = 0, current = 0;
  // The labels and both arrays of the spread share one index, from the lowest band to the highest,
  // so a change to the bands must keep them in step. Each row's total is added up here: 4 million
  // earlier and 1 million now in the first band print as 5 million.
  for (std::size_t b = 0; b < kLabels.size(); ++b) {
    earlier += spread.earlier[b];
    current += spread.current[b];
    put_at(1, kLabels[b]);
    put_at(34, money(spread.earlier[b] + spread.current[b]));
    put_at(50, money(spread.earlier[b]));
    put_line(66, money(spread.current[b]));
  }
  put_at(15, " Total");
  put_at(34, money(earlier + current));
  put_at(50, money(earlier));
  put_line(66, money(current));
  divider();
  newline();
}

// VENDA_PRAZO: the months of an instalment sale, their taxable part and tax.
void GainStatement::instalments() {
  const bool abroad = g_.abroad();
  // Counted only to know how much room the table needs; the rows themselves are chosen in the loop
  // below.
  int months = 0;
  for (const auto& m : g_.months)
    if (m.rec_mes > 0) ++months;
  // Real estate and participations take header 3 and movable assets abroad header 2. A movable
  // asset in Brazil gets 0, so its table is printed without column captions.
  const int head = g_.tipo_bem == capgain::kRealEstate || g_.tipo_bem == capgain::kParticipation ? 3
                   : abroad                                                                      ? 2
                            : 0;
  // The header is due now, so it appears once, on this page or on the next. Six months with
  // receipts ask for 10 lines: from QLIN 51 on, the table begins on a new page.
  page_check(head, true, 4 + months);
  double received = 0, taxable = 0, due = 0, paid = 0, received_reais = 0, abroad_tax = 0,
         last_tax = 0;
  const int last_month = MONTH(g_.data_par);
  for (int n = 1; n <= 12; ++n) {
    const auto& m = g_.months[std::size_t(n - 1)];
    // Abroad a month counts by its dollars, in Brazil by its reais; months without a receipt take
    // no line.
    if ((abroad ? m.rec_usa : m.rec_mes) <= 0) continue;
    put_at(1, pic(n, "99"));
    if (abroad) {
      put_at(4, money(m.rec_usa));
      put_at(19, pic(m.val_usa, "@ez 999.9999"));
      received += m.rec_usa;
      received_reais += m.rec_mes;
      abroad_tax += m.imp_lei;
      // The tax of the month in which the last instalment came in is kept apart for the adjustment
      // lines. It stays 0 when that month has no printed row.
      if (n == last_month) last_tax = m.imp_dev;
    } else {
      put_at(4, money(m.rec_mes));
      // In Brazil this column holds the gain's percentage of the sale, the same in every row.
      // Abroad the same place holds the dollar rate of the month.
      put_at(19, pic(g_.per_tri, "@ez 999.999999"));
      received += m.rec_mes;
    }
    put_at(30, money(m.val_tri));
    put_at(45, pic(g_.perimp, "@EZ 99.999"));
    put_at(52, money13(m.imp_dev));
    put_line(67, money13(m.imp_pag));
    taxable += m.val_tri;
    due += m.imp_dev;
    paid += m.imp_pag;
  }
  put_at(0, " Tot");
  put_at(5, money(received));
  put_at(30, money(taxable));
  put_at(52, money13(due));
  put_line(67, money13(paid));
  divider();
  // The caption with its two-digit year ends at column 37, and the answer continues the same line
  // at column 38.
  put_at(0, " A parcela final foi recebida em 20" + base_year());
  if (!g_.data_par.empty()) {
    put_at(38, "SIM(x) Nao( )");
    put_line(59, date_text(Value(g_.data_par)));
  } else {
    put_line(38, "SIM( ) Nao(x)");
  }
  // Makes room for what follows, be it the computation of the instalments abroad here or the next
  // section of the caller.
  page_check(0, false, 12);
  if (abroad)
    abroad_instalment_apuration(received, received_reais, taxable, due, paid, abroad_tax, last_tax);
}

// The gain of the instalments received abroad, by the origin of the money, and the
// adjustment of the tax when the last instalment came in.
void GainStatement::abroad_instalment_apuration(double received, double received_reais,
                                                double taxable, double due, double paid,
                                                double abroad_tax, double last_tax) {
  // The part of the sale received so far, cut to two decimals; costs are charged in the same
  // proportion. 1,000 received of 3,000 gives 0.33, so a cost of 9,000.00 reais counts with
  // 2,970.00.
  const double share = TRUNCATE(ratio(received, g_.valalius), 2);
  const double cost_reais = TRUNCATE(g_.aqui_br * g_.dolaraqu, 2) * share;
  const double cost_dollars = g_.aqui_us * share;
  // The receipts are split by the shares of the cost, not by the stored sale amounts: 1,000.00
  // dollars at 33.33 and 66.67 percent become 333.30 and 666.70. Only the branch for both origins
  // prints these parts.
  const double national_part = received * cporbr_ / 100;
  const double foreign_part = received * cporus_ / 100;
  const double national_reais = TRUNCATE(received_reais * cporbr_ / 100, 2);
  put_line(0, " APURACAO (relativa as parcelas recebidas)");
  if (nqmoed_ == 2) {
    const double national_gain = national_reais - cost_reais;
    // The foreign gain is what remains of the taxable total once the national gain is taken off,
    // so the two printed gains add up to the total of the instalment table. If the national gain
    // is higher than the total, the foreign one prints as negative.
    const double foreign_gain = taxable - national_gain;
    put_at(61, "US$");
    put_line(66, money(cost_dollars));
    put_line(45, "Moeda Nacional    Moeda Estrangeira");
    put_at(1, "Valor Recebido                          US$");
    put_at(45, money(national_part));
    put_at(61, "US$");
    put_line(66, money(foreign_part));
    put_at(1, "Valor recebido em Reais                  R$");
    put_line(45, money(national_reais));
    put_at(1, "Custo total de Aquisicao                 R$");
    put_at(45, money(cost_reais));
    put_at(61, "US$");
    put_line(66, money(cost_dollars));
    amount_line("Ganho de capital em Dolar                                   US$",
                foreign_part - cost_dollars);
    put_at(1, "Ganho de capital total em Reais          R$");
    put_at(45, money(national_gain));
    put_at(62, "R$");
    put_line(66, money(foreign_gain));
  } else if (nqmoed_ == 1) {
    amount_line("Valor Recebido em Dolar                                      US$", received);
    amount_line("Custo de Aquisicao                                           US$", cost_dollars);
    amount_line("Ganho de capital em Dolar                                    US$",
                received - cost_dollars);
    amount_line("Ganho de capital em Reais                                     R$", taxable);
  } else {
    amount_line("Valor Recebido em Dolar                                      US$", received);
    amount_line("Valor Recebido em Reais                                       R$", received_reais);
    amount_line("Custo de Aquisicao                                            R$", cost_reais);
    amount_line("Ganho de capital                                              R$", taxable);
  }
  divider();
  // The adjustment belongs to the final instalment: while no date of it is stored, the section
  // ends here.
  if (g_.data_par.empty()) return;
  put_line(1, "AJUSTES");
  amount_line("Ganho de capital total                                        R$", taxable);
  double average = ratio(due, taxable) * 100;
  // The average rate is not shown below 15. Tax of 1,800 on 10,000 prints 18, while 1,000 on
  // 10,000 works out at 10 and prints 15; a taxable total of zero also prints 15.
  if (average < 15) average = 15;
  put_at(1, "Aliquota media                                                %");
  put_line(66, pic(average, "@z 999.999999"));
  // due is the tax for Brazil, with the tax paid abroad kept outside it, so the total owed is the
  // sum of both and the two lines below take it apart again.
  amount_line("Imposto total devido                                          R$", due + abroad_tax);
  amount_line("Imposto pago no exterior passivel de compensacao              R$", abroad_tax);
  amount_line("Imposto total devido no Brasil                                R$", due);
  // The tax of the last month is split from that of the earlier ones, and the two lines add up to
  // due.
  amount_line("      Imposto devido as parcelas anteriores                   R$", due - last_tax);
  amount_line("      Imposto devido na ultima parcela                        R$", last_tax);
  amount_line("Imposto total pago no Brasil                                  R$", paid);
  divider();
}

// CONSOLIDA: the tax of the year, deferred and paid.
void GainStatement::consolidation() {
  // For assets abroad only the tax paid is shown here, since the deferral lines below are worked
  // out from amounts in reais and a rate of 15 or 20 percent.
  if (g_.abroad()) {
    amount_line("Imposto Pago no Brasil e exterior", g_.imppago);
    newline();
  } else {
    const bool participation = g_.tipo_bem == capgain::kParticipation;
    const double rate = participation && g_.tipopart == 3 ? 0.20 : 0.15;
    // The tax on what was received in the year: 10,000.00 received with a gain percentage of 40 is
    // a gain of 4,000.00, and at 0.15 that is 600.00, cut to cents. Participations with tipopart 3
    // use 0.20 instead.
    const double deferred_year = TRUNCATE(g_.val_recol * g_.per_tri / 100 * rate, 2);
    // What is left of the whole tax goes to later years: with a tax of 1,500.00 and 600.00 for
    // this year, 900.00 is deferred.
    const double deferral = g_.val_imposv - deferred_year;
    const double after_withholding = participation ? g_.val_imposv - g_.lei_11083 : g_.val_imposv;
    // An instalment sale owes the stored tax of its instalments; a sale paid at once owes the
    // whole tax, less the tax withheld at source if it is a participation.
    const double due_year = g_.instalment_sale() ? g_.val_imposp : after_withholding;
    put_line(0, " CONSOLIDACAO DO BEM");
    put_line(0, " IMPOSTO A PAGAR");
    amount_line("Diferido de anos anteriores", g_.imp_dife);
    amount_line("Referente a alienacao em 20" + base_year(), g_.val_imposv);
    amount_line("Total", g_.val_imposv + g_.imp_dife);
    if (participation) amount_line("Ir na fonte (Lei 11.033/2014)", g_.lei_11083);
    newline();
    amount_line("Devido em 20" + base_year(), due_year);
    // The deferred amount is shown only for sales in instalments or of earlier years, with a
    // negative remainder printed as zero. Otherwise the caption stands without an amount.
    if (g_.instalment_sale() || g_.earlier_sale())
      amount_line("Diferido para anos posteriores", deferral > 0 ? deferral : 0);
    else
      put_line(1, "Diferido para anos posteriores");
    amount_line("Imposto Pago em 20" + base_year(), g_.imppago);
    newline();
  }
  amount_line("Rendimentos isentos e nao tributaveis ", g_.val_naotri);
  // The income taxed at source is the gain less the tax paid on it: 20,000.00 with 3,000.00 paid
  // prints 17,000.00. It uses val_tribu_, so it follows whichever computation ran before.
  amount_line("Rendimento sujeiro a tributacao definitiva", val_tribu_ - g_.imppago);
  divider();
}

// The order of the sections carries data as well as layout: data_section sets the currency fields,
// the computation of the asset's kind sets the taxable gain, and the tax and consolidation
// sections read both. Moving one of the later sections forward would print stale or zero figures.
void GainStatement::print() {
  print_device().reset_position(0, 0);
  page().qlin = 0;
  title();
  data_section();
  questions();
  acquirers();
  // A sale of an earlier year has its gain worked out already, so only the instalments received
  // now and the consolidation follow.
  if (g_.earlier_sale()) {
    page_check(0, false, 13);
    instalments();
    page_check(0, false, 8);
    consolidation();
    return;
  }
  switch (g_.tipo_bem) {
    case capgain::kRealEstate:
      // Only a property bought in parts has a cost breakdown to show before its computation.
      if (g_.lots()) real_estate_costs();
      real_estate_computation();
      break;
    case capgain::kMovable:
      if (g_.abroad())
        abroad_computation();
      else
        movable_computation();
      break;
    case capgain::kParticipation: participation_lots(); break;
    // Foreign cash prints its own consolidation inside currency(), so none of the common tax
    // sections may follow it.
    default: currency(); return;
  }
  if (!g_.instalment_sale()) single_payment_tax();
  // The bands apply to sales from 2017 on, except participations with tipopart 3 or 4.
  const bool banded =
      !(g_.tipo_bem == capgain::kParticipation && (g_.tipopart == 3 || g_.tipopart == 4));
  if (YEAR(g_.data_ali) >= 2017 && banded) bands();
  page_check(0, false, 12);
  if (g_.instalment_sale()) instalments();
  // Without tax due there is nothing to consolidate and the statement ends before this section.
  if (g_.val_imposv > 0) consolidation();
}

// The statements are printed from the gains' working copy and its cost rows.
dbf::Table* gains_copy() { return declaration().copy(table::gains); }

void print_current_gain() {
  dbf::Table* gains = gains_copy();
  // A table without a current record prints nothing. The caller places the cursor: print_gains
  // goes to each chosen row first.
  if (!gains || gains->eof()) return;
  std::vector<CostRow> rows;
  if (dbf::Table* costs = declaration().copy(table::gain_costs)) {
    // The position is noted before the cost look-up and restored after it, so the statement is
    // built from the gain that was current on entry. Without a cost table the rows stay empty and
    // the statement is still printed.
    const std::int64_t at = gains->recno();
    rows = capgain::cost_rows(*costs, static_cast<int>(gains->get("BEM_NRO").as_number()));
    gains->go_to(at);
  }
  GainStatement(*gains, std::move(rows)).print();
}

// The same table also holds the variable-income lines, with a kind of their own; they are kept out
// here and printed by GRV_IMP.
bool printable_kind(int kind) {
  return kind == capgain::kRealEstate || kind == capgain::kMovable ||
         kind == capgain::kParticipation || kind == capgain::kForeignCash;
}

// Prints the statement of each gain the test accepts, in the copy's order, each ending
// its page; the number printed.
template <typename Accept>
int print_gains(Accept accept, int mode) {
  dbf::Table* gains = gains_copy();
  if (!gains) return 0;
  int printed = 0;
  // The row numbers are collected before anything is printed, since each statement is printed from
  // the table's current record and so needs the cursor that this scan is using.
  std::vector<std::int64_t> rows;
  for (bool more = gains->go_top(); more && !gains->eof(); more = gains->skip()) {
    const int kind = static_cast<int>(gains->get("TIPO_BEM").as_number());
    if (printable_kind(kind) && accept(kind, static_cast<int>(gains->get("BEM_NRO").as_number())))
      rows.push_back(gains->recno());
  }
  for (std::int64_t row : rows) {
    // Looked at before each gain, so a cancelled job stops between statements; those already
    // printed stay counted.
    if (flag_value(var::CAN_IMP)) break;
    gains->go_to(row);
    // The kind and the number of the gain are published before IMPRGAN, which names the number
    // from BEM_NRO in its message.
    put_value(var::TIPO_BEM, gains->get("TIPO_BEM"));
    put_value(var::BEM_NRO, gains->get("BEM_NRO"));
    IMPRGAN(mode);
    end_page();
    ++printed;
  }
  return printed;
}

// The number of the gain to print, typed under the kind's prompt; nullopt on Esc.
std::optional<int> ask_gain_number(const std::string& kind_text) {
  MensOptions box;
  box.choices = "BEM_NRO";
  box.picture = "@z 99";
  box.width = 2;
  box.row = 21;
  box.column = Value("C");
  // The number starts at 0, which is the answer IMPGANHO takes as every gain of the kind. It is
  // set on each call because print_gains leaves the last printed number in the same variable.
  put_value(var::BEM_NRO, Value(0));
  const Value typed = MENS(4, cp850("Nro. do") + kind_text + " a ser impresso (0 todos)", box);
  // The key is read right after the box closes, so that it is still the one that ended it. Esc and
  // an answer that is not a number are both treated as no choice.
  if (LASTKEY() == K_ESC || !typed.is_number()) return std::nullopt;
  return static_cast<int>(typed.as_number());
}

}  // namespace

// Prints the gain on which the table stands. Mode 5 shows the progress message with the two-digit
// number first; other modes print without it.
void IMPRGAN(int mode) {
  if (mode == 5)
    MENS(0, "Imprimindo o Ganho de Capital nro " + STRZERO(int_value(var::BEM_NRO), 2));
  print_current_gain();
}

bool print_capital_gain(int gain_number) {
  // Foreign cash is left out even if its number matches. The result is false when no gain has the
  // number or when the job was cancelled before it.
  return print_gains(
             [&](int kind, int number) {
               return kind != capgain::kForeignCash && number == gain_number;
             },
             5) > 0;
}

bool IMPGANHO() {
  static const std::array<const char*, 5> kChoices = {
      "1 - Ganho de Imóveis", "2 - Ganho de Móveis ", "3 - Ganho de P. Societária",
      "4 - Ganho de Moedas ", "5 - Todos os Ganhos"};
  // A box of the five choices, each chosen by its digit; Esc leaves. The box cuts its one
  // text into lines of even width: each choice is padded to that width so that it begins
  // a line of its own.
  std::vector<std::string> lines;
  // Lengths are taken after the conversion to cp850, where an accented letter is one byte; in
  // UTF-8 it would count as two and upset the widths.
  std::size_t longest = 0;
  for (const char* c : kChoices) {
    lines.push_back(cp850(c));
    longest = std::max(longest, lines.back().size());
  }
  const int last = static_cast<int>(lines.back().size());
  // The width starts one above the longest choice and grows until it equals the one the box
  // derives from the whole text. The longest has 26 characters and the last 19, so it starts at
  // 27, and (4 * 27 + 19 + 1) / 5 + 2 is 27 already: the search ends at once.
  int line_width = static_cast<int>(longest) + 1;
  while ((4 * line_width + last + 1) / 5 + 2 != line_width) ++line_width;
  std::string text;
  // The last choice is added without padding, as the width was worked out with its bare length.
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) text += PADR(lines[i], line_width);
  text += lines.back();
  MensOptions box;
  box.choices = "12345";
  box.lines = 5;
  // An empty answer gives 0 through VAL and leaves in the next line, as does a digit out of range.
  const int choice = static_cast<int>(VAL(ALLTRIM(MENS(2, text, box).as_text())));
  if (choice < 1 || choice > 5) return false;
  // The digits 1 to 3 are used as asset kinds directly. The fourth must be translated, because
  // kind 4 in the table means variable income.
  const int selected = choice == 4 ? capgain::kForeignCash : choice;
  const auto of_kind = [&](int kind) { return choice == 5 || kind == selected; };
  const int all_mode = choice >= 4 ? 5 : selected;
  // Every gain of every kind for "Todos os Ganhos" and in runs over several taxpayers,
  // where no number can be asked for each one.
  if (choice == 5 || int_value(var::QUECON) != 1)
    return print_gains([](int, int) { return true; }, 5) > 0;
  // One taxpayer: the gains of the kind by their number, or all of them.
  const std::string kind_utf8 = std::string(kChoices[std::size_t(choice - 1)]).substr(3);
  // The kind's name keeps the blank that follows the dash, so it can be joined straight to "Nro.
  // do". The UTF-8 form is kept as well, since the question further down needs it in cp1252.
  const std::string kind_text = cp850(kind_utf8);
  bool printed = false;
  // Asks for number after number until the user leaves, declines to go on or prints all with 0.
  // printed remembers an earlier success, so leaving by Esc after one statement still returns
  // true.
  for (;;) {
    const std::optional<int> number = ask_gain_number(kind_text);
    if (!number) return printed;
    if (*number == 0)
      return print_gains([&](int kind, int) { return of_kind(kind); }, all_mode) > 0 || printed;
    if (print_gains([&](int kind, int n) { return of_kind(kind) && n == *number; }, 1) == 0) {
      // A number that was not printed leads to a question, and a yes goes back to the prompt
      // without touching printed.
      if (!ask({cp1252(kind_utf8 + " com esse número não existe!"),
                cp1252("Imprima outro número de ganho?")}))
        return printed;
      continue;
    }
    printed = true;
    if (!ask(cp1252("Imprime outro ganho?"))) return printed;
  }
}

// ---- the variable-income statement

namespace {

// The position is the stored line number less one, so the order must follow RVAR_NRO. The
// eighteenth and nineteenth captions are the exception: ordinary_month gives them rows of their
// own.
constexpr std::array<const char*, 28> kOrdinaryCaptions = {
    "Mercado a Vista - Acoes              ", "Mercado a Vista - Ouro               ",
    "M.Vista Ouro,Ativo Fin. fora de bolsa", "Mercado de Opcoes - Acoes            ",
    "Mercado de Opcoes - Ouro             ", "Mercado de Opcoes, fora de bolsa     ",
    "Mercado de Opcoes - Outros           ", "Mercado Futuro - Dolar do EUA        ",
    "Mercado Futuro - Indices             ", "Mercado Futuro - Juros               ",
    "Mercado Futuro - Outros              ", "Mercado a Termo - Acoes/Ouro         ",
    "Mercado a Termo - Outros             ", "Resultado Liquido no Mes             ",
    "Resultado negativo ate o mes anterior", "Base de calculo do imposto           ",
    "Prejuizo a compensar                 ", "Aliquota do imposto                  ",
    "Imposto devido                       ", "Total do Imposto devido              ",
    "IR fonte de day trade do mes         ", "IR fonte de day trade mes anterior   ",
    "IR fonte de day trade a compensar    ", "IR Lei 11.033/2004 no mes            ",
    "IR Lei 11.033/2004 outros meses      ", "IR Lei 11.033/2004 a compensar       ",
    "Imposto a pagar                      ", "Imposto pago                         "};
constexpr std::array<const char*, 10> kFundCaptions = {
    "Valor do Investimento       ", "Resultado negativo ate o mes", "BASE DE CALCULO             ",
    "Prejuizo a compensar        ", "Imposto Devido         (20%)", "Saldo Imp. Retido Anterior  ",
    "Imposto retido no Mes       ", "Imposto a Compensar         ", "Imposto a Pagar             ",
    "Imposto Pago                "};

// The stored variable-income lines (TIPO_BEM 4) of the copy, as the grid left them.
struct StoredLine {
  std::string person;  // CPF_DEPE, digits; empty for the holder
  // "1" is ordinary operations, "2" day trade and "3" the real-estate fund; the statement asks for
  // its cells by these texts.
  std::string kind;    // DAY_TRADE
  int line = 0;        // RVAR_NRO
  std::array<double, 12> months{};
};

std::vector<StoredLine> stored_lines() {
  std::vector<StoredLine> out;
  dbf::Table* gains = gains_copy();
  if (!gains) return out;
  // The scan moves the shared cursor of the working copy, so the position is noted here and
  // restored before returning.
  const std::int64_t at = gains->recno();
  for (bool more = gains->go_top(); more && !gains->eof(); more = gains->skip()) {
    if (static_cast<int>(gains->get("TIPO_BEM").as_number()) != capgain::kVariableIncome) continue;
    StoredLine s;
    s.person = digits_of(gains->get("CPF_DEPE").as_text());
    s.kind = ALLTRIM(gains->get("DAY_TRADE").as_text());
    s.line = static_cast<int>(gains->get("RVAR_NRO").as_number());
    // The month fields are named with two digits, REC_MES01 to REC_MES12, hence STRZERO; month 1
    // goes to index 0.
    for (int m = 1; m <= 12; ++m)
      s.months[std::size_t(m - 1)] = gains->get("REC_MES" + STRZERO(m, 2)).as_number();
    out.push_back(s);
  }
  gains->go_to(at);
  return out;
}

// The holder's lines carry a blank CPF_DEPE (or the holder's own CPF).
bool of_person(const StoredLine& s, std::string_view person) {
  const std::string holder = digits_of(text_value(var::CPF));
  const std::string wanted = digits_of(person);
  // An empty person and the holder's own CPF both ask for the holder, and a stored line may name
  // the holder in either way too. Only digits are compared, so punctuation in a CPF does not
  // matter.
  if (wanted.empty() || wanted == holder) return s.person.empty() || s.person == holder;
  return s.person == wanted;
}

std::string person_suffix(std::string_view person) {
  const std::string digits = digits_of(person);
  // The text starts with a blank because ordinary_month joins it directly to the month's name.
  if (digits.empty() || digits == digits_of(text_value(var::CPF))) return " do Titular";
  return " do Dependente CPF " + cpf_text(digits);
}

// The value of the person's stored line of that kind and number in the month; the last
// such line in table order counts.
double cell(const std::vector<StoredLine>& lines, std::string_view person, std::string_view kind,
            int line, int month) {
  // A line that was not stored counts as 0 and prints as a blank amount, so the callers need no
  // test for missing lines.
  double v = 0;
  for (const StoredLine& s : lines)
    if (s.kind == kind && s.line == line && of_person(s, person))
      v = s.months[std::size_t(month - 1)];
  return v;
}

// Ends the page when the statement's row passes 50.
void end_page_past_50() {
  if (page().qlin > 50) {
    // QLIN at 0 is also the sign by which ordinary_month and fund_quarter know that the next block
    // needs the page header.
    page().qlin = 0;
    print_device().print_at(0, 0, "");
  }
}

// Prints one month for one person. All 28 lines of both kinds are read first, because whether the
// month has figures decides both the page it starts on and the layout it takes.
void ordinary_month(const std::vector<StoredLine>& lines, int month, std::string_view person) {
  std::array<std::array<double, 2>, 28> cells{};
  bool information = false;
  for (int n = 1; n <= 28; ++n) {
    cells[std::size_t(n - 1)][0] = cell(lines, person, "1", n, month);
    cells[std::size_t(n - 1)][1] = cell(lines, person, "2", n, month);
    information =
        information || cells[std::size_t(n - 1)][0] != 0 || cells[std::size_t(n - 1)][1] != 0;
  }
  // A month with figures begins a page of its own, while months without any take three lines each
  // and follow one another on the same page until row 50 is passed.
  if (information && page().qlin > 0) {
    page().qlin = 0;
    print_device().print_at(0, 0, "");
  }
  if (page().qlin == 0) {
    CABEC_PAG(0);
    put_line(0, "APURACAO DE GANHOS OU PERDAS E DO IMPOSTO NA RENDA VARIAVEL");
  }
  put_line(
      0, "GANHOS LIQUIDOS OU PERDAS EM " + PADR(UPPER(TRAZ_MES(month)), 9) + person_suffix(person));
  if (!information) {
    put_line(0, "Sem informacoes");
    divider();
    end_page_past_50();
    return;
  }
  divider();
  put_line(0, "TIPO DE MERCADO/ATIVO                     OPERACOES COMUNS   OPERACOES DAY-TRADE");
  const auto value = [&](int n, int col) {
    return money(cells[std::size_t(n - 1)][std::size_t(col)]);
  };
  for (int n = 1; n <= 17; ++n) {
    put_at(0, kOrdinaryCaptions[std::size_t(n - 1)]);
    put_at(43, value(n, 0));
    put_line(65, value(n, 1));
  }
  // The rate row has no stored cell: both rates are fixed texts, so they must be changed here if
  // the calculation's rates change.
  put_at(0, kOrdinaryCaptions[17]);
  put_at(53, "15%");
  put_line(75, "20%");
  put_at(0, kOrdinaryCaptions[18]);
  // The tax due is stored under two line numbers, 18 for ordinary operations and 19 for day trade,
  // and both are brought together on this one row.
  put_at(43, value(18, 0));
  put_line(65, value(19, 1));
  newline();
  divider();
  put_line(20, "CONSOLIDACAO DO MES");
  // The consolidation has one amount per line, taken from the ordinary kind; day-trade cells of
  // these lines are not printed.
  for (int n = 20; n <= 28; ++n) {
    put_at(10, kOrdinaryCaptions[std::size_t(n - 1)]);
    put_line(50, value(n, 0));
  }
  divider();
  end_page_past_50();
}

void fund_quarter(const std::vector<StoredLine>& lines, int quarter, std::string_view person) {
  // The first of the quarter's three months: quarter 3 gives 7, so the columns are months 7, 8 and
  // 9.
  const int first = (quarter - 1) * 3 + 1;
  // Quarters share a page: each block takes 12 lines, and the heading is repeated only when
  // end_page_past_50 has begun a new page or GRV_IMP starts a person.
  if (page().qlin == 0) {
    CABEC_PAG(0);
    put_line(0, "FUNDO DE INVESTIMENTO IMOBILIARIO OU NAS CADEIAS PRODUTIVAS AGROINDUSTRIAIS");
    put_line(0, person_suffix(person));
    divider();
  }
  put_at(7, "MES");
  put_at(39, UPPER(TRAZ_MES(first)));
  put_at(53, UPPER(TRAZ_MES(first + 1)));
  put_line(70, UPPER(TRAZ_MES(first + 2)));
  for (int n = 1; n <= 10; ++n) {
    put_at(0, kFundCaptions[std::size_t(n - 1)]);
    put_at(34, money(cell(lines, person, "3", n, first)));
    put_at(50, money(cell(lines, person, "3", n, first + 1)));
    put_line(65, money(cell(lines, person, "3", n, first + 2)));
  }
  divider();
  end_page_past_50();
}

// Whether the person has stored lines of one of the kinds.
bool has_lines(const std::vector<StoredLine>& lines, std::string_view person,
               std::initializer_list<const char*> kinds) {
  // Looks only for the presence of a line, not at its amounts, so a person whose stored months are
  // all zero still gets a statement.
  for (const StoredLine& s : lines)
    for (const char* k : kinds)
      if (s.kind == k && of_person(s, person)) return true;
  return false;
}

}  // namespace

void GRV_IMP() {
  // The lines are read once and searched again for every person, month and cell, so the printing
  // itself does not move through the gains table.
  const std::vector<StoredLine> lines = stored_lines();
  // The empty entry stands for the holder, who is printed before the dependants.
  std::vector<std::string> people = {""};
  if (dbf::Table* dependants = declaration().copy(table::dependants)) {
    const std::int64_t at = dependants->recno();
    for (bool more = dependants->go_top(); more && !dependants->eof(); more = dependants->skip()) {
      const std::string cpf = digits_of(dependants->get("CPFDEPEN").as_text());
      // A dependant without a CPF must be left out: of_person takes an empty one for the holder,
      // and the holder's statement would be printed again. Codes from 98 up are not listed either.
      if (dependants->get("CODIDEPEN").as_number() < 98 && !cpf.empty()) people.push_back(cpf);
    }
    dependants->go_to(at);
  }
  for (const std::string& person : people) {
    if (has_lines(lines, person, {"1", "2"})) {
      // Zero makes the first month print the page header for the new person. The fund part below
      // does the same, so the two statements do not share a page.
      page().qlin = 0;
      for (int month = 1; month <= 12; ++month) ordinary_month(lines, month, person);
    }
    if (has_lines(lines, person, {"3"})) {
      page().qlin = 0;
      for (int quarter = 1; quarter <= 4; ++quarter) fund_quarter(lines, quarter, person);
    }
  }
  page().qlin = 0;
}

// An empty result means the report kind is not one of these statements, which the caller can tell
// apart from a print that failed. Kind 6 returns whether a gain was printed; kind 7 returns true
// unless the job was cancelled, even if no person had lines.
std::optional<bool> print_statement_report(int report_kind) {
  if (report_kind == 6) return IMPGANHO();
  if (report_kind == 7) {
    GRV_IMP();
    return !flag_value(var::CAN_IMP);
  }
  return std::nullopt;
}

// The dispatcher's numbers for these sections are the same 6 and 7, so the call is passed on
// unchanged.
std::optional<bool> print_statement_section(int dispatcher_kind) {
  return print_statement_report(dispatcher_kind);
}

}  // namespace kv
