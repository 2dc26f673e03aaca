// Not built yet: these sections of the declaration document write nothing.
#include "export/document.h"

namespace kv {

void write_individual_income() {}
void write_cumulative_income() {}
void write_exempt_income() {}
void write_exclusive_income() {}

}  // namespace kv
