// The table of menu options whose subsystem is still missing, and the notice they show.
// Saying so plainly is the rule: such an option never pretends to have done its work.
#include "toolkit/pending.h"

#include <string>

#include "rt/text.h"
#include "toolkit/messages.h"

namespace kv {
namespace {

constexpr PendingOption kPending[] = {
    {15, 0, "o cadastro de pastas"},
    {16, 0, "a exclusão e a recuperação de declarações"},
    {17, 0, "as importações"},
    {20, 0, "os históricos de anos anteriores"},
    {22, 0, "a transferência de declarações entre pastas"},
    {25, 0, "os valores a cobrar"},
    {27, 0, "o status da declaração"},
    {30, 0, "a mudança de CPF"},
    {31, 0, "a cópia de parte da declaração"},
    {32, 0, "a exportação de arquivos"},
    {33, 0, "os boletos bancários"},
    {34, 0, "o e-mail"},
    {39, 1, "a edição do AuxBanco"},
    {39, 5, "a edição do AuxFon"},
    {39, 7, "a edição do AuxPag"},
    {53, 0, "o editor de cartas"},
    {62, 0, "o envio dos contribuintes selecionados para o IRPF"},
    {63, 0, "o envio de todos os CPFs da pasta para o IRPF"},
    {68, 0, "a recuperação de declaração do IRPF"},
    {71, 0, "a cópia de segurança das pastas"},
    {74, 0, "a recuperação de uma cópia"},
};

}  // namespace

std::span<const PendingOption> pending_options() { return kPending; }

const PendingOption* find_pending(int code, int sub1) {
  for (const PendingOption& p : kPending) {
    if (p.code == code && (p.sub1 == 0 || p.sub1 == sub1)) return &p;
  }
  return nullptr;
}

void show_not_available(std::string_view what) {
  AVISOSN(cp1252("Opção ainda não disponível nesta versão: ") + cp1252(what), AV_INFO);
}

}  // namespace kv
