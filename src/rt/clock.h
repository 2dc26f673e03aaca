// The clock behind DATE(), TIME(), SECONDS(), timers and key waits with a timeout.
// The program uses the real clock; tests inject a manual one whose sleep advances the
// virtual time at once, so waits and alarms are tested without waiting.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "rt/date.h"

namespace kv {

struct Now {
  Date date;
  std::int64_t ms = 0;  // milliseconds since midnight
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual Now now() const = 0;
  // Monotonic milliseconds for timeouts (never jumps back, survives midnight).
  virtual std::int64_t ticks_ms() const = 0;
  virtual void sleep_ms(std::int64_t ms) = 0;
  Date today() const { return now().date; }
};

// Local wall-clock time of the machine.
class SystemClock final : public Clock {
 public:
  Now now() const override;
  std::int64_t ticks_ms() const override;
  void sleep_ms(std::int64_t ms) override;
};

// Time that moves only when told: set(), advance() or sleep_ms().
class ManualClock final : public Clock {
 public:
  explicit ManualClock(Date today = make_date(2024, 3, 15), std::int64_t ms = 10 * 3600 * 1000);
  Now now() const override;
  std::int64_t ticks_ms() const override { return ticks_; }
  void sleep_ms(std::int64_t ms) override { advance(ms); }
  void set(Date today, std::int64_t ms_since_midnight);
  void advance(std::int64_t ms);  // rolls over into the next days

 private:
  Date date_;
  std::int64_t ms_;
  std::int64_t ticks_ = 0;
};

// Another clock moved to a chosen day: the days between that day and the other clock's
// date at construction are added to every date it answers, so the time of day and the
// passing of days are the other clock's. Ticks and sleeps are the other clock's own.
// The test builds set the program's clock to a fixed day with it (KV_TEST_TODAY).
class ShiftedClock final : public Clock {
 public:
  ShiftedClock(std::unique_ptr<Clock> base, Date day);
  Now now() const override;
  std::int64_t ticks_ms() const override { return base_->ticks_ms(); }
  void sleep_ms(std::int64_t ms) override { base_->sleep_ms(ms); }

 private:
  std::unique_ptr<Clock> base_;
  int shift_days_;
};

// The system clock shifted to the day written "dd/mm/yyyy" in text, or nullptr when the
// text is not a valid date of that form.
std::unique_ptr<Clock> system_clock_on(std::string_view text);

// "hh:mm:ss" of milliseconds since midnight.
std::string time_text(std::int64_t ms_since_midnight);

}  // namespace kv
