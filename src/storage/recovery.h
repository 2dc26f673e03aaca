// The check a recovery makes of the working copies a session cut short left on disk
// before it loads them: a copy that does not read whole (its header, its row count
// against its file) stops the recovery with a notice naming it, so a declaration is
// never recovered, and then saved, short.
#pragma once

#include <string>

#include "sys/result.h"

namespace kv {

// Whether the working copy (native path of its .DBF) reads as the table it was written
// as: the engine's checks of its header, and a row count its file bears out (rows with
// data past the count, or a count past the file's rows, fail). The file is not changed.
sys::Status check_recovery_copy(const std::string& native_path);

}  // namespace kv
