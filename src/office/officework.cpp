// What the office services leave to be finished after a stop of this terminal, settled
// once at start-up before the folder's register opens: a transfer or a part copy cut short, a CPF
// change, a deletion of the current folder that did not mark every row it wrote down, a
// batch of taxpayers stopped midway, a folder copy stopped midway. Each is told.
#include "office/cpfchange.h"
#include "office/deletion.h"
#include "office/foldercopy.h"
#include "office/office.h"
#include "office/parts.h"
#include "office/transfer.h"
#include "rt/named.h"
#include "rt/names.h"
#include "toolkit/messages.h"

namespace kv {

void finish_interrupted_office_work() {
  Notices notices;
  Finished finished;
  // Each step stops the ones after it when a table is still in use; what it could not do
  // is in the notices, told below, and its journal stays for the next start.
  static_cast<void>(finish_interrupted_transfer(notices, finished) &&
                    finish_interrupted_part_copy(notices, &finished) &&
                    finish_interrupted_cpf_change(notices, finished) &&
                    finish_interrupted_deletions(text_value(var::LOCARQ), notices, finished));
  finish_interrupted_folder_copy(finished);
  // What the start finished is told, as what it could not.
  for (const std::vector<std::string>& box : finished) inform(box);
  show_failures(notices);
}

}  // namespace kv
