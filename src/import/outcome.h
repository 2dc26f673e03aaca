// What an import run did, and the yes/no question it may put to the user: the counts and
// notes every importer hands back to the import window, and the posting of one file's
// taxpayer adds to.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kv {

// What an import did: files converted, not converted (a fault, a layout, a lock, a "no"),
// already in the folder, and a note (Windows-1252) for each file not converted and for
// what was left out.
struct ImportOutcome {
  int converted = 0;
  int not_converted = 0;
  int present = 0;
  std::vector<std::string> notes;
};

// A yes/no question of the import (its lines, Windows-1252): true is yes.
using ImportQuestion = std::function<bool(const std::vector<std::string>& lines)>;

}  // namespace kv
