// The call-context stack and the unexpected-error path (see errorlog.h). The report is
// appended to error.log in UTF-8, so it reads well in any Linux editor and the viewer
// (Ctrl-O) can show it.
#include "toolkit/errorlog.h"

#include <exception>
#include <fstream>

#include "rt/runtime.h"
#include "rt/text.h"
#include "term/terminal.h"

namespace kv {

namespace {

// The source file as the project names it ("toolkit/comum.cpp"), not the build's full path.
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
  st.calls.push_back(CallFrame{std::string(procedure), static_cast<int>(where.line()), source_name(where.file_name())});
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
  out += "Onde: " + (stack.empty() ? std::string("(sem procedimento marcado)") : frame_text(stack.front())) + "\n";
  out += "Pilha de chamadas:\n";
  for (const auto& f : stack) out += "   " + frame_text(f) + "\n";
  return out;
}

namespace {

std::string report_and_close(std::string_view what, const std::exception* error) {
  std::string path;
  const std::string report = error_report(what, error);
  const auto file = RT().settings.work_folder / "error.log";
  {
    std::ofstream out(file, std::ios::app | std::ios::binary);
    out << report;
    if (out.flush()) path = file.string();
  }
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

}  // namespace kv
