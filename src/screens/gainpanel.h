// The window of earlier years' values beside the capital-gain form: what earlier years
// received of a sale made before the base year, with the brokerage they deducted and, for
// real estate, what was applied in another property.
#pragma once

#include "screens/templates.h"

namespace kv {

// Page 21 for a gain of the kind (TIPO_BEM) with brokerage (VAL_CORR > 0) and a part
// applied in another property (VAL_PARTE > 0): slot 5, a box, origin row 16 (15 with both
// extra rows of real estate), column 12, 34 wide; its rows are the title and the labels,
// 32 cells each (the label in the first 16, the value's place in the rest).
PageTemplate earlier_years_template(int kind, bool brokerage, bool reinvested);

// What the window of a month's receipt shows and asks beside the instalment grid.
struct ReceiptPanel {
  bool earlier = false;               // part of the sale was received in earlier years
  bool earlier_brokerage = false;     // ... with the brokerage those years deducted
  bool earlier_reinvestment = false;  // ... and what they applied in another property
  bool ask_brokerage = false;
  bool ask_reinvestment = false;
};
// Page 19: slot 5, a box, origin row 6, column 2 of the ALJB/ACJB origins, 34 wide; the
// rows, 32 cells each, are the earlier years' block ("   Anos Anteriores ", what was
// received, its brokerage and reinvestment, a dashed separator) when there is one, then
// "Recebido atual..", the brokerage and reinvestment asked and "IR pago"; the height
// follows the rows.
PageTemplate receipt_window_template(const ReceiptPanel& panel);

}  // namespace kv
