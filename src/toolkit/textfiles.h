// Text files of the program: the line reader over a file opened with LF_FOPEN, and whole
// files written at once.
#pragma once

#include <string>
#include <string_view>

namespace kv {

// The next line of a file opened with LF_FOPEN (slots.h), with its line feed; "" at the
// end of the file. Also left in CBUFFER.
std::string LELINHA(int handle);
[[nodiscard]] bool GRAVATEXTO(std::string_view file, std::string_view text);
[[nodiscard]] bool CRIAARQ(std::string_view file, std::string_view text);

}  // namespace kv
