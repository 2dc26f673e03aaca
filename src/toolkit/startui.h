// UI start-up and end: the command-line parameters (INITUI, GETMAINVALUE), the set-up of
// the UI once per run, and the way the program ends (EXITUI, QUITTOOS) with the hook
// through which a program in the foreground leaves and retakes the screen.
#pragma once

#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "sys/process.h"
#include "toolkit/uistate.h"

namespace kv {

// The entries of the command-line arguments (see MainParam); empty arguments are skipped.
std::vector<MainParam> parse_main_params(const std::vector<std::string>& args);
// Records the parameters (argv[0], the program, is not one) and runs UISETUP.
void INITUI(int argc, const char* const* argv);
void INITUI(const std::vector<std::string>& args);
std::vector<MainParam> GETMAINPARAM();
std::string GETMAINVALUE(int position);  // 1-based; "" when there is no such entry
std::string GETMAINVALUE(std::string_view name, std::string_view prefix = {});
// Once per run: Ctrl-O opens the error-log viewer; then the window layer's WINDOWSETUP.
void UISETUP(std::source_location caller = std::source_location::current());
void EXITUI();  // the cursor visible again

// How a program in the foreground leaves and retakes the screen (registered by the
// program's main, which owns the terminal device).
void set_foreground_hook(sys::ForegroundHook hook);
[[noreturn]] void QUITTOOS(int exit_code);  // closes every table, restores the screen, ends
inline void _INLINE_() {}

}  // namespace kv
