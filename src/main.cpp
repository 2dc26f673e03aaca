// The kv2024 program: takes over the terminal, starts the UI layer and runs the shell on
// the data folder. Whatever ends the run, the tables are closed and the terminal given
// back; an error nobody caught goes to "error.log" in the work folder first.
// Its test build (kv2024_test, compiled with KV_TEST_HOOKS) also reads KV_TEST_TODAY
// ("dd/mm/yyyy": the program's clock is the machine's moved to that day, so the end-to-end
// tests can work inside the filing season) and the stops that cut work short with a kill:
// KV_TEST_STOP_AFTER_TABLE (after a save has written that table),
// KV_TEST_STOP_IN_REPLACEMENT (in the middle of that table file's replacement),
// KV_TEST_STOP_AFTER_COPIED_TABLE (once a folder copy has put that table in the backup
// folder), KV_TEST_STOP_IN_APPEND ("IMP0224.DBF:25": once a replacement has appended that
// many new rows to that table file, before any is on the disk for sure) and
// KV_TEST_STOP_IN_CONVERSION ("2:55": when the year conversion has written that table for
// the 55th time, i.e. in the middle of its 55th taxpayer).
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "dbf/workspace.h"
#include "desk/register.h"
#include "rt/runtime.h"
#include "shell/startup.h"
#include "shell/update.h"
#include "term/curses.h"
#include "term/terminal.h"
#include "toolkit/errorlog.h"
#include "toolkit/startui.h"
#ifdef KV_TEST_HOOKS
#include "import/convert.h"
#include "office/foldercopy.h"
#include "storage/journal.h"
#include "workspace/copies.h"
#endif

namespace {

// The machine's clock, or the test day's; nullptr (told on stderr) for a test day that is
// not a date, so a test never runs on the real day by mistake.
std::unique_ptr<kv::Clock> program_clock() {
#ifdef KV_TEST_HOOKS
  if (const char* day = std::getenv("KV_TEST_TODAY"); day != nullptr && *day != '\0') {
    auto shifted = kv::system_clock_on(day);
    if (!shifted) std::fprintf(stderr, "kv2024: KV_TEST_TODAY=%s não é uma data dd/mm/aaaa\n", day);
    return shifted;
  }
#endif
  return std::make_unique<kv::SystemClock>();
}

#ifdef KV_TEST_HOOKS
// The table named by KV_TEST_STOP_AFTER_TABLE, read once at start; 0 when none is named.
int stop_after_table = 0;

void stop_after_named_table(int table_written) {
  if (table_written == stop_after_table) std::raise(SIGKILL);
}

// The table file named by KV_TEST_STOP_IN_REPLACEMENT: the process stops when its new
// rows are committed and its old ones not yet deleted.
void stop_in_named_replacement(const std::string& table_file) {
  const char* name = std::getenv("KV_TEST_STOP_IN_REPLACEMENT");
  if (name && table_file == name) std::raise(SIGKILL);
}

// The table named by KV_TEST_STOP_AFTER_COPIED_TABLE, read once at start.
int stop_after_copied = 0;

void stop_after_copied_table(int table_copied) {
  if (table_copied == stop_after_copied) std::raise(SIGKILL);
}

// The table file and row count of KV_TEST_STOP_IN_APPEND.
std::string stop_in_append_table;
long stop_in_append_rows = 0;

void stop_in_named_append(const std::string& table_file, std::int64_t rows_appended) {
  if (table_file == stop_in_append_table && rows_appended >= stop_in_append_rows)
    std::raise(SIGKILL);
}

// The table and the count of KV_TEST_STOP_IN_CONVERSION.
int stop_in_conversion_table = 0;
int stop_in_conversion_count = 0;

void stop_in_named_conversion(int table_written) {
  if (table_written == stop_in_conversion_table && --stop_in_conversion_count == 0)
    std::raise(SIGKILL);
}

void install_test_hooks() {
  if (const char* stop = std::getenv("KV_TEST_STOP_AFTER_TABLE"); stop && std::atoi(stop) > 0) {
    stop_after_table = std::atoi(stop);
    kv::set_save_stop_hook(stop_after_named_table);
  }
  if (std::getenv("KV_TEST_STOP_IN_REPLACEMENT"))
    kv::set_replacement_stop_hook(stop_in_named_replacement);
  if (const char* stop = std::getenv("KV_TEST_STOP_AFTER_COPIED_TABLE");
      stop && std::atoi(stop) > 0) {
    stop_after_copied = std::atoi(stop);
    kv::set_copy_stop_hook(stop_after_copied_table);
  }
  if (const char* at = std::getenv("KV_TEST_STOP_IN_CONVERSION")) {
    const std::string text = at;
    const std::size_t colon = text.find(':');
    if (colon != std::string::npos && std::atoi(text.c_str()) > 0 &&
        std::atoi(text.c_str() + colon + 1) > 0) {
      stop_in_conversion_table = std::atoi(text.c_str());
      stop_in_conversion_count = std::atoi(text.c_str() + colon + 1);
      kv::set_conversion_stop_hook(stop_in_named_conversion);
    }
  }
  if (const char* at = std::getenv("KV_TEST_STOP_IN_APPEND")) {
    const std::string text = at;
    const std::size_t colon = text.rfind(':');
    if (colon != std::string::npos && std::atol(text.c_str() + colon + 1) > 0) {
      stop_in_append_table = text.substr(0, colon);
      stop_in_append_rows = std::atol(text.c_str() + colon + 1);
      kv::set_append_stop_hook(stop_in_named_append);
    }
  }
}
#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef KV_TEST_HOOKS
  install_test_hooks();
#endif
  auto clock = program_clock();
  if (!clock) return 1;
  kv::register_desk();
  kv::Runtime runtime(std::move(clock));
  kv::RuntimeInstall installed(runtime);
  kv::Runtime& rt = kv::RT();
  std::string problem;
  auto device = kv::term::open_curses_backend(problem);
  if (!device) {
    std::fprintf(stderr, "kv2024: %s\n", problem.c_str());
    return 1;
  }
  int status = 1;
  bool failed = false;
  std::string log;
  {
    kv::term::Terminal terminal(*device, rt.clock());
    kv::dbf::Workspace areas;
    rt.terminal = &terminal;
    rt.areas = &areas;
    kv::set_close_tables_hook([&areas] { areas.close_all(); });
    // The error-log editor and the viewers run in the foreground on this terminal.
    kv::set_foreground_hook(kv::screen_handover(terminal));
    try {
      kv::INITUI(argc, argv);
      status = kv::MAIN(argc > 1 ? argv[1] : "");
    } catch (const std::exception& error) {
      failed = true;
      log = kv::unexpected_error(error);
    } catch (...) {
      failed = true;
      log = kv::unexpected_error("erro não identificado");
    }
    kv::EXITUI();
    kv::set_foreground_hook({});
    areas.close_all();
    rt.areas = nullptr;
    rt.terminal = nullptr;
  }
  device.reset();  // the terminal as it was before the program
  // A verified update chose to install itself once the program has ended.
  kv::start_pending_installer();
  if (failed) {
    std::fprintf(stderr, "kv2024: erro inesperado; %s\n",
                 log.empty() ? "error.log não pôde ser gravado" : ("veja " + log).c_str());
  }
  return status;
}
