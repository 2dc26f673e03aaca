// The table of menu options whose subsystem is still missing, and the notice they show.
// Saying so plainly is the rule: such an option never pretends to have done its work.
#include "toolkit/pending.h"

#include <string>

#include "rt/text.h"
#include "toolkit/messages.h"

namespace kv {
namespace {

constexpr PendingOption kPending[] = {
    {16, 0, kEverySub, "a exclusão e a recuperação de declarações"},
    {17, 0, kEverySub, "as importações"},
    {20, 0, 5, "a busca dos históricos de anos anteriores"},
    {22, 0, kEverySub, "a transferência de declarações entre pastas"},
    {25, 0, kEverySub, "os valores a cobrar"},
    {27, 0, kEverySub, "o status da declaração"},
    {30, 0, kEverySub, "a mudança de CPF"},
    {31, 0, kEverySub, "a cópia de parte da declaração"},
    {32, 0, kEverySub, "a exportação de arquivos"},
    {33, 0, kEverySub, "os boletos bancários"},
    {71, 0, kEverySub, "a cópia de segurança das pastas"},
    {74, 0, kEverySub, "a recuperação de uma cópia"},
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
