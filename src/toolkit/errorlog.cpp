// The call-context stack and the unexpected-error path (see errorlog.h). The report is
// appended to error.log in UTF-8, so it reads well in any Linux editor and the viewer
// (Ctrl-O) can show it.
#include "toolkit/errorlog.h"

#include <exception>

#include "rt/runtime.h"
#include "rt/text.h"
#include "sys/fs.h"
#include "sys/path.h"
#include "term/terminal.h"
#include "toolkit/messages.h"
#include "toolkit/paths.h"
#include "toolkit/textutil.h"

namespace kv {

namespace fs = std::filesystem;

namespace {

// The source file as the project names it ("toolkit/paths.cpp"), not the build's full path.
std::string source_name(std::string_view path) {
  const auto src = path.rfind("/src/");
  return std::string(src == std::string_view::npos ? path : path.substr(src + 5));
}

std::string frame_text(const CallFrame& f) {
  return f.procedure + " (" + f.file + ":" + std::to_string(f.line) + ")";
}

}  // namespace

CallContext::CallContext(std::string_view procedure, std::source_location where)
    : exceptions_(std::uncaught_exceptions()) {
  auto& st = ui_state();
  st.calls.push_back(CallFrame{std::string(procedure), static_cast<int>(where.line()),
                               source_name(where.file_name())});
  depth_ = st.calls.size();
}

CallContext::~CallContext() {
  auto& st = ui_state();
  if (st.calls.size() < depth_) return;  // already gone with an outer frame
  CallFrame frame = st.calls[depth_ - 1];
  st.calls.resize(depth_ - 1);
  if (std::uncaught_exceptions() > exceptions_) {
    // Left by an exception. An unwinding goes from the innermost frame outwards, so a
    // frame at the same depth or deeper than the last one kept starts a new trail.
    if (depth_ >= st.unwound_depth) st.unwound.clear();
    st.unwound.push_back(std::move(frame));
    st.unwound_depth = depth_;
  } else if (!st.unwound.empty() && depth_ <= st.unwound_depth) {
    st.unwound.clear();  // that error was handled further out
    st.unwound_depth = 0;
  }
}

std::vector<CallFrame> STACKLIST(int level) {
  const auto& st = ui_state();
  std::vector<CallFrame> all = st.unwound;
  for (auto it = st.calls.rbegin(); it != st.calls.rend(); ++it) all.push_back(*it);
  if (level <= 1) return all;
  const auto skip = std::min(all.size(), static_cast<std::size_t>(level - 1));
  return std::vector<CallFrame>(all.begin() + static_cast<std::ptrdiff_t>(skip), all.end());
}

void set_close_tables_hook(std::function<void()> close_tables) {
  ui_state().close_tables = std::move(close_tables);
}

void close_all_tables() {
  if (auto& close = ui_state().close_tables) close();
}

std::string error_report(std::string_view what, const std::exception* error) {
  std::string out = "---- Erro inesperado em " + DTOC(DATE()) + " " + TIME() + "\n";
  out += "Erro: " + std::string(what) + "\n";
  if (const auto* base = dynamic_cast<const BaseError*>(error)) {
    out += "Subsistema: " + base->subsystem() + " " + std::to_string(base->code()) + "\n";
    out += "Operação: " + base->operation() + "\n";
  }
  const auto stack = STACKLIST();
  out += "Onde: " +
         (stack.empty() ? std::string("(sem procedimento marcado)") : frame_text(stack.front())) +
         "\n";
  out += "Pilha de chamadas:\n";
  for (const auto& f : stack) out += "   " + frame_text(f) + "\n";
  return out;
}

namespace {

std::string report_and_close(std::string_view what, const std::exception* error) {
  std::string path;
  const std::string report = error_report(what, error);
  const auto file = RT().settings.work_folder / "error.log";
  // Never through a link planted at the name: then the report is not written, and the
  // program's last words say so.
  if (sys::append_to_log(file.string(), report)) path = file.string();
  // Tables first: nothing of the office's data may stay half-written.
  close_all_tables();
  if (term::Terminal* t = RT().terminal) {
    t->clear_keys();
    t->set_cursor_shape(term::SC_NORMAL);
    t->refresh();
  }
  auto& st = ui_state();
  st.unwound.clear();
  st.unwound_depth = 0;
  return path;
}

}  // namespace

std::string unexpected_error(const std::exception& error) {
  return report_and_close(error.what(), &error);
}

std::string unexpected_error(std::string_view what) { return report_and_close(what, nullptr); }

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
  if (cmd.words.empty()) return std::nullopt;
  return cmd;
}

void run_editor(const EditorCommand& cmd, const std::string& linux_file, int line) {
  std::vector<std::string> argv = cmd.words;
  if (cmd.with_lines && line > 0) argv.push_back(cmd.line_flag + std::to_string(line));
  argv.push_back(linux_file);
  sys::RunOptions options;
  options.wait = true;
  options.hidden = false;
  const auto& hook = ui_state().foreground;
  if (hook.before || hook.after) options.hook = &hook;
  const auto result = sys::run_program(argv, options);
  if (term::Terminal* t = RT().terminal) t->refresh();
  if (!result.started()) AVISOSN(cp1252("Editor não pôde ser aberto: ") + result.error, AV_ERROR);
}

}  // namespace

void VIEWERRORLOG() {
  std::string folders = ".\\";
  if (const char* env = std::getenv("UI_PATHSOURCE"); env != nullptr && *env != '\0') folders = env;
  // What there is to open: the source of each procedure of the stack found in the folders,
  // then error.log of the work folder.
  std::vector<std::pair<std::string, int>> files;
  for (const auto& frame : STACKLIST()) {
    const std::string file = frame.file.substr(frame.file.find_last_of('/') + 1);
    for (const auto& folder : STRINGARRAY(folders, ";")) {
      const std::string path = native_path(sys::join_program(ALLTRIM(folder), file));
      std::error_code ec;
      if (fs::is_regular_file(path, ec)) {
        files.emplace_back(path, frame.line);
        break;
      }
    }
  }
  const auto log = RT().settings.work_folder / "error.log";
  std::error_code ec;
  const bool logged = fs::is_regular_file(log, ec);
  if (logged) files.emplace_back(log.string(), 0);
  // Without a log the key still answers, or the user would be left guessing.
  const auto tell_no_log = [] {
    AVISOSN(cp1252("Não há error.log na pasta de trabalho: nenhum erro registrado."), AV_INFO);
  };
  if (files.empty()) return tell_no_log();
  const auto cmd = editor_command();
  if (!cmd) {
    AVISOSN(cp1252("Nenhum editor encontrado. Informe o editor na variável UI_EDITOR."), AV_ERROR);
    return;
  }
  for (const auto& [path, line] : files) run_editor(*cmd, path, line);
  if (!logged) tell_no_log();
}

}  // namespace kv
