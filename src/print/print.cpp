// The printout is not built yet: the print run says so plainly and prints nothing.
#include "print/print.h"

#include "rt/text.h"
#include "toolkit/messages.h"

namespace kv {

bool print_taxpayer(std::string_view) {
  AVISOSN(cp1252("Opção ainda não disponível nesta versão: a impressão"), AV_INFO);
  return false;
}

}  // namespace kv
