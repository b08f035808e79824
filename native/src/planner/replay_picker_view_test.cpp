#include "native/src/planner/replay_picker_view.h"

#include <gtest/gtest.h>

#include "toolkit/theme/theme.h"
#include "toolkit/widget/user_interface.h"

namespace kova {
namespace {

std::vector<ReplayCardMsg> card_click(ReplayCardElement view, ui::Size size, ui::Point at) {
  ui::theme_for_look(ui::Look{});
  ui::Renderer r;
  ui::UserInterface<ReplayCardMsg> ui(size);
  ui.rebuild(std::move(view), r);
  ui::MemoryClipboard clip;
  std::vector<ReplayCardMsg> out;
  const ui::Event events[] = {ui::event::CursorMoved{at},
                              ui::event::ButtonPressed{ui::MouseButton::Left},
                              ui::event::ButtonReleased{ui::MouseButton::Left}};
  ui.update(events, ui::Cursor::unavailable(), r, clip, out);
  return out;
}

// 2026-03-09: New York midnight is 04:00 UTC (daylight time from the 8th).
constexpr int64_t kViewMidnight = 1'773'028'800'000;

RecordedSession view_session(int64_t first_min, int64_t last_min, uint64_t rows = 1'234'567) {
  RecordedSession s;
  s.day = "2026-03-09";
  s.first_ms = kViewMidnight + first_min * 60'000;
  s.last_ms = kViewMidnight + last_min * 60'000;
  s.rows = rows;
  return s;
}

TEST(ReplayTimeline, MarksTable) {
  // 09:30 to 16:00 over 400 px.
  auto m = replay_timeline_marks({570, 960}, 400);
  ASSERT_EQ(m.size(), 27u);
  EXPECT_FLOAT_EQ(m.front().x, 7);
  EXPECT_FLOAT_EQ(m.back().x, 393);
  EXPECT_EQ(m.front().minute, 570);
  EXPECT_FALSE(m.front().hour);
  std::vector<std::string> labels;
  for (const auto& k : m)
    if (k.hour) labels.push_back(k.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"10", "11", "12", "13", "14", "15", "16"}));
  // A whole day: every quarter hour, no labels.
  m = replay_timeline_marks({0, 1440}, 800);
  EXPECT_EQ(m.size(), 97u);
  for (const auto& k : m) EXPECT_TRUE(k.label.empty());
  // An empty range becomes one minute: only 600, at the margin, labelled.
  m = replay_timeline_marks({600, 600}, 300);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_FLOAT_EQ(m[0].x, 7);
  EXPECT_EQ(m[0].label, "10");
  // 14 px wide: every tick at 7.
  for (const auto& k : replay_timeline_marks({570, 960}, 14)) EXPECT_FLOAT_EQ(k.x, 7);
  // Hours past midnight wrap: 24:00 and 25:00 read 00 and 01.
  m = replay_timeline_marks({1380, 1500}, 300);
  EXPECT_EQ(m[4].label, "00");
  EXPECT_EQ(m.back().label, "01");
}

TEST(ReplayTimeline, DrawsIntoAFrame) {
  ui::Renderer r;
  ui::Geometry g = draw_replay_timeline({570, 960}, r, {400, 22});
  ASSERT_TRUE(g.primitives);
  EXPECT_EQ(g.primitives->size(), 27u);
  ASSERT_EQ(g.texts.size(), 7u);
  EXPECT_EQ(g.texts[0].position.y, 9);
  EXPECT_EQ(g.texts[0].color, ui::Color::rgb8(149, 152, 161));
  g = draw_replay_timeline({570, 960}, r, {0.5f, 22});
  EXPECT_TRUE(!g.primitives || g.primitives->empty());
  EXPECT_TRUE(g.texts.empty());
}

TEST(ReplayCard, MinuteTextsAndSpans) {
  EXPECT_EQ(fmt_minute_of_day(569), "09:29");
  EXPECT_EQ(fmt_minute_of_day(1440 + 61.4), "01:01");
  EXPECT_EQ(fmt_minute_of_day(-1), "23:59");
  EXPECT_EQ(ny_minute_span("2026-03-09", kViewMidnight + 240 * 60'000, kViewMidnight + 1200 * 60'000),
            (std::pair<int64_t, int64_t>{240, 1200}));
  // Same minute: a one-minute span.
  EXPECT_EQ(ny_minute_span("2026-03-09", kViewMidnight + 600 * 60'000 + 5, kViewMidnight + 600 * 60'000 + 9),
            (std::pair<int64_t, int64_t>{600, 601}));
  // 2026-03-08 (the switch day) starts at 05:00 UTC.
  EXPECT_EQ(ny_midnight_of_day("2026-03-08"), kViewMidnight - 86'400'000 + 3'600'000);
}

TEST(ReplayCard, DaysNotesAndCaptionsInBothLanguages) {
  ReplayPicker p;
  p.state = ReplayPicker::State::open;
  struct Case {
    std::variant<ReplayPicker::Loading, std::vector<RecordedSession>, std::string> sessions;
    const char* en;
    const char* ar;
  };
  const Case cases[] = {
      {ReplayPicker::Loading{}, "Looking for recorded sessions…", "جارٍ البحث عن الجلسات المسجّلة…"},
      {std::string("401"), "Your session is being renewed; open this again in a moment.",
       "يجري تجديد جلستك؛ افتح هذا مرة أخرى بعد قليل."},
      {std::string("the server is busy"), "the server is busy", "the server is busy"},
      {std::vector<RecordedSession>{}, "No recorded session is kept on the platform right now.",
       "لا توجد جلسة مسجّلة محفوظة على المنصة الآن."},
  };
  for (const Case& c : cases) {
    p.sessions = c.sessions;
    EXPECT_EQ(replay_days_note(p, false), c.en);
    EXPECT_EQ(replay_days_note(p, true), c.ar);
  }
  p.sessions = std::vector<RecordedSession>{view_session(240, 1200)};
  EXPECT_FALSE(replay_days_note(p, false));
  EXPECT_EQ(replay_day_caption(view_session(240, 1200), false), "1,234,567 prints · 04:00–20:00 NY");
  EXPECT_EQ(replay_day_caption(view_session(240, 1200), true),
            "1,234,567 صفقة · 04:00–20:00 نيويورك");
}

TEST(ReplayCard, StateLines) {
  replay::ReplayState s;
  s.day = "2026-03-09";
  // 10:31:07 New York.
  s.phase = replay::PhaseFilling{0.456, kViewMidnight + (10 * 3600 + 31 * 60 + 7) * 1000};
  s.missing_minutes = 3;
  EXPECT_EQ(replay_state_line(s, false),
            "Filling the tape up to 10:31:07 NY · 46% · 3 minute(s) could not be loaded");
  EXPECT_EQ(replay_state_line(s, true), "يُحمَّل الشريط حتى 10:31:07 · 46% · 3 دقيقة لم تُحمَّل");
  s.missing_minutes = 0;
  s.phase = replay::PhasePlaying{};
  s.paused = true;
  EXPECT_EQ(replay_state_line(s, false), "Paused.");
  EXPECT_EQ(replay_state_line(s, true), "متوقفة مؤقتاً.");
  s.paused = false;
  EXPECT_EQ(replay_state_line(s, false),
            "Playing: every pane, alert and agent answer sees this session.");
  s.phase = replay::PhaseWaiting{};
  EXPECT_EQ(replay_state_line(s, false), "Waiting for the next minute of the recording…");
  s.phase = replay::PhaseEnded{};
  EXPECT_EQ(replay_state_line(s, true), "انتهى التسجيل.");
  s.position_ms = kViewMidnight + 3600'000 * 12;
  EXPECT_EQ(replay_status_text(s, false), "ended · 12:00:00 NY");
  s.phase = replay::PhaseFailed{"403"};
  EXPECT_EQ(replay_state_line(s, false), "403");
}

TEST(ReplayCard, SpeedButtonsSendTheirSpeed) {
  for (int i = 0; i < 5; ++i) {
    auto msgs = card_click(speed_buttons(7), {300, 26}, {i * 48.0f + 22, 13});
    ASSERT_EQ(msgs.size(), 1u) << i;
    ASSERT_TRUE(msgs[0]);
    const auto* set = std::get_if<ReplayMsg::SetSpeed>(&msgs[0]->kind);
    ASSERT_NE(set, nullptr);
    constexpr double kSpeeds[] = {1, 2, 5, 10, 20};
    EXPECT_EQ(set->speed, kSpeeds[i]);
  }
}

TEST(ReplayCard, LayerClosesAndCardSwallowsPresses) {
  ReplayPicker p;
  EXPECT_FALSE(replay_picker_view(p, std::nullopt, false));
  p.state = ReplayPicker::State::open;
  p.sessions = std::vector<RecordedSession>{view_session(240, 1200)};
  const ui::Size win{1400, 900};
  // Left to right: the card stands at the right, 180 px in; a press beside it closes.
  auto outside = card_click(*replay_picker_view(p, std::nullopt, false), win, {100, 100});
  ASSERT_EQ(outside.size(), 1u);
  ASSERT_TRUE(outside[0]);
  EXPECT_TRUE(std::holds_alternative<ReplayMsg::Close>(outside[0]->kind));
  auto on_card = card_click(*replay_picker_view(p, std::nullopt, false), win, {1400 - 180 - 10, 60});
  ASSERT_EQ(on_card.size(), 1u);
  EXPECT_FALSE(on_card[0]);  // the no-op
  // Arabic: the card stands at the left.
  auto ar = card_click(*replay_picker_view(p, std::nullopt, true), win, {190, 60});
  ASSERT_EQ(ar.size(), 1u);
  EXPECT_FALSE(ar[0]);

  // A running replay shows the steering view; its pause button sends the opposite.
  replay::ReplayState s;
  s.day = "2026-03-09";
  s.phase = replay::PhasePlaying{};
  s.paused = true;
  s.first_ms = kViewMidnight + 240 * 60'000;
  s.last_ms = kViewMidnight + 1200 * 60'000;
  s.position_ms = kViewMidnight + 600 * 60'000;
  bool found = false;
  // Scan the button row for the pause button (44 px wide, between the −1m and +1m).
  for (float y = 48 + 16 + 26; y < 48 + 16 + 200 && !found; y += 4) {
    const float x = 1400 - 180 - 460 + 16 + 54 + 6 + 54 + 6 + 22;
    for (const auto& m : card_click(*replay_picker_view(p, s, false), win, {x, y}))
      if (m)
        if (auto* pause = std::get_if<ReplayMsg::Pause>(&m->kind)) {
          EXPECT_FALSE(pause->paused);
          found = true;
        }
  }
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace kova
