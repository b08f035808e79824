#include "native/src/update/housekeeping.h"

#include <gtest/gtest.h>

#include "core/base/base64.h"
#include "native/src/app/app_clock.h"
#include "native/src/planner/test_tool.h"
#include "native/src/planner/read_planner.h"
#include "native/src/update/services.h"

namespace kova {
namespace {

const TestTool kTool{"gamma-levels", "gamma", "Gamma Levels", true};

class UpkeepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_app_clock(&clock_);
    ReadServices& rh = services_.reads;
    rh.reads_with_answers = [](const ToolRef&, const ReadParams&,
                               const ResponseCache&) {
      return std::vector<ReadRequest>{{"/api/levels", 60}};
    };
    app_.member_email = "a@b.co";
    app_.refresh_token = "ref";
    app_.notice_accepted = true;
    app_.windows[1].panes[1].tool = ToolRef{&kTool};
  }
  void TearDown() override {
    set_app_clock(nullptr);
  }
  static std::string token_expiring_at(int64_t exp) {
    return "h." +
           base64_encode("{\"exp\":" + std::to_string(exp) + "}", Base64Alphabet::url,
                         Base64Padding::without) +
           ".s";
  }
  ManualClock clock_{1'767'225'600'000'000};  // 2026-01-01 00:00 UTC
  App app_;
  Services services_;
};

TEST_F(UpkeepTest, RenewalEndsTheTick) {
  const int64_t now_s = clock_.wall_ms() / 1000;
  app_.access_token = token_expiring_at(now_s + 3600);
  Task plain = handle_housekeeping_tick(app_, services_);
  EXPECT_EQ(plain.items.size(), 1u);  // the planner's read
  EXPECT_FALSE(app_.refreshing);
  app_.response_cache.clear();
  app_.access_token = token_expiring_at(now_s + 899);
  Task renewing = handle_housekeeping_tick(app_, services_);
  EXPECT_TRUE(app_.refreshing);
  ASSERT_EQ(renewing.items.size(), 1u);  // the renewal job alone: no reads
  EXPECT_TRUE(app_.response_cache.empty());
}

TEST_F(UpkeepTest, SessionDayCheckNudgesAQuietFeedOncePerTenSeconds) {
  app_.access_token = "a.b.c";
  bool open = true;
  bool recent = false;
  std::optional<int64_t> last_print = clock_.wall_ms() - 8'000;
  UpkeepHooks& h = services_.upkeep;
  h.market_open = [&](int64_t) { return open; };
  h.tape_last_print_ms = [&] { return last_print; };
  h.live_stream_recent = [&] { return recent; };

  EXPECT_EQ(session_day_check(app_, services_).items.size(), 1u);
  ASSERT_TRUE(app_.stream_nudge_at);
  const Instant first = *app_.stream_nudge_at;
  clock_.advance_ms(5'000);
  app_.response_cache.clear();
  EXPECT_EQ(session_day_check(app_, services_).items.size(), 1u);  // re-planned, not nudged again
  EXPECT_EQ(*app_.stream_nudge_at, first);
  clock_.advance_ms(5'001);
  session_day_check(app_, services_);
  EXPECT_NE(*app_.stream_nudge_at, first);

  recent = true;
  EXPECT_TRUE(session_day_check(app_, services_).empty());
  recent = false;
  open = false;  // a closed market never nudges
  const Instant last = *app_.stream_nudge_at;
  clock_.advance_ms(60'000);
  EXPECT_TRUE(session_day_check(app_, services_).empty());
  EXPECT_EQ(*app_.stream_nudge_at, last);
  open = true;
  last_print = clock_.wall_ms() - 2 * 86'400'000;  // the tape holds an older day
  EXPECT_TRUE(session_day_check(app_, services_).empty());
}

TEST_F(UpkeepTest, LiveEventsPlanReadsAndSetTheTickDeadline) {
  app_.access_token = "a.b.c";
  // A changed tape, day summary, market snapshot or pushed document: the
  // reads are planned again and the next tick comes sooner.
  for (LiveEvent::Kind kind : {LiveEvent::Kind::tape_changed, LiveEvent::Kind::day_summary_changed,
                               LiveEvent::Kind::market_changed, LiveEvent::Kind::push_changed}) {
    app_.tick_deadline.next = 0;
    app_.response_cache.clear();  // the read is not in flight from the kind before
    EXPECT_EQ(handle_live_event(app_, LiveEvent{.kind = kind}, services_).items.size(), 1u)
        << static_cast<int>(kind);
    EXPECT_EQ(app_.tick_deadline.next, app_now() + 900) << static_cast<int>(kind);
  }
  EXPECT_TRUE(handle_live_event(app_, LiveEvent{.kind = LiveEvent::Kind::wake}, services_).empty());
  handle_live_event(app_, LiveEvent{.kind = LiveEvent::Kind::connection, .state = 2}, services_);
  EXPECT_EQ(app_.live_state, 2);
}

}  // namespace
}  // namespace kova
