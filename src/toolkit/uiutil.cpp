// UI start-up and value utilities (see uiutil.h): parameters, set-up, the error-log
// viewer, form helpers, argument defaults, hot-key and screen stacks, colour helpers and
// the value and text utilities of the library.
#include "toolkit/uiutil.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "rt/number.h"
#include "rt/picture.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "sys/path.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "toolkit/comum.h"
#include "toolkit/messages.h"
#include "toolkit/slots.h"
#include "toolkit/window.h"

namespace kv {

namespace fs = std::filesystem;

// ---- Start-up and end ---------------------------------------------------------------------

std::vector<MainParam> parse_main_params(const std::vector<std::string>& args) {
  // Each of these characters counts as a prefix when it starts an argument.
  static constexpr std::string_view kPrefixes = "\\/-+#$@&";
  std::vector<MainParam> out;
  for (const auto& arg : args) {
    std::string text = ALLTRIM(arg);
    if (text.empty()) continue;
    MainParam p;
    std::string rest;
    // Tested before the single characters because "-" is one of them: "--LOG" would otherwise give
    // prefix "-" and name "-LOG".
    if (text.rfind("--", 0) == 0) {
      p.prefix = "--";
      rest = text.substr(2);
    } else if (kPrefixes.find(text[0]) != std::string_view::npos) {
      p.prefix = text.substr(0, 1);
      rest = text.substr(1);
    } else {
      rest = text;
    }
    // Cuts at the first ":" or "=", whichever comes first, and leaves later ones in the value:
    // "--path=a:b" gives name PATH and value "a:b". Without either, the whole rest is the name and
    // the value stays empty.
    const auto cut = rest.find_first_of(":=");
    p.name = UPPER(ALLTRIM(rest.substr(0, cut)));
    if (cut != std::string::npos) p.value = rest.substr(cut + 1);
    out.push_back(std::move(p));
  }
  return out;
}

void INITUI(int argc, const char* const* argv) {
  std::vector<std::string> args;
  // Starts at 1 to leave out the program's own name.
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  INITUI(args);
}

void INITUI(const std::vector<std::string>& args) {
  ui_state().params = parse_main_params(args);
  UISETUP();
}

std::vector<MainParam> GETMAINPARAM() { return ui_state().params; }

// Positions count from 1 over the non-blank arguments, since blank ones are dropped in parsing. A
// position out of range gives the same empty text as a parameter without a value.
std::string GETMAINVALUE(int position) {
  const auto& params = ui_state().params;
  if (position < 1 || position > static_cast<int>(params.size())) return {};
  return params[static_cast<std::size_t>(position - 1)].value;
}

std::string GETMAINVALUE(std::string_view name, std::string_view prefix) {
  const std::string wanted = UPPER(ALLTRIM(name));
  // The first match wins. An empty prefix accepts any, while a given one must match exactly, so
  // "/" does not find a parameter typed with "--".
  for (const auto& p : ui_state().params)
    if (p.name == wanted && (prefix.empty() || p.prefix == prefix)) return p.value;
  return {};
}

void UISETUP(std::source_location caller) {
  auto& st = ui_state();
  if (st.setup_done) return;
  // Set before the work, so a call made again while the set-up is still running returns at once.
  st.setup_done = true;
  ui_terminal().set_key(K_CTRL_O, [](int) { VIEWERRORLOG(); });
  WINDOWSETUP(caller);
}

void EXITUI() {
  // Asks the Runtime directly because ui_terminal() throws when no terminal is installed, and
  // leaving must also work then.
  if (term::Terminal* t = RT().terminal) t->set_cursor_shape(term::SC_NORMAL);
}

// ---- The error-log viewer -----------------------------------------------------------------

namespace {

struct EditorCommand {
  std::vector<std::string> words;  // program and fixed arguments
  std::string line_flag;           // put before the line number; used when wanted
  bool with_lines = false;
};

std::optional<EditorCommand> editor_command() {
  EditorCommand cmd;
  std::string text;
  if (const char* env = std::getenv("UI_EDITOR"); env != nullptr && *env != '\0') {
    text = env;
  } else {
    // Tried in this order when the variable is unset or empty. These names carry no "$", so such
    // an editor opens the file without a line number.
    for (const char* name : {"editor", "nano", "vi"})
      if (sys::find_program(name)) {
        text = name;
        break;
      }
  }
  const auto dollar = text.find('$');
  if (dollar != std::string::npos) {
    cmd.with_lines = true;
    cmd.line_flag = text.substr(dollar + 1);
    text.resize(dollar);
  }
  cmd.words = sys::split_command_line(text);
  // A command line without a program word counts as no editor at all.
  if (cmd.words.empty()) return std::nullopt;
  return cmd;
}

void run_editor(const EditorCommand& cmd, const std::string& linux_file, int line) {
  std::vector<std::string> argv = cmd.words;
  if (cmd.with_lines && line > 0) argv.push_back(cmd.line_flag + std::to_string(line));
  argv.push_back(linux_file);
  sys::RunOptions options;
  // Waits for the editor to close, so files opened in a row come up one after the other.
  options.wait = true;
  options.hidden = false;
  const auto& hook = ui_state().foreground;
  // The hook is passed by address and lives in the UI state, so it remains valid for the whole
  // run.
  if (hook.before || hook.after) options.hook = &hook;
  const auto result = sys::run_program(argv, options);
  // Redraws over what the editor left on the screen, before a failure message is shown on top.
  if (term::Terminal* t = RT().terminal) t->refresh();
  if (!result.started()) AVISOSN(cp1252("Editor não pôde ser aberto: ") + result.error, AV_ERROR);
}

}  // namespace

// Opens the source file of each procedure on the call stack at its recorded line, and then
// error.log. Sources are looked up by bare file name in the folders of UI_PATHSOURCE, separated by
// ";", or in the current folder when that is unset. A frame whose file is in none of them is
// passed over.
void VIEWERRORLOG() {
  const auto cmd = editor_command();
  if (!cmd) {
    AVISOSN(cp1252("Nenhum editor encontrado. Informe o editor na variável UI_EDITOR."), AV_ERROR);
    return;
  }
  std::string folders = ".\\";
  if (const char* env = std::getenv("UI_PATHSOURCE"); env != nullptr && *env != '\0') folders = env;
  for (const auto& frame : STACKLIST()) {
    // Without a "/" find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is kept.
    const std::string file = frame.file.substr(frame.file.find_last_of('/') + 1);
    for (const auto& folder : STRINGARRAY(folders, ";")) {
      const std::string path = native_path(sys::join_program(ALLTRIM(folder), file));
      // With an error code given, is_regular_file answers false for a path it cannot examine
      // instead of throwing.
      std::error_code ec;
      if (fs::is_regular_file(path, ec)) {
        run_editor(*cmd, path, frame.line);
        // Leaves just the folder loop: the first folder that has the file wins, and the next frame
        // follows.
        break;
      }
    }
  }
  const auto log = RT().settings.work_folder / "error.log";
  std::error_code ec;
  if (fs::is_regular_file(log, ec)) run_editor(*cmd, log.string(), 0);
}

void set_foreground_hook(sys::ForegroundHook hook) { ui_state().foreground = std::move(hook); }

// ---- Form helpers -------------------------------------------------------------------------

namespace {

// Picks the list given, or else the one of the innermost read in progress; null when there is
// neither.
GetList* inputs_or_current(GetList* inputs) {
  if (inputs != nullptr) return inputs;
  auto& reads = ui_state().reads;
  return reads.empty() ? nullptr : reads.back()->gets;
}

void leave_all(GetList* inputs, int exit_state, int key) {
  GetList* gets = inputs_or_current(inputs);
  if (gets == nullptr) return;
  // The state goes to all the inputs, so it is in place whichever one the read stands on.
  for (auto& g : *gets) g.exit_state = exit_state;
  // The key wakes a read that waits for one (a button's action runs inside the wait).
  // From a hot key of the read itself the reader takes it at once when the hot key
  // returns, so that it is the last key and reaches no later wait.
  if (gets->empty()) return;
  ui_terminal().push_key(key);
  auto& reads = ui_state().reads;
  if (!reads.empty() && reads.back()->gets == gets && reads.back()->hot_keys_running > 0)
    reads.back()->pushed_exit_key = key;
}

}  // namespace

void GETWRITE(GetList* inputs) { leave_all(inputs, GE_WRITE, K_CTRL_W); }

// The Esc pushed here is also the key on which READMODALPERFORM stops repeating the read.
void GETLISTKILL(GetList* inputs) { leave_all(inputs, GE_ESCAPE, K_ESC); }

// Runs the when and valid rules of the inputs in order and returns the 1-based number of the first
// one whose valid rule refuses, or 0 when none does. An input whose when rule says no is not
// validated. The rules may move the cursor or change the colours, so both are put back at the end.
int READPERFORM(GetList& inputs) {
  term::Terminal& t = ui_terminal();
  Get* active = GETACTIVE();
  // Stores what was typed in the active input first, so that the rules see the new value and not
  // the old one.
  if (active != nullptr && active->changed()) active->assign();
  const int row = t.cursor_row(), col = t.cursor_col();
  const std::string colors = t.colors();

  // The rules run with each input as the active one, as they would during the read; a
  // read session of its own serves when no read is in progress.
  ReadSession own;
  own.gets = &inputs;
  auto& reads = ui_state().reads;
  // Puts the read's active input back and removes the temporary session, also when a rule throws.
  // It is declared after `own`, so it is destroyed first and the stack never keeps a pointer to a
  // dead session.
  struct ActiveGuard {
    std::vector<ReadSession*>& reads;
    bool own_session;
    ReadSession* session;
    Get* previous;
    ~ActiveGuard() {
      session->active = previous;
      if (own_session) reads.pop_back();
    }
  };
  const bool outside_read = reads.empty();
  if (outside_read) reads.push_back(&own);
  // Takes reads.back() after the push above, so it finds either the read in progress or the
  // session just added.
  ActiveGuard guard{reads, outside_read, reads.back(), reads.back()->active};
  int failing = 0;
  // The loop ends at the first refusal, so the rules of later inputs do not run.
  for (std::size_t i = 0; i < inputs.size() && failing == 0; ++i) {
    Get& g = inputs[i];
    guard.session->active = &g;
    if (g.when && !g.when(g)) continue;
    if (g.valid && !g.valid(g)) failing = static_cast<int>(i) + 1;
  }
  t.set_colors(colors);
  t.set_cursor(row, col);
  return failing;
}

// Repeats the read until the rules accept all the inputs or the user leaves with Esc. Each
// repetition starts at the input that failed: if the third one refuses, READPERFORM gives 3 and
// the next read begins there. An empty list returns false without reading.
bool READMODALPERFORM(GetList& inputs, int start) {
  bool updated = false;
  int pos = start;
  while (!inputs.empty()) {
    // READMODAL stands on the left of the || on purpose: the other way round, once a value had
    // changed the read would be skipped.
    updated = READMODAL(inputs, pos) || updated;
    if (LASTKEY() == K_ESC) break;
    pos = READPERFORM(inputs);
    if (pos == 0) break;
  }
  return updated;
}

void GETUNDO() {
  if (Get* g = GETACTIVE()) g->undo();
}

bool GETFILL(std::string_view message) {
  // With no active input GETEMPTY answers true, so the message appears in that case too.
  if (!GETEMPTY()) return true;
  MSGALERT("Preenchimento Obrigatorio;" + std::string(message));
  return false;
}

bool GETEMPTY() {
  Get* g = GETACTIVE();
  if (g == nullptr) return true;
  // While the input has the focus, the typed text may not have reached the variable yet, so the
  // edited value is judged instead.
  return EMPTY(g->has_focus() ? g->edited_value() : g->var_get());
}

// ---- Argument defaults --------------------------------------------------------------------

Value _DEFAULTVALUE(const Value& value, const Value& default_value, std::string_view types,
                    std::string_view name, std::string_view default_text,
                    std::source_location caller) {
  Value v = value;
  if (v.is_nil()) {
    // A non-empty default_text is what tells that a default was given. Without one, a nil argument
    // gets the blank value of the first type letter: types "NC" gives 0 and "CN" gives ten blanks.
    // Other letters leave it nil, and the check below throws.
    if (!default_text.empty()) {
      v = default_value;
    } else if (!types.empty()) {
      switch (UPPER(types)[0]) {
        case 'A': v = Value::array(); break;
        case 'C': v = Value(std::string(10, ' ')); break;
        case 'D': v = Value(Date{}); break;
        case 'L': v = Value(false); break;
        case 'N': v = Value(0); break;
        default: break;
      }
    }
  }
  // The error names the calling function and its line, not this helper.
  const std::string operation = std::string(caller.function_name()) + " (" +
                                std::to_string(caller.line()) + ")";
  const std::string required = types.empty() ? std::string("Any Value") : std::string(types);
  if (v.is_nil()) {
    std::string what = "<" + std::string(name);
    if (!default_text.empty()) what += " and " + std::string(default_text);
    throw BaseError("BASE", 1127,
                    what + "> Value type error <U> Required Type <" + required + "> ", operation);
  }
  const char actual = VALTYPE(v);
  // The default goes through this check as well, so a default of the wrong type throws just like a
  // wrong argument. With no types given, any value that is not nil passes.
  if (!types.empty() && UPPER(types).find(actual) == std::string::npos) {
    std::string what = "<" + std::string(name);
    if (!default_text.empty()) what += ":=" + std::string(default_text);
    throw BaseError("BASE", 1127,
                    what + "> Value type error <" + std::string(1, actual) + "> Required Type <" +
                        required + "> ",
                    operation);
  }
  return v;
}

// ---- Hot keys -----------------------------------------------------------------------------

int HOTKEY(double wait) {
  // A 0 means that no key came within the wait, and then no action is looked up.
  const int key = ui_terminal().inkey(wait);
  if (key != 0) SETKEYEVAL(key);
  return key;
}

// Moves the bindings for codes -1000 to 1000 onto a stack and unbinds them. Bindings on codes
// outside that range stay in force. A level is pushed even when nothing was bound, so each call
// pairs with one SETKEYON.
void SETKEYOFF() {
  term::Terminal& t = ui_terminal();
  std::map<int, term::HotKey> saved;
  for (int key = -1000; key <= 1000; ++key) {
    if (term::HotKey h = t.hot_key(key)) {
      saved.emplace(key, std::move(h));
      t.set_key(key, {});
    }
  }
  ui_state().hot_key_stack.push_back(std::move(saved));
}

void SETKEYON() {
  auto& stack = ui_state().hot_key_stack;
  if (stack.empty()) return;
  term::Terminal& t = ui_terminal();
  // Keys bound since SETKEYOFF are cleared first; otherwise they would remain beside the restored
  // ones.
  for (int key = -1000; key <= 1000; ++key)
    if (t.hot_key(key)) t.set_key(key, {});
  for (auto& [key, action] : stack.back()) t.set_key(key, action);
  stack.pop_back();
}

void FORCEKEY(std::initializer_list<int> keys) {
  term::Terminal& t = ui_terminal();
  for (int k : keys) t.push_key(k);
  t.clear_keys();
}

// Performs the grid movement that belongs to the key. False tells the caller that the key is not a
// movement and is still to be handled.
bool KEYMOVE(GridMoves& grid, int key) {
  struct Move {
    int key;
    void (GridMoves::*move)();
  };
  static constexpr Move kMoves[] = {
      {K_DOWN, &GridMoves::down},          {K_UP, &GridMoves::up},
      {K_PGDN, &GridMoves::page_down},     {K_PGUP, &GridMoves::page_up},
      {K_CTRL_PGUP, &GridMoves::go_top},   {K_CTRL_PGDN, &GridMoves::go_bottom},
      {K_RIGHT, &GridMoves::right},        {K_LEFT, &GridMoves::left},
      {K_HOME, &GridMoves::home},          {K_END, &GridMoves::end},
      {K_CTRL_LEFT, &GridMoves::pan_left}, {K_CTRL_RIGHT, &GridMoves::pan_right},
      {K_CTRL_HOME, &GridMoves::pan_home}, {K_CTRL_END, &GridMoves::pan_end},
      {1014, &GridMoves::up},              {1015, &GridMoves::down},  // mouse wheel
  };
  for (const auto& m : kMoves) {
    if (m.key == key) {
      (grid.*m.move)();
      return true;
    }
  }
  return false;
}

bool KEYMOVE(GridMoves& grid) { return KEYMOVE(grid, LASTKEY()); }

// ---- Screen and colour --------------------------------------------------------------------

void SCREENS(int top, int left, int bottom, int right) {
  term::Terminal& t = ui_terminal();
  SavedScreen s;
  s.cells = t.save(term::Rect{top, left, bottom, right});
  s.cursor_row = t.cursor_row();
  s.cursor_col = t.cursor_col();
  s.colors = t.colors();
  // The setter returns the previous setting, which is how it is read here: it is switched on to
  // learn the old value, and the next line puts that back.
  s.bright_background = t.set_bright_background(true);
  t.set_bright_background(s.bright_background);
  s.cursor_shape = t.cursor_shape();
  s.insert = READINSERT();
  ui_state().screen_stack.push_back(std::move(s));
}

void SCREENR() {
  auto& stack = ui_state().screen_stack;
  // A call without a matching SCREENS changes nothing.
  if (stack.empty()) return;
  term::Terminal& t = ui_terminal();
  const SavedScreen s = std::move(stack.back());
  stack.pop_back();
  t.restore(s.cells);
  t.set_colors(s.colors);
  t.set_bright_background(s.bright_background);
  t.set_cursor_shape(s.cursor_shape);
  t.set_cursor(s.cursor_row, s.cursor_col);
  READINSERT(s.insert);
}

std::vector<std::string> SCREENARRAY() {
  return SCREENARRAY(ui_terminal().save(term::Rect{}));
}

// Cuts the flat cell list into texts of the image's width, keeping the characters and dropping the
// colours. A last row that is cut short is kept as it is.
std::vector<std::string> SCREENARRAY(const term::Saved& image) {
  std::vector<std::string> rows;
  const int width = image.rect.cols();
  if (width <= 0) return rows;
  std::string row;
  for (const auto& cell : image.cells) {
    row += static_cast<char>(cell.ch);
    // exchange hands over the finished row and leaves an empty one to fill next.
    if (static_cast<int>(row.size()) == width) rows.push_back(std::exchange(row, {}));
  }
  if (!row.empty()) rows.push_back(row);
  return rows;
}

void COLORBOX(int top, int left, int bottom, int right, std::string_view color) {
  term::Terminal& t = ui_terminal();
  // A colour that cannot be parsed becomes attribute 0, black on black.
  const int attr = std::max(term::color_attribute(color), 0);
  // The high four bits hold the background. W+/B is 0x1F, so the background is 0x10, the lit edges
  // are 0x1F and the shaded ones 0x18.
  const int background = attr & 0xF0;
  const int light = background | 0x0F;  // W+ on the background: the lit edges
  const int dark = background | 0x08;   // N+ on the background: the shaded edges
  t.fill(term::Rect{top, left, bottom, right}, ' ', attr);
  // For a box under two columns wide the length is held at 0, since a negative one would turn into
  // a huge size.
  const std::string across(static_cast<std::size_t>(std::max(right - left - 1, 0)), '\xC4');
  t.write(top, left, "\xDA" + across + "\xBF", light);
  for (int r = top + 1; r < bottom; ++r) {
    t.write(r, left, "\xB3", light);
    t.write(r, right, "\xB3", dark);
  }
  t.write(bottom, left, "\xC0" + across + "\xD9", dark);
}

std::string COLORINDEX(int n, int part) { return COLORINDEX(n, part, ui_terminal().colors()); }

// Takes pair n, counted from 1, out of a colour list. Part 1 is the foreground, part 2 the
// background, and another number the whole pair: in "W/N,GR+/B", n = 2 gives "GR+", "B" or
// "GR+/B". An n out of range gives an empty text.
std::string COLORINDEX(int n, int part, std::string_view colors) {
  const auto pairs = STRINGARRAY(colors, ",");
  if (n < 1 || n > static_cast<int>(pairs.size())) return {};
  const std::string pair = ALLTRIM(pairs[static_cast<std::size_t>(n - 1)]);
  const auto slash = pair.find('/');
  if (part == 1) return pair.substr(0, slash);
  if (part == 2) return slash == std::string::npos ? std::string() : pair.substr(slash + 1);
  return pair;
}

// Red goes in the lowest byte: RGB(255, 128, 0) is 255 + 128 * 256 = 33023. The parts are not
// limited, so a value above 255 spills into the next colour.
long RGB(int red, int green, int blue) { return red + green * 256L + blue * 65536L; }

bool MOUSEAREA(int top, int left, std::optional<int> bottom, std::optional<int> right,
               const Value& value) {
  const term::Terminal& t = ui_terminal();
  // Without a bottom the area is a single row. The borders count as inside on all four sides.
  const int b = bottom.value_or(top);
  const int r = right ? *right : left + (value.is_nil() ? 2 : LEN(VALUES(value)));
  return t.mouse_row() >= top && t.mouse_row() <= b && t.mouse_col() >= left && t.mouse_col() <= r;
}

// ---- Value and text utilities -------------------------------------------------------------

std::string VALUES(const Value& value, std::string_view picture) {
  // A callable is run once, without arguments, and its result is what gets formatted. Nil, arrays
  // and a callable that returns another callable give an empty text.
  const Value v = value.is_callable() ? value.call({}) : value;
  switch (v.type()) {
    case Value::Type::text:
    case Value::Type::number:
    case Value::Type::date:
    case Value::Type::logical:
      return TRANSFORM(v, picture);
    default:
      return {};
  }
}

std::string VALUESS(std::span<const Value> values) {
  std::string out;
  for (const auto& v : values) out += VALUES(v);
  return out;
}

std::string VALUEINFO(const Value& value) {
  switch (value.type()) {
    // A callable is described without being run, so listing a value has no side effects.
    case Value::Type::callable: return "{||...}";
    case Value::Type::array: return "Array: " + std::to_string(value.as_array()->size());
    case Value::Type::nil: return "Type: U";
    default: return "Type: " + std::string(1, VALTYPE(value)) + " (" + VALUES(value) + ")";
  }
}

Value MAXVALUE(std::span<const Value> values) {
  Value best;
  for (const auto& v : values) {
    if (v.is_nil()) continue;
    // The comparison is strict, so of equal values the first is kept. Nil values are skipped, and
    // the result is nil when there is nothing else.
    if (best.is_nil() || compare_values(v, best, true) > 0) best = v;
  }
  return best;
}

std::string ARRAYSTRING(const Value& list, std::string_view separator) {
  std::string out;
  // A flag is used instead of testing whether `out` is empty, because the first element may itself
  // be an empty text: "" and "a" joined by "," must give ",a".
  bool first = true;
  for (const auto& v : *list.as_array()) {
    if (!first) out += separator;
    first = false;
    // Numbers are trimmed because formatting may pad them with blanks; texts keep theirs.
    out += v.is_number() ? ALLTRIM(VALUES(v)) : VALUES(v);
  }
  return out;
}

std::vector<std::string> STRINGARRAY(std::string_view text, std::string_view separator, int size) {
  std::vector<std::string> out;
  if (!separator.empty()) {
    // One leading separator is dropped, and a trailing one adds no element, while an empty element
    // in the middle stays: ",a,,b," gives "a", "" and "b".
    if (text.substr(0, separator.size()) == separator) text.remove_prefix(separator.size());
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(separator, start)) != std::string_view::npos;
         start = at + separator.size())
      out.emplace_back(text.substr(start, at - start));
    if (start < text.size()) out.emplace_back(text.substr(start));  // no empty last element
  } else if (!text.empty()) {
    out.emplace_back(text);
  }
  // A positive size fixes the number of elements, cutting the extra ones or adding empty texts.
  if (size > 0) out.resize(static_cast<std::size_t>(size));
  return out;
}

std::string STRINGBETWEEN(std::string_view text, std::string_view start, std::string_view end) {
  const auto from = text.find(start);
  if (from == std::string_view::npos) return {};
  // The end is searched after the start marker, so both may be the same text: "|x|" between "|"
  // and "|" gives "x". If either marker is missing the result is empty.
  const auto begin = from + start.size();
  const auto to = text.find(end, begin);
  if (to == std::string_view::npos) return {};
  return std::string(text.substr(begin, to - begin));
}

std::string STRINGACCENT(std::string_view text) {
  // Accented letters of code page 850 and their plain letters, found through Unicode so
  // that every form the page has is covered.
  static const std::string kTable = [] {
    // Indexed by code page byte, where zero means that the character is kept. It is built on the
    // first call and then reused.
    std::string table(256, '\0');
    struct Family {
      char plain;
      std::u32string letters;
    };
    const Family kFamilies[] = {
        {'A', U"ÁÀÂÄÃÅ"}, {'a', U"áàâäãå"}, {'E', U"ÉÈÊË"}, {'e', U"éèêë"},
        {'I', U"ÍÌÎÏ"},   {'i', U"íìîï"},   {'O', U"ÓÒÔÖÕ"}, {'o', U"óòôöõ"},
        {'U', U"ÚÙÛÜ"},   {'u', U"úùûü"},   {'C', U"Ç"},     {'c', U"ç"},
        {'N', U"Ñ"},      {'n', U"ñ"},
    };
    for (const auto& f : kFamilies)
      for (char32_t cp : f.letters)
        if (const int b = cp850_from_unicode(cp); b >= 0) table[static_cast<std::size_t>(b)] = f.plain;
    return table;
  }();
  std::string out(text);
  for (char& c : out)
    if (const char plain = kTable[static_cast<unsigned char>(c)]; plain != '\0') c = plain;
  return out;
}

// Keeps the characters that occur in `allowed`, in their order and with repetitions: "12-3"
// against the ten digits gives "123".
std::string STRINGVALID(std::string_view text, std::string_view allowed) {
  std::string out;
  for (char c : text)
    if (allowed.find(c) != std::string_view::npos) out += c;
  return out;
}

std::string STRINGSPLIT(std::string_view text, int from, int to) {
  // Both positions count from 1 and are included, hence the + 1: from 3 to 5 takes three
  // characters.
  return SUBSTR(text, from, to - from + 1);
}

std::string STRINGRANGE(int from, int to) {
  std::string out;
  // Counts in an int, because an unsigned char would wrap from 255 to 0 and the loop would never
  // end.
  for (int c = std::max(from, 0); c <= std::min(to, 255); ++c) out += static_cast<char>(c);
  return out;
}

int STRINGCOUNT(std::string_view text, std::string_view part) {
  if (part.empty()) return 0;
  // The search resumes one character past the end of each match, as it always has.
  int count = 0;
  int start = 1;
  // AT counts from 1, so adding its result and the length steps over one extra character. "aaaa"
  // searched for "a" goes from 1 to 3 to 5 and counts 2, and adjacent matches are not all counted.
  for (int at; (at = AT(part, SUBSTR(text, start))) > 0; start += at + LEN(part)) ++count;
  return count;
}

std::string DATEBR() { return DATEBR(DATE()); }

std::string DATEBR(Date date, bool century) {
  const std::string shown = DTOC(date);
  // Relies on DTOC giving ten characters, DD/MM/YYYY: the first six are kept, the two century
  // digits dropped and the last two added.
  return century ? shown : shown.substr(0, 6) + shown.substr(8);
}

int TIMESECONDS(std::string_view time) { return HORA_SEG(time); }

int LENU(const Value& value, std::string_view picture) { return LEN(VALUES(value, picture)); }

// Returns the 1-based position of an equal element, or 0 when there was none and the value has
// just been appended, so 0 means "new" and not a failure. Elements of another type never match.
// Texts are compared without regard to case unless `upper` says otherwise.
int ASCANADD(const Value& list, const Value& value, std::optional<bool> upper) {
  auto& items = *list.as_array();
  const bool fold = upper.value_or(value.is_text());
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Value& e = items[i];
    if (e.type() != value.type()) continue;
    const bool same = fold && e.is_text() ? UPPER(e.as_text()) == UPPER(value.as_text())
                                          : values_exact(e, value);
    if (same) return static_cast<int>(i) + 1;
  }
  items.push_back(value);
  return 0;
}

// Compares with 0 and not with 1 because fmod keeps the sign: -3 gives -1, which is still odd.
// Fractions are dropped first, so 3.7 counts as 3.
bool ISODD(double number) { return std::fmod(INT(number), 2.0) != 0; }

// Filter 0 lists methods and data, 1 just the methods and 2 just the data. Objects held in the
// data are listed after their own line with the same filter, and numbering starts again for each.
// Filter 1 does not reach them, because they are found through the data. The objects must not
// refer back to one another, or the recursion would not end.
std::vector<std::string> OBJECTINFO(const Inspectable& object, int filter) {
  std::vector<std::string> lines;
  const std::string cls = object.class_name();
  if (filter == 0 || filter == 1) {
    int n = 0;
    for (const auto& m : object.method_names())
      lines.push_back(cls + " - Method: " + STR(++n, 3) + " " + m);
  }
  if (filter == 0 || filter == 2) {
    int n = 0;
    for (const auto& d : object.data()) {
      const std::string shown = d.object != nullptr ? "Class: " + d.object->class_name() : VALUEINFO(d.value);
      lines.push_back(cls + " - Data  : " + STR(++n, 3) + " " + PADR(d.name, 30) + " = " + shown);
      if (d.object != nullptr)
        for (auto& inner : OBJECTINFO(*d.object, filter)) lines.push_back(std::move(inner));
    }
  }
  return lines;
}

void SHOWMSGERROR(std::string_view text) { MSGALERT(std::string(text)); }

void QUITTOOS(int exit_code) {
  // Closed explicitly and first, because std::exit does not run the destructors of objects still
  // on the call stack.
  close_all_tables();
  EXITUI();
  // The terminal goes back to the shell the way it does for a program in the foreground.
  if (const auto& before = ui_state().foreground.before) before();
  std::exit(exit_code);
}

// ---- System errors, folders and documents -------------------------------------------------

int os_error_code(int linux_errno) {
  struct Map {
    int linux_errno;
    int code;
  };
  static constexpr Map kMap[] = {
      {ENOENT, 2},       {ENOTDIR, 3},      {ENAMETOOLONG, 3}, {ELOOP, 3},       {EMFILE, 4},
      {ENFILE, 4},       {EACCES, 5},       {EPERM, 5},        {EISDIR, 5},      {EBADF, 6},
      {ENOMEM, 8},       {ENOEXEC, 11},     {ENODEV, 15},      {ENXIO, 15},      {EXDEV, 17},
      {EROFS, 19},       {ESPIPE, 25},      {EIO, 31},         {EBUSY, 32},      {ETXTBSY, 32},
      {EAGAIN, 33},      {EDEADLK, 33},     {ENOLCK, 36},      {ENOSPC, 39},     {EDQUOT, 39},
      {ENOSYS, 50},      {EOPNOTSUPP, 50},  {EHOSTUNREACH, 51}, {ECONNREFUSED, 51}, {EHOSTDOWN, 51},
      {ENETUNREACH, 53}, {ETIMEDOUT, 59},   {ENETDOWN, 59},    {ECONNRESET, 64}, {ESTALE, 64},
      {EEXIST, 80},      {EINVAL, 87},
  };
  if (linux_errno == 0) return 0;
  for (const auto& m : kMap)
    if (m.linux_errno == linux_errno) return m.code;
  return -1;
}

std::string OSDESCRIPTION(int linux_errno) {
  // The position is the code less one: ENOENT maps to 2 and finds "Arquivo nao encontrado." at
  // index 1. The reserved entries hold the places of unused codes and must not be removed.
  static const char* const kTexts[] = {
      "Funcao invalida.",
      "Arquivo nao encontrado.",
      "Caminho nao encontrado.",
      "Muitos arquivos abertos.",
      "Acesso nao permitido.",
      "Identificador de arquivo invalido.",
      "Blocos de controle de memoria destruidos.",
      "Memoria insuficiente.",
      "Endereco de bloco de memoria invalido.",
      "Ambiente invalido.",
      "Formato invalido.",
      "Codigo de acesso invalido.",
      "Dados invalidos.",
      "Memoria insuficiente para concluir a operacao.",
      "Unidade de disco invalida.",
      "A pasta atual nao pode ser removida.",
      "Nao e o mesmo dispositivo.",
      "Nao ha mais arquivos.",
      "Disco protegido contra gravacao.",
      "Unidade desconhecida.",
      "A unidade nao esta pronta.",
      "Comando desconhecido.",
      "Erro de dados (CRC).",
      "Tamanho de requisicao invalido.",
      "Erro de posicionamento no disco.",
      "Tipo de midia desconhecido.",
      "Setor nao encontrado.",
      "Impressora sem papel.",
      "Falha de gravacao.",
      "Falha de leitura.",
      "Falha geral.",
      "Violacao de compartilhamento.",
      "Tentativa de acessar um arquivo bloqueado.",
      "Disco errado na unidade.",
      "Bloco de controle de arquivo indisponivel.",
      "Area de compartilhamento excedida.",
      "Codigo reservado.",
      "Fim do arquivo.",
      "Disco cheio.",
      "Codigo reservado.",
      "Codigo reservado.",
      "Codigo reservado.",
      "Codigo reservado.",
      "Codigo reservado.",
      "Codigo reservado.",
      "Codigo reservado.",
      "Codigo reservado.",
      "Codigo reservado.",
      "Codigo reservado.",
      "Operacao nao suportada.",
      "O computador remoto nao esta disponivel.",
      "Nome duplicado na rede.",
      "Caminho de rede nao encontrado.",
      "Rede ocupada.",
      "O recurso de rede nao existe mais.",
      "Limite de comandos da rede atingido.",
      "Erro no adaptador de rede.",
      "Resposta incorreta da rede.",
      "Erro inesperado na rede.",
      "Adaptador remoto incompativel.",
      "Fila de impressao cheia.",
      "Sem espaco para o arquivo de impressao.",
      "Arquivo de impressao cancelado.",
      "O nome de rede foi apagado.",
      "Acesso a rede negado.",
      "Tipo de recurso de rede incorreto.",
      "Nome de rede nao encontrado.",
      "Limite de nomes de rede excedido.",
      "Limite de sessoes de rede excedido.",
      "Compartilhamento pausado.",
      "Requisicao de rede nao aceita.",
      "Redirecionamento pausado.",
      "Codigo reservado.",
      "Codigo reservado.",
      "Codigo reservado.",
      "Codigo reservado.",
      "Codigo reservado.",
      "Codigo reservado.",
      "Codigo reservado.",
      "Arquivo ja existe.",
      "Codigo reservado.",
      "Nao foi possivel criar a pasta ou o arquivo.",
      "Falha na interrupcao 24.",
      "Estruturas insuficientes para a requisicao.",
      "Nome de dispositivo ja em uso.",
      "Senha de rede incorreta.",
      "Parametro incorreto.",
      "Falha de gravacao na rede.",
  };
  // Fails the build when an entry is added or lost, which would shift the texts after it.
  static_assert(std::size(kTexts) == 88);
  if (linux_errno == 0) return {};
  const int code = os_error_code(linux_errno);
  // An errno without a code is shown with its own number, so the cause can still be looked up.
  if (code < 1) return "[ Erro " + std::to_string(linux_errno) + " ] indefinido";
  return "[ Erro " + std::to_string(code) + " ] " + kTexts[code - 1];
}

std::string OSDESCRIPTION() { return OSDESCRIPTION(LF_FERROR()); }

int MAKEDIRALL(std::string_view path) {
  const std::string target = native_path(BAR_FORA(ALLTRIM(path)));
  // Every level in turn, from the first below the root: "/a", "/a/b", "/a/b/c".
  for (std::size_t at = 1; at <= target.size(); ++at) {
    if (at < target.size() && target[at] != '/') continue;
    const std::string level = target.substr(0, at);
    std::error_code ec;
    if (fs::is_directory(level, ec)) continue;
    // A false result without an error means that the folder already exists, perhaps made by
    // another process since the check above, and that counts as success.
    if (!fs::create_directory(level, ec) && ec) {
      const int code = os_error_code(ec.value());
      // Stops at the first level that fails and leaves the ones already made. An errno without a
      // mapped code is returned as it is, so a failure never looks like 0.
      return code > 0 ? code : ec.value();
    }
  }
  return 0;
}

bool RUNCMD(std::string_view program, std::string_view parameters, int /*show*/) {
  // The system opened documents and programs through the Windows shell. Here a bare
  // program name found on PATH starts with the parameters as words; anything else (a
  // document, a folder, an address) goes to the desktop's opener, which takes no
  // parameters. Neither waits, and no shell is involved.
  const std::string text = ALLTRIM(program);
  if (text.empty()) return false;
  // Recognised first because an address contains ":" and "/", and it must reach the opener
  // unchanged instead of being converted like a file path.
  const bool address = text.find("://") != std::string::npos || text.rfind("mailto:", 0) == 0;
  const bool bare = !address && text.find_first_of("\\/:") == std::string::npos;
  const auto executable = bare ? sys::find_program(utf8_from_cp850(text)) : std::nullopt;
  std::vector<std::string> argv;
  if (executable) {
    argv.push_back(*executable);
    // The parameters are split into words before the change to UTF-8, and each word becomes one
    // argument.
    for (const auto& word : sys::split_command_line(parameters)) argv.push_back(utf8_from_cp850(word));
  } else {
    argv = {"xdg-open", address ? utf8_from_cp850(text) : native_path(text)};
  }
  sys::RunOptions options;
  options.wait = false;
  options.hidden = true;
  // Tells just whether the program or the opener started; since nothing waits, a later failure is
  // not seen here.
  return sys::run_program(argv, options).started();
}

}  // namespace kv
