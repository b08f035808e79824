#include "native/src/planner/replay_picker.h"

#include <gtest/gtest.h>

#include "native/src/app/app_clock.h"

namespace kova {
namespace {

// 2026-01-16 is in New York standard time: midnight is 05:00 UTC.
constexpr int64_t kMidnight = 1'768'539'600'000;
constexpr int64_t kMin = 60'000;

RecordedSession session_until(int64_t first_min, int64_t last_min) {
  return {"2026-01-16", kMidnight + first_min * kMin, kMidnight + last_min * kMin};
}

class ReplayPickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_app_clock(&clock_);
    ReplayHooks& h = hooks_;
    h.replay_playing = [this] { return playing_; };
    h.replay_start = [this](int64_t start, double speed, const RecordedSession&) {
      starts_.emplace_back(start, speed);
    };
    h.replay_control = [this](int kind, double v) { controls_.emplace_back(kind, v); };
  }
  void TearDown() override {
    set_app_clock(nullptr);
  }
  void open_with(std::vector<RecordedSession> list) {
    replay_update(app_, p_, {ReplayMsg::Open{}}, hooks_);
    replay_update(app_, p_, {ReplayMsg::SessionsLoaded{std::move(list)}}, hooks_);
  }
  ManualClock clock_;
  App app_;
  ReplayPicker p_;
  ReplayHooks hooks_;
  bool playing_ = false;
  std::vector<std::pair<int64_t, double>> starts_;
  std::vector<std::pair<int, double>> controls_;
};

TEST_F(ReplayPickerTest, DefaultChoiceIsTheFirstFullDay) {
  EXPECT_EQ(ny_midnight_of_day("2026-01-16"), kMidnight);
  EXPECT_EQ(ny_midnight_of_day("2026-07-16"), 1'784'174'400'000);  // daylight time: 04:00 UTC
  open_with({session_until(570, 959), session_until(570, 960)});
  EXPECT_EQ(p_.index, 1u);
  EXPECT_EQ(p_.minute, 570);  // 569 clamped into the span
}

TEST_F(ReplayPickerTest, MemberChoiceSurvivesShorterLists) {
  std::vector<RecordedSession> five(5, session_until(570, 960));
  open_with(five);
  replay_update(app_, p_, {ReplayMsg::SelectSession{4}}, hooks_);
  EXPECT_TRUE(app_.replay_chosen);
  open_with(std::vector<RecordedSession>(3, session_until(570, 960)));
  EXPECT_EQ(p_.index, 2u);
  replay_update(app_, p_, {ReplayMsg::Close{}}, hooks_);
  open_with(std::vector<RecordedSession>(3, session_until(570, 959)));
  EXPECT_EQ(p_.index, 0u);
}

TEST_F(ReplayPickerTest, MinutesAreClampedToTheSession) {
  open_with({session_until(585, 960)});
  EXPECT_EQ(p_.minute, 585);
  replay_update(app_, p_, {ReplayMsg::SetMinute{1000}}, hooks_);
  replay_update(app_, p_, {ReplayMsg::Start{}}, hooks_);
  ASSERT_EQ(starts_.size(), 1u);
  EXPECT_EQ(starts_[0].first, kMidnight + 960 * kMin);
  EXPECT_EQ(starts_[0].second, 5);
  EXPECT_EQ(app_.tick_deadline.next, app_now() + 900);
}

TEST_F(ReplayPickerTest, SpeedReachesTheLiveThreadOnlyWhilePlaying) {
  open_with({session_until(570, 960)});
  replay_update(app_, p_, {ReplayMsg::SetSpeed{10}}, hooks_);
  EXPECT_EQ(p_.speed, 10);
  EXPECT_TRUE(controls_.empty());
  playing_ = true;
  replay_update(app_, p_, {ReplayMsg::SetSpeed{20}}, hooks_);
  ASSERT_EQ(controls_.size(), 1u);
  EXPECT_EQ(controls_[0], std::make_pair(1, 20.0));
  replay_update(app_, p_, {ReplayMsg::Stop{}}, hooks_);
  EXPECT_EQ(controls_.back().first, 4);
  EXPECT_EQ(p_.state, ReplayPicker::State::closed);
}

TEST_F(ReplayPickerTest, MessageVerbs) {
  EXPECT_TRUE(replay_msg_from(msg::Replay{"select", "3"}));
  EXPECT_FALSE(replay_msg_from(msg::Replay{"select", "-1"}));
  EXPECT_FALSE(replay_msg_from(msg::Replay{"minute", "nan"}));
  EXPECT_FALSE(replay_msg_from(msg::Replay{"loaded", "999"}));
  EXPECT_FALSE(replay_msg_from(msg::Replay{"dance", ""}));
}

// The running program's picker is the one in App: each window's messages
// steer it, and a second App starts closed.
TEST_F(ReplayPickerTest, MessagesSteerThePickerInApp) {
  App app;
  handle_replay_message(app, msg::Replay{"open", ""}, {});
  EXPECT_EQ(app.replay_picker.state, ReplayPicker::State::open);
  EXPECT_EQ(App{}.replay_picker.state, ReplayPicker::State::closed);
  handle_replay_message(app, msg::Replay{"close", ""}, {});
  EXPECT_EQ(app.replay_picker.state, ReplayPicker::State::closed);
}

}  // namespace
}  // namespace kova
