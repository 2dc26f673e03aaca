// The window layer: the window objects (dialog.h), and its start, WINDOWSETUP, with the
// two hooks it gives the terminal, which keep status bars current and route menu and
// toolbar clicks, and the start-up notice. These run over the windows, their menus,
// toolbars and status bars and the button dialogs, so they stand above all of them.
#pragma once

#include <source_location>

#include "toolkit/dialog.h"

namespace kv {

// The after-key hook: a menu or toolbar click (key 1024) runs its item or button and the
// key is dropped (0); every other key passes unchanged.
int NAFTERINKEY(int key);
// The timer hook: every window of the stack with a timer redraws its status bar.
void window_timer(int window);

// Start of the window layer: palette, cursor, the main window, terminal options, the two
// hooks, the screen cleared; with the start-up switch MSG_ONINIT, the caller's place is
// shown in a button dialog.
void WINDOWSETUP(std::source_location caller = std::source_location::current());
// The start-up notice of WINDOWSETUP: with the switch MSG_ONINIT among the command-line
// parameters, the procedure, line and file of the caller in a button dialog.
void startup_notice(std::source_location caller);

}  // namespace kv
