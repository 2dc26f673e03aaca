// The authority's hash tool: an outside Java program that reads a declaration file (or the
// declaration index) and writes its companion ".conf" beside it; the authority's program
// accepts only a file that has one. It is started from an argument vector with a working
// folder and a time limit, never through a shell, and each run is recorded.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sys/process.h"

namespace kv {

// The command of this installation, from the environment: KV_JAVA (the Java runtime,
// default "java", looked up on PATH), KV_IHASH_JAR (the tool's jar, default "IHash.jar" in
// the program folder) and KV_IHASH_SEGUNDOS (seconds a run may take, default 120).
struct HashToolCommand {
  std::string java;
  std::string jar;             // Linux path
  std::string working_folder;  // the jar's folder
  double seconds = 120;
};
HashToolCommand hash_tool_command();

// Whether the command's jar is there (a regular file at its path): without it no run can
// make a companion, and the failure names the jar and the folder it was looked for in.
[[nodiscard]] bool hash_tool_jar_present(const HashToolCommand& command);

// The argument vector of one run on a file (Linux path): java, -jar, the jar, the file.
std::vector<std::string> hash_tool_arguments(const HashToolCommand& command,
                                             const std::string& file);

// The log of the tool's runs, one per terminal in the work folder: "ihash" + NUSU + ".log"
// (Linux path; empty without a work folder).
std::string hash_log_file();

// Runs the tool on the file and, when its companion (Linux path) is still missing, once
// more with the same arguments. Each run's command, end and output are appended to the
// terminal's log (hash_log_file). True when the companion is there afterwards.
// The caller removes an earlier companion first, so only this run can make it appear.
[[nodiscard]] bool run_hash_tool(const std::string& file, const std::string& companion);

// The same in two steps, so something else can be done while the tool's first run goes
// on: start_hash_tool starts it and returns at once; finish_hash_tool waits for it, logs
// it, gives it its second run when needed (waited for there) and says whether the
// companion is there. A run never finished is waited for when it goes.
// hash_tool_run makes the run without starting it, for a caller that starts it on another
// thread (start_first_run) once the file is in place: it reads the installation's
// settings, which only the program's thread may.
struct HashRun {
  HashToolCommand command;
  std::vector<std::string> argv;
  std::string companion;
  sys::RunOptions options;
  std::optional<sys::StartedProgram> first;  // none before it is started

  void start_first_run() { first.emplace(sys::start_program(argv, options)); }
};
[[nodiscard]] HashRun hash_tool_run(const std::string& file, const std::string& companion);
[[nodiscard]] HashRun start_hash_tool(const std::string& file, const std::string& companion);
[[nodiscard]] bool finish_hash_tool(HashRun& run);

}  // namespace kv
