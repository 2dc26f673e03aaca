// Runs of the authority's hash tool: the command from the installation's settings, two
// tries when the first leaves no companion file, and a log of every run in the work
// folder so a failed transfer can be explained (the tool's own words, its exit status,
// or that it ran out of time).
#include "export/hashtool.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "rt/date.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "sys/environment.h"
#include "sys/fs.h"
#include "sys/path.h"
#include "sys/process.h"
#include "toolkit/paths.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

constexpr double kDefaultSeconds = 120;
constexpr std::size_t kOutputKept = 4000;         // of one run's output, in the log
constexpr std::uintmax_t kLogLimit = 256 * 1024;  // a longer log starts over

// The program folder of the installation (ARQDEF), or the current folder without one.
std::string program_folder() {
  const std::string folder = TRIM(text_value(var::ARQDEF));
  if (folder.empty()) return fs::current_path().string();
  return native_path(folder);
}

std::string quoted_word(const std::string& word) {
  return word.find_first_of(" \t\"'") == std::string::npos ? word : "\"" + word + "\"";
}

std::string run_end(const sys::RunResult& r, double seconds) {
  if (r.timed_out) return "interrompido depois de " + ALLTRIM(STR(seconds, 10, 0)) + " segundos";
  switch (r.status) {
    case sys::RunStatus::finished: return "terminou com o código " + std::to_string(r.exit_code);
    case sys::RunStatus::signalled: return "terminou pelo sinal " + std::to_string(r.signal);
    default: return utf8_from_cp1252(r.error);
  }
}

// One run's record: when, the words of the command, how it ended, what it wrote.
void log_run(const std::vector<std::string>& argv, const sys::RunResult& r, double seconds,
             bool companion) {
  const std::string log = hash_log_file();
  if (log.empty()) return;
  std::string record = DTOC(DATE()) + ' ' + TIME() + ' ';
  for (std::size_t i = 0; i < argv.size(); ++i) record += (i ? " " : "") + quoted_word(argv[i]);
  record += "\n  " + run_end(r, seconds) +
            (companion ? ", arquivo .conf criado" : ", sem arquivo .conf") + '\n';
  std::string output = r.output.substr(0, kOutputKept);
  while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
  if (!output.empty()) record += "  " + output + '\n';
  // The log only explains; a run is judged by its companion file, so a log that cannot
  // be written (a link planted at its name) stops nothing, and it is not forced to the
  // disk (a batch runs the tool once per declaration). The record is added at its end in
  // one write (never through a link); a log past its limit starts over with the record
  // alone, in a file written beside it and renamed over it.
  std::error_code ec;
  const bool full =
      fs::is_regular_file(fs::symlink_status(log, ec)) && fs::file_size(log, ec) > kLogLimit && !ec;
  static_cast<void>(
      full ? sys::append_file_atomic(log, record, kLogLimit, sys::ReplacingFile::Flush::unforced)
           : sys::append_to_log(log, record));
}

bool exists(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(fs::symlink_status(path, ec));  // a planted link is no companion
}

}  // namespace

std::string hash_log_file() {
  const std::string work = TRIM(text_value(var::LOCTRAB));
  if (work.empty()) return {};
  return native_path(sys::join_program(work, "ihash" + text_value(var::NUSU) + ".log"));
}

HashToolCommand hash_tool_command() {
  HashToolCommand c;
  c.java = sys::environment_setting("KV_JAVA");
  if (c.java.empty()) c.java = "java";
  c.jar = sys::environment_setting("KV_IHASH_JAR");
  if (c.jar.empty()) c.jar = sys::join(program_folder(), "IHash.jar");
  c.jar = fs::absolute(c.jar).lexically_normal().string();
  c.working_folder = fs::path(c.jar).parent_path().string();
  const std::string seconds = sys::environment_setting("KV_IHASH_SEGUNDOS");
  c.seconds = VAL(seconds) > 0 ? VAL(seconds) : kDefaultSeconds;
  return c;
}

bool hash_tool_jar_present(const HashToolCommand& command) { return exists(command.jar); }

std::vector<std::string> hash_tool_arguments(const HashToolCommand& command,
                                             const std::string& file) {
  return {command.java, "-jar", command.jar, file};
}

HashRun hash_tool_run(const std::string& file, const std::string& companion) {
  HashToolCommand command = hash_tool_command();
  std::vector<std::string> argv = hash_tool_arguments(command, file);
  sys::RunOptions options;
  options.capture = true;
  options.time_limit_seconds = command.seconds;
  std::error_code ec;
  if (fs::is_directory(command.working_folder, ec)) options.working_folder = command.working_folder;
  return HashRun{std::move(command), std::move(argv), companion, std::move(options), std::nullopt};
}

HashRun start_hash_tool(const std::string& file, const std::string& companion) {
  HashRun run = hash_tool_run(file, companion);
  run.start_first_run();
  return run;
}

bool finish_hash_tool(HashRun& run) {
  if (!run.first) run.start_first_run();  // made and never started: it runs now
  // The tool sometimes leaves no companion on its first run: it gets a second one.
  const sys::RunResult& first = run.first->wait();
  const bool made = exists(run.companion);
  log_run(run.argv, first, run.command.seconds, made);
  if (made) return true;
  const sys::RunResult r = sys::run_program(run.argv, run.options);
  const bool second = exists(run.companion);
  log_run(run.argv, r, run.command.seconds, second);
  return second;
}

bool run_hash_tool(const std::string& file, const std::string& companion) {
  HashRun run = start_hash_tool(file, companion);
  return finish_hash_tool(run);
}

}  // namespace kv
