// Not built yet: these sections of the declaration document write nothing.
#include "export/document.h"

namespace kv {

void write_paid_to_departure() {}

}  // namespace kv
