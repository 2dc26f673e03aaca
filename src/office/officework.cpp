// What the office services leave to be finished after a stop of this terminal, settled
// once at start-up before the folder's register opens: a transfer or a part copy cut short, a CPF
// change, a deletion of the current folder that did not mark every row it wrote down.
#include "office/cpfchange.h"
#include "office/deletion.h"
#include "office/office.h"
#include "office/parts.h"
#include "office/transfer.h"
#include "rt/named.h"
#include "rt/names.h"
#include "toolkit/messages.h"

namespace kv {

void finish_interrupted_office_work() {
  Notices notices;
  static_cast<void>(finish_interrupted_transfer(notices) && finish_interrupted_part_copy(notices) &&
                    finish_interrupted_cpf_change(notices) &&
                    finish_interrupted_deletions(text_value(var::LOCARQ), notices));
  show_failures(notices);
}

}  // namespace kv
