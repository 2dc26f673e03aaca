// The progress bar of long runs (see progress.h).
#include "toolkit/progress.h"

#include <cerrno>
#include <string>

#include "rt/named.h"
#include "rt/names.h"
#include "toolkit/colourroles.h"
#include "toolkit/messages.h"
#include "toolkit/slots.h"

namespace kv {

void MOSTRADOR(int steps, int mode) {
  std::string bar = text_value(var::TAM_CALC, "");
  for (int i = 0; i < steps && bar.size() < 53; ++i) bar += '\xB0';  // light-shade blocks
  put_value(var::TAM_CALC, Value(bar));
  if (mode == 1)
    AVISO(bar, 20, 19, role_colours(var::COR_1_CLI));
  else
    ESCRLCOL(10, 2, 1, bar);
}

}  // namespace kv
