// The current Runtime and its installation: the only mutable process-wide state of the
// program is the pointer to the installed Runtime. Also the test runtime over a manual
// clock and a temporary folder, and the DATE/TIME/SECONDS functions.
#include "rt/runtime.h"

#include <cstdlib>
#include <system_error>

namespace kv {
namespace {

Runtime* g_current = nullptr;

Runtime& process_default() {
  static Runtime rt;
  return rt;
}

std::filesystem::path make_temp_folder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kv-rt-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr)
    throw RtError("Não foi possível criar a pasta temporária " + pattern);
  return pattern;
}

}  // namespace

Runtime::Runtime(std::unique_ptr<Clock> clock) : clock_(std::move(clock)) {
  if (!clock_) throw RtError("Runtime sem relógio");
}

Runtime& RT() { return g_current ? *g_current : process_default(); }

RuntimeInstall::RuntimeInstall(Runtime& rt) : previous_(g_current) { g_current = &rt; }
RuntimeInstall::~RuntimeInstall() { g_current = previous_; }

ScopedRuntime::ScopedRuntime(Date today, std::int64_t ms)
    : folder_(make_temp_folder()),
      clock_(nullptr),
      rt_(std::make_unique<ManualClock>(today, ms)),
      install_(rt_) {
  clock_ = static_cast<ManualClock*>(&rt_.clock());
  rt_.settings.program_folder = folder_;
  rt_.settings.work_folder = folder_;
}

ScopedRuntime::~ScopedRuntime() {
  std::error_code ec;  // a folder that cannot be removed is left behind in /tmp
  std::filesystem::remove_all(folder_, ec);
}

Date DATE() { return RT().clock().today(); }
std::string TIME() { return time_text(RT().clock().now().ms); }
double SECONDS() { return static_cast<double>(RT().clock().now().ms) / 1000.0; }

}  // namespace kv
