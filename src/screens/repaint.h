// The totals painted under a grid or on a page, repainted for code below the pages (the
// grid editor, the field rules) after it recomputed them: the pages hold the painters and
// register them here at start-up. Also where the current page frame stands (ALJ/ACJ).
#pragma once

#include <functional>
#include <string_view>

namespace kv {

// Which totals are to be painted again.
enum class Repaint {
  income,        // the income page's totals (layout 1 or 3; 4 the social-security page's)
  assets,        // the asset totals under the asset grid (layout: its screen, 5, 6 or 22)
  debts,         // the debt totals under the debt grid (layout: its screen, 6, 7 or 23)
  rural_assets,  // the rural assets' totals under their grid
  rural_debts,   // the rural debts' totals under their grid
};

// Paints the totals `what` in layout `layout` (a layout that shows none paints nothing).
using RepaintHook = std::function<void(Repaint what, int layout)>;
void set_repaint_hook(RepaintHook hook);

// Paints the totals through the registered hook; with none registered (no pages: a batch
// or a test of the folders below them) nothing is painted.
void repaint_totals(Repaint what, int layout = 0);

// Row or column of the current frame: ALJ or ACJ of NT (0 when unset); the auxiliary
// frames' ALJA or ACJA of NTA with index "NTA".
int frame_origin(std::string_view name, std::string_view index = "NT");

}  // namespace kv
