// The text of the office's journals (a transfer, a part copy, a CPF change, a deletion of
// many taxpayers): "key=value" lines written whole before the work starts, closed by a
// line "fim", so that the next start can tell a stopped run from a journal cut short.
#pragma once

#include <functional>
#include <sstream>
#include <string>

namespace kv {

// Hands every "key=value" line of the text to `each`, in order (the value is all after
// the first '='; lines without one are passed over), and says whether a line "fim" was
// among them.
inline bool read_journal_lines(
    const std::string& text,
    const std::function<void(const std::string& key, const std::string& value)>& each) {
  std::istringstream in(text);
  bool complete = false;
  for (std::string line; std::getline(in, line);) {
    if (line == "fim") complete = true;
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    each(line.substr(0, eq), line.substr(eq + 1));
  }
  return complete;
}

}  // namespace kv
