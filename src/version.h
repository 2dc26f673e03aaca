// Program identity shared by the title bar, the about box and the update check.
#pragma once

namespace kv {
extern const char* const PROGRAM_NAME;
extern const char* const PROGRAM_VERSION;
}  // namespace kv
