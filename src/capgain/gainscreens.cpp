// The capital-gain calculation on its grid screens (see screens.h).
#include "capgain/gainscreens.h"

#include <algorithm>
#include <functional>
#include <string>

#include "dbf/table.h"
#include "fields/notices.h"
#include "rt/money.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/picture.h"
#include "rt/text.h"
#include "screens/gainpanel.h"
#include "storage/tables.h"
#include "tax/calc.h"
#include "tax/gain_instalments.h"
#include "tax/gain_totals.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "toolkit/form.h"
#include "toolkit/get.h"
#include "toolkit/messages.h"
#include "toolkit/slots.h"
#include "toolkit/tkstate.h"
#include "workspace/declaration.h"

namespace kv::capgain {
namespace {

// The E function swaps the separators, so 10000 shows as 10.000,00, and z leaves a zero blank. The
// same picture serves the grid cells and the fields of the receipt window, so a typed amount looks
// alike in both.
constexpr std::string_view kAmount = "@Ez 999,999,999.99";
constexpr std::string_view kRate = "@EZ 9999.9999";

// Each line gets a message of its own, in the order of the list; an empty list shows nothing, so
// callers pass their warnings on without testing them.
void show(const Warnings& w, int type = AV_INFO) {
  for (const std::string& line : w) AVISOSN(cp1252(line), type);
}

// Null when no declaration is open, which open_gain and read_receipts treat as there being no
// gain.
dbf::Table* gains_copy() {
  const Declaration* d = open_declaration();
  return d ? d->copy(table::gains) : nullptr;
}

// The gain open on the form, as its record stands in the working copy.
bool open_gain(GainRecord& g) {
  // The position is saved and put back around the search, found or not, so reading the gain leaves
  // the working copy on the record where the caller had it. The gain's own position stays
  // available in g.recno.
  dbf::Table* t = gains_copy();
  if (!t) return false;
  const std::int64_t at = t->recno();
  const bool found = find_gain(*t, int_value(var::BEM_NRO), g);
  t->go_to(at);
  return found;
}

// Rows and columns count from 1, as on the screen. Nothing is checked here: has_cell has to be
// true first, or the index runs outside the array.
Value& cell(const ArrayRef& matrix, int row, int column) {
  return (*(*matrix)[std::size_t(row - 1)].as_array())[std::size_t(column - 1)];
}
// The order of the tests matters: the matrix must exist before its size is read, and the row must
// be in range and be an array before its columns are counted.
bool has_cell(const ArrayRef& matrix, int row, int column) {
  return matrix && row >= 1 && row <= int(matrix->size()) &&
         (*matrix)[std::size_t(row - 1)].is_array() && column >= 1 &&
         column <= int((*matrix)[std::size_t(row - 1)].as_array()->size());
}

// Rows 1 to 12 are the months and row 13 the totals. Column 3 is passed over because it holds the
// month's label, not a number; a cell absent from the grid keeps what a new InstalmentMatrix has
// there.
InstalmentMatrix numbers_of(const ArrayRef& matrix) {
  InstalmentMatrix m;
  for (int r = 1; r <= 13; ++r)
    for (int c = 1; c <= 9; ++c)
      if (c != 3 && has_cell(matrix, r, c)) m.at(r, c) = CAR_TO_VAL(cell(matrix, r, c));
  return m;
}

// The reverse of numbers_of: the computed figures go back as text into the cells that exist. A
// column beyond the layout's last one keeps its text, unless it is the day or the rate.
void texts_of(const InstalmentMatrix& m, const InstalmentLayout& l, const ArrayRef& matrix) {
  for (int r = 1; r <= 13; ++r)
    for (int c = 1; c <= 9; ++c) {
      if (c == 3 || !has_cell(matrix, r, c)) continue;
      // Column 4 is the day of the month and a rate is a percentage, so neither has a total: row
      // 13 gets blanks there, whatever the matrix holds.
      if (c == 4)
        cell(matrix, r, c) =
            Value(r == 13 ? std::string("  ") : TRANSFORM(Value(m.at(r, c)), "@z 99"));
      else if (c == l.rate)
        cell(matrix, r, c) = Value(r == 13 ? std::string() : TRANSFORM(Value(m.at(r, c)), kRate));
      else if (c <= l.columns)
        cell(matrix, r, c) = Value(TRANSFORM(Value(m.at(r, c)), kAmount));
    }
}

// The window of a receipt beside the instalment grid (page 19): for a sale made before the
// base year, what earlier years received with their brokerage and reinvestment; then the
// instalment and the month's brokerage, reinvestment and tax paid to type.
// `month_tax` gives the month's tax due for the brokerage and reinvestment typed, which the
// tax paid is compared with.
bool receipt_window(const GainRecord& g, const ReceiptWindow& win, double received,
                    double& brokerage, double& reinvestment, double& tax_paid,
                    const std::function<double(double, double)>& month_tax) {
  // The fields edit local values, and the three reference parameters are written only at the end,
  // once the window is confirmed. A false result therefore leaves the caller's amounts as they
  // were.
  term::Terminal& t = toolkit_terminal();
  const bool real_estate = g.tipo_bem == kRealEstate;
  ReceiptPanel panel;
  // Real estate shows the earlier years of any earlier sale; the other kinds only when the
  // sale had brokerage to spread.
  panel.earlier = g.vendaant == "S" && (real_estate || g.val_corr > 0);
  // The two detail lines depend on panel.earlier, so they cannot appear without their block. An
  // earlier real-estate sale with 1.000,00 of brokerage and nothing in val_parte shows the
  // received and brokerage lines but no reinvestment.
  panel.earlier_brokerage = panel.earlier && g.val_corr > 0;
  panel.earlier_reinvestment = panel.earlier && real_estate && g.val_parte > 0;
  panel.ask_brokerage = win.ask_brokerage;
  panel.ask_reinvestment = win.ask_reinvestment;
  const PageTemplate tpl = receipt_window_template(panel);
  // NTB is read before the template is drawn and put back after it, so the window leaves it as the
  // form underneath had it.
  const Value page = named_value(var::NTB);
  draw_template(tpl);
  put_value(var::NTB, page);
  const int value_col = tpl.left + 17;
  // This counter follows the lines of the template, so every optional line must be counted under
  // the same flag that put it in the panel; otherwise the values below it land beside the wrong
  // labels.
  int row = tpl.top;
  if (panel.earlier) {
    ++row;  // the block's title
    // What earlier years received is val_ante less val_dife, never below zero: 100.000,00 less
    // 40.000,00 shows 60.000,00.
    t.write(row++, value_col, TRANSFORM(Value(std::max(0.0, g.val_ante - g.val_dife)), kAmount));
    if (panel.earlier_brokerage) t.write(row++, value_col, TRANSFORM(Value(g.corr_ante), kAmount));
    if (panel.earlier_reinvestment)
      t.write(row++, value_col, TRANSFORM(Value(g.apli_ante), kAmount));
    ++row;  // the separator
  }
  t.write(row++, value_col, TRANSFORM(Value(received), kAmount));
  // The fields reach these values by reference. That holds because READMODAL runs and the list of
  // fields ends inside this function, while the values still exist.
  Value vb(brokerage), vr(reinvestment), vt(tax_paid);
  auto access = [](Value& v) {
    return GetAccess{[&v] { return v; }, [&v](const Value& n) { v = n; }};
  };
  GetList gets;
  if (win.ask_brokerage) {
    gets.push_back(Get(row++, value_col, "NCORRETAG", access(vb), kAmount));
    // An amount outside the limit is refused: the reason is shown and false keeps the field from
    // being accepted.
    gets.back().valid = [&win](Get& get) {
      const std::string why = CONF_LIM(win, CAR_TO_VAL(get.edited_value()), 1);
      if (why.empty()) return true;
      AVISOSN(cp1252(why), AV_ERROR);
      return false;
    };
  }
  if (win.ask_reinvestment) {
    gets.push_back(Get(row++, value_col, "NAPLICADO", access(vr), kAmount));
    // Above the maximum there is only a message and the amount is kept. The 0.001 lets an amount
    // equal to the maximum pass despite floating-point residue, while one cent more gives the
    // message.
    gets.back().valid = [&win](Get& get) {
      if (CAR_TO_VAL(get.edited_value()) > win.largest_reinvestment + 0.001)
        AVISOSN(cp1252("O valor máximo para aplicar em outro imóvel é R$ " +
                       ALLTRIM(STR(win.largest_reinvestment, 15, 2))),
                AV_INFO);
      return true;
    };
  }
  gets.push_back(Get(row, value_col, "NIMPPAGO", access(vt), kAmount));
  // The tax due is worked out again here because the brokerage and reinvestment may have changed
  // in the fields above. With 10.000,00 received, 700,00 of brokerage, 20% taxable and a 15% rate,
  // the month's tax is 279,00. A different payment may bring a hint but is never refused.
  gets.back().valid = [&win, &vb, &vr, &month_tax](Get& get) {
    ReceiptWindow typed = win;
    typed.tax_due = month_tax(CAR_TO_VAL(vb), CAR_TO_VAL(vr));
    const std::string why = CONF_LIM(typed, CAR_TO_VAL(get.edited_value()), 3);
    if (!why.empty()) AVISOSN(cp1252(why), AV_INFO);
    return true;
  };
  READMODAL(gets);
  // The key is read before the window closes, and Esc is what cancels; any other way out of the
  // fields confirms.
  const bool confirmed = LASTKEY() != K_ESC;
  FECHAJAN(tpl.slot);
  if (!confirmed) return false;
  brokerage = CAR_TO_VAL(vb);
  reinvestment = CAR_TO_VAL(vr);
  tax_paid = CAR_TO_VAL(vt);
  return true;
}

}  // namespace

bool recalculate_open_gain() {
  Warnings w;
  std::string refused;
  const int number = int_value(var::BEM_NRO);
  // The warnings are shown even when the gain is refused, and come before the refusal, so the user
  // sees what led to it.
  const bool ok = recompute_gain(number, w, refused);
  show(w);
  if (!ok) {
    AVISOSN(cp1252(refused), AV_ERROR);
    return false;
  }
  // The record is read again because recompute_gain has just written its results into it; the sale
  // dates are noted before the whole declaration is recomputed.
  GainRecord g;
  if (open_gain(g)) note_sale_dates(g);
  show_notices(recompute(Change::gains));
  return true;
}

bool VER_GAN(int value, int column, int kind, int participation, std::string* lot) {
  auto name = [&](const char* text) {
    if (lot) *lot = text;
  };
  // Participation 1 has share classes, so it takes 1 or 2; the other participations accept only 3.
  // On a code outside these the list of choices appears and the lot's name is left alone.
  if (kind == kParticipation && column == 3) {
    if (participation == 1) {
      if (value == 1 || value == 2) {
        name(value == 1 ? "Acao P.Nominativa" : "Acao O.Nominativa");
        return true;
      }
      inform(MessageText({"Escolha", "1=Acao P.Nominativa", "2=Acao O.Nominativa"}),
             cp1252("Tipo das Ações"));
      return true;
    }
    if (value == 3) {
      name("Quotas           ");
      return true;
    }
    inform(MessageText({"Escolha", "3=Quotas           "}),
           participation == 3 ? "Tipo do Fundo" : "Tipo das Quotas");
    return true;
  }
  // The movement sits in column 4 for participations and column 3 for foreign cash. Only foreign
  // cash takes its lot name from the movement; a participation has it from its class column.
  const bool movement =
      (kind == kParticipation && column == 4) || (kind == kForeignCash && column == 3);
  if (!movement) return true;
  if (value >= 1 && value <= 3) {
    if (kind == kForeignCash) name(value == 1 ? "Saldo" : value == 2 ? "Compra" : "Venda");
    return true;
  }
  if (kind == kForeignCash)
    inform(MessageText({"Digite 1 para Saldo anterior ", "Digite 2 para Compras        ",
                        "Digite 3 para Venda          "}),
           "Movimento da moeda");
  else
    inform(MessageText({"Digite 1 para Saldo anterior       ",
                        cp1252("Digite 2 para Aquisição/Bonificação"),
                        "Digite 3 para Venda                "}),
           cp1252(std::string("Movimento ") + (participation == 1 ? "das ações" : "das quotas")));
  return true;
}

bool cost_row_dated(int kind, int column, Date row_date, double value) {
  const int cost_column = kind == kRealEstate      ? 8
                          : kind == kParticipation ? 7
                          : kind == kForeignCash   ? 6
                                                   : 0;
  // Zero passes, so a cost can be cleared on a row without a date. A kind that is not in the list
  // above has cost column 0 and is never stopped.
  if (cost_column == 0 || column != cost_column || value == 0 || !row_date.empty()) return true;
  AVISOSN(cp1252("Informe primeiro a data desse custo na coluna Data."), AV_ERROR);
  return false;
}

bool cost_cell_not_negative(int kind, int column, double value) {
  if (value >= 0) return true;
  // The column only chooses the wording of the refusal, since a negative amount is refused in
  // whichever column it stands. Kinds outside the three named ones have their cost in column 1.
  const int cost_column = kind == kRealEstate      ? 8
                          : kind == kParticipation ? 7
                          : kind == kForeignCash   ? 6
                                                   : 1;
  AVISOSN(cp1252(column == cost_column ? "O custo de aquisição não pode ser negativo."
                                       : "O valor não pode ser negativo."),
          AV_ERROR);
  return false;
}

bool receipt_cell(const ArrayRef& matrix, int row, int column) {
  // Only the twelve months can be typed; the totals in row 13 are computed, so a cell there is
  // turned down without a message.
  if (row < 1 || row > 12 || !matrix) return false;
  GainRecord g;
  if (!open_gain(g)) {
    AVISOSN(cp1252("Ganho de Capital não existente"), AV_ERROR);
    return true;
  }
  const GainContext cx = declaration_context();
  const InstalmentLayout l = layout_of(g);
  InstalmentMatrix m = numbers_of(matrix);
  // The row is the month, so 31 in row 4 (April) is refused and 30 passes. The check comes before
  // any calculation, and a refused day leaves the grid's texts untouched.
  if (column == 4 && !CONF_DIA(int(m.at(row, 4)), row)) {
    AVISOSN(cp1252(kWrongDay), AV_ERROR);
    return false;
  }
  Warnings w;
  // Clearing the amount received to zero opens no window; the month is simply computed again
  // below.
  if (column == l.received && m.at(row, l.received) != 0) {
    const ReceiptWindow win = PEGA_VALOR(g, m, row, cx, &w);
    show(w);
    // Emptied after being shown, because the same list collects the messages of FX_GANHO further
    // down and these would otherwise appear twice.
    w.clear();
    if (win.stop) {
      AVISOSN(cp1252(win.reason), AV_ERROR);
    } else {
      double brokerage = win.brokerage, reinvestment = win.reinvestment, paid = win.tax_paid;
      // The month's tax due for this receipt, as it will be once the window's values are
      // in the month.
      auto month_tax = [&](double b, double r) {
        InstalmentMatrix trial = m;
        take_receipt(g, trial, row, b, r, 0);
        FX_GANHO(g, trial, row, cx);
        return trial.at(row, 2);
      };
      // On Esc the receipt's extra values are not taken into the month, but the amount received
      // stays and is still computed.
      if (receipt_window(g, win, m.at(row, l.received), brokerage, reinvestment, paid, month_tax))
        take_receipt(g, m, row, brokerage, reinvestment, paid);
    }
  }
  // Runs after every accepted cell, whether a window was shown, stopped or cancelled. The whole
  // matrix is then turned back into text, because the totals in row 13 change along with the
  // month.
  FX_GANHO(g, m, row, cx, &w);
  show(w, AV_ERROR);
  texts_of(m, l, matrix);
  return true;
}

void fill_receipts(const ArrayRef& matrix) {
  GainRecord g;
  if (!matrix || !open_gain(g)) return;
  // The month of each row ("01-Janeiro  ") and the totals row's label, in the column the
  // amounts never use.
  static const char* const kMonths[] = {"Janeiro",  "Fevereiro", "Março",    "Abril",
                                        "Maio",     "Junho",     "Julho",    "Agosto",
                                        "Setembro", "Outubro",   "Novembro", "Dezembro"};
  // The name is converted to a one-byte code page before it is padded, so the accented letter of
  // March counts as one position and all the labels have the same width.
  for (int r = 1; r <= 13; ++r)
    if (has_cell(matrix, r, 3))
      cell(matrix, r, 3) =
          Value(r == 13 ? std::string("<- Totais ->")
                        : STRZERO(double(r), 2) + "-" + PADR(cp850(kMonths[r - 1]), 9));
  texts_of(open_matrix(g, declaration_context()), layout_of(g), matrix);
}

void read_receipts(const ArrayRef& matrix) {
  GainRecord g;
  dbf::Table* t = gains_copy();
  if (!matrix || !t || !open_gain(g)) return;
  // The inconsistencies found while reading back are only reported; the gain is written all the
  // same.
  Warnings errors;
  read_back(numbers_of(matrix), g, declaration_context(), &errors);
  show(errors, AV_ERROR);
  // open_gain has put the table back where it was, so the gain's record must be made current again
  // before writing. The earlier position returns afterwards, also when the write was refused.
  const std::int64_t at = t->recno();
  t->go_to(g.recno);
  if (const std::string why = write_gain(*t, g); !why.empty()) AVISOSN(cp1252(why), AV_ERROR);
  t->go_to(at);
}

}  // namespace kv::capgain
