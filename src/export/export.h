// Declaration export: the hand-over of the loaded declaration to the authority's program.
#pragma once

namespace kv {

// The whole hand-over for the taxpayer whose declaration values are loaded; false when it
// did not happen.
[[nodiscard]] bool PREPARA();

}  // namespace kv
