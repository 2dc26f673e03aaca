// Not built yet: these sections of the declaration document write nothing.
#include "export/document.h"

namespace kv {

void prepare_export_lists() {}
void MANDA_JAVA() {}
void IDENTIF() {}

}  // namespace kv
