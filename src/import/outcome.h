// What an import run did, and the yes/no question it may put to the user: the counts and
// notes every importer hands back to the import window, and the posting of one file's
// taxpayer adds to.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/holds.h"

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

// A file of a taxpayer whose CPF a CPF change left unfinished holds: not converted, its
// note the change's box after the file's name; false then. The outside imports ask it as
// soon as they know the file's CPF, before they look him up, ask anything or write.
inline bool file_free_of_cpf_change(ImportOutcome& outcome, std::string_view file,
                                    std::string_view cpf) {
  if (free_of_cpf_change(cpf, file, outcome.notes)) return true;
  ++outcome.not_converted;
  return false;
}

// A yes/no question of the import (its lines, Windows-1252): true is yes.
using ImportQuestion = std::function<bool(const std::vector<std::string>& lines)>;

}  // namespace kv
