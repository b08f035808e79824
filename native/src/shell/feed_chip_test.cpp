// The desk chrome's texts, the feed state with its chip, and the market
// strip's chips, over hand-filled chrome facts.
#include <gtest/gtest.h>

#include "native/src/shell/chrome_texts.h"
#include "native/src/shell/feed_chip.h"
#include "native/src/shell/market_strip.h"
#include "native/src/shell/shell_test_support.h"

namespace kova {
namespace {

// 10:00 New York on Wednesday 2026-12-16 (a trading day, standard time).
constexpr int64_t kFeedTen = 1797433200000;
// 13:30 New York on Friday 2026-11-27 (an early-close day).
constexpr int64_t kFeedHalfDay = 1795804200000;

ChromeFacts open_stream_at(int64_t system_ms) {
  ChromeFacts f;
  f.mono_ms = 1'000'000;
  f.system_ms = f.now_ms = system_ms;
  f.stream.state = 2;
  f.stream.last_frame_mono = f.mono_ms - 1000;
  f.stream.feed_flag = 1;
  f.stream.print_age_ms = 0;
  return f;
}

TEST(ChromeTexts, AgesLabelsAndReplayStatus) {
  const std::pair<double, const char*> ages[] = {
      {119.4, "119 s"}, {119.5, "2 min"}, {7199, "119 min"}, {7200, "2 h"}, {-3, "0 s"}};
  for (const auto& [secs, text] : ages) EXPECT_EQ(fmt_age_coarse(secs), text) << secs;

  EXPECT_EQ(alert_kind_label("gexws-news", "NEWS RISK", true), "خطر الأخبار");
  EXPECT_EQ(alert_kind_label("gexws-news", "CPI", true), "أخبار");
  EXPECT_EQ(alert_kind_label("gexws-news", "NEWS RISK", false), "NEWS RISK");
  EXPECT_EQ(alert_kind_label("other", "Custom", true), "Custom");

  // 10:00:05 New York in summer.
  replay::ReplayState s;
  s.position_ms = 1784122200000 + 30 * 60'000 + 5000;
  s.phase = replay::PhaseFilling{0.374, s.position_ms};
  EXPECT_EQ(replay_status_text(s, false), "filling 37% · 10:00:05 NY");
  s.phase = replay::PhasePlaying{};
  s.speed = 5;
  EXPECT_EQ(replay_status_text(s, false), "5x · 10:00:05 NY");
  s.paused = true;
  EXPECT_EQ(replay_status_text(s, true), "متوقفة · 10:00:05 NY");
  s.phase = replay::PhaseEnded{};
  EXPECT_EQ(replay_status_text(s, false), "ended · 10:00:05 NY");
}

TEST(FeedChip, FeedStateByFrameAgePrintsAndHours) {
  ChromeFacts f = open_stream_at(kFeedTen);
  f.stream.last_frame_mono = f.mono_ms - 5900;
  EXPECT_NE(feed_quiet_check(f).kind, FeedState::Offline);
  f.stream.last_frame_mono = f.mono_ms - 6000;
  EXPECT_EQ(feed_quiet_check(f).kind, FeedState::Offline);
  f.stream.last_frame_mono = f.mono_ms + 500;  // ahead of the clock counts as recent
  EXPECT_NE(feed_quiet_check(f).kind, FeedState::Offline);
  f.stream.state = 1;
  EXPECT_EQ(feed_quiet_check(f).kind, FeedState::Offline);

  f = open_stream_at(kFeedTen);
  f.stream.print_age_ms = 31'000;
  EXPECT_EQ(feed_quiet_check(f).kind, FeedState::Delayed);
  f.stream.print_age_ms = 4000;
  f.tape_newest_ms = kFeedTen - 9000;
  EXPECT_EQ(feed_quiet_check(f).kind, FeedState::Live);
  f.tape_newest_ms = kFeedTen - 11'000;
  EXPECT_EQ(feed_quiet_check(f).kind, FeedState::Delayed);
  f.tape_newest_ms = kFeedTen - 86'400'000;  // yesterday's print does not decide
  EXPECT_EQ(feed_quiet_check(f).kind, FeedState::Live);
  f.stream.feed_flag = 0;
  EXPECT_EQ(feed_quiet_check(f).kind, FeedState::Delayed);

  // Outside regular hours the feed is never quiet.
  f = open_stream_at(kFeedHalfDay);
  f.stream.print_age_ms.reset();
  EXPECT_EQ(feed_quiet_check(f).kind, FeedState::Live);

  f.stream.recent = StreamFacts::Recent{5, kFeedTen};
  const FeedState r = feed_quiet_check(f);
  EXPECT_EQ(r.kind, FeedState::Replaying);
  EXPECT_EQ(r.speed, 5);
}

TEST(FeedChip, ConnectionLinesAndDelayTexts) {
  ChromeFacts f = open_stream_at(kFeedTen);
  f.stream.state = 0;
  f.stream.last_end = StreamFacts::End{0, 4429, f.mono_ms - 601'000};
  EXPECT_FALSE(connection_state_line(f, false));
  f.stream.last_end->at_mono = f.mono_ms - 600'000;
  ASSERT_TRUE(connection_state_line(f, false));
  EXPECT_EQ(connection_state_line(f, false)->label, "too many terminals");
  f.stream.last_end = StreamFacts::End{1, 403, f.mono_ms};
  EXPECT_EQ(connection_state_line(f, false)->label, "signed out");
  EXPECT_EQ(connection_state_line(f, true)->label, "خرج");
  f.stream.last_end = StreamFacts::End{0, 4000, f.mono_ms};
  EXPECT_FALSE(connection_state_line(f, false));
  f.stream.last_end = StreamFacts::End{2, 0, f.mono_ms};
  f.stream.state = 2;  // open: no line whatever the last end
  EXPECT_FALSE(connection_state_line(f, false));

  EXPECT_EQ(feed_delay_text(999), "999 ms");
  EXPECT_EQ(feed_delay_text(1000), "1.0 s");
  EXPECT_EQ(feed_delay_text(12'345), "12.3 s");
  f.stream.delay_ms = 999;
  f.stream.delay_updated_mono = f.mono_ms - 10'000;
  EXPECT_FALSE(feed_delay_reading(f));
  f.stream.delay_updated_mono = f.mono_ms - 9'999;
  EXPECT_EQ(feed_delay_reading(f), 999u);
}

SymbolQuote polled_quote(int64_t now, int64_t age, int64_t every) {
  SymbolQuote q;
  q.price = 5000;
  q.state = 1;
  q.update_ms = every;
  q.time = now - age;
  q.source = "options feed";
  return q;
}

TEST(FeedChip, StalePriceChipFaceAndPulse) {
  ChromeFacts f = open_stream_at(kFeedHalfDay);
  f.strip = {"SPX", "NDX"};
  int64_t spx_age = 6500;
  f.quote = [&](std::string_view s) -> std::optional<SymbolQuote> {
    if (s == "SPX") return polled_quote(f.now_ms, spx_age, 5000);
    return std::nullopt;
  };
  EXPECT_FALSE(stalest_strip_price(f));
  spx_age = 7001;
  ASSERT_TRUE(stalest_strip_price(f));
  FeedChipFace face = feed_chip_face(f, false);
  EXPECT_EQ(face.label, "STALE PRICE");
  EXPECT_EQ(face.detail, "SPX 7.0 s");
  EXPECT_EQ(face.hint, "The stream is live, but the SPX price is 7.0 s old (more than 2 s)");

  spx_age = 0;
  f.stream.last_pane_update_mono = f.mono_ms;
  face = feed_chip_face(f, false);
  EXPECT_EQ(face.label, "LIVE");
  EXPECT_FLOAT_EQ(face.dot_diameter, 9);
  f.stream.last_pane_update_mono = f.mono_ms - 450;
  EXPECT_FLOAT_EQ(feed_chip_face(f, false).dot_diameter, 6);
  EXPECT_EQ(feed_chip_face(f, false).hint, "Replay a recorded session");

  f.stream.state = 0;
  f.stream.last_end = StreamFacts::End{2, 0, f.mono_ms};
  face = feed_chip_face(f, true);
  EXPECT_EQ(face.label, "غير متصل");
  EXPECT_EQ(face.detail, "إعادة اتصال");
  EXPECT_EQ(face.hint, "انقطع الاتصال: يُعاد الاتصال");
}

TEST(MarketStrip, ChipFacesByPriceAgeAndSource) {
  EXPECT_EQ(strip_price_text(std::optional(SymbolQuote{.price = 9.99999})), "10.0000");
  EXPECT_EQ(strip_price_text(std::optional(SymbolQuote{.price = 10.0})), "10.00");
  EXPECT_EQ(strip_price_text(std::nullopt), "\u2013");
  EXPECT_EQ(strip_change_text(0), "+0.00%");
  EXPECT_EQ(strip_change_text(-1.5), "-1.50%");

  ChromeFacts f = open_stream_at(kFeedTen);
  SymbolQuote q = polled_quote(f.now_ms, 7900, 6000);
  f.quote = [&](std::string_view) { return std::optional(q); };
  StripChipFace c = strip_chip_face(f, "SPX", false);
  EXPECT_EQ(c.age, "7.9 s");
  EXPECT_EQ(c.age_colour, shell_colors::kMuted);
  EXPECT_EQ(c.trailer, "every 6 s");
  q.time = f.now_ms - 8001;
  c = strip_chip_face(f, "SPX", false);
  EXPECT_EQ(c.age_colour, ui::Color::rgb8(255, 152, 0));
  EXPECT_EQ(c.trailer, "STALE");
  q = polled_quote(f.now_ms, 500, 2000);  // polled too often to count as on schedule
  EXPECT_EQ(strip_chip_face(f, "SPX", false).trailer, "STALE");
  q.time = f.now_ms - 60'000;  // the state badge replaces the age
  c = strip_chip_face(f, "SPX", false);
  EXPECT_NE(c.age, "60 s");
  EXPECT_FALSE(c.trailer);

  q = SymbolQuote{};
  q.price = 100;
  q.time = f.now_ms;
  q.change = -1.5;
  q.change_pct = -1.5;
  q.change_basis = "prior close";
  q.source = "broker";
  c = strip_chip_face(f, "SPX", false);
  EXPECT_EQ(c.change, "-1.50%");
  EXPECT_EQ(c.change_colour, shell_colors::kRed);
  EXPECT_EQ(c.tag, "link");
  EXPECT_TRUE(c.note.ends_with(" · -1.50% vs prior close")) << c.note;

  f.quote = [](std::string_view) { return std::optional<SymbolQuote>(); };
  c = strip_chip_face(f, "SPX", true);
  EXPECT_EQ(c.price, "\u2013");
  EXPECT_EQ(c.note, "لا سعر بعد");
}

TEST(MarketStrip, EditorKeepsEightyCharactersAndReplayShowsTheNote) {
  const std::string typed(81, 'A');
  const ShellMsg m = strip_edit_message(std::string_view(typed));
  EXPECT_EQ(std::get<shell_msg::StripEdit>(m).text->size(), 80u);
  EXPECT_FALSE(std::get<shell_msg::StripEdit>(strip_edit_message(std::nullopt)).text);

  ShellState s = shell_testing::desk_state(false);
  s.chrome.strip = {"SPX", "ES"};
  s.chrome.strip_edit = "SPX";
  s.chrome.replaying = true;
  shell_testing::ViewDriver replay(market_strip(s, false), {900, 40});
  EXPECT_TRUE(replay.text("Prices: not in replay"));
  EXPECT_FALSE(replay.text("SPX"));

  s.chrome.replaying = false;
  s.chrome.strip_edit.reset();
  shell_testing::ViewDriver chips(market_strip(s, false), {900, 40});
  const auto msg = shell_testing::first_msg<shell_msg::StripEdit>(chips.click_text("ES"));
  ASSERT_TRUE(msg);
  EXPECT_EQ(msg->text, "SPX, ES");
}

}  // namespace
}  // namespace kova
