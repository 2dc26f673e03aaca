// Starting outside programs (editor, archiver, the authority's hash tool, a browser):
// always from an argument vector, never through a shell, so no text typed by a user or
// read from a file can turn into another command. Also PATH look-up and the splitting of
// a Windows-style command line into words for callers that receive one text.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kv::sys {

enum class RunStatus {
  finished,        // waited for and ended normally: exit_code holds its code
  signalled,       // waited for and ended by a signal: signal holds it
  started,         // not waited for: it runs on its own, no zombie is left behind
  not_found,       // no such program (nor on PATH)
  not_executable,  // the file exists but may not be run
  failed,          // could not be started for another reason (see error)
};

// Called around a program that runs in the foreground on the user's terminal (waited for
// and not hidden), so the screen layer can leave full-screen mode and come back.
struct ForegroundHook {
  std::function<void()> before;
  std::function<void()> after;
};

struct RunOptions {
  bool wait = true;
  // Hidden: stdin, stdout and stderr on /dev/null; the program never touches the
  // terminal. Not hidden: it inherits the terminal (an editor).
  bool hidden = true;
  // With wait: stdout and stderr are collected into RunResult::output, stdin is /dev/null.
  bool capture = false;
  std::string working_folder;  // empty: the current folder
  // With wait, for a hidden or captured program: after this many seconds it is ended
  // (its whole process group, so a script's children go too) and RunResult::timed_out
  // is set. 0: no limit.
  double time_limit_seconds = 0;
  const ForegroundHook* hook = nullptr;  // used when waiting for a program that is not hidden
};

struct [[nodiscard]] RunResult {
  RunStatus status = RunStatus::failed;
  int exit_code = -1;
  int signal = 0;
  std::string output;      // with capture
  std::string error;       // why it was not started (Portuguese, Windows-1252)
  bool timed_out = false;  // ended by the time limit (status signalled)

  // True when the program was started (whatever its exit code).
  bool started() const {
    return status == RunStatus::finished || status == RunStatus::signalled ||
           status == RunStatus::started;
  }
};

// Starts argv[0] with the given arguments. A name without "/" is looked up on PATH.
RunResult run_program(const std::vector<std::string>& argv, const RunOptions& options = {});

// A program started and not yet waited for (see start_program). wait() waits for it as
// run_program does, within its time limit, and gives its result; later calls give the
// same result. One destroyed or written over unwaited is waited for then, so no program
// of ours outlives the wait for it nor is left a zombie.
class StartedProgram {
 public:
  StartedProgram(StartedProgram&&) noexcept;
  StartedProgram& operator=(StartedProgram&&) noexcept;
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;
  ~StartedProgram();
  const RunResult& wait();

  struct Child;

 private:
  friend StartedProgram start_program(const std::vector<std::string>&, const RunOptions&);
  friend RunResult run_program(const std::vector<std::string>&, const RunOptions&);
  // The child spawned, or the result of a start that failed (or of a detached one).
  explicit StartedProgram(std::variant<std::unique_ptr<Child>, RunResult> spawned);
  std::unique_ptr<Child> child_;
  RunResult result_;
};

// Starts argv[0] hidden (or with its output captured, as options say) and returns at
// once, while it runs: its result comes from wait(). The time limit counts from the
// start. A program that could not be started gives that result at wait().
StartedProgram start_program(const std::vector<std::string>& argv, const RunOptions& options = {});

// The full path of an executable program: a name with "/" is checked as it is, a bare name
// is looked up in the folders of PATH (of the environment, or the given list).
std::optional<std::string> find_program(std::string_view name);
std::optional<std::string> find_program(std::string_view name, std::string_view search_path);

// Splits a command line written the Windows way into words: blanks separate words, double
// quotes group blanks into a word, "" inside quotes and \" give a literal quote, a run of
// backslashes before a quote is halved; backslashes elsewhere are kept (C:\DIR\X.EXE).
// The first word (the program) keeps every backslash and only loses its quotes.
std::vector<std::string> split_command_line(std::string_view line);

}  // namespace kv::sys
