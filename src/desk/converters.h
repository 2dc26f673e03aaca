// The desk calculator and the dollar converter of the declaration's amount fields.
#pragma once

namespace kv {

// Alt+S: the desk calculator into the current input.
void CHAMA_CALC();
// Alt+U: the dollar converter for the current numeric input.
void CALC_UFIR();
// Amount in reais through the monthly dollar converter for the month.
double MUDATEL13(int month, double amount);
// Field rule of the converter: mode 1 reais edited, 2 dollars edited, 0 month edited.
bool ATUAVAL(int mode, double amount, int month);

}  // namespace kv
