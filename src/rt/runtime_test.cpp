// The installed Runtime, the test runtime and the manual clock.
#include "rt/runtime.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace kv
