// The start of the window layer: the palette, the main window and the terminal options,
// the after-key hook that routes menu and toolbar clicks to the window they came from,
// the timer hook that redraws status bars, and the start-up notice.
#include "toolkit/window.h"

#include <string>
#include <vector>

#include "term/keys.h"
#include "toolkit/menu.h"
#include "toolkit/messages.h"
#include "toolkit/tkstate.h"
#include "toolkit/toolbar.h"
#include "toolkit/uistate.h"

namespace kv {

int NAFTERINKEY(int key) {
  if (key != K_MENU_EVENT) return key;
  term::Terminal& t = toolkit_terminal();
  const int id = t.last_menu_event();
  // The click goes to the window whose bar it came from: each menu numbers its items from
  // 1001, so a dialog's menu must never receive a click on the main window's bar.
  std::shared_ptr<LDialog> origin;
  const int handle = t.handle(t.last_menu_window());
  for (const auto& w : toolkit().windows) {
    if (handle > 0 && w->nHandle() == handle) origin = w;
  }
  if (!origin) origin = active_window();
  if (id >= 1000 && id <= 1999) {
    if (origin && origin->oMenu) {
      origin->oMenu->event(id);
    } else {
      LMSG({Value("Erro interno. Nao foi encontrado um menu ativo (LMenuActivate)")});
    }
  } else if (id >= 2000 && id <= 2999) {
    if (origin && origin->oToolBar) {
      origin->oToolBar->event(id);
    } else {
      LMSG({Value("Erro interno. Nao foi encontrado um toolbar ativo (LTBActivate)")});
    }
  } else {
    LMSG({Value("nMenuChecker, nEvent:"), Value(id), Value("nkey:"), Value(0), Value("LASTKEY:"),
          Value(t.last_key())});
  }
  return 0;
}

void window_timer(int) {
  for (const auto& w : std::vector<std::shared_ptr<LDialog>>(toolkit().windows)) {
    if (w->nTimer() > 0) w->sbDraw();
  }
}

void WINDOWSETUP(std::source_location caller) {
  term::Terminal& t = toolkit_terminal();
  LPALETTE("R", term::rgb(255, 0, 0));
  LPALETTE("R+", term::rgb(255, 0, 0));
  LPALETTE("W", term::rgb(239, 235, 222));
  LPALETTE("B", term::rgb(57, 109, 165));
  LPALETTE("B+", term::rgb(57, 109, 165));
  t.set_cursor_shape(term::SC_NONE);
  t.set_bright_background(true);

  auto main = LWindowMain::New();
  main->showWindow();

  t.set_vertical_caret(true);
  t.set_alt_f4_ignored(true);
  t.set_center_windows(true);
  // Ctrl-V and Ctrl-C are not bound as hot keys: their codes are those of Ins (22) and
  // PgDn (3), which every form and grid needs; LGETCLIPBOARD and LSETCLIPBOARD are
  // offered to the form layer instead.
  t.set_colors("N/W");
  t.scroll({0, 0, term::kRows - 1, term::kCols - 1});
  t.set_after_key_hook(NAFTERINKEY);
  t.set_timer_hook(window_timer);
  startup_notice(caller);
}

void startup_notice(std::source_location caller) {
  for (const MainParam& p : ui_state().params) {
    if (p.name == "MSG_ONINIT") {
      MSGALERT({std::string(caller.function_name()), "Linha " + std::to_string(caller.line()),
                std::string(caller.file_name())},
               {}, "W/R", "Tavu");
      break;
    }
  }
}

}  // namespace kv
