// Not built yet: these sections of the declaration document write nothing.
#include "export/document.h"

namespace kv {

bool PREP_RVAR(int) { return true; }
bool write_rural_activity() { return true; }

}  // namespace kv
