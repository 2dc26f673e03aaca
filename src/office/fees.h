// The office's fee rates (menu code 25) and its bank slips (dispatcher code 33): the forms
// over boleto.h, which keeps the list and writes the remittance file.
#pragma once

#include "grid/cl5browse.h"

namespace kv {

// The fee rates form "Valor a cobrar"; the rates go to the office record under its lock.
void VAL_DECL();
// The status-line help of the fee form's field 1 to 4.
void MENS_VAL(int field);
// 1 the collection account, 2 typed boletos, 3 boletos from the agreed fees, 4 the list's
// grid, 5 the remittance file.
void BOLETO(int what);
void CONF_BOLETO();
void FAZ_BOLETO(int what);
// 2 typed boletos; any other value the boletos of the marked taxpayers' agreed fees.
void UNICO_BOL(int what);
// Ins on the boleto list's grid: a typed boleto.
OwnKey slip_grid_keys(TableGrid& grid, int key);

}  // namespace kv
