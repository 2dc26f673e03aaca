// The LCDPR file is not built yet: the entry says so plainly and writes nothing.
#include "export/lcdpr.h"

#include "rt/text.h"
#include "toolkit/messages.h"

namespace kv {

bool GERA_LCDPR() {
  AVISOSN(cp1252("Opção ainda não disponível nesta versão: o arquivo do LCDPR"), AV_INFO);
  return false;
}

}  // namespace kv
