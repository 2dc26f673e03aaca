// Protected values that do not fit their field: the secrets side table of the program
// folder (SEGREDO) keeps their protected form, and the field keeps a short marker that
// names the side row. Subsystems that save passwords and access codes call these two
// functions instead of sys/secrets.h directly.
#pragma once

#include <string>
#include <string_view>

#include "storage/structures.h"
#include "storage/tables.h"
#include "sys/result.h"

namespace kv {

// Structure of the side table (file SEGREDO in the program folder, table::secrets).
const TableDef& secret_table_structure();

// The text to store in a field of `width` characters for the secret `plain`: its
// protected form when that fits, else a marker of a side row holding it. An empty secret
// gives an empty text. `previous` is what the field held before: a side row it names is
// reused (or removed when no longer needed), so replacing a password leaves no stray row.
sys::Result<std::string> store_secret(int width, std::string_view plain,
                                      std::string_view previous = {});

// The secret behind a stored field: a marker is read from the side table, a protected
// value is decrypted, a value held in the clear by older files is returned as it is.
sys::Result<std::string> load_secret(std::string_view field);

}  // namespace kv
