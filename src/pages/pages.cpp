// The pages of the declaration are not built yet: each page shows its number and title,
// says so, and returns by the page protocol, so the page keys, Tab, Shift+Tab, PgUp, PgDn,
// Enter and Esc move through the declaration exactly as they will over the real pages.
#include "pages/pages.h"

#include <string>

#include "rt/runtime.h"
#include "rt/text.h"
#include "term/keys.h"
#include "toolkit/form.h"
#include "toolkit/tkstate.h"

namespace kv {
namespace {

struct PageTitle {
  int page;
  std::string_view title;
};

constexpr PageTitle kTitles[] = {
    {1, "Rendimentos recebidos de Pessoa Jurídica"},
    {2, "Rendimentos recebidos de Pessoa Física e do Exterior"},
    {3, "Rendimentos isentos e de tributação exclusiva"},
    {4, "Dependentes, alimentandos, pagamentos e doações"},
    {5, "Declaração de bens e dívidas"},
    {6, "Identificação do contribuinte"},
    {7, "Cálculo do imposto"},
    {8, "Ganhos de capital"},
    {9, "Renda variável"},
    {10, "Balanço: recursos e aplicações"},
    {11, "Controle do escritório, avisos e notas"},
    {12, "Atividade rural: identificação dos imóveis"},
    {13, "Atividade rural: receitas e despesas"},
    {14, "Atividade rural: apuração do resultado"},
    {15, "Atividade rural: movimentação do rebanho"},
    {16, "Atividade rural: bens"},
    {17, "Atividade rural: dívidas"},
    {22, "Bens e dívidas ampliados"},
    {23, "Só a declaração de bens ou de dívidas"},
};

// The keys that end a page by themselves; any other key is refused with a beep.
bool ends_page(int key) {
  switch (key) {
    case K_ESC:
    case K_TAB:
    case K_SH_TAB:
    case K_PGUP:
    case K_PGDN:
    case K_ENTER:
      return true;
    default:
      return false;
  }
}

bool logical(std::string_view name) {
  const Value* v = RT().vars.find(name);
  return v && v->is_logical() && v->as_logical();
}

}  // namespace

std::string_view page_title(int page) {
  for (const PageTitle& t : kTitles)
    if (t.page == page) return t.title;
  return {};
}

void MTELA(int page) {
  term::Terminal& term = toolkit_terminal();
  term.scroll({1, 0, 23, 79});
  term.box({3, 4, 9, 75}, "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3", -1);
  term.write(4, 6, cp850("Página ") + std::to_string(page) + " - " + cp850(page_title(page)));
}

void GTELA(int page) {
  (void)page;
  term::Terminal& term = toolkit_terminal();
  RT().vars.assign("ULTTECLA", Value(0));
  term.write(6, 6, cp850("Esta página ainda não está disponível nesta versão."));
  term.write(8, 6, cp850("Tab/PgDn: próxima  Shift+Tab/PgUp: anterior  Esc: menu"));
  for (;;) {
    const int key = term.inkey(0);
    if (SETKEYEVAL(key)) {
      if (logical("TECLAMUDA") || logical("LSAI")) return;
      continue;
    }
    if (ends_page(key)) {
      RT().vars.assign("ULTTECLA", Value(key));
      return;
    }
    term.beep(300, 50);
  }
}

}  // namespace kv
