// The one object that owns the process state of the program: the variable scopes, the
// clock, the functions registered for expressions, the run-time settings and the
// (non-owning) pointers to the terminal and the work areas that higher layers set.
// Code reaches it through RT(); tests install a fresh one with ScopedRuntime.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

#include "rt/clock.h"
#include "rt/expr.h"
#include "rt/vars.h"

namespace kv::term {
class Terminal;
}
namespace kv::dbf {
class Workspace;
}

namespace kv {

struct RtSettings {
  bool exact = false;                    // SET EXACT: "=" on texts compares whole texts
  int epoch = 1950;                      // SET EPOCH: century of two-digit years typed in dates
  std::filesystem::path program_folder;  // where the program's shared tables live
  std::filesystem::path work_folder;     // where error.log and per-terminal files go
};

class Runtime {
 public:
  explicit Runtime(std::unique_ptr<Clock> clock = std::make_unique<SystemClock>());
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  Clock& clock() { return *clock_; }

  // State that a higher layer keeps for the life of the process (the toolkit's slots and
  // read settings, the catalogue's open tables...): one default-constructed T per Runtime,
  // made on first use and destroyed with the Runtime, so a test's fresh Runtime starts
  // clean.
  template <class T>
  T& state() {
    std::shared_ptr<void>& slot = states_[std::type_index(typeid(T))];
    if (!slot) slot = std::make_shared<T>();
    return *static_cast<T*>(slot.get());
  }

  Variables vars;
  RtSettings settings;
  std::unordered_map<std::string, NativeFunction> functions;  // key: upper-cased name
  term::Terminal* terminal = nullptr;                         // owned and set by the terminal layer
  dbf::Workspace* areas = nullptr;                            // owned and set by the table layer

 private:
  std::unique_ptr<Clock> clock_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> states_;
};

// The current Runtime: the one installed last, or a process default with the real clock.
Runtime& RT();

// Installs a Runtime for its lifetime and restores the previous one afterwards.
class RuntimeInstall {
 public:
  explicit RuntimeInstall(Runtime& rt);
  ~RuntimeInstall();
  RuntimeInstall(const RuntimeInstall&) = delete;
  RuntimeInstall& operator=(const RuntimeInstall&) = delete;

 private:
  Runtime* previous_;
};

// For tests: a fresh Runtime over a manual clock and a new temporary folder (program and
// work folder both point at it), installed while this object lives; the folder is
// removed afterwards.
class ScopedRuntime {
 public:
  explicit ScopedRuntime(Date today = make_date(2024, 3, 15), std::int64_t ms = 10 * 3600 * 1000);
  ~ScopedRuntime();
  ScopedRuntime(const ScopedRuntime&) = delete;
  ScopedRuntime& operator=(const ScopedRuntime&) = delete;

  Runtime& rt() { return rt_; }
  ManualClock& clock() { return *clock_; }
  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
  ManualClock* clock_;
  Runtime rt_;
  RuntimeInstall install_;
};

// Date and time functions of the run-time, read from the current Runtime's clock.
Date DATE();
std::string TIME();  // "hh:mm:ss"
double SECONDS();    // seconds since midnight, with milliseconds

}  // namespace kv
