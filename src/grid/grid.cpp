// The grid screens are not built yet: every screen says so plainly and returns with Esc as
// its last key, so the page or option that opened it goes on.
#include "grid/grid.h"

#include <string>

#include "rt/runtime.h"
#include "rt/text.h"
#include "term/keys.h"
#include "toolkit/messages.h"

namespace kv {

void EDITA(int screen, int variant) {
  std::string what = "a tela de edição " + std::to_string(screen);
  if (variant != 0) what += "/" + std::to_string(variant);
  AVISOSN(cp1252("Opção ainda não disponível nesta versão: ") + cp1252(what), AV_INFO);
  RT().vars.assign("ULTTECLA", Value(K_ESC));
}

}  // namespace kv
