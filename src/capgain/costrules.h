// The cell rules of a gain's cost rows (grid screen 10): the lot a foreign-cash movement
// names, the checks of a typed cost, class or movement, and the gain computed again after
// every cost cell written. The wiring table adds them to the field rules' table at
// start-up (fields/rules.h).
#pragma once

#include <span>

#include "fields/rules.h"

namespace kv::capgain {

std::span<const CellRule> cost_cell_rules();

}  // namespace kv::capgain
