// The way out after an unexpected error: a light call-context stack that important
// procedures push (so error.log can say where the program was), the hook through which
// the storage layer closes every table, and the handler that the program's top level
// calls for an error nobody caught: error.log, tables closed, terminal restored; and the
// viewer that opens error.log and the sources of its call stack in an editor.
#pragma once

#include <exception>
#include <functional>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "rt/value.h"
#include "toolkit/uistate.h"

namespace kv {

// Marks a procedure for as long as it runs:
//   CallContext here("SALVATUDO");
// When an exception leaves the procedure, the frame is remembered for error.log.
class CallContext {
 public:
  explicit CallContext(std::string_view procedure,
                       std::source_location where = std::source_location::current());
  ~CallContext();
  CallContext(const CallContext&) = delete;
  CallContext& operator=(const CallContext&) = delete;

 private:
  int exceptions_;
  std::size_t depth_;
};

// The call stack, innermost first, from the given level (1 = the innermost procedure):
// the frames still running, preceded by those an exception in flight has just left.
std::vector<CallFrame> STACKLIST(int level = 1);

// A run-time error of the library with its subsystem, code and operation, as the
// system's error object carries them; what() is the description.
class BaseError : public RtError {
 public:
  BaseError(std::string subsystem, int code, std::string description, std::string operation)
      : RtError(description),
        subsystem_(std::move(subsystem)),
        code_(code),
        operation_(std::move(operation)) {}
  const std::string& subsystem() const { return subsystem_; }
  int code() const { return code_; }
  const std::string& operation() const { return operation_; }

 private:
  std::string subsystem_;
  int code_;
  std::string operation_;
};

// The storage layer registers how every open table is closed.
void set_close_tables_hook(std::function<void()> close_tables);
// Closes every table through the hook (nothing when none is registered).
void close_all_tables();

// What the top level does with an error nobody caught: appends the report to "error.log"
// in the work folder (what failed, where, the call stack), closes the tables and restores
// the terminal. Returns the path of error.log, or "" when it could not be written.
std::string unexpected_error(const std::exception& error);
std::string unexpected_error(std::string_view what);

// The report unexpected_error writes, for a given error text.
std::string error_report(std::string_view what, const std::exception* error);

// The error-log viewer (Ctrl-O). The editor is the environment variable UI_EDITOR (default:
// the first of "editor", "nano", "vi" found on PATH), a command line whose "$" starts the
// flag that asks for a line number: "nano $+" opens a source at its line as
// "nano +120 file". Every source file of the call stack found in the folders of
// UI_PATHSOURCE (";"-separated, default ".\") is opened, then error.log of the work folder
// when it exists; without it a box says there is no log.
void VIEWERRORLOG();

}  // namespace kv
