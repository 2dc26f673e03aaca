// The current Runtime and its installation: the only mutable process-wide state of the
// program is the pointer to the installed Runtime.
#include "rt/runtime.h"

namespace kv {
}  // namespace kv
