// The receipt search is not built yet. It runs for every delivered declaration when the
// selection opens, so it stays silent and finds nothing: the selection goes on.
#include "import/receipts.h"

namespace kv {

bool BUSCAREC(std::string_view, int, int) { return false; }

}  // namespace kv
