// The cell rules of a gain's cost rows (see costrules.h).
#include "capgain/costrules.h"

#include <string>

#include "capgain/gainscreens.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/text.h"
#include "tax/gain_record.h"
#include "toolkit/messages.h"

namespace kv::capgain {
namespace {

// The kind of the gain whose cost rows the grid shows (the gain form's TIPO_BEM).
int gain_kind() { return int_value(var::TIPO_BEM); }

// A foreign-cash row names its lot by the movement: balance, purchase or sale.
bool foreign_cash_lot(CellEdit& e) {
  if (gain_kind() != 5) return true;
  const int movement = static_cast<int>(e.row_number("TIPO_OPER"));
  if (movement < 1 || movement > 3) return true;
  static const char* const kLot[] = {"Saldo ", "Compra", "Venda"};
  return e.write("TIPO_ACAO", Value(movement == 1 ? 1.0 : 2.0)) &&
         e.write("LOTE", Value(PADR(kLot[movement - 1], 17)));
}
bool cost_of_movement(CellEdit& e) {
  if (!foreign_cash_lot(e)) return false;
  const int kind = gain_kind();
  const int cost_column = kind == 5 ? 6 : 7;
  if ((kind == 3 || kind == 5) && e.column() == cost_column &&
      static_cast<int>(e.row_number("TIPO_OPER")) == 3)
    inform(box("No movimento 3 = VENDA NÃO coloque valor no Custo"));
  return true;
}

// The lot columns of participations and foreign cash: an invalid class or movement shows
// the choices (the value is kept); a valid one names the row's lot.
bool gain_lot(CellEdit& e) {
  const int kind = gain_kind();
  if (!cost_cell_not_negative(kind, e.column(), e.number())) return false;
  if (!cost_row_dated(kind, e.column(), e.row("DATA_CUST").as_date(), e.number())) return false;
  if (kind != kParticipation && kind != kForeignCash) return true;
  std::string lot;
  VER_GAN(int(e.number()), e.column(), kind, int_value(var::TIPOPART), &lot);
  if (!lot.empty() && !e.write("LOTE", Value(PADR(lot, 17)))) return false;
  return true;
}

// Every cost cell written computes the gain again from its rows.
bool gain_of_the_rows(CellEdit&) {
  recalculate_open_gain();
  return true;
}

// Every column of the cost rows goes through the same steps.
const CellRule kRules[] = {
    {.screen = 10,
     .list = 0,
     .column = 0,
     .on_entry = cost_of_movement,
     .on_confirm = gain_lot,
     .after_write = gain_of_the_rows},
};

}  // namespace

std::span<const CellRule> cost_cell_rules() { return kRules; }

}  // namespace kv::capgain
