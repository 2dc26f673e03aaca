// Structure upgrades: the check that tells whether a year table of the current taxpayer
// folder (or the office record) still has an older layout, and the upgrade that rewrites
// such a table into the current layout without losing its rows.
#pragma once

#include <string_view>

namespace kv {

// VER_ATUAZ(n): true when year table n (1, 3, 4, 7 or 9) of LOCARQ lacks its newest field
// and needs the upgrade; the warning "ATUALIZAÇÃO OBRIGATÓRIA" has then been shown.
// Other numbers need no upgrade.
bool VER_ATUAZ(int number);

// CORRIGE("nn"): checks one table (year tables 01, 03, 04, 07, 09 or the office record
// 43) and rewrites it in the current layout when its newest field is missing; true when
// it was rewritten. The office record is packed at every call.
bool CORRIGE(std::string_view number);

// CORRECAO(mode): 0 upgrades year tables 1, 3, 4, 7 and 9 of LOCARQ where needed
// (counted in NARQCORR), 1 the office record; every mode switches the progress messages
// on (MOS_MENS).
void CORRECAO(int mode);

// Whether the table file (system notation, with extension) has the newest field of
// table `number` with its type; true for numbers without a marker.
bool has_current_layout(int number, std::string_view file);

}  // namespace kv
