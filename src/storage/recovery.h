// The checks a recovery makes of what a session cut short left on disk before it loads
// it: the recovery marker must name the taxpayer whose copies it vouches for, and a copy
// that does not read whole (its header, its row count against its file) stops the
// recovery with a notice naming it, so a declaration is never recovered, and then saved,
// short.
#pragma once

#include <string>
#include <vector>

#include "sys/result.h"

namespace kv {

// Whether the working copy (native path of its .DBF) reads as the table it was written
// as: the engine's checks of its header, and a row count its file bears out (rows with
// data past the count, or a count past the file's rows, fail). The file is not changed.
sys::Status check_recovery_copy(const std::string& native_path);

// Whether the recovery marker (native path of its .DBF) vouches for the copies of the
// taxpayer `cpf`: its first row, not deleted, names him. Otherwise the failure says why,
// to follow "a marca de recuperação deste terminal ": the file is missing, cannot be
// read, has no row, its row is deleted, its CPF is blank or another taxpayer's.
sys::Status check_recovery_marker(const std::string& native_path, const std::string& cpf);

// The taxpayer whose rows the working copies (native paths of their .DBF, missing ones
// skipped) hold: "" when they hold none, rows of several taxpayers, or a copy cannot be
// read.
std::string copies_taxpayer(const std::vector<std::string>& native_paths);

}  // namespace kv
