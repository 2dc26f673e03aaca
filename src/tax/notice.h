// What the tax engine has to tell the user, as data: the engine shows nothing, so a rule
// with something to say (a missing date, a refused automatic debit, a donation past its
// room) adds a notice, and the page that asked shows it (or a batch keeps it).
#pragma once

#include <string>
#include <vector>

namespace kv {

// One message box: its lines in UTF-8, and whether it is an error.
struct Notice {
  std::vector<std::string> lines;
  bool error = false;
};
using Told = std::vector<Notice>;

}  // namespace kv
