// The installed Runtime, the test runtime and the manual clock.
#include "rt/runtime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace kv {
namespace {

TEST(Runtime, ScopedRuntimeInstallsAndRestores) {
  Runtime* outer = &RT();
  std::filesystem::path folder;
  {
    ScopedRuntime a(make_date(2024, 5, 31), 23 * 3600 * 1000 + 59 * 60 * 1000 + 59 * 1000);
    folder = a.folder();
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(&RT(), &a.rt());
    RT().vars.assign("X", Value(1));
    {
      ScopedRuntime b;
      EXPECT_EQ(&RT(), &b.rt());
      EXPECT_FALSE(RT().vars.exists("X"));
    }
    EXPECT_EQ(&RT(), &a.rt());
    EXPECT_EQ(DATE(), make_date(2024, 5, 31));
    EXPECT_EQ(TIME(), "23:59:59");
    a.clock().sleep_ms(1500);  // crosses midnight at once
    EXPECT_EQ(DATE(), make_date(2024, 6, 1));
    EXPECT_EQ(TIME(), "00:00:00");
    EXPECT_DOUBLE_EQ(SECONDS(), 0.5);
    EXPECT_EQ(a.clock().ticks_ms(), 1500);
  }
  EXPECT_EQ(&RT(), outer);
  EXPECT_FALSE(std::filesystem::exists(folder));
}

struct LayerState {
  int opened = 0;
};

TEST(Runtime, LayerStateBelongsToItsRuntime) {
  ScopedRuntime a;
  RT().state<LayerState>().opened = 3;
  EXPECT_EQ(RT().state<LayerState>().opened, 3);
  {
    ScopedRuntime b;
    EXPECT_EQ(RT().state<LayerState>().opened, 0);
  }
  EXPECT_EQ(RT().state<LayerState>().opened, 3);
}

TEST(Clock, TimeText) {
  EXPECT_EQ(time_text(0), "00:00:00");
  EXPECT_EQ(time_text((13 * 3600 + 5 * 60 + 9) * 1000 + 999), "13:05:09");
}

TEST(Clock, RealClockGivesAValidDate) {
  SystemClock c;
  const Now n = c.now();
  EXPECT_FALSE(n.date.empty());
  EXPECT_GE(n.ms, 0);
  EXPECT_LT(n.ms, 24LL * 3600 * 1000);
  const auto t0 = c.ticks_ms();
  EXPECT_GE(c.ticks_ms(), t0);
}

// A day of the filing season over a base clock the test moves: the day is the chosen one,
// the time of day and the passing of days the base's.
TEST(Clock, ShiftedClockKeepsTimeOfDayAndFollowsTheBase) {
  struct Case {
    Date base, day;
  };
  const std::int64_t at = (14 * 3600 + 30 * 60 + 15) * 1000 + 250;  // 14:30:15.250
  const Case cases[] = {
      {make_date(2026, 12, 18), make_date(2024, 4, 15)},  // back, across years
      {make_date(2023, 1, 10), make_date(2024, 5, 31)},   // forward
      {make_date(2024, 4, 15), make_date(2024, 4, 15)},   // the same day
  };
  for (const Case& c : cases) {
    auto base = std::make_unique<ManualClock>(c.base, at);
    ManualClock* moved = base.get();
    ShiftedClock clock(std::move(base), c.day);
    EXPECT_EQ(clock.today(), c.day) << DTOC(c.base);
    EXPECT_EQ(clock.now().ms, at);
    // Ten hours later the base is past midnight, and so is the shifted day.
    clock.sleep_ms(10LL * 3600 * 1000);
    EXPECT_EQ(moved->today(), c.base + 1);
    EXPECT_EQ(clock.today(), c.day + 1) << DTOC(c.base);
    EXPECT_EQ(clock.now().ms, at - 14LL * 3600 * 1000);
    EXPECT_EQ(clock.ticks_ms(), moved->ticks_ms());
  }
  // Across the end of February of a leap year.
  auto base = std::make_unique<ManualClock>(make_date(2030, 6, 1), 23LL * 3600 * 1000);
  ManualClock* moved = base.get();
  ShiftedClock clock(std::move(base), make_date(2024, 2, 28));
  moved->advance(2LL * 3600 * 1000);
  EXPECT_EQ(clock.today(), make_date(2024, 2, 29));
}

TEST(Clock, SystemClockOnAChosenDay) {
  const auto clock = system_clock_on("15/04/2024");
  ASSERT_NE(clock, nullptr);
  // Midnight may pass between the start and the reading.
  const Date today = clock->today();
  EXPECT_TRUE(today == make_date(2024, 4, 15) || today == make_date(2024, 4, 16)) << DTOC(today);
  // The time of day is the machine's (the two readings may straddle midnight).
  const std::int64_t gap = std::llabs(clock->now().ms - SystemClock().now().ms);
  EXPECT_TRUE(gap < 2000 || gap > 24LL * 3600 * 1000 - 2000) << gap;
  // Anything but a valid full date is refused, never taken as another day.
  for (const char* wrong : {"", "15/04/24", "31/02/2024", "15-04-2024", " 5/04/2024", "15/04/2024 ",
                            "aa/bb/cccc", "00/00/0000"})
    EXPECT_EQ(system_clock_on(wrong), nullptr) << '"' << wrong << '"';
}

// The installed Runtime answers DATE() from its clock.
TEST(Clock, RuntimeOverAShiftedClockAnswersTheDay) {
  Runtime rt(
      std::make_unique<ShiftedClock>(std::make_unique<ManualClock>(), make_date(2024, 4, 15)));
  RuntimeInstall installed(rt);
  EXPECT_EQ(DATE(), make_date(2024, 4, 15));
  EXPECT_EQ(TIME(), "10:00:00");
}

}  // namespace
}  // namespace kv
