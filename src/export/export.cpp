// The export is not built yet: each entry says so plainly and reports that nothing was
// written.
#include "export/export.h"

#include "rt/text.h"
#include "toolkit/messages.h"

namespace kv {

bool PREPARA() {
  AVISOSN(
      cp1252("Opção ainda não disponível nesta versão: a transferência para o programa da Receita"),
      AV_INFO);
  return false;
}

}  // namespace kv
