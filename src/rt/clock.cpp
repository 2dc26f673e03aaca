// The real clock (local wall-clock time, steady ticks) and the manual clock of the tests.
#include "rt/clock.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>
#include <utility>

namespace kv {

namespace {
// Reads the machine's time as a calendar date plus milliseconds since midnight, and offers the
// same pair from stored values or from another clock with its date moved. The wall-clock reading
// and the tick count have different starting points, so a duration has to be taken from two tick
// readings. ShiftedClock owns the clock it wraps and forwards to it, and system_clock_on() builds
// such a pair once its text has passed the checks.
constexpr std::int64_t kDayMs = 24LL * 3600 * 1000;
}

Now SystemClock::now() const {
  // One reading feeds both the calendar fields and the millisecond part, so they describe the same
  // instant.
  const auto t = std::chrono::system_clock::now();
  const std::time_t secs = std::chrono::system_clock::to_time_t(t);
  std::tm local{};
  localtime_r(&secs, &local);
  const auto ms_part =
      std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count() % 1000;
  Now n;
  n.date = make_date(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  n.ms = ((local.tm_hour * 60LL + local.tm_min) * 60 + local.tm_sec) * 1000 + ms_part;
  return n;
}

std::int64_t SystemClock::ticks_ms() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void SystemClock::sleep_ms(std::int64_t ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

ManualClock::ManualClock(Date today, std::int64_t ms) : date_(today), ms_(ms) {}

Now ManualClock::now() const { return Now{date_, ms_}; }

// ticks_ stays as it is, so moving the date or hour does not disturb a timeout being measured.
void ManualClock::set(Date today, std::int64_t ms_since_midnight) {
  date_ = today;
  ms_ = ms_since_midnight;
}

void ManualClock::advance(std::int64_t ms) {
  if (ms <= 0) return;
  ticks_ += ms;
  ms_ += ms;
  // The date takes the whole days before ms_ is cut to the rest: 23:59:59 plus 2000 ms is
  // 86401000, one day and 1000 ms.
  date_ = date_ + static_cast<int>(ms_ / kDayMs);
  ms_ %= kDayMs;
}

// shift_days_ reads base_, so base_ must stay declared first, and base must not be null.
ShiftedClock::ShiftedClock(std::unique_ptr<Clock> base, Date day)
    : base_(std::move(base)), shift_days_(day - base_->today()) {}

Now ShiftedClock::now() const {
  Now n = base_->now();
  n.date = n.date + shift_days_;
  return n;
}

std::unique_ptr<Clock> system_clock_on(std::string_view text) {
  // Only the full "dd/mm/yyyy": a two-digit year would put the day in a century by guess.
  if (text.size() != 10) return nullptr;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool slash = i == 2 || i == 5;
    if (slash ? text[i] != '/' : (text[i] < '0' || text[i] > '9')) return nullptr;
  }
  const Date day = CTOD(text);
  if (day.empty()) return nullptr;
  return std::make_unique<ShiftedClock>(std::make_unique<SystemClock>(), day);
}

std::string time_text(std::int64_t ms_since_midnight) {
  const std::int64_t s = (ms_since_midnight / 1000) % 86400;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", static_cast<int>(s / 3600),
                static_cast<int>(s / 60 % 60), static_cast<int>(s % 60));
  return buf;
}

}  // namespace kv
