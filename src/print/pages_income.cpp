// Pages 1 and 2 of the declaration printout and their sections: the estate and departure
// data, the dependants, alimentandos and heirs, the company income, the monthly grid of
// income from individuals and abroad, the exempt and exclusive lines with their source
// detail, the suspended and accumulated income, the tax paid, the payments, and report
// kind 17 (income from individuals and cash-book expenses, payer by payer).
#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "dbf/table.h"
#include "print/device.h"
#include "print/folha.h"
#include "print/sheet.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/picture.h"
#include "rt/text.h"
#include "storage/tables.h"
#include "toolkit/datetime.h"
#include "workspace/declaration.h"

namespace kv {
namespace {

std::string trimmed(std::string_view s) { return ALLTRIM(std::string(s)); }

// ---- the rows of a working copy, read once in the copy's order
class PrintRow {
 public:
  PrintRow(const dbf::Table& t, std::int64_t recno) : recno_(recno) {
    for (int i = 0; i < t.field_count(); ++i)
      values_.emplace(std::string(t.field_name(i)), t.field(i));
  }
  std::int64_t recno() const { return recno_; }
  // A name the table does not have gives the shared nil value instead of an error, and txt() and
  // num() then turn it into "" and 0. A misspelt field name therefore prints as blank or zero. The
  // returned reference lasts as long as the row does.
  const Value& val(std::string_view name) const {
    static const Value nil;
    const auto it = values_.find(name);
    return it == values_.end() ? nil : it->second;
  }
  // Gives text for text fields alone: a number or a date read through here comes back empty, which
  // is why dates such as DT_LC are taken with val() and passed to date_text.
  std::string txt(std::string_view name) const {
    const Value& v = val(name);
    return v.is_text() ? trimmed(v.as_text()) : std::string();
  }
  double num(std::string_view name) const {
    const Value& v = val(name);
    return v.is_number() ? v.as_number() : 0.0;
  }

 private:
  std::int64_t recno_;
  // std::less<> lets find() take a string_view directly, without building a std::string for each
  // lookup.
  std::map<std::string, Value, std::less<>> values_;
};

// Walks the copy with its own cursor and leaves that cursor at the end. Do not call it on a table
// whose current record is still needed, as PAGINA1 and QUADRO2 need that of carne_leao_months.
// With no open declaration, or no copy of the table, the result is empty and the sections treat it
// as having no rows.
std::vector<PrintRow> rows_of(int table) {
  std::vector<PrintRow> out;
  Declaration* d = open_declaration();
  dbf::Table* t = d ? d->copy(table) : nullptr;
  if (!t) return out;
  for (t->go_top(); !t->eof(); t->skip(1)) out.emplace_back(*t, t->recno());
  return out;
}

// ---- declaration values
std::string declared_text(std::string_view name) { return trimmed(text_value(name)); }
double declared_number(std::string_view name) { return number_value(name); }
bool is_yes(std::string_view name) { return declared_text(name) == "S"; }
int report_kind() { return int_value(var::QUEIMP); }

// A CPF with its picture, a CNPJ with its own, anything else as it was typed.
std::string person_number(std::string_view typed) {
  const std::string t = trimmed(typed);
  const std::string digits = digits_of(t);
  // The digits must equal the whole text, so a number typed with punctuation is left alone:
  // "111.222.333-44" also has 11 digits, but it differs from "11122233344" and is returned as
  // typed.
  if (digits.size() == 11 && digits == t) return cpf_text(digits);
  if (digits.size() == 14 && digits == t) return cnpj_text(digits);
  return t;
}

// Writes the pieces of one line (column, text) and goes to the next line.
struct Piece {
  Piece(int c, std::string_view t) : col(c), text(t) {}
  int col;
  std::string text;
};
void line(std::initializer_list<Piece> pieces) {
  for (const Piece& p : pieces) put_at(p.col, p.text);
  skip_lines(1);
}

// "(Valores em Reais)" beside a section title.
void valued_title(std::string_view title) {
  // The title leaves the line open and the note at column 61 completes it, so a title must stay
  // shorter than 61 characters. The longer of the two constants below has 55.
  put_at(0, title);
  put_line(61, "(Valores em Reais)");
}

constexpr std::string_view kExemptTitle = "RENDIMENTOS ISENTOS E NAO-TRIBUTAVEIS";
constexpr std::string_view kExclusiveTitle =
    "RENDIMENTOS SUJEITOS A TRIBUTACAO EXCLUSIVA /DEFINITIVA";

// Ends the page and prints the common header when fewer than n lines remain.
void need_lines(int n) {
  if (page().nrolinhas - page().qlin < n) {
    end_page();
    CABEC_PAG(0);
  }
}

// ---- page 1 blocks
void estate_block() {
  put_pitch_line(0, "ESPOLIO");
  put_line(0, page().lin_div1);
  put_line(0, "INDENTIFICACAO DO INTERESSADO COMO PODERES DE INVENTARIANTE");
  line({{0, "CPF"},
        {5, person_number(declared_text(var::CPFINVENT))},
        {21, "Nome"},
        {26, declared_text("NOMINVENT")}});
  line({{0, "Endereco"}, {9, declared_text("ENDINVENT")}});
  if (is_yes("DECJUDI")) {
    put_line(0, "INFORMACOES SOBRE A DECISAO JUDICIAL");
    put_line(0, page().lin_div1);
    line({{0, "Nro processo judicial"},
          {22, declared_text("NROPROCES")},
          {48, "Comarca"},
          {56, declared_text("COMARCA")}});
    line({{0, "Identificacao da Vara Civel"},
          {28, declared_text("VARACIVIL")},
          {53, "UF"},
          {56, declared_text("UFPROCES")}});
    line({{0, "Data da decisao Judicial"},
          {26, date_text(named_value(var::DATAPARTI))},
          {37, "Data do transito em Julgado"},
          {65, date_text(named_value(var::DATADECIS))}});
  } else {
    put_line(0, "INFORMACOES SOBRE A ESCRITURA PUBLICA");
    put_line(0, page().lin_div1);
    line({{0, "CNPJ do Cartorio"},
          {17, person_number(declared_text("CNPJCARTO"))},
          {40, "Data da Lavratura "},
          {59, date_text(named_value(var::DATALAVRA))}});
    line({{0, "Nome do Cartorio"}, {17, LEFT(declared_text("NOMECARTO"), 63)}});
    line({{0, "Livro "},
          {7, TRANSFORM(Value(declared_number("LIVRCARTO")), "@ 9999999")},
          {16, "Folha "},
          {22, TRANSFORM(Value(declared_number("FOLHCARTO")), "@ 9999999")}});
    line({{0, "Municipio "},
          {10, declared_text("MUNICARTO")},
          {41, "UF "},
          {44, declared_text("UFPROCES")}});
  }
  skip_lines(1);
}

// Reads CPFINVENT, NOMINVENT and ENDINVENT, the same values estate_block prints, here under the
// heading of the attorney. DATADECIS is shared in the same way, so a change to what these values
// hold affects both blocks.
void departure_block() {
  put_pitch_line(0, "SAIDA");
  put_line(0, page().lin_div1);
  put_line(0, "INDENTIFICACAO DO PROCURADOR");
  line({{0, "CPF"},
        {5, person_number(declared_text(var::CPFINVENT))},
        {21, "Nome"},
        {26, declared_text("NOMINVENT")}});
  line({{0, "Endereco"}, {9, declared_text("ENDINVENT")}});
  line({{0, "Data da caracterizacao da condicao de nao residente"},
        {59, date_text(named_value(var::DATASAIDA))}});
  line({{0, "Data da caracterizacao da condicao de residente no pais"},
        {59, date_text(named_value(var::DATADECIS))}});
  skip_lines(1);
}

// ---- the source detail of an exempt or exclusive line (TRIBUPJ 1 to 21)
std::string_view detail_field(int code) {
  static constexpr std::array<std::string_view, 22> kFields = {
      "",      "I1_29", "I1_30", "I1_15", "I1_17", "I1_18", "I1_37", "I1_16",
      "I1_23", "I1_31", "I1_13", "I1_14", "I1_24", "I1_25", "I1_26", "I1_27",
      "I1_28", "I1_9",  "I1_38", "I1_32", "I1_33", "I1_34"};
  return code >= 1 && code <= 21 ? kFields[static_cast<std::size_t>(code)] : std::string_view();
}

// The holder's rows are those of kind "J", the dependants' those of kind "D"; accumulated
// income (kind "A") belongs to the holder when I1_11 is "S", else to the dependants.
bool row_of(const PrintRow& r, char kind) {
  const std::string k = r.txt("I1_1");
  if (k == std::string(1, kind)) return true;
  // Both comparisons must agree: for 'J' the flag has to be "S", for 'D' it has to be anything
  // else, so an accumulated row with a blank I1_11 counts as a dependant's.
  return k == "A" && (r.txt("I1_11") == "S") == (kind == 'J');
}

// The holder's CPF comes from the declaration itself; a dependant's comes from field I1_8 of the
// row.
std::string row_cpf(const PrintRow& r, char kind) {
  return kind == 'J' ? cpf_text(declared_text(var::CPF)) : person_number(r.txt("I1_8"));
}

// Lists the sources behind one line of page 2, the holder's first and then the dependants'. A
// group whose amounts add up to zero is passed over, so a line with no sources gets nothing
// beneath it, not even the column heading.
void source_detail(int code) {
  const std::string_view field = detail_field(code);
  const std::vector<PrintRow> rows = rows_of(table::income);
  // Three layouts: codes 14 to 16 have no payer, so they show the CPF and the amount alone; code 4
  // puts its amounts on a second line and needs no VALOR column; the other codes show CPF, payer
  // and amount on one line.
  const std::string columns =
      code >= 14 && code <= 16
          ? "                                  CPF                                 VALOR"
      : code == 4 ? "  CPF           CNPJ               Fonte Pagadora"
                  : "  CPF           CNPJ               Fonte Pagadora                     VALOR";
  const std::string_view title = code >= 18 ? kExclusiveTitle : kExemptTitle;
  bool columns_shown = false;
  // Runs after each printed row. When PULA_PAG reports a new page, the section title and the
  // columns are repeated there, so the title has to match the section income_lines is printing:
  // codes from 18 up belong to the exclusive lines, lower ones to the exempt lines.
  auto after_row = [&] {
    if (PULA_PAG(3)) {
      valued_title(title);
      put_pitch_line(0, page().lin_div1);
      put_line(0, columns);
    }
  };
  for (const char kind : {'J', 'D'}) {
    double sum = 0;
    for (const PrintRow& r : rows)
      if (row_of(r, kind)) sum += r.num(field);
    if (sum == 0) continue;
    // The heading is printed once, by the first group that has something to show, and serves the
    // second group too.
    if (!columns_shown) put_line(0, columns);
    columns_shown = true;
    for (const PrintRow& r : rows) {
      if (!row_of(r, kind) || r.num(field) <= 0) continue;
      // The payer's name may take 43 characters here because the amount moves to a line of its
      // own, beside the thirteenth-salary part from I1_43.
      if (code == 4) {
        line({{0, row_cpf(r, kind)}, {16, r.txt("I1_3")}, {35, LEFT(r.txt("I1_2"), 43)}});
        line({{3, "Valor:"},
              {10, money14(r.num(field))},
              {26, "13ro Salario:"},
              {40, money14(r.num("I1_43"))}});
      } else if (code >= 14 && code <= 16) {
        line({{31, row_cpf(r, kind)}, {61, money14(r.num(field))}});
      } else {
        put_at(0, row_cpf(r, kind));
        put_at(16, r.txt("I1_3"));
        put_at(35, LEFT(r.txt("I1_2"), 25));
        // An amount of 0.01 passes the test at the top of the loop but not this one, so such a row
        // names its source and leaves the amount blank.
        if (r.num(field) > 0.01) put_at(61, money14(r.num(field)));
        skip_lines(1);
        // Codes 17 and 21 are the details of the two "Outros" lines, where the line's text does
        // not say what the income was, so the description is printed with each source.
        if (code == 17 || code == 21) line({{0, " Descricao:"}, {14, r.txt("I1_35")}});
      }
      after_row();
    }
  }
}

// ---- company income (TRIBUPJ 0)
std::string company_title(char kind) {
  return std::string("RENDIMENTOS TRIBUTAVEIS RECEBIDOS DE PESSOAS JURIDICAS PELO") +
         (kind == 'J' ? " TITULAR" : "S DEPENDENTES");
}

// Prints one table for the holder and one for the dependants. It compares I1_1 with the group's
// letter directly instead of using row_of, so accumulated rows of kind "A" stay out;
// accumulated_income lists those. Besides printing, it adds the listed rows of both groups to the
// job's subtotals.
void company_income() {
  const std::vector<PrintRow> rows = rows_of(table::income);
  const std::string columns =
      "       NOME DA FONTE PAGADORA                     RENDIMENTO     CONTR.PREVID.  IMPOSTO NA "
      "FONTE       "
      "13ro SALARIO        IRRF 13ro";
  // Rows without amounts are considered for the list in report kind 2 alone, and there only when
  // IMPTUDO is "S".
  const bool show_empty = report_kind() == 2 && is_yes("IMPTUDO");
  for (const char kind : {'J', 'D'}) {
    // The group being printed is kept in the page state while its table runs. It is set back to
    // 'J' after the loop, which the early continue for an empty group also reaches.
    page().income_kind = kind;
    auto title = [&] {
      put_pitch_line(0, company_title(kind));
      put_line(0, page().lin_div1);
    };
    title();
    // This sum only decides between "Sem informacoes" and the table, and only in report kind 1.
    // The other kinds go on to print the headings and the totals even when it is zero.
    double base = 0;
    for (const PrintRow& r : rows)
      if (r.txt("I1_1") == std::string(1, kind)) base += r.num("I1_4") + r.num("I1_18");
    if (base == 0 && report_kind() == 1) {
      put_line(0, "Sem informacoes");
      continue;
    }
    put_pitch_line(1, columns);
    double all_income = 0, t5 = 0, t6 = 0, t7 = 0, t39 = 0;
    for (const PrintRow& r : rows) {
      if (r.txt("I1_1") != std::string(1, kind)) continue;
      // Added before the filters below, whereas the other totals and the subtotals take in printed
      // rows only. Moving a filter above this line would change what the income total covers.
      all_income += r.num("I1_4");
      if (r.num("I1_4") + r.num("I1_5") + r.num("I1_6") + r.num("I1_7") == 0 && !show_empty)
        continue;
      // A row without income in I1_4 or I1_18 can still be listed for the holder if it has a payer
      // number. With I1_4 = 0, I1_5 = 50 and I1_3 filled in, a holder's row is printed and a
      // dependant's is dropped.
      if (!(r.num("I1_4") > 0 || r.num("I1_18") > 0 || (kind == 'J' && !r.txt("I1_3").empty())))
        continue;
      // The number follows the height of an entry: name and CNPJ/CPF lines for the holder, and one
      // more line with the CPF for a dependant. The test comes before the row, so an entry is not
      // split from its heading.
      if (PULA_PAG(kind == 'D' ? 3 : 2)) {
        title();
        put_pitch_line(1, columns);
      }
      // The contribution (I1_6) stands before the tax (I1_5), against the order of the field
      // numbers. The totals line below has to keep the same order, t6 before t5.
      line({{1, LEFT(r.txt("I1_2"), 40)},
            {46, money14(r.num("I1_4"))},
            {64, money14(r.num("I1_6"))},
            {81, money14(r.num("I1_5"))},
            {102, money14(r.num("I1_7"))},
            {117, money14(r.num("I1_39"))}});
      line({{5, "CNPJ/CPF:"}, {16, r.txt("I1_3")}});
      if (kind == 'D') line({{10, "CPF do dependente:"}, {31, person_number(r.txt("I1_8"))}});
      t5 += r.num("I1_5");
      t6 += r.num("I1_6");
      t7 += r.num("I1_7");
      t39 += r.num("I1_39");
      // These run on across the holder's and the dependants' tables, so they must be cleared
      // before this section starts; PAGINA1 does that. I1_39 is totalled on the page but not
      // carried here.
      Subtotals& s = subtotals();
      s.i1_4 += r.num("I1_4");
      s.i1_5 += r.num("I1_5");
      s.i1_6 += r.num("I1_6");
      s.i1_7 += r.num("I1_7");
    }
    put_line(0, page().lin_div2);
    line({{0, "TOTAIS"},
          {45, money15(all_income)},
          {64, money14(t6)},
          {81, money15(t5)},
          {101, money15(t7)},
          {117, money14(t39)}});
    put_pitch_line(0, page().lin_div1);
    // The result can be ignored, since what follows prints its own title wherever it begins.
    PULA_PAG(5);
  }
  page().income_kind = 'J';
}

// ---- suspended income (TRIBUPJ 22)
void suspended_section() {
  const std::vector<PrintRow> rows = rows_of(table::income);
  const std::string columns =
      "NOME DA FONTE PAGADORA        CNPJ/CPF            REND.SUSPENSO   DEPOSITO JUD.";
  for (const char kind : {'J', 'D'}) {
    auto title = [&] {
      put_pitch_line(0, page().lin_div1);
      put_line(0, "RENDIMENTOS TRIBUTAVEIS RECEBIDOS DE PESSOAS JURIDICAS");
      put_line(0, std::string(kind == 'J' ? "PELO TITULAR " : "PELOS DEPENDENTES ") +
                      "COM EXIGIBILIDADE SUSPENSA");
      put_line(0, page().lin_div1);
    };
    title();
    double t19 = 0, t20 = 0;
    for (const PrintRow& r : rows)
      if (r.txt("I1_1") == std::string(1, kind)) {
        t19 += r.num("I1_19");
        t20 += r.num("I1_20");
      }
    if (t19 + t20 == 0) {
      put_line(0, "Sem informacoes");
      continue;
    }
    put_line(0, columns);
    for (const PrintRow& r : rows) {
      if (r.txt("I1_1") != std::string(1, kind) || (r.num("I1_19") == 0 && r.num("I1_20") == 0))
        continue;
      line({{1, LEFT(r.txt("I1_2"), 29)},
            {31, r.txt("I1_3")},
            {50, money14(r.num("I1_19"))},
            {65, money14(r.num("I1_20"))}});
      // Tested after the row, so the break can come after the last one; the title and columns are
      // then repeated with just the totals line below them.
      if (PULA_PAG(7)) {
        title();
        put_line(0, columns);
      }
    }
    // The totals start one column to the left of the amounts above, 49 against 50 and 64 against
    // 65, to give the wider money15 text its extra character and keep the right edges in line.
    line({{1, "TOTAIS"}, {49, money15(t19)}, {64, money15(t20)}});
    PULA_PAG(5);
  }
}

// ---- income received in arrears (TRIBUPJ 23)
void accumulated_income() {
  const std::vector<PrintRow> rows = rows_of(table::income);
  const std::string columns =
      "       NOME DA FONTE PAGADORA               CNPJ/CPF               RENDIMENTO     "
      "CONTR.PREVID.    "
      "IMPOSTO NA FONTE        PENSAO";
  for (const char kind : {'J', 'D'}) {
    // One test serves both the check for an empty group and the listing, so the two cannot
    // disagree. It needs a positive I1_4: an accumulated row with other amounts but no income is
    // left out of the list and of the totals.
    auto mine = [&](const PrintRow& r) {
      return r.txt("I1_1") == "A" && (r.txt("I1_11") == "S") == (kind == 'J') && r.num("I1_4") > 0;
    };
    auto title = [&] {
      put_pitch_line(0, page().lin_div1);
      put_line(0,
               std::string("RENDIMENTOS TRIBUTAVEIS RECEBIDOS DE P.JURIDICAS ACUMULADAMENTE DO") +
                   (kind == 'J' ? " TITULAR " : "S DEPENDENTES "));
      put_line(0, page().lin_div1);
    };
    title();
    if (std::none_of(rows.begin(), rows.end(), mine)) {
      put_line(0, "Sem informacoes");
      continue;
    }
    put_pitch_line(1, columns);
    double t4 = 0, t5 = 0, t6 = 0, t12 = 0;
    for (const PrintRow& r : rows) {
      if (!mine(r)) continue;
      line({{1, LEFT(r.txt("I1_2"), 40)},
            {42, r.txt("I1_3")},
            {64, money14(r.num("I1_4"))},
            {81, money14(r.num("I1_6"))},
            {102, money14(r.num("I1_5"))},
            {117, money14(r.num("I1_12"))}});
      if (kind == 'D') line({{10, "CPF do dependente:"}, {31, person_number(r.txt("I1_8"))}});
      // Anything but "S" is shown as "Exclusiva", yet the tax due is printed below only for an
      // explicit "N". A row with a blank TIPOCR therefore reads "Exclusiva" without a tax amount.
      const bool adjusted = r.txt("TIPOCR") == "S";
      put_at(1, "Tributado");
      put_at(12, adjusted ? "Ajuste" : "Exclusiva");
      put_at(22, "Recebimento");
      put_at(34, date_text(r.val("DT_LC")));
      put_at(45, "Nro. Meses");
      put_at(56, TRANSFORM(Value(r.num("I1_21")), "@Z 999.9"));
      if (r.txt("TIPOCR") == "N") {
        // The label has 18 characters, so from column 62 it ends right where the amount begins at
        // column 80. A longer label would run into it.
        put_at(62, "Imposto devido RRA");
        put_at(80, money14(r.num("I1_20")));
      }
      skip_lines(1);
      t4 += r.num("I1_4");
      t5 += r.num("I1_5");
      t6 += r.num("I1_6");
      t12 += r.num("I1_12");
      if (PULA_PAG(7)) {
        title();
        put_pitch_line(1, columns);
      }
    }
    put_line(0, page().lin_div2);
    line({{0, "TOTAIS"},
          {63, money15(t4)},
          {81, money14(t6)},
          {101, money15(t5)},
          {117, money14(t12)}});
    put_pitch_line(0, page().lin_div1);
    PULA_PAG(5);
  }
}

// ---- the names of the dependants, alimentandos included (ARELDEP)
void rebuild_dependant_names(const std::vector<PrintRow>& people) {
  std::vector<std::string>& names = dependant_names();
  names.clear();
  for (const PrintRow& r : people)
    if (static_cast<int>(r.num("CODIDEPEN")) != 100) names.push_back(r.txt("NOMEDEPEN"));
}

// ---- page 2 line tables
struct IncomeLine {
  std::string_view text;
  std::string_view value;
  int detail;                    // 0: none
  std::string_view second = {};  // the second value of a capital-gain line
  bool gain = false;
};

const std::vector<IncomeLine>& exempt_lines() {
  static const std::vector<IncomeLine> lines = {
      {"01.Bolsa de Estudo que nao representa Vantagem ou Servico", "I3_01", 1},
      {"02.Bolsa de estudo recebida como doacao por Medico residente", "I3_15", 12},
      {"03.Capital ou Premio de seguro pago por morte ou invalidez", "I3_02", 0},
      {"04.Indenizacoes por rescisao ou acidentes de trabalho,PDV,FGTS", "I3_03", 2},
      {"05.Ganho de capital Bens de pequeno valor ", "I3_04GCPV", 0, "I3_04GCPVC", true},
      {"06.Ganho de capital do unico Imovel       ", "I3_04UNIC", 0, "I3_04UNICC", true},
      {"07.Ganho de capital lei 1196 e/ou reducao ", "I3_04REDU", 0, "I3_04REDUC", true},
      {"08.Ganho de capital em moeda estrangeira  ", "I3_04EXTR", 0, "", true},
      {"              Total do Ganho de capital ............", "I3_04", 0},
      {"09.Lucros e dividendos recebidos pelo titular e dependentes", "I3_05", 3},
      {"10.Parcela isenta da reserva remunerada/aposentad.Maior 65 anos", "I3_06", 4},
      {"11.Pensao,aposentadoria ou reforma por molestia grave/invalidez", "I3_07", 5},
      {"12.Rend. Poupanca e Letras hipotecarias, LCA e LCI, CRA e CRI", "I3_08", 6},
      {"13.Rendimentos de Socio ou Titular de ME ou EPP exceto ProLabor", "I3_09", 7},
      {"14.Transferencia patrimonial  - doacoes e herancas", "I3_10", 8},
      {"15.Parcela isenta correspondente a atividade rural", "I3_11", 0},
      {"16.IR de anos anteriores compensado judicialmente nesse ano", "I3_12", 9},
      {"17.75% rend. recebido por servidor no exterior convertido R$", "I3_13", 10},
      {"18.Incorporacao de reservas ao capital/Bonificacao em acoes", "I3_14", 11},
      {"19.Transferencia patrimonial- meacoes,dissolucao soc.conjugal", "I3_17", 14},
      {"20.Ganhos liquido em mercado a vista na bolsa ate 20mil ao mes", "I3_18", 15},
      {"21.Ganhos liquido em ouro, ativo financeiro ate 20mil ao mes", "I3_19", 16},
      {"22.Recuperacao de prejuizos em Renda Variavel", "I3_20", 0},
      {"23.Rendimentos bruto ate 90% transp. carga,trator,terraplan.", "I3_21", 0},
      {"24.Rendimentos bruto ate 40% transporte de passageiros", "I3_22", 0},
      {"25.Restituicao do imposto de renda de anos anteriores", "I3_23", 0},
      {"26.Outros", "I3_24", 17},
  };
  return lines;
}

// The detail codes here run from 18 to 21. source_detail picks the title it repeats on a new page
// by that boundary, so a detail added to this list with a lower code would get the exempt title.
const std::vector<IncomeLine>& exclusive_lines() {
  static const std::vector<IncomeLine> lines = {
      {"01.Decimo terceiro salario do Titular", "I4_01", 0},
      {"02.Ganhos de capital na alienacao de bens e ou direitos", "I4_02", 0},
      {"03.Ganhos na alienacao de bens/aplicacoes em moeda estrangeira", "I4_11", 0},
      {"04.Ganhos na alienacao em moeda estrangeira em especie", "I4_12", 0},
      {"05.Ganhos liquidos em renda variavel(bolsa,mercadorias,futuros)", "I4_03", 0},
      {"06.Rendimentos de aplicacoes financeiras", "I4_04", 18},
      {"07.Rendimentos recebido acumuladamente pelo titular", "I4_05", 0},
      {"08.Decimo terceiro salario dos Dependentes", "I4_06", 0},
      {"09.Rendimentos recebido acumuladamente pelos dependentes", "I4_07", 0},
      {"10.Juros Sobre Capital Proprio", "I4_08", 19},
      {"11.Participacao nos Lucros e Resultados", "I4_09", 20},
      {"12.Outros ", "I4_10", 21},
  };
  return lines;
}

void income_lines(std::string_view title, const std::vector<IncomeLine>& lines) {
  // The values stand at their own columns, so the texts need no padding to line them up
  // (a padded gain text would run past the gain's column and be overprinted).
  for (const IncomeLine& l : lines) {
    put_at(0, l.text);
    if (l.gain) {
      put_at(49, money14(declared_number(l.value)));
      put_line(64, money14(l.second.empty() ? 0.0 : declared_number(l.second)));
      continue;
    }
    put_line(64, money14(declared_number(l.value)));
    // The sources come directly below their line. TRIBUPJ may turn the page itself and repeats the
    // title when it does, so the test below only has to look after the next line.
    if (l.detail > 0) TRIBUPJ(l.detail);
    if (PULA_PAG(4)) {
      valued_title(title);
      put_pitch_line(0, page().lin_div1);
    }
  }
}

// ---- income from individuals and cash-book expenses (kind 17)
// What the income pages of a job carry from one section to the next: the rows of income
// from individuals already listed, and the dependants' names LISTA_DEPEN listed.
struct IncomeSheet {
  std::set<std::int64_t> listed_rows;
  std::vector<std::string> dependant_names;
};
// The data belongs to the report sheet, not to this source, so it is shared by the sections of one
// job.
IncomeSheet& income_sheet() { return report_sheet().part<IncomeSheet>(); }

std::set<std::int64_t>& listed_rows() { return income_sheet().listed_rows; }

std::string individuals_title(char row_kind, int who) {
  const std::string whom = who == 1 ? "titular" : "dependente";
  return row_kind == 'F' ? "Rendimento recebido de pessoa fisica pelo " + whom
                         : "Despesas do Livro caixa pagas pelo " + whom;
}

// I1_8 and I1_11 must tell the same story: the holder's rows have no CPF and "S", the dependants'
// have a CPF and "N". A row with a CPF and "S" fits neither group and is not listed.
bool individuals_row(const PrintRow& r, char row_kind, bool holder) {
  return r.txt("I1_1") == std::string(1, row_kind) && r.txt("I1_8").empty() == holder &&
         r.txt("I1_11") == (holder ? "S" : "N");
}

// Lists the dependants one after another without collecting their CPFs first: it takes the first
// row not yet listed, and LISTA_PF prints the rows with that CPF and records them in listed_rows.
// The loop ends because each call marks at least the row just found, so both sides must go on
// using individuals_row as their test.
void dependants_lists(const std::vector<PrintRow>& rows, char row_kind) {
  listed_rows().clear();
  put_line(1, individuals_title(row_kind, 2));
  put_line(0, page().lin_div1);
  for (;;) {
    const auto next = std::find_if(rows.begin(), rows.end(), [&](const PrintRow& r) {
      return individuals_row(r, row_kind, false) && !listed_rows().count(r.recno());
    });
    if (next == rows.end()) break;
    const std::string cpf = next->txt("I1_8");
    line({{1, "Dependente CPF "}, {16, person_number(cpf)}});
    put_line(0, page().lin_div1);
    LISTA_PF(cpf, 2, row_kind, 'N');
  }
}

}  // namespace

std::vector<std::string>& dependant_names() { return income_sheet().dependant_names; }

// Prints page 1 in order: header, identification, the estate and departure blocks where they
// apply, the dependants, the company income, then the monthly grids. The subtotals are cleared
// just before TRIBUPJ(0), which adds to them; otherwise a second printing would start from the
// first one's sums.
void PAGINA1(int) {
  CABEC_PAG(0);
  IDENTIFICA();
  if (is_yes(var::DECFINAL)) estate_block();
  if (is_yes(var::DECSAIDA)) departure_block();
  LISTA_DEPEN();
  subtotals() = Subtotals{};
  TRIBUPJ(0);
  Declaration* d = open_declaration();
  dbf::Table* months = d ? d->copy(table::carne_leao_months) : nullptr;
  bool any = false;
  if (months) {
    // The cursor is the link to QUADRO2, which reads the current record of this same table.
    // Nothing called inside the loop may move it. A blank CPFDEPEN marks the holder's record.
    for (months->go_top(); !months->eof(); months->skip(1)) {
      any = true;
      QUADRO2(trimmed(months->get("CPFDEPEN").as_text()).empty() ? 1 : 2);
    }
  }
  // With no monthly record at all, one grid for the holder is still printed, filled with zeros or
  // cut short to "Sem Informacoes".
  if (!any) QUADRO2(1);
  // With QUEPAG at 1 the page stays open, and PAGINA2, finding qlin above zero, carries on below
  // without a new header.
  if (int_value(var::QUEPAG) != 1) end_page();
}

// Reads the table once and splits it by CODIDEPEN: 100 is an heir, 98 and 99 are alimentandos. The
// first pass prints the dependants and counts the other two groups; the counts then decide whether
// each group gets a list or "Sem informacoes". It also refreshes the shared list of names.
void LISTA_DEPEN() {
  need_lines(6);
  const std::vector<PrintRow> people = rows_of(table::dependants);
  rebuild_dependant_names(people);
  const bool estate = is_yes(var::DECFINAL);
  put_pitch_line(0, "DEPENDENTES ");
  put_pitch_line(1, page().lin_div2);
  // An empty table gets the short form of the groups at once, heirs included only for an estate,
  // and skips the rest of the method.
  if (people.empty()) {
    put_line(0, "Sem informacoes");
    put_line(0, page().lin_div2);
    put_pitch_line(0, "ALIMENTANDOS");
    put_pitch_line(1, page().lin_div2);
    put_line(0, "Sem informacoes");
    if (estate) {
      put_line(0, "HERDEIROS");
      put_line(0, page().lin_div2);
      put_line(0, "Sem informacoes");
    }
    return;
  }
  line({{0, "CODIGO"}, {30, "NOME"}, {85, "DATA DE NASCIMENTO"}, {119, "CPF"}});
  put_line(0, page().lin_div2);
  int heirs = 0;
  int alimentandos = 0;
  for (const PrintRow& r : people) {
    const int code = static_cast<int>(r.num("CODIDEPEN"));
    if (code == 100) {
      ++heirs;
      continue;
    }
    if (code == 98 || code == 99) {
      ++alimentandos;
      continue;
    }
    line({{5, TRANSFORM(Value(code), "@z 99")},
          {11, r.txt("NOMEDEPEN")},
          {90, date_text(r.val("DATADEPEN"))},
          {117, person_number(r.txt("CPFDEPEN"))}});
    if (page().qlin > page().nrolinhas - 1) CABEC_PAG(2);
  }
  PULA_PAG(5);
  put_pitch_line(0, "ALIMENTANDOS");
  put_pitch_line(1, page().lin_div2);
  if (alimentandos == 0) {
    put_line(0, "Sem informacoes");
  } else {
    line({{1, "NOME"}, {70, "RESIDENTE"}, {85, "DATA DE NASCIMENTO"}, {119, "CPF"}});
    put_line(0, page().lin_div2);
    for (const PrintRow& r : people) {
      const int code = static_cast<int>(r.num("CODIDEPEN"));
      if (code < 97 || code == 100) continue;
      line({{1, r.txt("NOMEDEPEN")},
            {70, code == 98 ? "No Exterior" : "No Brasil"},
            {90, date_text(r.val("DATADEPEN"))},
            {117, person_number(r.txt("CPFDEPEN"))}});
      // The court decision has precedence: if DEJUDAL and ESCRPAL are both "S", only the decision
      // is printed. With neither, the person gets the one line above.
      if (r.txt("DEJUDAL") == "S") {
        put_line(0, "INFORMACOES SOBRE A DECISAO JUDICIAL");
        put_line(0, page().lin_div2);
        line({{1, "Nro processo judicial:"},
              {23, r.txt("NROPRAL")},
              {40, "Vara Civel:"},
              {52, r.txt("NROVAAL")},
              {60, "Comarca:"},
              {69, r.txt("COMARAL")},
              {98, "UF:"},
              {101, r.txt("UFJUDAL")}});
        line({{1, "Data da decisao Judicial:"}, {27, date_text(r.val("DTDJUAL"))}});
      } else if (r.txt("ESCRPAL") == "S") {
        put_line(0, "INFORMACOES SOBRE A ESCRITURA PUBLICA");
        put_line(0, page().lin_div2);
        line({{1, "CNPJ do Cartorio:"},
              {19, person_number(r.txt("CARCNPJ"))},
              {40, "Nome do Cartorio:"},
              {60, r.txt("CARTOAL")}});
        line({{1, "Livro:"},
              {7, r.txt("LIVROAL")},
              {15, "Folha:"},
              {21, TRANSFORM(Value(r.txt("FOLHAAL")), "@ 9999999")},
              {29, "Municipio:"},
              {39, r.txt("MUNICAL")},
              {71, "UF:"},
              {74, r.txt("UFCARAL")}});
        line({{1, "Data da Lavratura:"}, {19, date_text(r.val("DTLAVAL"))}});
      }
      if (page().qlin > page().nrolinhas - 1) CABEC_PAG(7);
    }
  }
  put_line(0, page().lin_div2);
  // Heirs are printed for an estate only. Any rows with code 100 in another declaration are
  // counted but not shown.
  if (!estate) return;
  if (heirs > 0) {
    PULA_PAG(5);
    put_pitch_line(0, "HERDEIROS");
    put_pitch_line(1, page().lin_div2);
    line({{1, "CPF/CNPJ"}, {50, "NOME"}});
    put_line(0, page().lin_div2);
    for (const PrintRow& r : people) {
      if (static_cast<int>(r.num("CODIDEPEN")) != 100) continue;
      // An heir's number has its own field, CPFHERDE, while the other groups use CPFDEPEN. It can
      // be a CPF or a CNPJ, and person_number picks the picture by length.
      line({{1, person_number(r.txt("CPFHERDE"))}, {50, r.txt("NOMEDEPEN")}});
      if (page().qlin > page().nrolinhas - 1) CABEC_PAG(7);
    }
  } else {
    put_pitch_line(0, "HERDEIROS");
    put_pitch_line(1, page().lin_div2);
    put_line(0, "Sem informacoes");
  }
  put_line(0, page().lin_div2);
}

// Entry point for the sections drawn from the income table: 0 is the company income, 22 the
// suspended income, 23 the accumulated income, and 1 to 21 the source detail of a page 2 line.
// Another code prints nothing.
void TRIBUPJ(int code) {
  if (code == 0) return company_income();
  if (code == 22) return suspended_section();
  if (code == 23) return accumulated_income();
  if (code >= 1 && code <= 21) source_detail(code);
}

// Prints the twelve-month grid of the record the table now stands on; it does not search for one,
// so the caller sets the cursor and passes the matching who (1 for the holder, 2 for a dependant).
// Without a record the values read as zero.
void QUADRO2(int who) {
  // The dependants' grid is 19 lines high: title, CPF, rule, column heading, 12 months, rule,
  // totals and rule. The holder's has no CPF line and takes 18.
  need_lines(19);
  Declaration* d = open_declaration();
  dbf::Table* months = d ? d->copy(table::carne_leao_months) : nullptr;
  const bool on_row = months && !months->eof();
  auto value = [&](int column, int month) {
    if (!on_row) return 0.0;
    // The field name is the column followed by a two-digit month: column 3 in July is I2_307,
    // column 6 in December is I2_612.
    const std::string name =
        "I2_" + std::to_string(column) + (month < 10 ? "0" : "") + std::to_string(month);
    const Value v = months->get(name);
    return v.is_number() ? v.as_number() : 0.0;
  };
  put_pitch_line(0, std::string("RENDIMENTOS TRIBUTAVEIS RECEBIDO DE P. FISICAS E EXTERIOR PELO") +
                        (who == 1 ? " TITULAR" : "S DEPENDENTES"));
  if (who == 2) {
    put_at(0, "Rendimentos do dependente CPF");
    put_line(31, person_number(on_row ? months->get("CPFDEPEN").as_text() : std::string()));
  }
  put_line(0, page().lin_div1);
  double all = 0;
  for (int c = 1; c <= 6; ++c)
    for (int m = 1; m <= 12; ++m) all += value(c, m);
  // Only report kind 1 shortens an empty grid; the other kinds print the twelve months with blank
  // cells.
  if (report_kind() == 1 && all == 0) {
    put_line(0, "Sem Informacoes");
    put_line(0, page().lin_div1);
    return;
  }
  const bool paid_only = flag_value(var::SO_REC);
  // The asterisk goes to "LEAO PAGO" when SO_REC is set and to "LEAO DEV." otherwise. The other
  // heading gets a space in its place, so the columns do not shift.
  put_line(0, std::string("  MES  PES. FISICA  EXTERIOR   LIVRO CAIXA ") +
                  (who == 1 ? "DEP+PRE+PEN" : "PREVIDENCIA") + "   LEAO PAGO" +
                  (paid_only ? "*" : " ") + " LEAO DEV." + (paid_only ? " " : "*") + "  ");
  // The columns are 12 apart and the picture below is 11 characters wide, which leaves one blank
  // between amounts. The month label, such as "01-" and three letters, ends before column 7.
  constexpr int kCols[] = {7, 19, 31, 43, 55, 67};
  double totals[6] = {};
  for (int m = 1; m <= 12; ++m) {
    put_at(0, (m < 10 ? "0" : "") + std::to_string(m) + "-" + LEFT(TRAZ_MES(m), 3));
    for (int c = 1; c <= 6; ++c) {
      const double v = value(c, m);
      totals[c - 1] += v;
      put_at(kCols[c - 1], TRANSFORM(Value(v), "@Ez 9999,999.99"));
    }
    skip_lines(1);
  }
  put_line(0, page().lin_div1);
  put_at(0, "TOTAIS");
  // Column 4 is summed with the others but left blank in the totals line.
  for (int c = 1; c <= 6; ++c)
    if (c != 4) put_at(kCols[c - 1], TRANSFORM(Value(totals[c - 1]), "@Ez 9999,999.99"));
  skip_lines(1);
  put_line(0, page().lin_div1);
}

// Prints page 2, or the payments alone when QUEPAG is 7 and CSOPAG is "N". In that short form
// NDESINI and NDESFIM limit the payment codes, with 1 and 99 as defaults, and the header is left
// to REL_PAGAMENTO.
void PAGINA2(int) {
  const int choice = int_value(var::QUEPAG);
  if (choice == 7 && declared_text("CSOPAG") == "N") {
    REL_PAGAMENTO(int_value("NDESINI", 1), int_value("NDESFIM", 99));
    end_page();
    return;
  }
  if (choice == 7) {
    CABEC_PAG(0);
  } else {
    // Line zero means that nothing is on the page yet, so the position is reset and a header
    // printed. On any other line the page is one left open, and the sections continue on it.
    if (page().qlin == 0) {
      print_device().reset_position(0, 0);
      CABEC_PAG(0);
    }
    if (page().qlin >= 50) skip_lines(1);
  }
  PULA_PAG(5);
  valued_title(kExemptTitle);
  put_pitch_line(0, page().lin_div1);
  income_lines(kExemptTitle, exempt_lines());
  // The two section totals, I13_44 and I13_45, are read from the declaration and not added up from
  // the lines above, so they are only as current as the stored values.
  line({{0, "TOTAL"}, {63, money15(declared_number("I13_44"))}});
  put_pitch_line(0, page().lin_div1);
  PULA_PAG(5);
  valued_title(kExclusiveTitle);
  put_pitch_line(0, page().lin_div1);
  income_lines(kExclusiveTitle, exclusive_lines());
  line({{0, "TOTAL"}, {63, money15(declared_number("I13_45"))}});
  PULA_PAG(7);
  TRIBUPJ(22);
  PULA_PAG(8);
  TRIBUPJ(23);
  PULA_PAG(5);
  if (report_kind() == 1) {
    put_pitch_line(0, page().lin_div1);
    valued_title("IMPOSTO PAGO");
    put_pitch_line(1, page().lin_div2);
    line({{0, "Imposto Complementar:"},
          {24, money14(declared_number("I13_31"))},
          {39, "Imposto Pago no Exterior:"},
          {65, money14(declared_number("I13_32"))}});
    put_line(0, page().lin_div2);
  }
  REL_PAGAMENTO(1, 99);
  put_pitch_line(0, page().lin_div1);
  // For choices up to 4 the page is left open, and ending it falls to whoever prints next.
  if (choice > 4) end_page();
}

// Prints the payments with codes from first_code to last_code, both included, ordered by code. The
// names are rebuilt first because the payments can be printed alone, without LISTA_DEPEN having
// run in this job.
void REL_PAGAMENTO(int first_code, int last_code) {
  rebuild_dependant_names(rows_of(table::dependants));
  std::vector<PrintRow> payments;
  // rows_of returns a fresh vector, so its rows can be moved out instead of copied.
  for (PrintRow& r : rows_of(table::payments)) {
    const int code = static_cast<int>(r.num("I6_3"));
    if (code >= first_code && code <= last_code) payments.push_back(std::move(r));
  }
  // Must match the short form in PAGINA2, which prints no header of its own. In that form an empty
  // selection returns before the header; on a full page 2 it prints "Sem informacoes" instead.
  const bool only_payments = int_value(var::QUEPAG) == 7 && declared_text("CSOPAG") == "N";
  if (payments.empty() && only_payments) return;
  if (only_payments) CABEC_PAG(0);
  put_line(0, "PAGAMENTOS E DOACOES EFETUADOS ");
  put_pitch_line(1, page().lin_div2);
  if (payments.empty()) {
    put_line(0, "Sem informacoes");
    return;
  }
  put_line(0, payment_columns());
  put_line(0, page().lin_div2);
  // The stable sort keeps payments with the same code in the order of the table.
  std::stable_sort(payments.begin(), payments.end(), [](const PrintRow& a, const PrintRow& b) {
    return a.num("I6_3") < b.num("I6_3");
  });
  const std::vector<std::string>& names = dependant_names();
  for (const PrintRow& r : payments) {
    const int code = static_cast<int>(r.num("I6_3"));
    line({{0, TRANSFORM(Value(code), "@ 99")},
          {8, r.txt("I6_1")},
          {65, r.txt("I6_2")},
          {88, money14(r.num("I6_4"))},
          {117, money14(r.num("I6_5"))}});
    const int person = static_cast<int>(r.num("I6_6"));
    // I6_6 counts from 1 in the list made by rebuild_dependant_names, so 1 is names[0]. Zero, or a
    // number past the end of the list, prints no name line. Codes other than 2 do not show the
    // person here.
    if (code == 2 && person >= 1 && person <= static_cast<int>(names.size()))
      line({{8, "Nome do dependente/alimentando:"},
            {41, names[static_cast<std::size_t>(person - 1)]}});
    if (page().qlin > page().nrolinhas - 1) CABEC_PAG(6);
  }
}

// Lists the rows of one person, payer by payer, with the twelve months and the year's total for
// each, and records each row it uses in listed_rows. For the holder ('S') the CPF argument is
// ignored. Rows already recorded are skipped, so the caller has to clear the set before starting a
// new list.
void LISTA_PF(std::string_view dependant_cpf, int who, char row_kind, char holder) {
  const bool for_holder = holder == 'S';
  const std::string dep = trimmed(dependant_cpf);
  std::vector<PrintRow> rows;
  for (PrintRow& r : rows_of(table::income))
    if (individuals_row(r, row_kind, for_holder) && (for_holder || r.txt("I1_8") == dep) &&
        !listed_rows().count(r.recno()))
      rows.push_back(std::move(r));
  // The payer's number, then the date as dd/mm/yyyy: the order the list is read in.
  auto key = [](const PrintRow& r) { return PADR(r.txt("I1_3"), 18) + date_text(r.val("DT_LC")); };
  std::stable_sort(rows.begin(), rows.end(),
                   [&](const PrintRow& a, const PrintRow& b) { return key(a) < key(b); });
  double grand = 0;
  for (std::size_t i = 0; i < rows.size();) {
    const std::string payer = rows[i].txt("I1_3");
    std::size_t end = i;
    double months[13] = {};
    double annual = 0;
    // Relies on the sort having put a payer's rows side by side. The first row matches itself, so
    // end moves at least one place and the outer loop advances.
    while (end < rows.size() && rows[end].txt("I1_3") == payer) {
      // The monthly amounts are I1_401 to I1_412, so March is I1_403. The year's figure comes from
      // I1_4 itself and is not the sum of the months. Index 0 of the array is unused, so the month
      // can be the index.
      for (int m = 1; m <= 12; ++m)
        months[m] += rows[end].num("I1_4" + std::string(m < 10 ? "0" : "") + std::to_string(m));
      annual += rows[end].num("I1_4");
      listed_rows().insert(rows[end].recno());
      ++end;
    }
    put_line(0, LEFT(rows[i].txt("I1_2"), 54));
    line({{0, "CPF titular"}, {14, TRANSFORM(Value(payer), "@r 999.999.999-99")}});
    // Three lines of four months. Each cell is 19 columns wide, with the month's three letters at
    // its start and the amount four columns in: May, August and December stand at columns 0, 57
    // and 57.
    for (int first = 1; first <= 12; first += 4) {
      for (int k = 0; k < 4; ++k) {
        const int m = first + k;
        put_at(19 * k, LEFT(TRAZ_MES(m), 3));
        put_at(19 * k + 4, money14(months[m]));
      }
      skip_lines(1);
    }
    line({{57, "Total"}, {62, money15(annual)}});
    put_line(0, page().lin_div1);
    grand += annual;
    if (PULA_PAG(4)) {
      put_line(1, individuals_title(row_kind, who));
      put_line(0, page().lin_div1);
    }
    i = end;
  }
  // Printed even when no row was found, and then shows a zero total.
  line({{47, row_kind == 'F' ? "Total receita" : "Total despesa"}, {62, money15(grand)}});
}

// Report kind 17. NOQUE "1" asks for the receipts (rows of kind "F"), "2" for the cash-book
// expenses (kind "L"), and any other answer for both. The holder's lists come first, then the
// dependants'.
void individuals_income() {
  const std::vector<PrintRow> rows = rows_of(table::income);
  auto count = [&](char row_kind, bool holder) {
    return std::count_if(rows.begin(), rows.end(),
                         [&](const PrintRow& r) { return individuals_row(r, row_kind, holder); });
  };
  const std::string choice = declared_text("NOQUE");
  const bool receipts = choice != "2";
  const bool expenses = choice != "1";
  listed_rows().clear();
  const bool holder_rows = (receipts && count('F', true) > 0) || (expenses && count('L', true) > 0);
  const bool dependant_rows =
      (receipts && count('F', false) > 0) || (expenses && count('L', false) > 0);
  // Leaves before the header, so a declaration without such rows produces no output here.
  if (!holder_rows && !dependant_rows) return;
  CABEC_PAG(0);
  // Once there is something to print, the holder's part appears for each chosen kind even if the
  // holder has no rows, with a zero total. The dependants' parts below appear only when they have
  // rows.
  if (receipts) {
    put_line(1, individuals_title('F', 1));
    put_line(0, page().lin_div1);
    LISTA_PF("", 1, 'F', 'S');
  }
  if (expenses) {
    put_line(1, individuals_title('L', 1));
    put_line(0, page().lin_div1);
    LISTA_PF("", 1, 'L', 'S');
  }
  if (receipts && count('F', false) > 0) dependants_lists(rows, 'F');
  if (expenses && count('L', false) > 0) dependants_lists(rows, 'L');
  // Leaves the set empty, so that a later list in the same job does not skip rows printed here.
  listed_rows().clear();
}

}  // namespace kv
