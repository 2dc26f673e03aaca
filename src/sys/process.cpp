// Program start-up with posix_spawn from an argument vector: waiting or detached (the
// detached program is started by a short-lived intermediate process, so it is adopted by
// init and never left as a zombie of ours), hidden or on the terminal, output captured on
// request. Descriptors of ours (open tables and their locks) never reach the child.
#include "sys/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

#include "rt/text.h"

extern char** environ;

namespace kv::sys {
namespace {

bool is_executable_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string quoted(const std::string& name) { return "\"" + cp1252(name) + "\""; }

RunResult not_started(RunStatus status, const std::string& program, int err) {
  RunResult r;
  r.status = status;
  switch (status) {
    case RunStatus::not_found:
      r.error = cp1252("Programa não encontrado: ") + quoted(program);
      break;
    case RunStatus::not_executable:
      r.error = cp1252("Programa sem permissão de execução: ") + quoted(program);
      break;
    default:
      r.error = cp1252("Não foi possível iniciar o programa ") + quoted(program) + " (erro " +
                std::to_string(err) + ")";
      break;
  }
  return r;
}

RunStatus status_of_spawn_error(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR: return RunStatus::not_found;
    case EACCES:
    case EPERM:
    case ENOEXEC:
    case EISDIR: return RunStatus::not_executable;
    default: return RunStatus::failed;
  }
}

// Owns the posix_spawn file actions and attributes. The child starts with no blocked
// signals and the default action for the signals a program expects to be able to get
// (we may ignore SIGPIPE, or SIGINT while an editor runs; that must not be inherited).
class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attributes_);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGHUP, SIGCHLD}) sigaddset(&defaults, sig);
    posix_spawnattr_setsigmask(&attributes_, &none);
    posix_spawnattr_setsigdefault(&attributes_, &defaults);
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  ~SpawnSetup() {
    posix_spawnattr_destroy(&attributes_);
    posix_spawn_file_actions_destroy(&actions_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
  // The child leads a process group of its own, so it can be ended with its children.
  void own_process_group() {
    posix_spawnattr_setpgroup(&attributes_, 0);
    short flags = 0;
    posix_spawnattr_getflags(&attributes_, &flags);
    posix_spawnattr_setflags(&attributes_, static_cast<short>(flags | POSIX_SPAWN_SETPGROUP));
  }
  posix_spawn_file_actions_t* actions() { return &actions_; }
  const posix_spawnattr_t* attributes() const { return &attributes_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

// While a program runs on the user's terminal, Ctrl-C and Ctrl-\ are meant for it, not
// for us (as system() does): we ignore them until it ends.
class TerminalSignalsIgnored {
 public:
  TerminalSignalsIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGINT, &ignore, &old_int_);
    ::sigaction(SIGQUIT, &ignore, &old_quit_);
  }
  ~TerminalSignalsIgnored() {
    ::sigaction(SIGINT, &old_int_, nullptr);
    ::sigaction(SIGQUIT, &old_quit_, nullptr);
  }
  TerminalSignalsIgnored(const TerminalSignalsIgnored&) = delete;
  TerminalSignalsIgnored& operator=(const TerminalSignalsIgnored&) = delete;

 private:
  struct sigaction old_int_ {};
  struct sigaction old_quit_ {};
};

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

int wait_for(pid_t pid, int* wstatus) {
  for (;;) {
    if (::waitpid(pid, wstatus, 0) >= 0) return 0;
    if (errno != EINTR) return errno;
  }
}

using Clock = std::chrono::steady_clock;

// Milliseconds left before the deadline (0 when it has passed).
int milliseconds_left(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits for the child until the deadline; false when it was still running then. The wait
// sleeps on a descriptor of the child's own, ready the moment it ends, so a program that
// ends at once costs no more than its run (its output's end reaches us a little before it
// can be reaped). A system without such descriptors looks again after 1 ms, doubling up
// to 20 ms.
bool wait_until(pid_t pid, int* wstatus, Clock::time_point deadline, int* err) {
  const Fd ends(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  int pause = 1;
  for (;;) {
    const pid_t done = ::waitpid(pid, wstatus, WNOHANG);
    if (done == pid) return true;
    if (done < 0 && errno != EINTR) {
      *err = errno;
      return true;
    }
    const int left = milliseconds_left(deadline);
    if (left == 0) return false;
    if (ends.get() >= 0) {
      struct pollfd ready {
        ends.get(), POLLIN, 0
      };
      static_cast<void>(::poll(&ready, 1, left));  // an interruption only looks again
    } else {
      ::usleep(static_cast<useconds_t>(std::min(left, pause)) * 1000);
      pause = std::min(pause * 2, 20);
    }
  }
}

// Starts the program and, when detached, reports only whether the start succeeded.
// For a detached start an intermediate child spawns the program and exits at once; its
// exit status carries the spawn error (0 = started).
int spawn_detached(const std::string& path, const SpawnSetup& setup,
                   posix_spawn_file_actions_t* actions, char* const argv[]) {
  pid_t middle = ::fork();
  if (middle < 0) return errno;
  if (middle == 0) {
    ::setsid();
    pid_t pid = 0;
    int err = ::posix_spawn(&pid, path.c_str(), actions, setup.attributes(), argv, environ);
    ::_exit(err > 255 ? 255 : err);
  }
  int wstatus = 0;
  if (int err = wait_for(middle, &wstatus); err != 0) return err;
  if (!WIFEXITED(wstatus)) return ECHILD;
  return WEXITSTATUS(wstatus);
}

}  // namespace

std::optional<std::string> find_program(std::string_view name, std::string_view search_path) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string_view::npos) {
    std::string path(name);
    if (is_executable_file(path)) return path;
    return std::nullopt;
  }
  std::size_t start = 0;
  while (start <= search_path.size()) {
    std::size_t end = search_path.find(':', start);
    if (end == std::string_view::npos) end = search_path.size();
    std::string folder(search_path.substr(start, end - start));
    if (folder.empty()) folder = ".";  // an empty PATH entry means the current folder
    std::string candidate = folder + "/" + std::string(name);
    if (is_executable_file(candidate)) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

std::optional<std::string> find_program(std::string_view name) {
  const char* path = std::getenv("PATH");
  return find_program(name, path ? path : "/usr/local/bin:/usr/bin:/bin");
}

namespace {

// The program's path: a name with "/" as it is, a bare name looked up on PATH; or the
// result that tells why it cannot be started.
std::variant<std::string, RunResult> program_path(const std::string& program) {
  if (program.find('/') != std::string::npos) {
    struct stat st {};
    if (::stat(program.c_str(), &st) != 0)
      return not_started(status_of_spawn_error(errno), program, errno);
    if (!S_ISREG(st.st_mode) || ::access(program.c_str(), X_OK) != 0)
      return not_started(RunStatus::not_executable, program, EACCES);
    return program;
  }
  auto found = find_program(program);
  if (!found) return not_started(RunStatus::not_found, program, ENOENT);
  return *found;
}

}  // namespace

// A child spawned and not yet reaped, with what its wait needs: its name (for a failed
// wait's message), the read end of its output, whether its time limit holds, and when that
// limit runs out.
struct StartedProgram::Child {
  pid_t pid = 0;
  std::string program;
  Fd out_read;
  bool limited = false;
  Clock::time_point deadline{};
};

StartedProgram::StartedProgram(std::variant<std::unique_ptr<Child>, RunResult> spawned) {
  if (auto* child = std::get_if<std::unique_ptr<Child>>(&spawned))
    child_ = std::move(*child);
  else
    result_ = std::move(std::get<RunResult>(spawned));
}
StartedProgram::StartedProgram(StartedProgram&&) noexcept = default;
StartedProgram& StartedProgram::operator=(StartedProgram&& other) noexcept {
  if (this != &other) {
    // The program this one held is waited for, so none is left behind; its result has no
    // reader any more.
    static_cast<void>(wait());
    child_ = std::move(other.child_);
    result_ = std::move(other.result_);
  }
  return *this;
}
// The program is waited for, so none is left behind; its result has no reader any more.
StartedProgram::~StartedProgram() { static_cast<void>(wait()); }

const RunResult& StartedProgram::wait() {
  if (!child_) return result_;
  const std::unique_ptr<Child> child = std::move(child_);
  RunResult& r = result_;
  r = RunResult{};
  // Past the time limit the child's whole group is ended; the program then counts as
  // ended by the signal.
  auto end_group = [&] {
    ::kill(-child->pid, SIGKILL);
    r.timed_out = true;
  };
  if (child->out_read.get() >= 0) {
    char buffer[4096];
    for (;;) {
      if (child->limited) {
        struct pollfd ready {
          child->out_read.get(), POLLIN, 0
        };
        const int polled = ::poll(&ready, 1, milliseconds_left(child->deadline));
        if (polled == 0) {
          end_group();
          break;
        }
        if (polled < 0) {
          if (errno == EINTR) continue;
          break;
        }
      }
      ssize_t n = ::read(child->out_read.get(), buffer, sizeof buffer);
      if (n > 0) {
        r.output.append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        break;
      }
    }
  }
  int wstatus = 0;
  int err = 0;
  if (child->limited && !r.timed_out && !wait_until(child->pid, &wstatus, child->deadline, &err))
    end_group();
  if (!child->limited || r.timed_out) err = wait_for(child->pid, &wstatus);
  if (err != 0) {
    std::string output = std::move(r.output);
    r = not_started(RunStatus::failed, child->program, err);
    r.output = std::move(output);
    return r;
  }
  if (WIFEXITED(wstatus)) {
    r.status = RunStatus::finished;
    r.exit_code = WEXITSTATUS(wstatus);
  } else {
    r.status = RunStatus::signalled;
    r.signal = WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0;
  }
  return r;
}

namespace {

// Spawns the program as options say (waited for later, or detached); the child, or the
// result of a start that failed or of a detached start.
std::variant<std::unique_ptr<StartedProgram::Child>, RunResult> spawn(
    const std::vector<std::string>& argv, const RunOptions& options, bool on_terminal) {
  if (argv.empty() || argv[0].empty()) return not_started(RunStatus::not_found, "", ENOENT);
  const std::string& program = argv[0];
  std::variant<std::string, RunResult> found = program_path(program);
  if (RunResult* refused = std::get_if<RunResult>(&found)) return std::move(*refused);
  const std::string& path = std::get<std::string>(found);

  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  SpawnSetup setup;
  auto* actions = setup.actions();
  Fd out_read, out_write;
  const bool capture = options.capture && options.wait;
  if (capture) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return not_started(RunStatus::failed, program, errno);
    out_read.reset(fds[0]);
    out_write.reset(fds[1]);
    posix_spawn_file_actions_addopen(actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(actions, out_write.get(), 1);
    posix_spawn_file_actions_adddup2(actions, out_write.get(), 2);
  } else if (options.hidden) {
    posix_spawn_file_actions_addopen(actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(actions, 2, "/dev/null", O_WRONLY, 0);
  }
  // Tables are open with record locks held by their descriptors: a child that kept
  // them would hold the locks for as long as it runs.
  posix_spawn_file_actions_addclosefrom_np(actions, 3);
  if (!options.working_folder.empty())
    posix_spawn_file_actions_addchdir_np(actions, options.working_folder.c_str());

  if (!options.wait) {
    int err = spawn_detached(path, setup, actions, args.data());
    if (err != 0) return not_started(status_of_spawn_error(err), program, err);
    RunResult r;
    r.status = RunStatus::started;
    return r;
  }

  auto child = std::make_unique<StartedProgram::Child>();
  child->program = program;
  child->limited = options.time_limit_seconds > 0 && !on_terminal;
  if (child->limited) setup.own_process_group();
  child->deadline = Clock::now() + std::chrono::milliseconds(static_cast<long long>(
                                       (child->limited ? options.time_limit_seconds : 0) * 1000));
  int err =
      ::posix_spawn(&child->pid, path.c_str(), actions, setup.attributes(), args.data(), environ);
  if (err != 0) return not_started(status_of_spawn_error(err), program, err);
  child->out_read.reset(out_read.release());
  return child;
}

}  // namespace

StartedProgram start_program(const std::vector<std::string>& argv, const RunOptions& options) {
  RunOptions waited = options;
  waited.wait = true;
  waited.hidden = true;  // never on the terminal: something else runs there meanwhile
  return StartedProgram(spawn(argv, waited, false));
}

RunResult run_program(const std::vector<std::string>& argv, const RunOptions& options) {
  const bool on_terminal = options.wait && !options.hidden && !options.capture;
  std::optional<TerminalSignalsIgnored> ignoring;
  if (on_terminal) ignoring.emplace();
  const bool foreground = on_terminal && options.hook;
  // A program that cannot be found never takes the screen away.
  if (foreground && !argv.empty() && !argv[0].empty())
    if (auto found = program_path(argv[0]); std::holds_alternative<RunResult>(found))
      return std::get<RunResult>(std::move(found));
  if (foreground && options.hook->before) options.hook->before();
  RunResult r = StartedProgram(spawn(argv, options, on_terminal)).wait();
  if (foreground && options.hook->after) options.hook->after();
  return r;
}

std::vector<std::string> split_command_line(std::string_view line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  const std::size_t n = line.size();
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (i < n && blank(line[i])) ++i;
  if (i >= n) return words;

  // The program name: quotes are removed, backslashes are always literal.
  std::string word;
  bool quoted_part = false;
  while (i < n && (quoted_part || !blank(line[i]))) {
    if (line[i] == '"') {
      quoted_part = !quoted_part;
    } else {
      word += line[i];
    }
    ++i;
  }
  words.push_back(word);

  for (;;) {
    while (i < n && blank(line[i])) ++i;
    if (i >= n) break;
    word.clear();
    bool in_quotes = false;
    while (i < n && (in_quotes || !blank(line[i]))) {
      if (line[i] == '\\') {
        std::size_t count = 0;
        while (i < n && line[i] == '\\') {
          ++count;
          ++i;
        }
        if (i < n && line[i] == '"') {
          word.append(count / 2, '\\');
          if (count % 2 == 1) {
            word += '"';
            ++i;
          }
        } else {
          word.append(count, '\\');
        }
      } else if (line[i] == '"') {
        if (in_quotes && i + 1 < n && line[i + 1] == '"') {
          word += '"';
          i += 2;
        } else {
          in_quotes = !in_quotes;
          ++i;
        }
      } else {
        word += line[i];
        ++i;
      }
    }
    words.push_back(word);
  }
  return words;
}

}  // namespace kv::sys
