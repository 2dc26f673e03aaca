// Test fixture of the shell: the settings fixture of the folders below (a fresh Runtime
// over a temporary folder, the memory terminal with the window layer started, work areas,
// program, taxpayer and shipped folders, the settings record filled as start-up leaves
// it), so single menu codes can run without the whole start-up.
#pragma once

#include "storage/settings_test_support.h"

namespace kv::test {

using ShellTest = SettingsTest;

}  // namespace kv::test
