// The rural-activity statement of the taxpayer loaded for printing, and the kinds of the
// rural pages and cash books as the dispatcher and the print run reach them.
#include "print/rural.h"

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dbf/table.h"
#include "print/device.h"
#include "print/folha.h"
#include "print/printer.h"
#include "print/rural_support.h"
#include "print/sheet.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/picture.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/tables.h"
#include "tax/values.h"
#include "toolkit/datetime.h"

namespace kv {
namespace {

// activity_text reads the first two characters of each entry as its code, so a new entry must
// start with two digits; std::stoi throws on a text that starts with none. The entries hold
// accented letters, which is why activity_text passes them through cp850 before they reach the
// page.
const char* const kActivities[] = {
    "10 = Agricultura - Cultivo do solo         ", "11 = Pecuária    - Criação/Engorda animais ",
    "12 = Ext./exploração vegetal e animal      ", "13 = Exploração (api,avi,cuni,pisci)cultura",
    "14 = Cultura de pequenos animais           ", "15 = Captura e venda in natura do pescado  ",
    "16 = Transf.produtos agricolas ou pecuarios", "17 = Cultivo de florestas.                 ",
    "99 = Outras                                "};
// Found by position, not by the digit in the text: listed() takes entry code - 1, so code 4 prints
// "4 = Arrendatario". The order must follow the codes. The number of entries is written by hand at
// the call (6 here, 5 for kThirdParties) and has to change with the table.
const char* const kConditions[] = {
    "1 = Proprietario Unico/Posseiro  ", "2 = Condomino                    ",
    "3 = Parceiro                     ", "4 = Arrendatario                 ",
    "5 = Propriedade em Comum do Casal", "6 = Outros                       "};
const char* const kThirdParties[] = {"1=Condomino ", "2=Arrendador", "3=Parceiro  ", "4=Comodante ",
                                     "5=Outros    "};

// The activity text of a code, "" for a code outside the table.
std::string activity_text(int code) {
  // A search rather than an index, because the codes jump from 17 to 99. The text comes back
  // whole, its code included.
  for (const char* text : kActivities)
    if (std::stoi(std::string(text, 2)) == code) return cp850(text);
  return {};
}
// Codes run from 1 to size; 0, which RuralRow::number also gives for a missing field, and anything
// above size give an empty text instead of reading outside the table.
std::string listed(const char* const* table, int size, int code) {
  return code >= 1 && code <= size ? std::string(table[code - 1]) : std::string();
}

// What the rural pages of a job carry from one page to the next: the country whose part
// is being printed ("S" Brazil, "N" abroad) and its main record.
struct RuralSheet {
  std::string country = "S";
  RuralRow record;
};
// Kept in the report sheet, so the page functions need not pass the record and country along:
// seek_rural_record fills both, and CABECPAG, lcdpr and results read them.
RuralSheet& rural_sheet() { return report_sheet().part<RuralSheet>(); }

std::string& country() { return rural_sheet().country; }
// Answers for the record loaded last, so it means something only after seek_rural_record. It
// decides the layout of the property list, the dividing line of PARTIPA and the heading
// CABECPAG(1) repeats.
bool lcdpr() { return rural_record().number("TIPO_LANCA") == 2; }
// Goes negative once the page has run past nrolinhas; the callers compare with "<", so that still
// counts as no room.
int lines_left() { return page().nrolinhas - page().qlin; }
std::string fmt(double v, const char* picture) { return TRANSFORM(Value(v), picture); }
// A text through its picture; an empty one prints nothing (not the picture's dots).
std::string fmt_text(std::string_view v, const char* picture) {
  return ALLTRIM(v).empty() ? std::string() : TRANSFORM(Value(std::string(v)), picture);
}

// A line that starts with the normal-pitch byte and has its text at column 1.
void normal_title(std::string_view text) {
  // The line stays open after the text: the caller ends it with skip_lines or by putting more on
  // it, as LIST_BENS does with "(Valores em Reais)".
  put_at(0, std::string(1, kNormalPitch));
  put_at(1, text);
}

// The rows of a rural copy of the country, in the copy's order.
std::vector<RuralRow> rows_of(int table, std::string_view activity) {
  // An empty activity takes the rows of both countries; otherwise ATV_BRASIL must equal it ("S" or
  // "N"). Each row is copied out as a RuralRow, so the caller can print the list without depending
  // on where the copy's cursor stands.
  std::vector<RuralRow> rows;
  tax::each_row(table, [&](const tax::CopyRow& row) {
    if (!activity.empty() && row.txt("ATV_BRASIL") != activity) return;
    rows.push_back(RuralRow::of(row.table()));
  });
  return rows;
}

// The country names of table 60 (codes with three digits).
std::map<std::string, std::string> country_names() {
  // When the table cannot be opened the map stays empty, and receipts_abroad prints the country
  // codes without names.
  std::map<std::string, std::string> names;
  CatalogueTable countries(table::countries, CatalogueTable::keep_if_open);
  if (!countries.ok()) return names;
  dbf::Table& t = countries.table();
  for (bool more = t.go_top(); more && !t.eof(); more = t.skip()) {
    const Value c = t.get("CODPAIS"), n = t.get("NOMPAIS");
    // The code is padded to three digits here and again at the lookup, so "5" in the property and
    // "005" in the table meet on the same key.
    names[PADL(ALLTRIM(c.is_text() ? c.as_text() : ""), 3, '0')] =
        ALLTRIM(n.is_text() ? n.as_text() : "");
  }
  return names;
}

std::string year_before_base() {
  const std::string base = ALLTRIM(text_value(var::CANOANTER));
  const int year = base.empty() ? 0 : std::atoi(base.c_str());
  // Two digits: "24" gives "23" and "01" gives "00"; an empty base year or "00" gives "99".
  return STRZERO(year > 0 ? year - 1 : 99, 2);
}

// The participants of a property whose share is below 100 %: CPF_NOME pairs the n-th name
// with the n-th CPF (pieces with digits are CPFs, the others names).
void PARTIPA(const RuralRow& property) {
  // A missing share reads as 0, so such a property does go on to list its participants.
  if (property.number("I2R_04") >= 100) return;
  std::vector<std::string> cpfs, names;
  std::string list = property.text("CPF_NOME");
  // "A,123.456.789-09,B" gives the names A and B and one CPF: A is printed with the CPF, B with a
  // name only. Empty pieces between commas are dropped. With no comma left, the piece runs to the
  // end of the list and start moves past it, which ends the loop.
  for (std::size_t start = 0; start <= list.size();) {
    std::size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    const std::string piece = ALLTRIM(list.substr(start, comma - start));
    if (!piece.empty()) {
      // A single digit is enough to make a piece a CPF, so foreign formats and punctuation do not
      // matter, but a name containing a digit lands among the CPFs and shifts the pairing.
      const bool digits =
          std::any_of(piece.begin(), piece.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
      (digits ? cpfs : names).push_back(piece);
    }
    start = comma + 1;
  }
  if (names.empty()) return;
  // The LCDPR listing is in normal pitch: its dividing line is the normal one.
  const std::string& divider = lcdpr() ? page().lin_div1 : page().lin_div2;
  put_line(26, names.size() > 1 ? "Participantes" : "Participante");
  for (std::size_t i = 0; i < names.size(); ++i) {
    // put_at leaves the line open, so the CPF and the name that follows share it; names beyond the
    // last CPF print alone.
    if (i < cpfs.size()) put_at(20, cpfs[i] == "000.000.000-00" ? "Estrangeiro" : cpfs[i]);
    put_line(40, names[i]);
    if (page().qlin > page().nrolinhas) {
      // The box is closed at the foot of the old page before CABECPAG(1) ends that page and
      // repeats the property heading on the next.
      put_line(0, divider);
      CABECPAG(1);
    }
  }
  put_line(0, divider);
}

// A new page headed by the common rural header when `lines` do not fit on this one.
void need(int lines) {
  // To be called before a block, with the lines that block should find; a block already begun is
  // not moved. The new page carries only the common header, so a caller wanting a section title
  // there prints it afterwards, as FAZ_RURAL2 does with its titles.
  if (lines_left() < lines) {
    end_page();
    CABECPAG(0);
  }
}

void properties_lcdpr(const std::vector<RuralRow>& properties) {
  // A reference to the live page state, not a copy: the put functions and CABECPAG change it, and
  // the checks in the loop below see the new line count.
  const PageState& p = page();
  put_pitch_line(0, p.lin_div1);
  for (const RuralRow& r : properties) {
    put_line(2, "Nro.         Nome do Imovel Rural                                % Partipacao");
    put_at(2, fmt(r.number("I2R_00"), "999"));
    put_at(8, r.text("I2R_01"));
    put_line(72, fmt(r.number("I2R_04"), "@z 999.99"));
    put_at(2, "End.");
    put_at(8, r.text("I2R_06"));
    put_at(64, "Nr");
    put_at(67, r.text("NUM_IMR"));
    put_at(74, "UF:");
    put_line(77, r.text("UF_IMR"));
    put_at(2, "Compl.");
    put_at(10, r.text("COMP_IMR"));
    put_at(62, "Area");
    put_at(67, fmt(r.number("I2R_02"), "@ez 999,999.9"));
    put_line(77, "ha");
    put_at(2, "Cidade");
    put_at(10, r.text("DISTR_IMR"));
    put_at(44, "CEP");
    put_at(48, fmt_text(STRZERO(r.number("CEP_IMR"), 8), "@r 99999-999"));
    put_at(62, "Codigo");
    put_line(69, r.text("CODM_IMR"));
    put_at(2, "Cafir");
    put_at(10, fmt_text(r.text("I2R_03"), "@R 9999999.9"));
    put_at(20, "Caepf");
    put_at(26, fmt_text(r.text("CAEPF"), "@R 999.999.999.999-99"));
    put_at(45, "Inscr. Estadual");
    put_line(61, r.text("INSCR_ES"));
    put_at(2, cp850(listed(kConditions, 6, static_cast<int>(r.number("I2R_05")))));
    put_line(37, activity_text(static_cast<int>(r.number("I2R_07"))));
    // The third participant's two lines appear only for a percentage above zero; otherwise the
    // property block ends with its condition and activity.
    if (r.number("PERC_CONTR") > 0) {
      put_at(2, "Terceiro Participante  Percentual");
      put_at(37, fmt(r.number("PERC_CONTR"), "@EZ 999.99"));
      put_at(43, "%   Condicao");
      put_line(56, listed(kThirdParties, 5, static_cast<int>(r.number("TIPO_CONTR"))));
      put_at(2, r.text("NOME_CONTR"));
      put_at(53, "CPF/CNPJ");
      put_line(62, r.text("CPFPJ_CONT"));
    }
    PARTIPA(r);
    // A property ends seven lines, or nine with a third participant, before its participants.
    // Breaking here when fewer than ten lines remain keeps the next block on one page; PARTIPA
    // looks after its own page breaks.
    if (lines_left() < 10) {
      put_line(0, p.lin_div1);
      CABECPAG(1);
    }
  }
}

void property_columns(bool brazil) {
  const PageState& p = page();
  put_pitch_line(1, p.lin_div2);
  put_at(1, "CODIGO  PARTICIPACAO(%) COND. EXPLORACAO         NOME E LOCALIZACAO DO IMOVEL");
  if (brazil) put_at(112, "AREA(ha)    Nro S.R.F");
  skip_lines();
  put_line(0, p.lin_div2);
}

void properties_table(const std::vector<RuralRow>& properties, bool brazil) {
  const PageState& p = page();
  property_columns(brazil);
  for (const RuralRow& r : properties) {
    put_at(2, fmt(r.number("I2R_07"), "@Z 99"));
    put_at(13, fmt(r.number("I2R_04"), "@ZE 999.99"));
    put_at(30, fmt(r.number("I2R_05"), "@Z 9"));
    put_at(42, r.text("I2R_01"));
    put_at(111, fmt(r.number("I2R_02"), "@ZE 999,999.9"));
    if (brazil) put_at(124, fmt_text(r.text("I2R_03"), "@R 9999999.9"));
    skip_lines();
    put_line(42, r.text("I2R_06"));
    PARTIPA(r);
    // Tested once the property and its participants are out, so the name line and the address line
    // below it are not separated by this break.
    if (p.qlin > p.nrolinhas) {
      put_line(0, p.lin_div2);
      CABECPAG(1);
    }
  }
  put_line(0, p.lin_div2);
}

void receipts_abroad(const std::vector<RuralRow>& properties) {
  const PageState& p = page();
  need(9);
  put_line(1, "RECEITAS E DESPESAS");
  put_pitch_line(1, p.lin_div2);
  put_line(59, "RECEITA BRUTA          DESPESAS DE");
  put_line(1,
           "CODIGO                                                         ANUAL          "
           "CUSTEIO/INVESTIM.      "
           "RESULTADO I         RESULTADO I");
  put_line(1,
           "DO PAIS      NOME DO PAIS                                 MOEDA ORIGINAL        MOEDA "
           "ORIGINAL      "
           "MOEDA ORIGINAL           US$    ");
  put_line(0, p.lin_div2);
  // Loaded once before the loop, so the country table is not read again for each property.
  const std::map<std::string, std::string> names = country_names();
  for (const RuralRow& r : properties) {
    const std::string code = r.text("CODPAIS");
    const auto name = names.find(PADL(code, 3, '0'));
    put_at(2, code);
    if (name != names.end()) put_at(8, LEFT(cp1252_to_cp850(name->second), 40));
    put_at(58, money14(r.number("RECEXT")));
    put_at(80, money14(r.number("DESEXT")));
    put_at(100, money14(tax::cents(r.number("RECEXT") - r.number("DESEXT"))));
    put_line(119, money14(r.number("RESUS")));
    if (p.qlin > p.nrolinhas) {
      put_line(0, p.lin_div2);
      // Kind 2 has no case of its own in CABECPAG: the next page gets the common header and the
      // rows go on without the column titles.
      CABECPAG(2);
    }
  }
  put_line(0, p.lin_div2);
  put_at(1, "TOTAL");
  // The total is the one stored in the main record, not a sum of the rows above; for abroad I4R_01
  // holds the result in US$.
  put_line(119, money14(rural_record().number("I4R_01")));
  put_line(0, p.lin_div2);
}

void value_line(std::string_view text, double v) {
  put_at(1, text);
  put_line(64, money15(v));
}

void results(bool brazil) {
  const PageState& p = page();
  // The same fields carry different meanings by country: I4R_01 is the gross receipts for Brazil
  // but the US$ result for abroad, while I4R_03 is the result in reais in both. Hence the two sets
  // of captions below.
  const RuralRow& m = rural_record();
  const std::string base = "20" + ALLTRIM(text_value(var::CANOANTER));
  need(10);
  normal_title("APURACAO DO RESULTADO");
  skip_lines();
  put_line(0, p.lin_div1);
  put_line(1, "INFORMACAO DO EXERCICIO ANTERIOR");
  value_line("Saldo de prejuizo(s) a compensar de exercicio(s) anterior(es)", m.number("I4R_04"));
  put_line(0, p.lin_div1);
  put_line(1, "APURACAO DO RESULTADO TRIBUTAVEL");
  if (brazil) {
    value_line("Receita Bruta Total", m.number("I4R_01"));
    value_line("Despesas de custeio e investimentos", m.number("I4R_02"));
    value_line("Resultado", m.number("I4R_03"));
  } else {
    value_line("Resultado total - US$", m.number("I4R_01"));
    value_line("Resultado total - R$ (US$ * " + ALLTRIM(text_value(var::CVALDOLAR)) + ")",
               m.number("I4R_03"));
  }
  value_line("Limite de 20% sobre a receita bruta total", m.number("I4R_06"));
  // Each country has its own option field, OPT_20 for Brazil and OPT_20E for abroad; anything but
  // "S" means taxation by the result.
  const bool twenty = ALLTRIM(m.text(brazil ? "OPT_20" : "OPT_20E")) == "S";
  put_at(1, "Opcao pela forma de apuracao do resultado tributavel");
  put_line(63, twenty ? "Por 20% receita" : " Pelo resultado");
  // The compensation the result took (the engine caps it by the result); none under the
  // 20 % option.
  value_line("Compensacao de Prejuizo(s) de exercicio(s) anterior(es)",
             twenty ? 0.0 : m.number("I4R_05"));
  value_line("RESULTADO TRIBUTAVEL", m.number("I4R_07"));
  put_line(0, p.lin_div1);
  skip_lines();
  // The closing block is eight lines, so it moves as a whole to a new page when it does not fit.
  need(8);
  put_line(1, "INFORMACOES PARA O EXERCICIO SEGUINTE ");
  value_line("Prejuizo a compensar", m.number("I5_08"));
  put_line(0, p.lin_div1);
  put_line(1, "APURACAO DO RESULTADO NAO-TRIBUTAVEL");
  value_line("Adiantamento rec.em " + base + " de vendas p/entrega futura", m.number("I5_09"));
  value_line("Receita de produtos entregues em " + base + " de adiantamento", m.number("I5_10"));
  value_line("RESULTADO NAO-TRIBUTAVEL", m.number("I6_10"));
  put_line(0, p.lin_div1);
  end_page();
}

// One herd line: the species, then initial stock, purchases, births, consumption and
// losses, sales and the final stock.
void MOSLIN(std::string_view caption, const std::string& letter) {
  const RuralRow& m = rural_record();
  double moves[5];
  // The field name is built from the move and the species: "B" reads I7_1B to I7_5B, "V1" reads
  // I7_1V1 to I7_5V1. A field the record lacks counts as 0.
  for (int i = 0; i < 5; ++i) moves[i] = m.number("I7_" + std::to_string(i + 1) + letter);
  // Computed here rather than read from the record: a stock of 100 with 20 bought, 10 born, 5 lost
  // and 30 sold ends at 95. The order of moves[] therefore has to stay initial, purchases, births,
  // losses, sales.
  const double final_stock = moves[0] + moves[1] + moves[2] - moves[3] - moves[4];
  put_at(1, caption);
  const int columns[] = {28, 47, 66, 85, 104, 123};
  for (int i = 0; i < 6; ++i) {
    // The "Z" in the picture leaves a zero blank, so a species without animals prints only its
    // caption.
    const std::string v = fmt(i < 5 ? moves[i] : final_stock, "@EZ 999,999.99");
    if (i < 5)
      put_at(columns[i], v);
    else
      put_line(columns[i], v);
  }
}

// The text of an asset or debt in pieces of `width` characters; the last piece stays on
// its line for the values. `break_page` runs when fewer than 3 lines remain inside it.
void pieces(std::string_view text, int col, int width, const std::function<void()>& break_page) {
  const std::string t = ALLTRIM(text);
  std::size_t at = 0;
  // With width 86, a text of 200 characters gives pieces of 86, 86 and 28, and one of exactly 86
  // gives a single piece. The body runs once even for an empty text, so the caller still has a
  // line for the values. The page is broken only between pieces, which puts the values beside the
  // last piece, on whichever page that falls.
  do {
    put_at(col, t.substr(at, static_cast<std::size_t>(width)));
    at += static_cast<std::size_t>(width);
    if (at < t.size()) {
      skip_lines();
      if (lines_left() < 3) break_page();
    }
  } while (at < t.size());
}

void LIST_BENS(std::string_view) {
  const PageState& p = page();
  const std::vector<RuralRow> assets = rows_of(table::rural_assets, "");
  put_line(60, "(Valores em Reais)");
  put_pitch_line(1, p.lin_div2);
  print_rural_columns(3);
  double previous = 0, current = 0;
  // Captures the running sums by reference, so each call prints what has been added so far. An
  // asset joins the sums only after its values are printed; a break in the middle of its text
  // therefore shows subtotals without it.
  const auto subtotals = [&] {
    put_line(0, p.lin_div2);
    put_at(86, "Sub Totais");
    put_at(102, money15(previous));
    put_line(119, money15(current));
    CABECPAG(3);
  };
  for (const RuralRow& a : assets) {
    if (lines_left() < 3) subtotals();
    put_at(1, fmt(a.number("ITEM"), "@EZ 9999"));
    put_at(6, fmt(a.number("CODIGO"), "@Z 999"));
    const std::string code = a.text("I8R_3");
    // An empty I8R_3 prints as 105; the record itself is not changed.
    put_at(10, code.empty() ? "105" : code);
    pieces(a.text("I8R_1"), 14, 86, subtotals);
    put_at(102, money15(a.number("I8R_2")));
    put_line(119, money15(a.number("I8R_5")));
    previous += a.number("I8R_2");
    current += a.number("I8R_5");
  }
  put_at(90, "Totais");
  put_at(102, money15(previous));
  put_line(119, money15(current));
  put_line(0, p.lin_div2);
}

void LIST_DIV(std::string_view activity) {
  const PageState& p = page();
  // Unlike the assets, the debts are filtered by country, so the Brazil and abroad parts each list
  // and total their own.
  const std::vector<RuralRow> debts = rows_of(table::rural_debts, activity);
  put_line(60, "(Valores em Reais)");
  put_pitch_line(1, p.lin_div2);
  print_rural_columns(4);
  double previous = 0, current = 0, paid = 0;
  const auto subtotals = [&] {
    put_line(0, p.lin_div2);
    put_at(77, "Sub Totais");
    put_at(88, money15(previous));
    put_at(104, money15(current));
    put_line(120, money15(paid));
    CABECPAG(4);
  };
  for (const RuralRow& d : debts) {
    if (lines_left() < 3) {
      put_line(0, p.lin_div2);
      CABECPAG(4);
    }
    put_at(1, fmt(d.number("ITEM"), "@EZ 999"));
    // When the description spills over the page, subtotals closes the page with the debts already
    // completed and CABECPAG(4) repeats the titles before the text goes on.
    pieces(d.text("I9R_1"), 5, 80, subtotals);
    put_at(88, money15(d.number("I9R_2")));
    put_at(104, money15(d.number("I9R_3")));
    put_line(120, money15(d.number("I9R_4")));
    previous += d.number("I9R_2");
    current += d.number("I9R_3");
    paid += d.number("I9R_4");
  }
  put_at(80, "Totais");
  put_at(88, money15(previous));
  put_at(104, money15(current));
  put_line(120, money15(paid));
  put_line(0, p.lin_div2);
}

void no_information() {
  const PageState& p = page();
  skip_lines();
  put_line(0, p.lin_div1);
  put_line(1, "Sem informacoes");
  put_line(0, p.lin_div1);
}

// The rural kinds of the dispatcher: page choice 1 prints both parts of Brazil and, with
// activity abroad, of abroad; 2 part 1 of both; 3 part 2 of both. A whole declaration's
// closing sections print them as page choice 1.
bool rural_pages(int dispatcher_kind) {
  const int report = int_value(var::QUEIMP);
  const int choice = report == 3 ? int_value(var::QUEPAG) : 1;
  // Consulted only by page choice 1. The other choices simply try abroad, and FAZ_RURAL1 or
  // FAZ_RURAL2 returns false when that country has no record.
  const bool abroad = ALLTRIM(text_value(var::ZUT_EXTER)) == "S";
  bool printed = false;
  // Kind 14 already prints both parts under choice 1, so kind 15, which rural_report also asks
  // for, then falls through and returns false instead of printing part 2 twice.
  if (dispatcher_kind == 14 && choice == 1) {
    printed = FAZ_RURAL1("S");
    // The call stands before "|| printed" on purpose: the other way round, a part already printed
    // would short-circuit the expression and this part would be skipped.
    printed = FAZ_RURAL2("S") || printed;
    if (abroad) {
      printed = FAZ_RURAL1("N") || printed;
      printed = FAZ_RURAL2("N") || printed;
    }
  } else if (dispatcher_kind == 14 && choice == 2) {
    printed = FAZ_RURAL1("S");
    printed = FAZ_RURAL1("N") || printed;
  } else if (dispatcher_kind == 15 && choice == 3) {
    printed = FAZ_RURAL2("S");
    printed = FAZ_RURAL2("N") || printed;
  }
  return printed;
}

}  // namespace

// ---- the rural main record being printed
RuralRow RuralRow::of(const dbf::Table& table) {
  // A snapshot of the current row by field name; moving or closing the table afterwards does not
  // alter it.
  RuralRow r;
  for (const dbf::Field& f : table.fields()) r.values_[f.name] = table.get(f.name);
  return r;
}
double RuralRow::number(std::string_view name) const {
  // A missing field and one of another type both read as 0, so callers need no check but cannot
  // tell them from a stored zero. text() and date() follow the same rule with an empty text and
  // Date{}; text() also trims.
  const auto found = values_.find(std::string(name));
  return found != values_.end() && found->second.is_number() ? found->second.as_number() : 0;
}
std::string RuralRow::text(std::string_view name) const {
  const auto found = values_.find(std::string(name));
  return found != values_.end() && found->second.is_text() ? ALLTRIM(found->second.as_text())
                                                           : std::string();
}
Date RuralRow::date(std::string_view name) const {
  const auto found = values_.find(std::string(name));
  return found != values_.end() && found->second.is_date() ? found->second.as_date() : Date{};
}

// A reference to the one shared record: a later seek_rural_record overwrites it in place, and
// references taken earlier then show the new country's values.
RuralRow& rural_record() { return rural_sheet().record; }

bool seek_rural_record(std::string_view activity) {
  const std::vector<RuralRow> found = rows_of(table::rural_result, activity);
  // Leaves the previous record and country as they were, so the result has to be checked before
  // anything is printed from them.
  if (found.empty()) return false;
  // Only the first matching row counts as the main record; further rows of the same country are
  // ignored.
  rural_record() = found.front();
  country() = activity == "N" ? "N" : "S";
  return true;
}

std::vector<RuralRow> rural_properties(std::string_view activity) {
  return rows_of(table::rural_properties, activity);
}

void print_rural_columns(int kind) {
  const std::string base = ALLTRIM(text_value(var::CANOANTER));
  if (kind == 3) {
    put_at(1, "ITEM COD PAIS                          DISCRIMINACAO");
    // Both years have two digits behind a fixed "20": base "24" prints 31/12/2023 and 31/12/2024,
    // the previous year's column first.
    put_line(108, "31/12/20" + year_before_base() + "     31/12/20" + base);
  } else {
    put_at(0, "ITEM                       DISCRIMINACAO ");
    put_line(92, " 31/12/20" + year_before_base() + "     31/12/20" + base + "     Valor pago");
  }
}

void CABECPAG(int kind) {
  PageState& p = page();
  // Kind 0 opens a section and ends the page only if something is already on it, so a fresh page
  // is not wasted. The other kinds continue a list and end the page in any case, which is why
  // their callers draw the closing line first.
  if (kind != 0 || p.qlin > 0) end_page();
  p.qlin = 0;
  put_pitch_line(0, p.lin_div1);
  // Name, CPF and years come from the named values of the taxpayer loaded, but the country comes
  // from the rural sheet, so seek_rural_record has to run before this header.
  put_line(0, "Nome: " + ALLTRIM(text_value(var::NOMECONTR)));
  put_at(0, "CPF: ");
  put_at(6, cpf_text(ALLTRIM(text_value(var::CPF))));
  put_line(44, "IMPOSTO DE RENDA - PESSOA FISICA");
  put_at(0, std::string("ATIVIDADE RURAL - ") + (country() == "N" ? "EXTERIOR" : "BRASIL"));
  put_line(44, "EXERCICIO 20" + ALLTRIM(text_value(var::CANOATUAL)) + " Ano-Calendario 20" +
                   ALLTRIM(text_value(var::CANOANTER)));
  put_line(0, p.lin_div1);
  switch (kind) {
    case 1:
      normal_title("DADOS E IDENTIFICACAO DA ATIVIDADE E DO IMOVEL EXPLORADO ");
      skip_lines();
      // The LCDPR blocks carry their own captions, so a continued page needs only the dividing
      // line in place of the column titles.
      if (lcdpr()) {
        put_line(0, p.lin_div1);
      } else {
        put_pitch_line(1, p.lin_div2);
        put_line(
            0,
            std::string(
                "CODIGO  PARTICIPACAO(%) COND. EXPLORACAO          NOME E LOCALIZACAO DO IMOVEL    "
                "                    AREA(ha)  ") +
                (country() == "N" ? "" : "Nro S.R.F"));
        put_line(0, p.lin_div2);
      }
      break;
    case 3:
      normal_title("BENS DA ATIVIDADE RURAL");
      put_line(60, "(Valores em Reais)");
      put_pitch_line(1, p.lin_div2);
      print_rural_columns(3);
      break;
    case 4:
      normal_title("DIVIDAS VINCULADAS A ATIVIDADE RURAL");
      put_line(60, "(Valores em Reais)");
      put_pitch_line(1, p.lin_div2);
      print_rural_columns(4);
      break;
    default: break;
  }
}

void IMPRECDEC() {
  const PageState& p = page();
  // Expects the Brazil record: the totals below take I4R_01 and I4R_02 as receipts and expenses,
  // and I4R_01 means something else for abroad. They are the stored totals, not sums of the twelve
  // months.
  const RuralRow& m = rural_record();
  put_line(1, "RECEITAS E DESPESAS");
  put_pitch_line(0, p.lin_div1);
  put_line(1, " MES       RECEITA BRUTA MENSAL              DESPESAS DE CUSTEIO/INVESTIMENTO");
  for (int month = 1; month <= 12; ++month) {
    // March reads I3_03OR for the receipts and I3_03OD for the expenses.
    const std::string field = "I3_" + STRZERO(month, 2);
    put_at(1, TRAZ_MES(month));
    put_at(18, money15(m.number(field + "OR")));
    put_line(64, money15(m.number(field + "OD")));
  }
  put_line(0, p.lin_div1);
  put_at(1, "TOTAL");
  put_at(18, money15(m.number("I4R_01")));
  put_line(64, money15(m.number("I4R_02")));
  put_line(0, p.lin_div1);
}

bool FAZ_RURAL1(std::string_view activity) {
  const std::string a = activity == "N" ? "N" : "S";
  // Comes before any output: a country without a record returns false with the page untouched, and
  // the header and lcdpr() below depend on the record this loads.
  if (!seek_rural_record(a)) return false;
  country() = a;
  const bool brazil = a == "S";
  if (page().qlin > 0) end_page();
  CABECPAG(0);
  normal_title("DADOS E IDENTIFICACAO DA ATIVIDADE E DO IMOVEL EXPLORADO ");
  skip_lines();
  const std::vector<RuralRow> properties = rural_properties(a);
  if (brazil) {
    int needed = 17;
    if (lcdpr()) {
      properties_lcdpr(properties);
      needed = 7;
    } else {
      properties_table(properties, true);
    }
    need(needed);
    IMPRECDEC();
  } else {
    properties_table(properties, false);
    receipts_abroad(properties);
  }
  results(brazil);
  return true;
}

bool FAZ_RURAL2(std::string_view activity) {
  const std::string a = activity == "N" ? "N" : "S";
  if (!seek_rural_record(a)) return false;
  country() = a;
  const PageState& p = page();
  CABECPAG(0);
  put_line(1, "MOVIMENTACAO DO REBANHO (quantidade de animais)");
  put_pitch_line(1, p.lin_div2);
  put_line(1,
           "     ESPECIE          ESTOQUE INICIAL     COMPRAS NO ANO    NASCIDOS NO ANO   CONSUMO "
           "E PERDAS      "
           "VENDAS NO ANO      ESTOQUE FINAL");
  put_line(0, p.lin_div2);
  MOSLIN("BOVINOS/BUFALINOS", "B");
  MOSLIN("SUINOS           ", "S");
  MOSLIN("CAPRINOS E OVINOS", "C");
  MOSLIN("ASININOS E MUARES", "A");
  MOSLIN("OUTROS           ", "V1");
  put_pitch_line(0, p.lin_div1);
  // Assets are listed for Brazil only, and from all rows of the copy; the abroad part goes
  // straight from the herd to the debts.
  if (a == "S") {
    need(5);
    normal_title("BENS DA ATIVIDADE RURAL");
    if (rows_of(table::rural_assets, "").empty())
      no_information();
    else
      LIST_BENS(a);
  }
  need(5);
  put_pitch_line(0, p.lin_div1);
  put_at(1, "DIVIDAS VINCULADAS A ATIVIDADE RURAL");
  if (rows_of(table::rural_debts, a).empty()) {
    no_information();
  } else {
    // The dividing line above may have used up part of what need(5) secured. In that case the open
    // caption line is ended and the caption printed again under a new header, so that the list
    // does not start at the very foot of the page.
    if (lines_left() < 5) {
      skip_lines();
      CABECPAG(0);
      normal_title("DIVIDAS VINCULADAS A ATIVIDADE RURAL");
    }
    LIST_DIV(a);
  }
  end_page();
  return true;
}

// Two answers: the return value says whether the kind belongs to the rural pages at all, printed
// whether something came out. For a foreign kind printed is left as the caller set it.
bool rural_section(int dispatcher_kind, bool& printed) {
  switch (dispatcher_kind) {
    case 10: printed = LIVRO_CAIXA(int_value(var::QUEIMP) == 4 ? 4 : 10); return true;
    case 14:
    case 15: printed = rural_pages(dispatcher_kind); return true;
    default: return false;
  }
}

// As in rural_section, false means the report kind is not rural. Here printed stays true unless
// the job is abandoned, even if no page came out.
bool rural_report(int report_kind, bool& printed) {
  std::vector<int> kinds;
  switch (report_kind) {
    case 3: {
      const int choice = int_value(var::QUEPAG);
      if (choice == 2)
        kinds = {14};
      else if (choice == 3)
        kinds = {15};
      else
        kinds = {14, 15};
      break;
    }
    case 4:
    case 10: kinds = {10}; break;
    default: return false;
  }
  // A new job starts on an empty page; a line count left from before would make the first
  // CABECPAG(0) end a page with nothing on it.
  page().qlin = 0;
  // Zero or a negative number of copies still prints one. Copies come out as complete sets: two
  // copies of kinds 14 and 15 run 14, 15, 14, 15.
  const int copies = std::max(1, int_value(var::NRO_VIAS));
  printed = true;
  for (int copy = 0; copy < copies; ++copy)
    for (int n : kinds) {
      // These kinds are rural_section's own; a page that printed nothing (no rural record of
      // that country) does not stop the others, and an abandoned job is seen below.
      if (bool shown = false; begin_section(n)) static_cast<void>(rural_section(n, shown));
      // Checked after each section, also one that begin_section refused, so the user can abandon
      // between sections. The return is still true, since the kind was handled; only printed tells
      // of the abandonment, and the eject below is skipped.
      if (PAREIMP()) {
        printed = false;
        return true;
      }
    }
  // One taxpayer's job ends its last page.
  if (int_value(var::QUECON) <= 1 && page().qlin > 0) print_device().eject();
  return true;
}

}  // namespace kv
