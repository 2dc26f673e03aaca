// UI start-up and end (see startui.h): the command-line parameters, the set-up once per
// run and the way out that closes every table and gives the terminal back.
#include "toolkit/startui.h"

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "rt/runtime.h"
#include "rt/text.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "toolkit/defaults.h"
#include "toolkit/window.h"

namespace kv {

// Each argument is trimmed, stripped of its prefix and split once. For example "  /t:07  " becomes
// "/t:07", then prefix "/" and rest "t:07", which is cut at index 1 into name "T" and value "07".
std::vector<MainParam> parse_main_params(const std::vector<std::string>& args) {
  static constexpr std::string_view kPrefixes = "\\/-+#$@&";
  std::vector<MainParam> out;
  for (const auto& arg : args) {
    std::string text = ALLTRIM(arg);
    if (text.empty()) continue;
    MainParam p;
    std::string rest;
    // The double dash is tested first because "-" is itself a one-character prefix; otherwise
    // "--a" would give prefix "-" and name "-A".
    if (text.rfind("--", 0) == 0) {
      p.prefix = "--";
      rest = text.substr(2);
    } else if (kPrefixes.find(text[0]) != std::string_view::npos) {
      p.prefix = text.substr(0, 1);
      rest = text.substr(1);
    } else {
      rest = text;
    }
    // Without a separator cut is npos, so substr takes the whole rest as the name and the value
    // stays empty.
    const auto cut = rest.find_first_of(":=");
    p.name = UPPER(ALLTRIM(rest.substr(0, cut)));
    // The value keeps its case, its inner spaces and later separators: "--a:b=c" gives "b=c".
    if (cut != std::string::npos) p.value = rest.substr(cut + 1);
    out.push_back(std::move(p));
  }
  return out;
}

void INITUI(int argc, const char* const* argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  INITUI(args);
}

void INITUI(const std::vector<std::string>& args) {
  // Each call replaces the recorded parameters, whereas UISETUP does its work only the first time.
  ui_state().params = parse_main_params(args);
  UISETUP();
}

std::vector<MainParam> GETMAINPARAM() { return ui_state().params; }

std::string GETMAINVALUE(int position) {
  const auto& params = ui_state().params;
  if (position < 1 || position > static_cast<int>(params.size())) return {};
  return params[static_cast<std::size_t>(position - 1)].value;
}

std::string GETMAINVALUE(std::string_view name, std::string_view prefix) {
  const std::string wanted = UPPER(ALLTRIM(name));
  // The first match in command-line order wins; an empty prefix accepts an entry with whichever
  // prefix it has.
  for (const auto& p : ui_state().params)
    if (p.name == wanted && (prefix.empty() || p.prefix == prefix)) return p.value;
  return {};
}

void UISETUP(std::source_location caller) {
  auto& st = ui_state();
  if (st.setup_done) return;
  // Set before the work below, so that a nested call returns at once instead of setting up again.
  st.setup_done = true;
  ui_terminal().set_key(K_CTRL_O, [](int) { VIEWERRORLOG(); });
  WINDOWSETUP(caller);
}

void EXITUI() {
  if (term::Terminal* t = RT().terminal) t->set_cursor_shape(term::SC_NORMAL);
}

void set_foreground_hook(sys::ForegroundHook hook) { ui_state().foreground = std::move(hook); }

void QUITTOOS(int exit_code) {
  // The tables are closed while the runtime is still up, since std::exit does not return or unwind
  // the callers' locals.
  close_all_tables();
  EXITUI();
  // The terminal goes back to the shell the way it does for a program in the foreground.
  if (const auto& before = ui_state().foreground.before) before();
  std::exit(exit_code);
}

}  // namespace kv
