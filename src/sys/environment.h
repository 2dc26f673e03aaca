// Settings of the installation that come from the environment (KV_... variables): the
// hash tool's command, the update and postal-code services.
#pragma once

#include <string>

namespace kv::sys {

// The variable's value without the blanks around it; "" when it is not set.
std::string environment_setting(const char* name);

}  // namespace kv::sys
