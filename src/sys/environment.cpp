// Settings read from the environment, one way for every caller.
#include "sys/environment.h"

#include <cstdlib>
#include <string_view>

namespace kv::sys {

std::string environment_setting(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return {};
  std::string_view text(value);
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace kv::sys
