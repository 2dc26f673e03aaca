// Leaving the declaration window: the request (end, leave and save, leave without
// saving) asked and confirmed, kept in the declaration as how it is left, and the page
// or grid that runs ended so that the page loop and the cycle see it.
#include "desk/leave.h"

#include "rt/named.h"
#include "rt/names.h"
#include "rt/text.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "toolkit/messages.h"
#include "toolkit/tkstate.h"
#include "workspace/declaration.h"

namespace kv {
namespace {

// Each question here may throw the declaration's work away: keys typed before it was
// shown do not answer it.
bool yes(const MessageText& text) {
  discard_typeahead();
  return AVISOSN(text, AV_YESNO).code == "S";
}

}  // namespace

void SAI_DA_DEC(int request) {
  Declaration& d = declaration();
  term::Terminal& t = toolkit_terminal();
  auto stay = [&] { d.set_leave(Leave::stay); };
  auto leave = [&](Leave how) {
    d.set_leave(how);
    d.set_leaving(true);
  };
  if (d.protected_status()) {
    if (yes({cp1252("Declaração com Status de proteção contra alteração."),
             cp1252("Configurado para não salvar qualquer modificação!"),
             cp1252("Desejando salvar alterações mude o Status na tela F11"),
             cp1252("O programa pode alterar agora esse Status?")})) {
      d.put("ESTATUS", Value(2));
      stay();
    } else {
      leave(Leave::discard);
    }
  } else if (request == 17) {
    discard_typeahead();
    const Answer a =
        AVISOSN({cp1252("Termina a Declaração?"), "Sim....... Salva tudo e sai.       ",
                 cp1252("Não....... Volte para a declaração."),
                 cp1252("Cancelar.. Sai sem salvar as alterações.")},
                AV_YESNOCANCEL);
    if (a.code == "S") {
      leave(Leave::save);
    } else if (a.code == "I") {
      if (yes(cp1252("Confirme a sair sem salvar!")))
        leave(Leave::discard);
      else
        stay();
    } else {
      stay();
    }
  } else if (request == 112) {
    if (yes(cp1252("Sai da declação sem Salvar as alterações?")))
      leave(Leave::discard);
    else
      stay();
  } else {
    leave(Leave::save);
  }
  // The page or grid that is running ends; the page loop sees the page key state.
  t.push_key(K_ESC);
  put_value(var::TECLAMUDA, Value(true));
  put_value(var::ULTTECLA, Value(27));
}

}  // namespace kv
