// The cash book ("livro caixa") of the rural activity or of self-employed work: the
// entries of the months chosen in date order, month totals and running balances, the
// strokes that close a month's page, and the opening and closing terms of a whole year.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "print/rural.h"
#include "print/rural_support.h"
#include "print/sheet.h"
#include "rt/date.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/picture.h"
#include "rt/text.h"
#include "storage/tables.h"
#include "tax/values.h"
#include "toolkit/datetime.h"

namespace kv {
namespace {

const char* const kDocuments[] = {"N.Fiscal", "Fatura  ", "Recibo  ",
                                  "Contrato", "Folha   ", "Outros  "};

// One entry of the ledger.
struct Entry {
  Date date;
  std::string text;
  double value = 0;  // weighted by the property's share where that applies
  bool expense = false;
  // The LCDPR line of a rural entry.
  std::string partner, document;
  int document_kind = 0, account = 0, property = 0;
};

struct Ledger {
  bool rural = false;
  bool lcdpr = false;
  bool new_page_each_month = false;
  bool brought_forward = false;  // CALC_SALD: the balance of the earlier months is printed
  int first = 1, last = 12;      // the months
  int month = 1;                 // the current month
  int page = 1;
  double balance = 0;  // running balance
  double month_receipts = 0, month_expenses = 0;
  bool forward_due = false;  // the balance brought forward still to be printed
  std::string base_year;     // "2023"
};

Ledger& book() { return report_sheet().part<Ledger>(); }

std::string amount(double v) { return TRANSFORM(Value(v), "@Ez 99,999,999.99"); }
int month_of(Date d) { return MONTH(d); }

// The rows of the cash book: the rural entries, each weighted in the daily mode by the
// share of the property it names; or the normal book's income from individuals and its
// expenses.
std::vector<Entry> entries(bool rural, bool daily) {
  std::vector<Entry> out;
  if (rural) {
    std::vector<double> shares;
    for (const RuralRow& p : rural_properties("")) shares.push_back(p.number("I2R_04"));
    tax::each_row(table::rural_cash_book, [&](const tax::CopyRow& row) {
      Entry e;
      e.date = row.date("DT_LC");
      e.text = LEFT(row.txt("DESCR"), 39);
      e.value = row.num("VALOR");
      e.property = static_cast<int>(row.num("NROIMO"));
      if (daily && e.property >= 1 && e.property <= static_cast<int>(shares.size()))
        e.value = tax::cents(e.value * shares[static_cast<std::size_t>(e.property - 1)] / 100);
      e.expense = row.txt("TIPOCR") == "D";
      e.partner = row.txt("ID_PARTIC");
      e.document_kind = static_cast<int>(row.num("TIPODOC"));
      e.document = row.txt("NUM_DOC");
      e.account = static_cast<int>(row.num("COD_CONTA"));
      out.push_back(e);
    });
  } else {
    tax::each_row(table::income, [&](const tax::CopyRow& row) {
      const std::string kind = row.txt("I1_1");
      if (kind != "F" && kind != "L") return;
      Entry e;
      e.date = row.date("DT_LC");
      e.text = LEFT(row.txt("I1_2"), 39);
      e.value = row.num("I1_4");
      e.expense = kind == "L";
      out.push_back(e);
    });
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const Entry& a, const Entry& b) { return a.date < b.date; });
  return out;
}

void CABECLCX() {
  Ledger& l = book();
  const PageState& p = page();
  page().qlin = 0;
  put_pitch_line(0, p.lin_div1);
  put_at(0, "Livro Caixa de");
  put_at(15, LEFT(ALLTRIM(text_value(var::NOMECONTR)), 38));
  if (l.new_page_each_month)
    put_line(55, "Ref. " + LEFT(TRAZ_MES(l.month), 3) + "/" + l.base_year + " Pag. " +
                     STRZERO(l.page, 3));
  else
    put_line(70, " Pag. " + std::to_string(l.page));
  put_line(0, p.lin_div1);
  put_line(0, p.lin_div1);
  put_line(4, "Data       Descricao                                 Receitas      Despesas");
  put_line(0, p.lin_div1);
}

// The balance brought forward, once after the header of a month.
void brought_forward() {
  Ledger& l = book();
  if (!l.forward_due) return;
  l.forward_due = false;
  if (!l.brought_forward) return;
  put_line(0, page().lin_div1);
  // The ledger's dates have two-digit years.
  put_at(4, "01/" + STRZERO(l.month, 2) + "/" + l.base_year.substr(2));
  put_at(13, "Saldo Anterior");
  put_line(l.balance < 0 ? 66 : 52, amount(std::abs(l.balance)));
}

void money_line(std::string_view text, double v) {
  put_at(22, text);
  put_line(v < 0 ? 66 : 52, amount(std::abs(v)));
}

void SALDOS(int mode) {
  Ledger& l = book();
  const PageState& p = page();
  if (mode == 1) TRAC_SEP();
  put_line(0, p.lin_div1);
  put_at(22, "Totais do Mes");
  put_at(52, amount(l.month_receipts));
  put_line(66, amount(l.month_expenses));
  const double month = tax::cents(l.month_receipts - l.month_expenses);
  money_line(month < 0 ? "Deficit do Mes" : "Saldo do Mes", month);
  money_line(l.balance < 0 ? "Deficit Acumulado" : "Saldo Acumulado", l.balance);
  if (mode == 2) put_line(0, p.lin_div1);
  l.month_receipts = 0;
  l.month_expenses = 0;
}

// The next page of the ledger.
void next_page() {
  put_line(0, page().lin_div1);
  skip_lines();
  ++book().page;
  CABECLCX();
}

// The identification block of the terms.
void NOME_IDEN() {
  const auto t = [](std::string_view name) { return ALLTRIM(text_value(name)); };
  const auto joined = [](std::initializer_list<std::string> parts) {
    std::string line;
    for (const std::string& part : parts) {
      if (ALLTRIM(part).empty()) continue;
      if (!line.empty()) line += ' ';
      line += part;
    }
    return line;
  };
  put_line(5, joined({t(var::NOMECONTR), "CPF nro", cpf_text(t(var::CPF))}));
  const std::string number = t(var::NUMERO);
  put_line(5, joined({t(var::TIPOEND), t(var::ENDERECO), number.empty() ? "" : "," + number,
                      t("COMPLEM"), t(var::BAIRRO)}));
  std::string cep;
  for (char ch : t("CEP"))
    if (ch >= '0' && ch <= '9') cep += ch;
  put_line(5, joined({cep.empty() ? "" : TRANSFORM(Value(cep), "@r 99999-999"),
                      t("MUNICIPIO").empty() ? "" : " - " + t("MUNICIPIO"), t("UF")}));
  put_at(5, "TEL:");
  put_at(10, "(" + t("DDDTEL") + ")");
  put_at(16, t(var::TELEFO));
  if (!t("NROFAX").empty()) {
    put_at(26, "FAX:");
    put_at(30, "(" + t("DDDFAX") + ")");
    put_line(36, t("NROFAX"));
    put_at(5, "Email");
    put_line(12, t(var::EMAIL));
  } else {
    put_at(30, "Email");
    put_line(36, t(var::EMAIL));
  }
  skip_lines(13);
  put_line(18, std::string(50, '_'));
  put_line(18, t(var::NOMECONTR));
}

// The opening and closing terms of a book of `pages` pages.
void ENCERRAMENTO(int pages) {
  const Ledger& l = book();
  PageState& p = page();
  const std::string count = std::to_string(pages);
  const std::string contains =
      "Este livro contem " + count + " folhas numeradas sequencialmente de 1 a " + count + " e";
  const std::string year =
      "no ano calendario " + l.base_year + ", de que trata o artigo 18 da Lei numero 9.250/95,";
  const auto title = [&](const std::string& number, const std::string& term, int col,
                         int underline) {
    if (p.qlin > 0) end_page();
    p.qlin = 1;
    put_line(19, "LIVRO CAIXA (Lei Numero 9.250/95 , art. 18)         Pag. " + number);
    put_line(19, std::string(42, '_'));
    skip_lines(2);
    put_line(col, term);
    put_line(col, std::string(static_cast<std::size_t>(underline), '_'));
    p.qlin = 15;
  };
  title("001", "T E R M O   D E   A B E R T U R A ", 23, 33);
  put_line(5, contains);
  put_line(5, l.rural ? "servira para o lancar as receitas e despesas na atividade rural,"
                      : "servira para lancar as receitas e despesas de trabalho nao assalariado,");
  put_line(5, year);
  put_line(5, "do contribuinte abaixo identificado:");
  skip_lines(3);
  NOME_IDEN();
  title(STRZERO(pages, 3), "T E R M O   D E   E N C E R R A M E N T O", 19, 41);
  put_line(5, contains);
  put_line(5, year);
  put_line(5, l.rural ? "serviu para o lancar as receitas e despesas na atividade rural,"
                      : "serviu para lancar as receitas e despesas de trabalho nao assalariado,");
  put_line(5, "do contribuinte abaixo identificado:");
  skip_lines(3);
  NOME_IDEN();
}

void LIVRO_CX(const std::vector<Entry>& rows) {
  Ledger& l = book();
  const int chosen = int_value("QUEMES", 1);
  l.first = chosen == 1 ? 1 : std::clamp(int_value("MES_INIC", 1), 1, 12);
  l.last = chosen == 1   ? 12
           : chosen == 2 ? l.first
                         : std::clamp(int_value("MES_FINAL", 12), l.first, 12);
  l.page = chosen == 1 ? 2 : 1;
  l.month = l.first;
  l.new_page_each_month = ALLTRIM(text_value("AVANCA_PAG")) == "S";
  l.brought_forward = ALLTRIM(text_value("CALC_SALD")) == "S" && l.first > 1;
  l.base_year = "20" + ALLTRIM(text_value(var::CANOANTER));
  l.month_receipts = l.month_expenses = 0;
  // The balance brought forward: what the book's own entries of the earlier months leave.
  l.balance = 0;
  if (l.brought_forward)
    for (const Entry& e : rows)
      if (month_of(e.date) >= 1 && month_of(e.date) < l.first)
        l.balance += e.expense ? -e.value : e.value;
  l.balance = tax::cents(l.balance);
  l.forward_due = true;
  CABECLCX();
  brought_forward();
  for (const Entry& e : rows) {
    const int month = month_of(e.date);
    if (month < l.first || month > l.last) continue;
    if (month != l.month) {
      if (l.new_page_each_month) {
        SALDOS(1);
        l.month = month;
        next_page();
        l.forward_due = true;
        brought_forward();
      } else {
        SALDOS(2);
        l.month = month;
      }
    }
    if (page().qlin > 49) next_page();
    put_at(4, DATEBR(e.date, false));
    put_at(13, e.text);
    put_line(e.expense ? 66 : 52, amount(e.value));
    if (e.expense) {
      l.month_expenses += e.value;
      l.balance -= e.value;
    } else {
      l.month_receipts += e.value;
      l.balance += e.value;
    }
    l.balance = tax::cents(l.balance);
    if (l.rural && l.lcdpr) {
      put_at(4, "cpf/cnpj:");
      put_at(13, e.partner);
      if (e.document_kind >= 1 && e.document_kind <= 6) put_at(33, kDocuments[e.document_kind - 1]);
      put_at(42, e.document);
      put_at(63, "Banco");
      put_at(69, std::to_string(e.account));
      put_at(73, "Imo");
      put_line(77, std::to_string(e.property));
    }
  }
  if (l.new_page_each_month) {
    SALDOS(1);
    put_line(0, page().lin_div1);
    skip_lines();
  } else {
    SALDOS(2);
  }
  if (chosen == 1) {
    ++l.page;
    ENCERRAMENTO(l.page);
  }
}

}  // namespace

void TRAC_SEP() {
  PageState& p = page();
  // From line 50 on there is no room left for a stroke.
  if (p.qlin >= 50) return;
  const int step = 45 / (50 - p.qlin);
  put_line(5, "---");
  int col = 10;
  while (p.qlin <= 46) {
    put_line(col, std::string(static_cast<std::size_t>(step + 1), '-'));
    col += step;
  }
  while (p.qlin <= 50) put_line(col, "--");
}

bool LIVRO_CAIXA(int report_kind) {
  Ledger& l = book();
  l.rural = report_kind == 4;
  int mode = 0;
  if (l.rural) {
    bool found = false;
    tax::each_row(table::rural_result, [&](const tax::CopyRow& row) {
      if (found) return;
      found = true;
      mode = static_cast<int>(row.num("TIPO_LANCA"));
    });
    if (mode == 1) return false;  // totals only: no book
  } else if (tax::num(var::CAL_AUTO) != 3) {
    return false;  // the carnê-leão is not kept from a cash book
  }
  l.lcdpr = mode == 2;
  const std::vector<Entry> rows = entries(l.rural, mode == 0);
  if (rows.empty()) return false;
  LIVRO_CX(rows);
  if (l.rural && ALLTRIM(text_value("IMPR_RESU")) == "S") {
    end_page();
    // The summary of all months: the Brazilian record's months, else the first one's.
    if (seek_rural_record("S") || seek_rural_record("N")) {
      CABECPAG(0);
      page().qlin = 15;
      IMPRECDEC();
      end_page();
    }
  }
  return true;
}

}  // namespace kv
