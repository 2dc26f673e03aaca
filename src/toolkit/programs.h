// Other programs started by this one: a command line split into words (never through a
// shell), waiting or not, and documents opened with the desktop's viewer.
#pragma once

#include <string_view>

namespace kv {

[[nodiscard]] bool MYRUN(std::string_view command, bool wait = true, int mode = 0);
// Opens a document or starts a program without waiting: a program found as such runs with
// the parameters split into words; anything else is opened with xdg-open.
[[nodiscard]] bool RUNCMD(std::string_view program, std::string_view parameters = {}, int show = 1);

}  // namespace kv
