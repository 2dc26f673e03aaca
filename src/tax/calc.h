// Tax engine: the calculation chain that turns the rows of the open declaration into its
// summary lines, and the steps the whole-declaration recomputation runs in order. Every
// step works on the declaration values and the working copies of the open declaration.
#pragma once

#include <string_view>

namespace kv {

// Recomputes page group 1-7; show 1 paints, 0 silent, 2 whole-declaration mode.
bool CALC(int group, int show);
// Number of dependants (code below 98) of the dependants' working copy, left in N_DEPEN;
// rows without a running number get one.
int NRODP();

// Steps of the whole-declaration recomputation.
bool FI1_T(int mode);        // income totals
bool FI7_T(int screen);      // asset totals
bool FI8_T(int screen);      // debt totals
double FI10_1();             // patrimonial increase
bool FDE_LEAO(int show);     // monthly carnê-leão of the declaration
double FI13_08();
double FI13_12();
double FI13_13();
double FI13_19();
bool FI13_20(int show);
double CALC_IMPOS(int kind, double base, std::string_view target, int month);
double FI13_22(double current);
double FI13_23();
double FI13_26();
bool FI13_35(int show);
double FI13_3526(int show);
double FINFO_CONJ();
double VE_SALDO();           // resources-against-uses balance
// Room left for a direct donation in the declaration: 1 children's fund, 2 elderly fund.
double LIMDOA(int fund);
// Switches the current rural activity (CATVATUAL "S" Brazil, "N" abroad).
void MUDA_ATV(std::string_view activity);

// Consistency check of the open declaration: 1 from the main menu, 2 from the check
// field, 3 from the pending-items page (findings written, no verdict message).
bool CONFERE(int where);

}  // namespace kv
