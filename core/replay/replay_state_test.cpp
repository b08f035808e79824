#include "core/replay/replay_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/replay/manifest.h"

namespace kova::replay {
namespace {

TEST(ReplayClock, SpeedClampsAndPositionArithmetic) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::pair<double, double> speeds[] = {{0, 0.25}, {-3, 0.25}, {100, 60}, {inf, 1}, {nan, 1}, {7.5, 7.5}};
  for (auto [in, out] : speeds) EXPECT_EQ(clamp_replay_speed(in), out) << in;

  ReplayClockState c;
  c.set_position(1'000'000, 5'000);
  c.speed = 2;
  EXPECT_EQ(c.current(15'000), 1'020'000);  // 10 s at speed 2
  EXPECT_EQ(c.current(4'000), 1'000'000);   // before the anchor adds nothing
  c.pause(true, 15'000);
  EXPECT_EQ(c.current(99'000), 1'020'000);  // paused: frozen
  c.pause(false, 99'000);
  EXPECT_EQ(c.current(100'000), 1'022'000);  // continues from where it stood
  c.set_speed(0.5, 100'000);
  EXPECT_EQ(c.current(102'000), 1'023'000);

  ReplayClockState huge;
  huge.position_ms = 9e18;
  huge.speed = 60;
  EXPECT_EQ(huge.current(std::numeric_limits<int64_t>::max()), std::numeric_limits<int64_t>::max());
  huge.position_ms = nan;
  EXPECT_EQ(huge.current(0), 0);
}

TEST(ReplayClock, LeadLimit) {
  ReplayClockState c;
  c.set_position(105'000, 0);
  limit_clock_lead(c, false, 100'000, 0, 2'000);
  EXPECT_EQ(c.current(0), 102'000);
  c.set_position(101'500, 0);
  limit_clock_lead(c, false, 100'000, 0, 2'000);
  EXPECT_EQ(c.current(0), 101'500);
  c.set_position(105'000, 0);
  limit_clock_lead(c, true, 100'000, 0, 2'000);  // filling: untouched
  limit_clock_lead(c, false, std::nullopt, 0, 2'000);
  EXPECT_EQ(c.current(0), 105'000);
}

TEST(ReplayState, PublishedRecordAndReplayTime) {
  ReplayShared shared;
  ReplayShared other;
  ReplayState s;
  s.day = "2026-01-16";
  s.position_ms = -1;
  shared.publish(s);
  EXPECT_TRUE(shared.active());
  EXPECT_FALSE(other.active());  // each live side has its own record
  EXPECT_EQ(shared.tape_now_secs(), -1);
  s.position_ms = 1'999;
  shared.publish(s);
  EXPECT_EQ(shared.tape_now_secs(), 1);
  EXPECT_EQ(shared.snapshot(), s);
  shared.publish(std::nullopt);
  EXPECT_FALSE(shared.active());
  EXPECT_FALSE(shared.snapshot());
  EXPECT_GT(shared.tape_now_secs(), 1'700'000'000);
  EXPECT_EQ(shared.tape_clock_us.load(), kNoReplayClock);
  EXPECT_EQ(saturating_us(std::numeric_limits<int64_t>::max() / 10), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(saturating_us(-5), -5'000);
}

TEST(ReplayState, StartPublishesTheInitialStateBeforeSending) {
  auto with = [](std::string day, std::vector<std::string> ms) {
    auto m = std::make_shared<DayManifest>();
    m->day = std::move(day);
    for (auto& hhmm : ms) m->minutes.push_back(Minute{hhmm, "a1", hhmm + "-a1.jsonl.gz"});
    return m;
  };
  struct Case {
    std::shared_ptr<DayManifest> manifest;
    int64_t first, last;
  };
  const int64_t start = 1'768'577'400'000;  // 2026-01-16 15:30 UTC
  const Case cases[] = {
      {with("2026-01-16", {"1430", "1431", "2059"}), 1'768'573'800'000, 1'768'597'200'000},
      {with("2026-01-16", {}), start, start},
      {with("not a day", {"1430"}), start, start},
  };
  ReplayShared shared;
  for (const Case& c : cases) {
    std::optional<ReplayState> seen;
    std::vector<live::LiveControl> sent;
    start_replay(shared, [&](live::LiveControl lc) {
      seen = shared.snapshot();
      sent.push_back(std::move(lc));
    }, replay_start_command(c.manifest, start, 4));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].kind, live::LiveControl::Kind::replay);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->phase, ReplayPhase(PhaseFilling{0, start}));
    EXPECT_EQ(seen->position_ms, start);
    EXPECT_EQ(seen->first_ms, c.first);
    EXPECT_EQ(seen->last_ms, c.last);
    EXPECT_EQ(seen->speed, 4);
    EXPECT_FALSE(seen->paused);
  }
  // Other commands are only sent.
  shared.publish(std::nullopt);
  live::ReplayCommand pause;
  pause.kind = live::ReplayCommand::Kind::pause;
  int sends = 0;
  start_replay(shared, [&](live::LiveControl) { ++sends; }, pause);
  EXPECT_EQ(sends, 1);
  EXPECT_FALSE(shared.snapshot());
}

}  // namespace
}  // namespace kova::replay
