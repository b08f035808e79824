#include "testing/fake_clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace kova::testing {
namespace {

using std::chrono::milliseconds;

TEST(FakeClock, HoldsASleeperUntilTimeReachesItsWakeUp) {
  FakeClock clock(1'000'000, 5'000'000'000);
  std::atomic<bool> woke{false};
  std::thread sleeper([&] {
    clock.sleep_ms(30'000);
    woke = true;
  });
  ASSERT_TRUE(clock.wait_for_sleepers(1, milliseconds(10'000)));
  clock.advance_ms(29'999);
  EXPECT_EQ(clock.sleeping(), 1u);  // still one short
  EXPECT_FALSE(woke);
  clock.advance_ms(1);
  sleeper.join();
  EXPECT_TRUE(woke);
  EXPECT_EQ(clock.sleeping(), 0u);
  EXPECT_EQ(clock.monotonic_ms(), 5'000 + 30'000);
  EXPECT_EQ(clock.wall_ms(), 1'000 + 30'000);
  EXPECT_EQ(clock.sleeps(), std::vector<int64_t>{30'000});
}

TEST(FakeClock, AdvancesToTheEarliestWakeAndReleasesForTeardown) {
  FakeClock clock;
  clock.sleep_ms(0);  // returns at once
  std::thread a([&] { clock.sleep_ms(500); });
  std::thread b([&] { clock.sleep_ms(300); });
  ASSERT_TRUE(clock.wait_for_sleepers(2, milliseconds(10'000)));
  EXPECT_EQ(clock.advance_to_next_wake(), 300);
  ASSERT_TRUE(clock.wait_for_sleepers(1, milliseconds(10'000)));
  b.join();
  EXPECT_EQ(clock.sleeping(), 1u);
  clock.set_wall_ms(42);  // the wall clock alone wakes nobody
  EXPECT_EQ(clock.sleeping(), 1u);
  EXPECT_EQ(clock.wall_ms(), 42);
  clock.release_all();
  a.join();
  clock.sleep_ms(1'000'000);  // released: returns at once
  EXPECT_EQ(clock.advance_to_next_wake(), 0);
}

}  // namespace
}  // namespace kova::testing
