// Variable-income statements: their captions, the filling of a statement from one
// person's stored lines, the month-by-month computation of its dependent lines and the
// two matrices of the open declaration that the array grid edits, and the totals of the
// stored lines.
#include "tax/varincome.h"

#include <algorithm>

#include "rt/money.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/picture.h"
#include "rt/text.h"
#include "rt/value.h"
#include "storage/tables.h"
#include "tax/values.h"

namespace kv::tax {

namespace {

constexpr std::string_view kOrdinaryCaptions[] = {
    "01.Mercado à Vista - Açoes     ", "02.Mercado à Vista - Ouro      ",
    "03.Mer.Vista Ouro fora de bolsa", "04.Mercado de Opçöes - Açoes   ",
    "05.Mercado de Opçöes - Ouro    ", "06.Merc.de Opçöes fora de bolsa",
    "07.Mercado de Opçöes - Outros  ", "08.Mercado Futuro Dolar do EUA ",
    "09.Mercado Futuro - Indices    ", "10.Mercado Futuro - Juros      ",
    "11.Mercado Futuro - Outros     ", "12.Mercado a Termo - Açöes/Ouro",
    "13.Mercado a Termo - Outros    ", "14.RESUL.LIQUIDO DO MES        ",
    "15.RESUL.NEGAT. MES ANTERIOR   ", "16.BASE DE CALCULO             ",
    "17.PREJUIZO A COMPENSAR        ", "18.Imposto Operação comum (15%)",
    "19.Imposto no Day Trade   (20%)", "20.Total do Imposto devido     ",
    "21.IR fonte Day Trade no mês   ", "22.IR fonte D.Trade anteriores ",
    "23.IR fonte D.Trade a compensar", "24.IR Lei 11.033  no mês       ",
    "25.IR Lei 11.033 outros meses  ", "26.IR Lei 11.033 a compensar   ",
    "27.IMPOSTO A PAGAR             ", "28.Imposto Pago                ",
};
constexpr std::string_view kFundCaptions[] = {
    "01.Resultado Liquido           ", "02.Negativo ate Mês Anterior   ",
    "03.BASE DE CALCULO             ", "04.Prejuizo a compensar        ",
    "05.Imposto Devido      (20%)   ", "06.Saldo IR Lei 11.033 Anterior",
    "07.IR Lei 11.033 no Mês        ", "08.IR Lei 11.033 a compensar   ",
    "09.IMPOSTO A PAGAR             ", "10.Imposto Pago                ",
};

// The lines of the stock-market statement.
constexpr int kLastMarket = 13;  // lines 1-13: the markets' results
constexpr int kNetResult = 14;
constexpr int kEarlierLoss = 15;  // negative result carried from the month before
constexpr int kBase = 16;
constexpr int kLossToOffset = 17;
constexpr int kOrdinaryTax = 18;  // 15 %
constexpr int kDayTradeTax = 19;  // 20 %
constexpr int kTaxDue = 20;
constexpr int kDayTradeWithheld = 21;
constexpr int kDayTradeEarlier = 22;
constexpr int kDayTradeToOffset = 23;
constexpr int kWithheld11033 = 24;  // withheld at source on sales (Law 11.033)
constexpr int kEarlier11033 = 25;
constexpr int kToOffset11033 = 26;
constexpr int kToPay = 27;
constexpr int kPaid = 28;

// The lines of the fund statement.
constexpr int kFundResult = 1;
constexpr int kFundEarlierLoss = 2;
constexpr int kFundBase = 3;
constexpr int kFundLoss = 4;
constexpr int kFundTax = 5;  // 20 %
constexpr int kFundEarlierWithheld = 6;
constexpr int kFundWithheld = 7;
constexpr int kFundToOffset = 8;
constexpr int kFundToPay = 9;
constexpr int kFundPaid = 10;

constexpr std::string_view kCellPicture = "@Ez 999,999,999.99";

std::string kind_of(std::string_view kind) {
  const std::string k = ALLTRIM(kind);
  return k == kDayTrade || k == kFunds ? k : std::string(kOrdinary);
}

const char* matrix_name(std::string_view kind) { return kind == kFunds ? "MRENFIN" : "MRENVAR"; }

// Whether a stored line of kind `row_kind` and line number `line` belongs to the
// stock-market statement of kind `shown`. The tax lines are shared by both kinds: the
// day-trade tax comes from the day-trade lines only, the tax withheld on sales and the
// tax paid belong to the ordinary statement alone.
bool ordinary_takes(std::string_view shown, std::string_view row_kind, int line) {
  if (row_kind != kOrdinary && row_kind != kDayTrade) return false;
  if (line >= 1 && line <= kLossToOffset) return row_kind == shown;
  if (line == kDayTradeTax) return row_kind == kDayTrade;
  if (line == kWithheld11033 || line == kPaid) return shown == kOrdinary && row_kind == shown;
  return line > kLossToOffset && line <= kPaid;
}

// The statement line a stored fund line goes to (0: none): lines 11 to 20 of older
// statements hold the carried loss, lines above 20 the carried withheld tax.
int fund_line(int stored) {
  if (stored < 1) return 0;
  if (stored <= int(std::size(kFundCaptions))) return stored;
  return stored <= 20 ? kFundEarlierLoss : kFundEarlierWithheld;
}

// The holder's lines carry a blank CPF_DEPE or the holder's own CPF.
bool of_person(const CopyRow& row, std::string_view person) {
  const std::string holder = txt(var::CPF);
  const std::string wanted = ALLTRIM(person);
  const std::string cpf = row.txt("CPF_DEPE");
  if (wanted.empty() || wanted == holder) return cpf.empty() || cpf == holder;
  return cpf == wanted;
}

void compute_funds(Statement& s) {
  for (int m = 1; m <= 12; ++m) {
    if (s.at(kFundEarlierLoss, m) > 0) s.at(kFundEarlierLoss, m) = -s.at(kFundEarlierLoss, m);
    const double r = cents(s.at(kFundResult, m) + s.at(kFundEarlierLoss, m));
    s.at(kFundBase, m) = r < 0 ? 0 : r;
    s.at(kFundLoss, m) = r < 0 ? r : 0;
    s.at(kFundTax, m) = cut(s.at(kFundBase, m) * 0.20);
    const double withheld = cents(s.at(kFundEarlierWithheld, m) + s.at(kFundWithheld, m));
    const double due = cents(s.at(kFundTax, m) - withheld);
    s.at(kFundToOffset, m) = due < 0 ? -due : 0;
    s.at(kFundToPay, m) = due < 0 ? 0 : due;
    // December's loss and withheld tax go nowhere: the next year starts its own.
    if (m < 12) {
      s.at(kFundEarlierLoss, m + 1) = r < 0 ? r : 0;
      s.at(kFundEarlierWithheld, m + 1) = withheld > 0 ? s.at(kFundToOffset, m) : 0;
    }
  }
}

void compute_ordinary(Statement& s) {
  for (int m = 1; m <= 12; ++m) {
    double net = 0;
    for (int line = 1; line <= kLastMarket; ++line) net += s.at(line, m);
    s.at(kNetResult, m) = cents(net);
  }
  if (s.at(kEarlierLoss, 1) > 0) s.at(kEarlierLoss, 1) = -s.at(kEarlierLoss, 1);
  for (int m = 1; m <= 12; ++m) {
    const double r = cents(s.at(kNetResult, m) + s.at(kEarlierLoss, m));
    s.at(kBase, m) = r > 0 ? r : 0;
    s.at(kLossToOffset, m) = r < 0 ? r : 0;
    // Each kind computes its own tax line; the other one keeps what it holds.
    if (s.kind == kDayTrade)
      s.at(kDayTradeTax, m) = cut(s.at(kBase, m) * 0.20);
    else
      s.at(kOrdinaryTax, m) = cut(s.at(kBase, m) * 0.15);
    s.at(kTaxDue, m) = cents(s.at(kOrdinaryTax, m) + s.at(kDayTradeTax, m));
    const double due =
        cents(s.at(kTaxDue, m) - s.at(kDayTradeWithheld, m) - s.at(kDayTradeEarlier, m));
    s.at(kDayTradeToOffset, m) = due < 0 ? -due : 0;
    const double withheld = cents(s.at(kWithheld11033, m) + s.at(kEarlier11033, m));
    if (due < 0) {
      s.at(kToOffset11033, m) = withheld;
      s.at(kToPay, m) = 0;
    } else {
      const double final_due = cents(due - withheld);
      s.at(kToOffset11033, m) = final_due > 0 ? 0 : -final_due;
      s.at(kToPay, m) = final_due > 0 ? final_due : 0;
    }
    if (m < 12) {
      s.at(kEarlierLoss, m + 1) = r < 0 ? r : 0;
      s.at(kDayTradeEarlier, m + 1) = s.at(kDayTradeToOffset, m);
      s.at(kEarlier11033, m + 1) = s.at(kToOffset11033, m);
    }
  }
}

// The kind's matrix, made anew when the declaration holds none of the statement's shape.
ArrayRef statement_matrix(std::string_view kind) {
  const std::size_t lines = statement_captions(kind).size();
  ArrayRef matrix = array_value(matrix_name(kind));
  bool shaped = matrix && matrix->size() == lines;
  for (std::size_t i = 0; shaped && i < lines; ++i)
    shaped = (*matrix)[i].is_array() && (*matrix)[i].as_array()->size() == 13;
  if (shaped) return matrix;
  Array rows;
  for (std::size_t i = 0; i < lines; ++i) rows.push_back(Value::array(Array(13, Value(0))));
  put_value(matrix_name(kind), Value::array(std::move(rows)));
  return array_value(matrix_name(kind));
}

void write_matrix(const Statement& s) {
  const ArrayRef matrix = statement_matrix(s.kind);
  for (std::size_t i = 0; i < s.lines.size(); ++i) {
    Array& cells = *(*matrix)[i].as_array();
    for (int m = 1; m <= 12; ++m)
      cells[std::size_t(m)] = Value(TRANSFORM(Value(s.lines[i][std::size_t(m - 1)]), kCellPicture));
  }
}

}  // namespace

std::span<const std::string_view> statement_captions(std::string_view kind) {
  if (kind_of(kind) == kFunds) return kFundCaptions;
  return kOrdinaryCaptions;
}

Statement empty_statement(std::string_view kind) {
  Statement s;
  s.kind = kind_of(kind);
  s.lines.assign(statement_captions(s.kind).size(), {});
  return s;
}

Statement stored_statement(std::string_view kind, std::string_view person) {
  Statement s = empty_statement(kind);
  each_row(table::gains, [&](const CopyRow& row) {
    if (row.num("TIPO_BEM") != 4 || !of_person(row, person)) return;
    const std::string row_kind = row.txt("DAY_TRADE");
    const int stored = int(row.num("RVAR_NRO"));
    int line = 0;
    if (s.kind == kFunds)
      line = row_kind == kFunds ? fund_line(stored) : 0;
    else if (ordinary_takes(s.kind, row_kind, stored))
      line = stored;
    if (line == 0) return;
    for (int m = 1; m <= 12; ++m) s.at(line, m) = row.num("REC_MES" + std::string(STRZERO(m, 2)));
  });
  return s;
}

void compute_statement(Statement& s) {
  if (s.kind == kFunds)
    compute_funds(s);
  else
    compute_ordinary(s);
}

Statement matrix_statement(std::string_view kind) {
  Statement s = empty_statement(kind);
  const ArrayRef matrix = statement_matrix(s.kind);
  for (std::size_t i = 0; i < s.lines.size(); ++i) {
    const Array& cells = *(*matrix)[i].as_array();
    for (int m = 1; m <= 12; ++m)
      s.lines[i][std::size_t(m - 1)] = CAR_TO_VAL(cells[std::size_t(m)]);
  }
  return s;
}

void ZER_RENVAR(std::string_view kind) {
  const Statement s = empty_statement(kind);
  const ArrayRef matrix = statement_matrix(s.kind);
  const auto captions = statement_captions(s.kind);
  for (std::size_t i = 0; i < captions.size(); ++i)
    (*(*matrix)[i].as_array())[0] = Value(cp850(captions[i]));
  write_matrix(s);
}

void PRENCHE_MAT(std::string_view kind, std::string_view person) {
  ZER_RENVAR(kind);
  Statement s = stored_statement(kind, person);
  compute_statement(s);
  write_matrix(s);
}

bool SOMA_RENVAR() {
  Statement s = matrix_statement(txt(var::DAY_TRADE));
  compute_statement(s);
  write_matrix(s);
  return true;
}

void CALC_GRV() {
  // The lines in the order of the copy's key (line, then kind): every January carry-in
  // is added before a December loss is taken off it.
  struct Stored {
    int line;
    std::string kind;
    std::array<double, 12> months;
  };
  std::vector<Stored> lines;
  each_row(table::gains, [&](const CopyRow& row) {
    if (row.num("TIPO_BEM") != 4) return;
    Stored l{int(row.num("RVAR_NRO")), row.txt("DAY_TRADE"), {}};
    for (int m = 1; m <= 12; ++m) l.months[std::size_t(m - 1)] = row.num("REC_MES" + STRZERO(m, 2));
    lines.push_back(std::move(l));
  });
  std::stable_sort(lines.begin(), lines.end(), [](const Stored& a, const Stored& b) {
    return a.line != b.line ? a.line < b.line : a.kind < b.kind;
  });
  double gains = 0, losses = 0, offset = 0, bases = 0, paid = 0, withheld = 0;
  for (const Stored& l : lines) {
    const bool funds = l.kind == kFunds;
    for (int m = 1; m <= 12; ++m) {
      const double v = l.months[std::size_t(m - 1)];
      if (v == 0) continue;
      if (l.line == (funds ? kFundResult : kNetResult)) (v > 0 ? gains : losses) += v;
      if (l.line == (funds ? kFundEarlierLoss : kEarlierLoss) && m == 1) offset += v;
      if (l.line == (funds ? kFundBase : kBase) && (!funds || v > 0)) bases += v;
      if (l.line == (funds ? kFundLoss : kLossToOffset) && m == 12 && offset < 0) offset -= v;
      if (funds) {
        if (l.line == kFundWithheld) withheld += v;
        if (l.line == kFundPaid) paid += v;
      } else if (l.kind == kDayTrade) {
        if (l.line == kDayTradeWithheld) withheld += v;
      } else if (l.kind == kOrdinary) {
        if (l.line == kWithheld11033) withheld += v;
        if (l.line == kPaid) paid += v;
      }
    }
  }
  put(var::LUCRRVA, cents(gains));
  put(var::PREJRVA, losses < 0 ? cents(-losses) : 0);
  put(var::I3_20, offset < 0 ? cents(-offset) : 0);
  put(var::I13_47, cents(paid));
  put(var::I13_48, cents(withheld));
  put(var::I4_03, max0(cents(bases - paid)));
}

}  // namespace kv::tax
