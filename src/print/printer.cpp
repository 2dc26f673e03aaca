// Finishing a print job: the job's name, the trailing page break dropped, and the print
// file routed to the terminal's destination (a printer through its PDF, the external
// print and preview program, or the user's editor).
#include "print/printer.h"

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>

#include "print/cups.h"
#include "print/pdf.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "rt/value.h"
#include "sys/fs.h"
#include "sys/process.h"
#include "term/terminal.h"
#include "toolkit/messages.h"
#include "toolkit/paths.h"
#include "toolkit/uistate.h"

namespace kv {

namespace fs = std::filesystem;

namespace {

std::string cpf() { return ALLTRIM(text_value(var::CPF)); }
bool one_taxpayer() { return int_value(var::QUECON) == 1; }

// A job name as a file name: letters, digits, blanks, "-" and "_" are kept and any other
// byte (a separator, a dot) becomes "-", so the kept copy always lands in the work folder.
std::string file_name_of(std::string_view job) {
  std::string name;
  for (char ch : job) {
    const auto b = static_cast<unsigned char>(ch);
    name.push_back(is_letter_cp850(b) || is_digit(b) || ch == ' ' || ch == '-' || ch == '_' ? ch
                                                                                            : '-');
  }
  return name;
}

// Only a regular file is read: a folder or FIFO at the name is nothing to print.
std::optional<std::string> read_whole(const std::string& path) {
  sys::Result<std::string> read = sys::read_file(path);
  if (!read) return std::nullopt;
  return std::move(read).value();
}

std::string pdf_beside(const std::string& path) {
  return fs::path(path).replace_extension(".PDF").string();
}

// Runs a program on the user's terminal: the screen is handed over and taken back.
sys::RunResult run_in_foreground(const std::vector<std::string>& argv) {
  sys::RunOptions options;
  options.wait = true;
  options.hidden = false;
  const auto& hook = ui_state().foreground;
  if (hook.before || hook.after) options.hook = &hook;
  auto result = sys::run_program(argv, options);
  if (term::Terminal* t = RT().terminal) t->refresh();
  return result;
}

bool started_or_shown(const sys::RunResult& result, const std::vector<std::string>& argv) {
  if (result.started()) return true;
  error_box(
      {cp1252("Não foi possível executar ") + cp850_to_cp1252(cp850(argv.front())), result.error});
  return false;
}

// What stays behind when a job did not reach its destination: nothing typed is lost.
std::string kept_in(const std::string& path) {
  return cp1252("O texto continua em ") + cp850_to_cp1252(cp850(path));
}

}  // namespace

std::string job_name() { return cpf(); }

std::string job_name(int report_kind) {
  const std::string tail = text_value(var::CANOATUAL) + "-" + cpf();
  switch (report_kind) {
    case 5: return "Darf-" + tail;
    case 3: return "ARural-" + tail;
    case 4:
    case 10: return "LCaixa-" + tail;
    case 9: return "Anota-" + tail;
    default: return "Decla-" + tail;
  }
}

bool READSTREAM(const std::string& linux_path) {
  std::optional<std::string> bytes = read_whole(linux_path);
  if (!bytes || bytes->empty()) return false;
  if (bytes->size() >= 2 && (*bytes)[bytes->size() - 2] == kFormFeed) {
    (*bytes)[bytes->size() - 2] = ' ';
    if (!sys::write_file_atomic(linux_path, *bytes)) return false;
  }
  return true;
}

bool IMP_TXT() { return IMP_TXT(job_name()); }
bool IMP_TXT(int report_kind) { return IMP_TXT(job_name(report_kind)); }

bool IMP_TXT(std::string_view job) {
  const std::string name = print_file_name();
  put_value("ARQ_IMP", Value(name));
  const std::string file = native_path(name);
  // A missing file is as empty as an empty one: there is nothing to send.
  if (!READSTREAM(file)) {
    if (one_taxpayer()) error_box("Nada para imprimir!!");
    return false;
  }
  const std::string destination = ALLTRIM(text_value(var::NOMEIMP));
  if (destination == kExternalProgram) {
    const fs::path kept = fs::path(file).parent_path() / (file_name_of(job) + ".txt");
    if (const sys::Status copied = sys::copy_file(file, kept.string()); !copied)
      error_box({cp1252("Não foi possível copiar o texto para ") + kept.string(), copied.message(),
                 kept_in(file)});
    return CHAMA_NDOS();
  }
  if (destination == kNoPrinter) return CHAMA_NOTEPAD(file);
  if (text_value(var::MOSIMP) == "S") CONFIMP(2);
  // The text shown first is a look before printing: when the editor cannot start (its box
  // has said so) the job still goes to the printer.
  if (text_value(var::MOSTEL) == "S") static_cast<void>(CHAMA_NOTEPAD(file));
  const std::string chosen = ALLTRIM(text_value(var::NOMEIMP));
  if (chosen == kExternalProgram) return CHAMA_NDOS();
  return IMPRIMEX(file, chosen, job);
}

bool IMPRIMEX(const std::string& linux_path, std::string_view printer, std::string_view job) {
  const std::optional<std::string> bytes = read_whole(linux_path);
  if (!bytes) {
    error_box({"Erro de leitura", cp850_to_cp1252(cp850(linux_path))});
    return false;
  }
  if (bytes->empty()) {
    if (one_taxpayer()) error_box(cp1252("Arquivo de impressão vazio!"));
    return false;
  }
  const std::string pdf = pdf_beside(linux_path);
  if (auto rendered = render_pdf(*bytes, pdf); !rendered) {
    error_box({rendered.message(), kept_in(linux_path)});
    return false;
  }
  if (auto sent = send_pdf_job(printer, pdf, job); !sent) {
    if (sent.failure().code == kJobNotStarted) {
      error_box({cp1252("ATENÇÃO !!! Não foi possível Iniciar a Impressão"),
                 " \t Favor Verificar a Impressora", sent.message(), kept_in(linux_path)});
    } else {
      error_box({cp1252("ATENÇÃO !!! Não foi possível iniciar a impressão"),
                 cp1252("Verifique se a Impressora está ligada."), sent.message(),
                 kept_in(linux_path)});
    }
    return false;
  }
  return true;
}

std::vector<std::string> external_program_command(const std::string& print_file,
                                                  const std::string& pdf_file) {
  const char* setting = std::getenv("KV_VISUALIZADOR");
  if (setting == nullptr || *setting == '\0') return {"xdg-open", pdf_file};
  std::vector<std::string> argv = sys::split_command_line(setting);
  argv.push_back(print_file);
  argv.push_back("96");
  const std::string show = text_value(var::MOSTEL), choose = text_value(var::MOSIMP);
  if (show == "S" && choose == "N") {
    argv.push_back("pre");
  } else if (show == "N" && choose == "S") {
    argv.push_back("sel");
  } else if (!(show == "N" && choose == "N")) {
    argv.push_back("pre/sel");
  }
  return argv;
}

std::vector<std::string> editor_command(const std::string& file) {
  std::vector<std::string> argv;
  for (const char* name : {"KV_EDITOR", "EDITOR"})
    if (const char* v = std::getenv(name); v != nullptr && *v != '\0') {
      argv = sys::split_command_line(v);
      if (!argv.empty()) break;
    }
  if (argv.empty()) argv = {"nano"};
  argv.push_back(file);
  return argv;
}

bool CHAMA_NDOS() {
  const std::string file = native_path(text_value("ARQ_IMP", print_file_name()));
  const bool configured = std::getenv("KV_VISUALIZADOR") && *std::getenv("KV_VISUALIZADOR");
  const std::string pdf = pdf_beside(file);
  // The desktop's viewer shows the printout as a printer would print it.
  if (!configured) {
    const std::optional<std::string> bytes = read_whole(file);
    if (!bytes) {
      error_box({"Erro de leitura", cp850_to_cp1252(cp850(file))});
      return false;
    }
    if (auto rendered = render_pdf(*bytes, pdf); !rendered) {
      error_box({rendered.message(), kept_in(file)});
      return false;
    }
    const auto argv = external_program_command(file, pdf);
    sys::RunOptions options;  // a desktop program: hidden from the terminal, waited for
    return started_or_shown(sys::run_program(argv, options), argv);
  }
  const auto argv = external_program_command(file, pdf);
  return started_or_shown(run_in_foreground(argv), argv);
}

bool CHAMA_NOTEPAD(const std::string& linux_path) {
  const auto argv = editor_command(linux_path);
  return started_or_shown(run_in_foreground(argv), argv);
}

}  // namespace kv
