// Running other programs (by argument vector, never through a shell) and forked children
// for the interoperability and multi-process tests of the table engine.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace kv::dbf::testing {

struct Ran {
  int status = -1;  // exit code, -1 when it could not run or died by a signal
  std::string out;
};

// Runs argv[0] with its arguments, collecting standard output.
inline Ran run(const std::vector<std::string>& argv) {
  Ran result;
  int fds[2];
  if (pipe(fds) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (spawned != 0) {
    close(fds[0]);
    return result;
  }
  char buffer[4096];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
    result.out.append(buffer, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Forks a child that runs body and exits with its result (0 = success). The child never
// returns into the test framework.
inline pid_t fork_child(const std::function<int()>& body) {
  pid_t pid = fork();
  if (pid == 0) _exit(body());
  return pid;
}

inline int wait_child(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One byte messages between parent and child.
class Channel {
 public:
  Channel() {
    if (pipe(up_) != 0 || pipe(down_) != 0) up_[0] = -1;
  }
  ~Channel() {
    for (int fd : {up_[0], up_[1], down_[0], down_[1]})
      if (fd >= 0) close(fd);
  }
  // A byte that cannot be sent is never heard: the other side's read gives 0 when this
  // process ends, and the test fails on that, so the write needs no check of its own.
  void child_says(char c) { (void)!write(up_[1], &c, 1); }
  char parent_hears() {
    char c = 0;
    return read(up_[0], &c, 1) == 1 ? c : 0;
  }
  void parent_says(char c) { (void)!write(down_[1], &c, 1); }  // as child_says
  char child_hears() {
    char c = 0;
    return read(down_[0], &c, 1) == 1 ? c : 0;
  }
  int up_read() const { return up_[0]; }
  int up_write() const { return up_[1]; }

 private:
  int up_[2] = {-1, -1};
  int down_[2] = {-1, -1};
};

}  // namespace kv::dbf::testing
