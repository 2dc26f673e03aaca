// The folder's taxes and refunds corrected by the SELIC (the selection screen's F5): the
// taxpayers whose declaration leaves a tax to pay or a refund, each with the amount it
// comes to this month, in the office's list table and its grid.
#pragma once

namespace kv {

// IMPCORRIG: from May of the exercise year on, and with the SELIC table up to date, the
// interest from the filing deadline to this month is worked out once, the list table (44)
// is filled from the folder's register and shown in grid 26; otherwise a box says why.
void IMPCORRIG();

}  // namespace kv
