// The table of menu options whose subsystem is still missing, and the notice they show.
// Saying so plainly is the rule: such an option never pretends to have done its work.
#include "toolkit/pending.h"

#include <string>

#include "rt/text.h"
#include "toolkit/messages.h"

namespace kv {
namespace {

constexpr PendingOption kPending[] = {
    {34, 0, kEverySub, "o e-mail"},
};
}  // namespace

std::span<const PendingOption> pending_options() { return kPending; }

const PendingOption* find_pending(int code, int sub1) {
  for (const PendingOption& p : kPending) {
    if (p.code == code && sub1 >= p.sub1_from && sub1 <= p.sub1_to) return &p;
  }
  return nullptr;
}

void show_not_available(std::string_view what) {
  AVISOSN(cp1252("Opção ainda não disponível nesta versão: ") + cp1252(what), AV_INFO);
}

}  // namespace kv
