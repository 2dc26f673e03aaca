// Starting programs: arguments reach the child byte for byte, failures to start are told
// apart from programs that ran and failed, detached programs leave no zombie, and our
// open descriptors (which carry table locks) never reach the child.
#include "sys/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "sys/test_support.h"

namespace kv::sys {
namespace {

using testing::TempFolder;

RunOptions captured() {
  RunOptions o;
  o.capture = true;
  return o;
}

TEST(RunProgram, ArgumentsReachTheChildUnchanged) {
  const std::vector<std::string> args = {
      "a b",   "\"quoted\"", "it's", "C:\\DADOS\\2024\\", "$HOME",
      "*.DBF", "; rm -rf x", "",     "tab\there",         "\xC3\xA7\xC3\xA3o",
  };
  std::vector<std::string> argv = {"printf", "[%s]"};
  argv.insert(argv.end(), args.begin(), args.end());
  RunResult r = run_program(argv, captured());
  ASSERT_EQ(r.status, RunStatus::finished) << r.error;
  std::string expected;
  for (const auto& a : args) expected += "[" + a + "]";
  EXPECT_EQ(r.output, expected);
  EXPECT_EQ(r.exit_code, 0);
}

TEST(RunProgram, ExitCodeAndSignalOfAWaitedProgram) {
  struct Case {
    std::vector<std::string> argv;
    RunStatus status;
    int exit_code;
    int signal;
  };
  const Case cases[] = {
      {{"true"}, RunStatus::finished, 0, 0},
      {{"false"}, RunStatus::finished, 1, 0},
      {{"sh", "-c", "exit 3"}, RunStatus::finished, 3, 0},
      {{"sh", "-c", "kill -9 $$"}, RunStatus::signalled, -1, 9},
  };
  for (const auto& c : cases) {
    RunResult r = run_program(c.argv);
    EXPECT_EQ(r.status, c.status) << c.argv.back();
    EXPECT_EQ(r.exit_code, c.exit_code) << c.argv.back();
    EXPECT_EQ(r.signal, c.signal) << c.argv.back();
    EXPECT_TRUE(r.started()) << c.argv.back();
  }
}

TEST(RunProgram, ProgramsThatCannotStartAreErrorsNotResults) {
  TempFolder tmp;
  testing::write_text(tmp / "data.txt", "not a program");
  ::chmod((tmp / "data.txt").c_str(), 0644);
  struct Case {
    std::vector<std::string> argv;
    RunStatus status;
  };
  const Case cases[] = {
      {{"kv-no-such-program-anywhere"}, RunStatus::not_found},
      {{tmp / "missing"}, RunStatus::not_found},
      {{tmp / "data.txt"}, RunStatus::not_executable},
      {{tmp.path()}, RunStatus::not_executable},
      {{}, RunStatus::not_found},
  };
  for (bool wait : {true, false}) {
    for (const auto& c : cases) {
      RunOptions o;
      o.wait = wait;
      RunResult r = run_program(c.argv, o);
      const std::string name = c.argv.empty() ? "(empty)" : c.argv[0];
      EXPECT_EQ(r.status, c.status) << name << " wait=" << wait;
      EXPECT_FALSE(r.started()) << name;
      EXPECT_FALSE(r.error.empty()) << name;
    }
  }
}

TEST(RunProgram, DetachedStartReturnsAtOnceAndLeavesNoZombie) {
  TempFolder tmp;
  RunOptions detached;
  detached.wait = false;
  auto start = std::chrono::steady_clock::now();
  RunResult slow = run_program({"sleep", "5"}, detached);
  auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(slow.status, RunStatus::started) << slow.error;
  EXPECT_LT(elapsed, std::chrono::seconds(2));

  // The program runs even though nobody waits for it.
  const std::string marker = tmp / "ran";
  EXPECT_EQ(run_program({"touch", marker}, detached).status, RunStatus::started);
  for (int i = 0; i < 200 && !std::filesystem::exists(marker); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(std::filesystem::exists(marker));

  // Neither the program nor the intermediate process is a child of ours.
  int status = 0;
  errno = 0;
  EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST(RunProgram, HiddenProgramsSeeOnlyDevNull) {
  // The child answers through its exit code: 0 when stdin, stdout and stderr all are
  // /dev/null, otherwise 10 + the first descriptor that is not.
  const std::string check =
      "for f in 0 1 2; do [ \"$(readlink /proc/$$/fd/$f)\" = /dev/null ] || exit $((10 + f)); "
      "done; exit 0";
  RunResult hidden = run_program({"sh", "-c", check});
  ASSERT_EQ(hidden.status, RunStatus::finished) << hidden.error;
  EXPECT_EQ(hidden.exit_code, 0);
  RunResult capturing = run_program({"sh", "-c", check}, captured());
  EXPECT_EQ(capturing.exit_code, 11);  // stdin on /dev/null, output into the pipe
}

TEST(RunProgram, OurDescriptorsDoNotReachTheChild) {
  TempFolder tmp;
  testing::write_text(tmp / "table.dbf", "x");
  int fd = ::open((tmp / "table.dbf").c_str(), O_RDWR);  // no close-on-exec, like a careless opener
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::dup2(fd, 57), 57);
  RunResult r = run_program({"ls", "/proc/self/fd"}, captured());
  ::close(57);
  ::close(fd);
  ASSERT_EQ(r.status, RunStatus::finished) << r.error;
  EXPECT_EQ(r.output.find("57"), std::string::npos) << r.output;
}

void count_signal(int) {}

TEST(RunProgram, ChildrenGetDefaultSignalsAndWeGetOursBack) {
  // We may ignore SIGPIPE and SIGINT; the child must not inherit that.
  struct sigaction ignore {
  }, handler{}, old_pipe{}, old_int{};
  ignore.sa_handler = SIG_IGN;
  handler.sa_handler = count_signal;
  ::sigaction(SIGPIPE, &ignore, &old_pipe);
  ::sigaction(SIGINT, &handler, &old_int);
  RunResult r = run_program({"grep", "^SigIgn", "/proc/self/status"}, captured());
  RunOptions on_terminal;
  on_terminal.hidden = false;
  RunResult foreground = run_program({"true"}, on_terminal);
  struct sigaction now {};
  ::sigaction(SIGINT, nullptr, &now);
  ::sigaction(SIGPIPE, &old_pipe, nullptr);
  ::sigaction(SIGINT, &old_int, nullptr);

  ASSERT_EQ(r.status, RunStatus::finished) << r.error;
  // Signals 1 to 31; the C library keeps a few real-time ones of its own.
  const unsigned long long ignored =
      std::stoull(r.output.substr(r.output.find('\t') + 1), nullptr, 16);
  EXPECT_EQ(ignored & 0x7FFFFFFFull, 0u) << r.output;
  EXPECT_EQ(foreground.status, RunStatus::finished);
  EXPECT_EQ(now.sa_handler, &count_signal);  // ignored only while the program ran
}

TEST(RunProgram, WorkingFolderAndForegroundHook) {
  TempFolder tmp;
  RunOptions o = captured();
  o.working_folder = tmp.path();
  RunResult r = run_program({"pwd", "-P"}, o);
  ASSERT_EQ(r.status, RunStatus::finished) << r.error;
  EXPECT_EQ(r.output, std::filesystem::canonical(tmp.path()).string() + "\n");

  std::vector<std::string> calls;
  ForegroundHook hook{[&] { calls.push_back("before"); }, [&] { calls.push_back("after"); }};
  RunOptions foreground;
  foreground.hidden = false;
  foreground.hook = &hook;
  EXPECT_EQ(run_program({"true"}, foreground).status, RunStatus::finished);
  EXPECT_EQ(calls, (std::vector<std::string>{"before", "after"}));

  // A program that cannot be found never leaves the screen.
  calls.clear();
  EXPECT_EQ(run_program({"kv-no-such-program-anywhere"}, foreground).status, RunStatus::not_found);
  EXPECT_TRUE(calls.empty());
}

// A program that outlives its time limit is ended together with the children it
// started (a script's sleep would otherwise keep the output pipe open); one that ends in
// time is not touched.
TEST(RunProgram, TimeLimitEndsTheWholeGroup) {
  using std::chrono::steady_clock;
  for (const bool capture : {true, false}) {
    RunOptions o;
    o.capture = capture;
    o.time_limit_seconds = 0.3;
    const auto start = steady_clock::now();
    RunResult r = run_program({"sh", "-c", "echo started; sleep 30; echo late"}, o);
    const auto seconds = std::chrono::duration<double>(steady_clock::now() - start).count();
    EXPECT_TRUE(r.timed_out) << capture;
    EXPECT_EQ(r.status, RunStatus::signalled) << capture;
    EXPECT_EQ(r.signal, SIGKILL) << capture;
    EXPECT_LT(seconds, 5.0) << capture;
    if (capture) {
      EXPECT_EQ(r.output, "started\n");
    }
  }
  RunOptions o = captured();
  o.time_limit_seconds = 10;
  RunResult r = run_program({"sh", "-c", "echo fast; exit 3"}, o);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, RunStatus::finished);
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(r.output, "fast\n");
}

// A started program runs while we do something else (here: start a second one it waits
// for), is judged at its wait with its output, keeps the time limit from its start, and
// is waited for when it is let go unwaited.
TEST(StartProgram, RunsUntilItsWaitAndIsNeverLeftRunning) {
  TempFolder dir;
  const std::string flag = (std::filesystem::path(dir.path()) / "flag").string();
  RunOptions o = captured();
  o.time_limit_seconds = 20;
  // The first waits for a file only the second makes: run one after the other, the
  // first would run out of time.
  StartedProgram waiting = start_program(
      {"sh", "-c", "while [ ! -e \"$1\" ]; do sleep 0.01; done; echo seen", "sh", flag}, o);
  StartedProgram maker = start_program({"sh", "-c", ": > \"$1\"; exit 4", "sh", flag}, o);
  const RunResult& first = waiting.wait();
  EXPECT_FALSE(first.timed_out);
  EXPECT_EQ(first.status, RunStatus::finished);
  EXPECT_EQ(first.exit_code, 0);
  EXPECT_EQ(first.output, "seen\n");
  EXPECT_EQ(maker.wait().exit_code, 4);
  EXPECT_EQ(maker.wait().status, RunStatus::finished);  // a second wait gives the same

  // The limit counts from the start, not from the wait.
  RunOptions limited = captured();
  limited.time_limit_seconds = 0.2;
  StartedProgram slow = start_program({"sh", "-c", "sleep 30"}, limited);
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  const auto before = std::chrono::steady_clock::now();
  EXPECT_TRUE(slow.wait().timed_out);
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count(), 5.0);

  // Let go unwaited: it has ended when its handle has gone.
  const std::string late = (std::filesystem::path(dir.path()) / "late").string();
  { StartedProgram gone = start_program({"sh", "-c", "sleep 0.2; : > \"$1\"", "sh", late}, o); }
  EXPECT_TRUE(std::filesystem::exists(late));
  StartedProgram over = start_program({"sh", "-c", "sleep 0.2; : > \"$1\"", "sh", flag + "2"}, o);
  over = start_program({"true"}, o);
  EXPECT_TRUE(std::filesystem::exists(flag + "2"));
  EXPECT_EQ(over.wait().status, RunStatus::finished);

  // A program that cannot start says so at its wait.
  StartedProgram missing = start_program({"kv-no-such-program-here"}, o);
  EXPECT_EQ(missing.wait().status, RunStatus::not_found);
  EXPECT_FALSE(missing.wait().error.empty());
}

TEST(FindProgram, LooksOnTheGivenPathOnly) {
  TempFolder tmp;
  std::filesystem::create_directory(tmp / "bin");
  testing::write_text(tmp / "bin/tool", "#!/bin/sh\n");
  ::chmod((tmp / "bin/tool").c_str(), 0755);
  testing::write_text(tmp / "bin/data", "");
  ::chmod((tmp / "bin/data").c_str(), 0644);
  std::filesystem::create_directory(tmp / "bin/folder");
  const std::string path = tmp / "nothing" + ":" + tmp / "bin";
  struct Case {
    const char* name;
    std::optional<std::string> found;
  };
  const Case cases[] = {
      {"tool", tmp / "bin/tool"}, {"data", std::nullopt}, {"folder", std::nullopt},
      {"missing", std::nullopt},  {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(find_program(c.name, path), c.found) << c.name;
  EXPECT_EQ(find_program(tmp / "bin/tool", ""), tmp / "bin/tool");
  EXPECT_EQ(find_program("tool", "/nonexistent"), std::nullopt);
}

TEST(SplitCommandLine, WindowsQuotingRules) {
  struct Case {
    const char* line;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {R"(notepad.exe C:\KV\IMPRESSAO.TXT)", {"notepad.exe", R"(C:\KV\IMPRESSAO.TXT)"}},
      {R"("C:\Arquivos de Programas\velisto.exe" /p  "C:\KV\REL 01.TXT")",
       {R"(C:\Arquivos de Programas\velisto.exe)", "/p", R"(C:\KV\REL 01.TXT)"}},
      {R"(C:\DIR\PROG.EXE "a b" c)", {R"(C:\DIR\PROG.EXE)", "a b", "c"}},
      {R"(prog "C:\DADOS\\")", {"prog", R"(C:\DADOS\)"}},
      {R"(prog a\"b)", {"prog", R"(a"b)"}},
      {R"(prog a\\\"b)", {"prog", R"(a\"b)"}},
      {R"(prog \\servidor\dados)", {"prog", R"(\\servidor\dados)"}},
      {R"(prog "diga ""oi""")", {"prog", R"(diga "oi")"}},
      {R"(prog a"b c"d)", {"prog", "ab cd"}},
      {R"(prog "" x)", {"prog", "", "x"}},
      {"  \t ", {}},
      {"", {}},
      {"  7z.exe\ta  -r ", {"7z.exe", "a", "-r"}},
  };
  for (const auto& c : cases) EXPECT_EQ(split_command_line(c.line), c.words) << c.line;
}

}  // namespace
}  // namespace kv::sys
