// The web filling of a DARF is not part of this version yet: it says so plainly.
#include "darf/web.h"

#include "toolkit/pending.h"

namespace kv::darf {

bool WEBDARFE2(const WebSlip&) {
  show_not_available("o preenchimento do DARF na página da Receita");
  return false;
}

}  // namespace kv::darf
