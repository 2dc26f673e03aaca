// The carnê-leão's rules in its month grid (see carne.h).
#include "grid/carne.h"

#include <cmath>
#include <functional>

#include "dbf/row_write.h"
#include "dbf/table.h"
#include "fields/notices.h"
#include "rt/date.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/picture.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "rt/vars.h"
#include "screens/templates.h"
#include "storage/catalogue.h"
#include "storage/tables.h"
#include "tax/calc.h"
#include "tax/values.h"
#include "term/terminal.h"
#include "toolkit/colourroles.h"
#include "toolkit/messages.h"
#include "toolkit/slots.h"
#include "toolkit/tkstate.h"
#include "workspace/declaration.h"

namespace kv {
namespace {

constexpr std::string_view kShown = "@EZ 999,999.99";
constexpr std::string_view kMonth = "@Ez 9999,999.99";

std::string text_of(const ArrayRef& m, int row, int column) {
  const auto& r = *(*m)[std::size_t(row - 1)].as_array();
  return r.size() >= std::size_t(column) && r[std::size_t(column - 1)].is_text()
             ? r[std::size_t(column - 1)].as_text()
             : std::string();
}

// The twelve-entry arrays of the split, created when missing.
ArrayRef split_array(std::string_view name) {
  ArrayRef a = array_value(name);
  if (!a || a->size() < 12) {
    a = std::make_shared<Array>(12, Value(0));
    put_value(name, Value(a));
  }
  return a;
}

// One month's fifth column split back into its two parts.
struct MonthSplit {
  double social_security = 0;
  double dependants = 0;
  double stored = 0;  // what the column keeps
};

// The split of one month's fifth column `amount` against the deduction `deduction` of all
// dependants: an amount equal to the deduction is the dependants' alone; above it the
// deduction is theirs and the rest social security; below it the whole amount is social
// security. `counted` decides whether a social security part is taken (a typed value
// asks the user); one that is not is left out of what the column keeps.
MonthSplit split_month(double amount, double deduction,
                       const std::function<bool(double)>& counted) {
  if (std::fabs(amount - deduction) < 0.005) return {0, deduction, amount};
  if (amount > deduction)
    return counted(amount - deduction) ? MonthSplit{amount - deduction, deduction, amount}
                                       : MonthSplit{0, deduction, deduction};
  if (counted(amount)) return {amount, 0, amount};
  return {};
}

// The two sums, kept and painted on row 21 of the page.
void show_sums(const ArrayRef& prev, const ArrayRef& dep) {
  double sp = 0, sd = 0;
  for (int i = 0; i < 12; ++i) {
    sp += (*prev)[std::size_t(i)].as_number();
    sd += (*dep)[std::size_t(i)].as_number();
  }
  put_value(var::CARNEINSS, Value(sp));
  put_value("NTOTDEP", Value(sd));
  const int top = list_number(var::ALJ, int_value(var::NT, 1));
  const int left = list_number(var::ACJ, int_value(var::NT, 1));
  term::Terminal& t = toolkit_terminal();
  const std::string colors = role_colours("COR_1_CLI");
  t.write(top + 21, left + 13, TRANSFORM(Value(sp), kShown), colors);
  t.write(top + 21, left + 56, TRANSFORM(Value(sd), kShown), colors);
}

// The CPF digits of the person the grid shows: blank for the holder.
std::string shown_person() {
  return text_value(var::I1_11, "S") == "N" ? digits_of(text_value(var::CPFDEPEN)) : std::string();
}

// The carnê-leão row of that person, or nullptr when the copy or the row is missing.
dbf::Table* person_months_row() {
  Declaration* d = open_declaration();
  dbf::Table* t = d ? d->copy(table::carne_leao_months) : nullptr;
  if (t == nullptr) return nullptr;
  const std::string person = shown_person();
  for (t->go_top(); !t->eof(); t->skip(1))
    if (digits_of(t->get("CPFDEPEN").as_text()) == person) return t;
  return nullptr;
}

double matrix_number(const ArrayRef& m, int row, int column) {
  const Value v = value_from_edit(text_of(m, row, column), parse_picture(kMonth), 'N');
  return v.is_number() ? v.as_number() : 0;
}

// The month column a kind of row behind the grid feeds (column c of the family I2_c).
int family_column_of(std::string_view kind) {
  if (kind == "F") return 1;
  if (kind == "E") return 2;
  if (kind == "L") return 3;
  if (kind == "P") return 4;
  if (kind == "I") return 5;
  return 0;
}

}  // namespace

bool store_person_months(const ArrayRef& matrix) {
  if (!matrix || matrix->size() < 13) return true;
  dbf::RowWrite months(dbf::RowWrite::Absent::pass_over);
  for (int m = 1; m <= 13; ++m)
    for (int c = 1; c <= 7; ++c) {
      const std::string name = family_name("I2_", std::to_string(c), m);
      const Value amount(matrix_number(matrix, m, c + 1));
      put_value(name, amount);
      months.set(name, amount);
    }
  dbf::Table* row = person_months_row();
  if (row == nullptr) return true;
  if (!row->lock_row()) {
    show_failure(row->error());
    return false;
  }
  const bool written = write_row(*row, months, dbf::Commit::now);
  row->unlock();
  return written;
}

bool sum_rows_behind(const ArrayRef& matrix) {
  if (!matrix || matrix->size() < 13) return true;
  const bool cash_book = int_value(var::CAL_AUTO, 1) == 3;
  const std::string person = shown_person();
  const bool dependant = text_value(var::I1_11, "S") == "N";
  // [family column][month], month 13 the year.
  double sums[6][14] = {};
  tax::each_row(table::income, [&](const tax::CopyRow& row) {
    const std::string kind = row.txt("I1_1");
    const int column = family_column_of(kind);
    if (column == 0 || (row.txt("I1_11") == "N") != dependant) return;
    if (dependant && digits_of(row.txt("I1_8")) != person) return;
    if (cash_book && kind != "I" && kind != "P") {
      const int month = MONTH(row.date("DT_LC"));
      if (month < 1 || month > 12) return;
      sums[column][month] += row.num("I1_4");
      sums[column][13] += row.num("I1_4");
      return;
    }
    for (int m = 1; m <= 12; ++m) {
      const double amount = row.num(family_name("I1_4", m));
      sums[column][m] += amount;
      sums[column][13] += amount;
    }
  });
  // The deductions of a month: social security, and for the holder the alimony paid
  // (payment codes 30 to 34) and the dependants' deduction of a month whose income from
  // individuals and from abroad reaches it.
  double social = sums[4][13], alimony = 0, dependants = 0;
  if (!dependant) {
    const double deduction = dependants_deduction();
    tax::each_row(table::payments, [&](const tax::CopyRow& row) {
      const int code = static_cast<int>(row.num("I6_3"));
      if (code < 30 || code > 34) return;
      for (int m = 1; m <= 12; ++m) {
        const double amount = row.num(family_name("I6_4", m));
        sums[4][m] += amount;
        alimony += amount;
      }
    });
    for (int m = 1; m <= 12; ++m)
      if (deduction > 0 && sums[1][m] + sums[2][m] >= deduction) {
        sums[4][m] += deduction;
        dependants += deduction;
      }
    sums[4][13] += alimony + dependants;
  }
  put_value(dependant ? "CARNEDEPEN" : var::CARNEINSS, Value(ROUND(social, 2)));
  if (!dependant) {
    put_value("PENSAOM", Value(ROUND(alimony, 2)));
    put_value("NTOTDEP", Value(ROUND(dependants, 2)));
  }
  for (int c : {1, 2, 3, 4, 5})
    for (int m = 1; m <= 13; ++m) {
      const double amount = ROUND(sums[c][m], 2);
      auto& cells = *(*matrix)[std::size_t(m - 1)].as_array();
      if (cells.size() > std::size_t(c))
        cells[std::size_t(c)] =
            Value(amount == 0 ? std::string(11, ' ') : TRANSFORM(Value(amount), kMonth));
    }
  // Each month taxed again from what its rows now hold (the corrected column after
  // December).
  put_value(var::REC_MENSAL, Value(matrix));
  for (int m = 1; m <= 12; ++m) VE_LEAO(m, 1);
  const bool stored = store_person_months(matrix);
  if (open_declaration()) show_notices(recompute(Change::income_totals));
  return stored;
}

double dependants_deduction() {
  const int count = open_declaration() ? NRODP() : int_value(var::N_DEPEN);
  const ArrayRef per = array_value(var::NVALDEPEN);
  const double each = per && !per->empty() && (*per)[0].is_number() ? (*per)[0].as_number() : 0;
  return each * count;
}

void APREVID(const ArrayRef& matrix) {
  const double d = dependants_deduction();
  ArrayRef prev = split_array("APREV"), dep = split_array("ADEP");
  for (int m = 1; m <= 12 && m <= int(matrix->size()); ++m) {
    // The stored text in Brazilian notation: the first "." dropped, the first "," made ".".
    std::string text = text_of(matrix, m, 5);
    if (auto at = text.find('.'); at != std::string::npos) text.erase(at, 1);
    if (auto at = text.find(','); at != std::string::npos) text[at] = '.';
    const double p = std::atof(ALLTRIM(text).c_str());
    // What the column holds was taken when it was typed: every part counts.
    const MonthSplit month = split_month(p, d, [](double) { return true; });
    (*prev)[std::size_t(m - 1)] = Value(month.social_security);
    (*dep)[std::size_t(m - 1)] = Value(month.dependants);
  }
  show_sums(prev, dep);
}

double CONF_CARNE(const ArrayRef& matrix, int row, int column, double value) {
  const int mode = int_value(var::CAL_AUTO, 1);
  if (column != 5 || (mode != 2 && mode != 4) || row < 1 || row > 12) return value;
  const double d = dependants_deduction();
  APREVID(matrix);
  if (text_value(var::I1_11, "S") == "N") {
    AVISOSN({cp1252("Se deseja lançar a previdência de dependentes"),
             cp1252("use a opção de preenchimento no modo Individual")},
            AV_ERROR);
    // Nothing is split here: the cell keeps what it held.
    const Value kept = value_from_edit(text_of(matrix, row, column), parse_picture(kMonth), 'N');
    return kept.is_number() ? kept.as_number() : 0;
  }
  ArrayRef prev = split_array("APREV"), dep = split_array("ADEP");
  const MonthSplit month = split_month(value, d, [](double amount) {
    return amount > 0 && ask(cp1252("O valor ") + TRANSFORM(Value(amount), kMonth) +
                             cp1252(" deve ser considerado como  Previdência?"));
  });
  (*prev)[std::size_t(row - 1)] = Value(month.social_security);
  (*dep)[std::size_t(row - 1)] = Value(month.dependants);
  show_sums(prev, dep);
  return month.stored;
}

std::vector<std::string> paid_or_due_heads() {
  if (flag_value(var::SO_REC, true)) return {"LEAO PAGO *", "L. devido  "};
  return {"Leao pago  ", "L. DEVIDO *"};
}

std::vector<std::string> MUDA_LEAO() {
  // Which of the two counts is told by the headers of columns 6 and 7 that come back: the
  // row of the page's frame where a caption would stand is the grid's own header row.
  if (tax::leao_paid_only_by_date()) {
    put_value(var::SO_REC, Value(true));
    inform({cp1252("O Valor do imposto será sempre INFORMADO COMO PAGO"),
            cp1252("A receita não aceita Darf C.Leão fora do ano Base")});
    return paid_or_due_heads();
  }
  const bool paid = flag_value(var::SO_REC, true);
  if (paid)
    inform({cp1252("Essa opção só é válida até último dia de janeiro ") +
                text_value(var::CANOATUAL, "24"),
            cp1252("Após esse data o programa SEMPRE usará o "),
            cp1252("VALOR INFORMADO COMO PAGO - Motivo: "),
            cp1252("A receita não aceita Darf CLeão fora do ano Base")});
  const std::string nbsp = "\xA0";  // "será" is followed by a no-break space
  std::vector<std::string> text;
  if (paid) {
    text = {
        cp1252(" ATENÇÃO! O valor total do Carnê Leão a ser transportado   "),
        cp1252("para a tela 7 será") + nbsp + cp1252(" a SOMA DOS MAIORES VALORES encontrados  "),
        cp1252("entre o valor informado como pago e o valor devido.        "),
        cp1252("Uma diferença para menor deve ser emitido DARF desse valor")};
  } else {
    text = {cp1252("  ATENÇÂO! O valor total do Carnê Leão a ser transportado "),
            cp1252("para a tela 7 será") + nbsp + cp1252(" o VALOR INFORMADO COMO PAGO.    ")};
  }
  put_value(var::SO_REC, Value(!paid));
  if (open_declaration()) show_notices(recompute(Change::income_totals));
  AVISOSN(MessageText(text), AV_INFO, {}, "Modo de preenchimento");
  return paid_or_due_heads();
}

namespace {

// CAL_AUTO := mode with its title on the page's heading (slot 3); the inverse calculation
// (4) computes at once.
void enter_fill_mode(int mode, std::string_view title) {
  put_value(var::CAL_AUTO, Value(mode));
  ESCRLCOL(3, 4, 66, cp850(title));
  if (mode == 4 && open_declaration()) show_notices(recompute(Change::income_totals));
}

}  // namespace

void set_fill_mode(int mode) {
  if (mode >= 1 && mode <= 4) enter_fill_mode(mode, fill_mode_title(mode));
}

void next_fill_mode() {
  struct Mode {
    const char* title;
    std::vector<const char*> text;
  };
  static const Mode modes[] = {
      {"1)INDIVIDUAL  ",
       {"Essa é a opção ideal para o preenchimento da    ",
        "declaração. Deve ser usada principalmente quando ",
        "houver mais de uma pessoa física como pagadora.  "}},
      {"2)SO OS TOTAIS",
       {"Esse modo deve ser usado para um cálculo rápido do Carnê Leão. ",
        "Na coluna Depen+Previ deverá\xC2\xA0ser informado a soma dos valores ",
        "O programa separa havendo dependentes o valor da  previdência.",
        "Caso tenha pensão a ser somada NÃO utilize esse modo. Use o modo 1",
        "O valor da pensão deve ser informada mês a mês na Tela F6."}},
      {"3)LIVRO CAIXA ",
       {"Essa é a opção ideal para o preenchimento de declarações de ",
        "profisionais liberais. Deve ser usada principalmente quando ",
        "houver a necessidade de fazer um livro caixa completo.   "}},
      {"4)CALC.INVERSO",
       {"Essa opção faz a conta ao inverso. Informado o valor do imposto ",
        "Dependentes+Previdencia e/ou livro caixa é calculado o valor   ",
        "do rendimento. Uma vêz calculado recomenda-se mudar a opção.    "}},
  };
  const int mode = int_value(var::CAL_AUTO, 1) % 4 + 1;
  const Mode& m = modes[mode - 1];
  enter_fill_mode(mode, m.title);
  std::vector<std::string> lines;
  for (const char* line : m.text) lines.push_back(cp1252(line));
  AVISOSN(MessageText(lines), AV_INFO, {}, cp1252(std::string("PRENCHIMENTO ATUAL (") + m.title));
  put_value(var::ULTTECLA, Value(-1));
}

}  // namespace kv
