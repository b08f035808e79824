#include "platform/clock.h"

#include <gtest/gtest.h>

namespace kova {
namespace {

TEST(Clock, SystemClockIsSaneAndMonotonic) {
  Clock& c = system_clock();
  const int64_t us = c.wall_us();
  EXPECT_GT(us, int64_t{1'700'000'000'000'000});  // after 2023
  EXPECT_NEAR(static_cast<double>(c.wall_ms()), static_cast<double>(us / 1000), 1000.0);
  int64_t last = c.monotonic_ns();
  for (int i = 0; i < 1000; ++i) {
    int64_t now = c.monotonic_ns();
    ASSERT_GE(now, last);
    last = now;
  }
  c.sleep_ms(0);
  c.sleep_ms(-5);
}

TEST(Clock, ManualClockMovesOnlyWhenTold) {
  ManualClock c(1'767'225'600'123'456, 5'000'000);
  EXPECT_EQ(c.wall_ms(), 1'767'225'600'123);
  EXPECT_EQ(c.monotonic_ms(), 5);

  c.sleep_ms(800);
  c.sleep_ms(0);
  EXPECT_EQ(c.sleeps(), (std::vector<int64_t>{800, 0}));
  EXPECT_EQ(c.wall_ms(), 1'767'225'600'923);
  EXPECT_EQ(c.monotonic_ns(), 805'000'000);

  // Setting the wall clock back leaves the monotonic clock alone.
  c.set_wall_ms(1000);
  c.advance_us(1500);
  EXPECT_EQ(c.wall_us(), 1'001'500);
  EXPECT_EQ(c.monotonic_ns(), 806'500'000);

  // Milliseconds round down, also before 1970.
  c.set_wall_us(-1);
  EXPECT_EQ(c.wall_ms(), -1);
  c.set_wall_us(-1000);
  EXPECT_EQ(c.wall_ms(), -1);
}

}  // namespace
}  // namespace kova
