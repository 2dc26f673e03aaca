// The capital-gain entry form (GANHO3) of page 8: one gain of the working copy of the
// capital-gain table edited in the layout of its kind (real estate, movable asset in
// Brazil or abroad, participations, foreign currency), its cost rows and instalments on
// their grid screens, and the removal of a gain (DEL_GP). The page's list of gains opens
// it through the list's key hook (lookups/lookups.h), registered at start-up.
#pragma once

namespace kv {
namespace dbf {
class Table;
}
enum class GainListKey : char;

namespace capgain {

// The page's list of gains: the records of one kind and one side (holder or dependants),
// movable assets further by Brazil or abroad (TIPO_BEM, BEMBRASIL, the page's option).
void filter_gain_list(dbf::Table& gains);
// Whether the page's side is the holder's (menu codes up to 84).
bool holder_side();

// Mode 0 a new gain; mode 1 the gain numbered `number` (a new one when 0). On return the
// working copies carry the gain and the declaration values are totalled again.
void GANHO3(int mode, int number = 0);
// Deletes the gain numbered `number` after confirmation, with its cost rows, and totals
// again; number 0 says "Ganho de Capital não existente". True when it was deleted.
bool DEL_GP(int number);

// The keys of the page's gain list: Enter, Ins and Del open, create and delete gains.
void open_from_gain_list(GainListKey key, int number);

}  // namespace capgain
}  // namespace kv
