#include "core/market/pane_clock.h"

#include <gtest/gtest.h>

namespace kova {
namespace {

struct PaneClockFixture {
  ManualClock clock;
  std::optional<int64_t> replay;
  std::optional<int64_t> day = 20'000;
  int64_t newest_us = 1'780'000'000'123'999;
  LiveMarkSlot mark{clock};
  PaneClockSources sources() {
    return {[this] { return replay; }, [this] { return mark.recent().has_value(); },
            [this] { return day; }, [this] { return newest_us; }};
  }
};

TEST(PaneClock, FollowsReplayThenTapeThenSystem) {
  PaneClockFixture f;
  f.clock.set_wall_us(1'790'000'000'000'000);
  EXPECT_EQ(pane_now_ms(f.sources(), f.clock), 1'790'000'000'000);
  f.mark.set({});
  EXPECT_EQ(pane_now_ms(f.sources(), f.clock), 1'780'000'000'123);
  f.replay = 1'700'000'000'000;  // a replay wins even with the live stream recent
  EXPECT_EQ(pane_now_ms(f.sources(), f.clock), 1'700'000'000'000);
  f.replay.reset();
  f.day.reset();  // a tape without a day falls back to the system time
  EXPECT_EQ(pane_now_ms(f.sources(), f.clock), 1'790'000'000'000);
  f.clock.set_wall_us(-5'000);
  EXPECT_EQ(pane_now_ms(f.sources(), f.clock), 0);
}

TEST(PaneClock, LiveMarkRecentUpToSixSeconds) {
  PaneClockFixture f;
  f.mark.set({});
  f.clock.advance_ms(5'900);
  EXPECT_TRUE(f.mark.recent());
  EXPECT_EQ(pane_now_ms(f.sources(), f.clock), 1'780'000'000'123);
  f.clock.advance_ms(100);
  EXPECT_FALSE(f.mark.recent());
  EXPECT_TRUE(live_mark_is_recent(10, 5));  // a mark from the future counts
  f.mark.set({});
  f.mark.clear();
  EXPECT_FALSE(f.mark.recent());
}

TEST(PaneClock, TapeDayOpenAndCatchup) {
  PaneClockFixture f;
  EXPECT_TRUE(tape_day_open_ms(f.sources()).has_value());
  f.day.reset();
  EXPECT_FALSE(tape_day_open_ms(f.sources()).has_value());
  using P = CatchupPhase;
  EXPECT_FALSE(day_catchup_running(false, P::asked, P::asked));
  EXPECT_TRUE(day_catchup_running(true, P::waiting_retry, P::idle));
  EXPECT_TRUE(day_catchup_running(true, P::applied, P::on_its_way));
  EXPECT_FALSE(day_catchup_running(true, P::given_up, P::applied));
}

}  // namespace
}  // namespace kova
