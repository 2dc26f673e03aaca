// The SELIC rates on screen (main-menu option 28): the form that keeps one month's rate
// of table 51 and the box listing the last twelve months. The table, its checks and its
// store are the tax engine's; this shows them and asks.
#pragma once

namespace kv {

// CAD_UFIR(1): the form "Cadastro da Selic Mensal", opened on the first month still
// without a rate; a month, year or rate the table may not hold is refused with the reason
// and the form stays, so nothing unsound is stored. CAD_UFIR(2): the last twelve months.
void CAD_UFIR(int mode);

}  // namespace kv
