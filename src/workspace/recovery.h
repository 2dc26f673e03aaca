// What this terminal's working copies hold of a taxpayer before his recovery is offered:
// whether they are his at all, and what a save cut short left in the folder, so that the
// question says what each answer keeps. Shows nothing and asks nothing.
#pragma once

#include <string>
#include <vector>

namespace kv {

// Native paths of this terminal's working copies of the year tables (.DBF), the marker's
// left out.
std::vector<std::string> year_copy_paths();
// Whether the working copies hold rows of the taxpayer `cpf` and of nobody else.
bool copies_are_of(const std::string& cpf);

// Empties this terminal's working copies and recovery marker when they hold the taxpayer
// `cpf` (an import cut short whose rows were taken out of the folder again), so that no
// recovery of work the folder no longer has is offered. False when a copy could not be
// emptied.
bool forget_copies_of(const std::string& cpf);

// A save of the taxpayer cut short: the year tables it wrote into the folder (their rows
// there are now the copies' and no longer those kept at the copy-in or last save), and
// those whose rows in the folder still differ from the copies. A table another terminal
// has open is left out; both lists are empty when nothing is known of the last save.
struct CutSave {
  std::vector<int> written, pending;
  bool mixed() const { return !written.empty() && !pending.empty(); }
};
CutSave cut_save_of(const std::string& cpf);
// "IMP0124, IMP0224 e IMP0624".
std::string tables_text(const std::vector<int>& tables);

}  // namespace kv
