// Maintenance of the stored tables: the check that tells whether a year table of the
// current taxpayer folder (or the office record) still has an older layout, the upgrade
// that rewrites such a table into the current layout without losing its rows, the
// reorganisation of a folder (indexes rebuilt, tables packed) and the full reindexing.
#pragma once

#include <string_view>

namespace kv {

// VER_ATUAZ(n): true when year table n (1, 3, 4, 7 or 9) of LOCARQ lacks its newest field
// and needs the upgrade; the warning "ATUALIZAÇÃO OBRIGATÓRIA" has then been shown.
// Other numbers need no upgrade.
bool VER_ATUAZ(int number);

// CORRIGE("nn"): checks one table (year tables 01, 03, 04, 07, 09 or the office record
// 43) and rewrites it in the current layout when its newest field is missing; true when
// it was rewritten. The office record is packed at every call that finds it free: one
// another terminal has open is left as it is, without a wait or a box.
bool CORRIGE(std::string_view number);

// CORRECAO(mode): 0 upgrades year tables 1, 3, 4, 7 and 9 of LOCARQ where needed
// (counted in NARQCORR), 1 the office record; every mode switches the progress messages
// on (MOS_MENS).
void CORRECAO(int mode);

// REORG(folder, mode): first finishes the journals of saves cut short in the folder's
// year tables (asking the user over one that cannot be read); false when one is not
// settled, and nothing else is done then. Deletes every index file ("*.cdx") of the
// folder; when there was one, opens and closes each year table 1 to 21 of that folder
// through the catalogue, so each is packed and gets its orders back (a missing one is
// created empty). False when a year table other than the register (9) cannot be opened.
// Mode 3 stops there. Mode 4 (the full reindexing) then, for the program folder only,
// packs the program-folder tables of its list that exist and are free within 5 seconds,
// and reopens the folder list (50) on the row it stood on. The year-table areas are left
// closed.
[[nodiscard]] bool REORG(std::string_view folder, int mode);

// REINDEXA(): the full reindexing, after the user confirms: every table closed, the work
// folder (LOCTRAB) cleared of this terminal's working copies ("tmp_??" + NUSU), the
// journals of every folder finished before its tables are checked, the program folder's
// indexes deleted, every existing folder of the folder list reorganised (mode 4), then
// the start-up check reopens the folder list exclusively and the folder that was current
// becomes current again.
void REINDEXA();

// Whether the table file (system notation, with extension) has the newest field of
// table `number` with its type; true for numbers without a marker.
bool has_current_layout(int number, std::string_view file);

}  // namespace kv
