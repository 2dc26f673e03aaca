// The small dialogs of the tax pages' fields: the simulator of the complete summary (an
// extra deduction, and the income needed for a target balance), the pop-up of the exempt
// capital gains of the exempt-income page, the summary's simulate and check fields; and
// the entry of the tax rules in the page forms' rule registry, under the names the page
// forms give them.
#pragma once

#include <string_view>

namespace kv {

// The exempt capital gains pop-up of the field I3_04 (declared parts typed, computed parts
// shown, I3_04 their sum); only inside a form and only for that field. Always true.
bool MOS_CAL(std::string_view field);

// Switches between the simplified and the complete form and ends the form being read, so
// the page loop rebuilds the summary in the other form; false when refused.
bool MUDA();
// The switch-to-complete field of the simplified summary.
bool VIRA_COMP(std::string_view answer);
// Validation of the simplified-discount field of the complete form ("S" rebuilds the page
// in the simplified form).
bool CONF_PADR(std::string_view answer);

// The simulate field: "S" opens the simulation dialog.
bool FAZINVER(std::string_view answer);
// The check-the-declaration field: "S" now, "N" no, "A" at every entry of the page.
bool FAZCONF(std::string_view answer);

// The income found for the target of the simplified summary (NSRECEITA), in the
// simulation box beside the target; blank while none was found.
void show_simulated_income();

// The simulator of the complete summary: repeats its two-field form until Esc, with the
// page keys unbound meanwhile.
void simulation_dialog();

// Enters the tax rules of the page fields in the registry (again replaces them).
void register_tax_rules();

}  // namespace kv
