// Program identity: the edition's name and version, shown in titles and compared with
// the version line of the update page.
#include "version.h"

namespace kv {
const char* const PROGRAM_NAME = "kv2024";
const char* const PROGRAM_VERSION = "1.00";
}  // namespace kv
