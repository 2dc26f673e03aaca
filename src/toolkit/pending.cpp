// The notice of an option whose work is not part of this version yet.
#include "toolkit/pending.h"

#include <string>

#include "rt/text.h"
#include "toolkit/messages.h"

namespace kv {

void show_not_available(std::string_view what) {
  AVISOSN(cp1252("Opção ainda não disponível nesta versão: ") + cp1252(what), AV_INFO);
}

}  // namespace kv
