// Side panels of the asset grid: the income line linked to an asset, the real-estate data
// (with the estate block of a final estate declaration) and the complement of the other
// assets by complement kind and asset code. All are written into slot 6 at the side-panel
// origin 5 (row 5, column 40; row 4 for the asset panels of a final estate declaration).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "screens/templates.h"

namespace kv {

// What a panel is drawn for.
struct SidePanel {
  int panel = 0;    // 1 income line, 5 real estate, 6 other assets
  int variant = 0;  // panel 1: mode 0, 1, 2; panel 5: 0, 2, 4; panel 6: complement kind 2 to 8
  std::string code = {};       // group + code of the asset, "0301"
  std::string dependant = {};  // panel 1: the dependant's CPF ("" none)
  bool abroad = false;         // I7_7 "S"
  bool final_estate = false;   // DECFINAL "S"
  bool remaining = false;      // INDSFIM "S": assets still to be inventoried
  bool registered = false;     // REGISTRO "S"
};

// The panel as a template (rows 39 columns wide, origin, slot 6); no rows for a
// combination that has no panel.
PageTemplate side_panel(const SidePanel& p);

// Draws the panel of the open declaration's asset (abroad, estate and registry flags from
// its values); panel 5 sets REGISTRO to "N" for a property abroad, panel 1 sets the income
// line's description I1_35 for the funds 0702 and 0703.
void MTELAVER(int panel, int variant, std::string_view code, std::string_view dependant = {});

}  // namespace kv
