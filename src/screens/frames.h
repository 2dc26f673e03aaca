// Auxiliary frames and side panels: the labelled boxes of the small dialogs and forms of
// the program (CPF and folder prompts, the simulator, the dollar converter, the SELIC
// table, the fee, mail and bank-slip settings, the DARF form, ...). Each is a numbered
// frame of one of the drawing functions; drawing it sets its origin (main, auxiliary or
// side-panel table) and writes its template into its slot. A number without a frame only
// makes that number current.
#pragma once

#include "screens/templates.h"

namespace kv {

// The frame as data (its rows, slot, colours and origin); a frame of no rows when the
// function has none of that number. `cursor_row`/`cursor_col` place the dollar converter.
PageTemplate frame_template(int function, int frame, int variant, int cursor_row = 0,
                            int cursor_col = 0);

// The drawing functions, by the number of their family.
inline constexpr int kMtela1 = 1;
inline constexpr int kMtela2 = 2;
inline constexpr int kMtela3 = 3;
inline constexpr int kMtela5 = 5;
inline constexpr int kTeldarf = 9;

void MTELA1(int frame, int variant = 0);
void MTELA2(int frame, int variant = 0);
void MTELA3(int frame);
// Frame 9 is the capital-gain form of gain kind `kind` (TIPO_BEM).
void MTELA5(int frame, int kind = 0);
void TELDARF(int frame, int variant = 0);

}  // namespace kv
