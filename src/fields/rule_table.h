// The rows of the cell-rule table, kept beside the rules they name: the personal and
// office screens, and the asset, debt and rural screens. cell_rules() walks both.
#pragma once

#include <span>

#include "fields/rules.h"

namespace kv {

std::span<const CellRule> personal_cell_rules();
std::span<const CellRule> asset_cell_rules();

}  // namespace kv
