#include "core/market/pane_freshness.h"

#include <climits>

#include <gtest/gtest.h>

#include "core/market/market_test_support.h"

#include <boost/json.hpp>

#include "core/time/date_text.h"
#include "core/time/market_calendar.h"

namespace kova {
namespace {

constexpr int64_t kNow = 1'800'000'000'000;

SourceState held_at(int64_t age, int64_t interval, SourceKind kind = SourceKind::platform) {
  return {1, kNow - age, interval, kind};
}

TEST(PaneFreshness, StalenessRule) {
  struct Case {
    std::vector<SourceState> sources;
    uint8_t state;
    int64_t age;
  };
  const Case cases[] = {
      {{held_at(1900, 5000)}, 0, 1900},
      {{held_at(2100, 5000)}, 1, 2100},
      {{held_at(7100, 5000)}, 2, 7100},
      {{held_at(2001, 0)}, 2, 2001},
      // A (10 s, 60 s) against B (3 s, 0): B decides and the pane is stale.
      {{held_at(10'000, 60'000, SourceKind::tape), held_at(3000, 0, SourceKind::price)}, 2, 3000},
      {{held_at(100, 0), {0, 0, 0, SourceKind::greeks}, held_at(50'000, 0)}, 3, 0},
      {{}, 255, 0},
      {{held_at(-500, 0)}, 0, 0},
  };
  for (const Case& c : cases) {
    PaneStaleness s = pane_staleness(c.sources, kNow);
    EXPECT_EQ(s.state, c.state) << c.sources.size();
    EXPECT_EQ(s.age_ms, c.age);
  }
  EXPECT_EQ(pane_staleness(cases[4].sources, kNow).kind, SourceKind::price);
}

TEST(PaneFreshness, NeverSentinelIsStaleWithoutAge) {
  std::vector<SourceState> sources = {held_at(100, 0), {1, INT64_MIN, 5000, SourceKind::tape}};
  PaneStaleness s = pane_staleness(sources, kNow);
  EXPECT_EQ(s.state, 2);
  EXPECT_FALSE(s.age_known);
  EXPECT_EQ(s.kind, SourceKind::tape);
  EXPECT_EQ(staleness_badge_text(s, false), "STALE · tape");
  EXPECT_EQ(staleness_badge_text(s, true), "قديم · الشريط");
}

TEST(PaneFreshness, BadgeTexts) {
  PaneStaleness behind{7400, 5000, SourceKind::price, 1, true};
  EXPECT_EQ(staleness_badge_text(behind, false), "EVERY 5 s · 7.4 s · price");
  EXPECT_EQ(staleness_badge_text(behind, true), "كل 5 ث · 7.4 ث · السعر");
  PaneStaleness live{1900, 0, SourceKind::tape, 0, true};
  EXPECT_EQ(staleness_badge_text(live, false), "LIVE · 1.9 s");
  EXPECT_EQ(staleness_badge_text(live, true), "مباشر · 1.9 ث");
  PaneStaleness filling{0, 0, SourceKind::today_so_far, 3, true};
  EXPECT_EQ(staleness_badge_text(filling, false), "FILLING TODAY\u2026");
  EXPECT_EQ(staleness_badge_text(filling, true), "يُملأ اليوم\u2026");
  PaneStaleness waiting{0, 0, SourceKind::chain_snapshot, 3, true};
  EXPECT_EQ(staleness_badge_text(waiting, false), "WAITING · chain snapshot");
  EXPECT_EQ(staleness_badge_text(waiting, true), "بانتظار · لقطة السلسلة");
  // 20:59:59 UTC on a summer day is 16:59 New York.
  EXPECT_EQ(market_closed_last_badge(1'782'939'599'000, false), "Market closed · last at 16:59 NY");
  EXPECT_EQ(market_closed_last_badge(1'782'939'599'000, true), "السوق مغلق · آخرها 16:59");
  EXPECT_EQ(chip_label_upper("GEX", "spx·w", std::nullopt), "GEX SPX·W auto");
}

TEST(PaneFreshness, SecondFeedNote) {
  int64_t half_day = market_test::ny_ms(2026, 11, 27, 13, 30);
  EXPECT_TRUE(source_freshness_note(half_day, std::nullopt).starts_with("ZQF 2 is paused"));
  int64_t open = market_test::ny_ms(2026, 3, 10, 11, 0);
  std::string note = source_freshness_note(open, open - 90'000);
  EXPECT_NE(note.find("its newest data is 90 s old"), std::string::npos);
  EXPECT_NE(note.find("عمرها 90 s"), std::string::npos);
  EXPECT_TRUE(source_freshness_note(open, std::nullopt).starts_with("ZQF 2 is behind: no fresh"));
  // A number in trades_as_of falls back to as_of.
  boost::json::value answer = boost::json::parse(
      R"({"trades_as_of":12,"as_of":"2026-03-10T15:00:00Z"})");
  EXPECT_EQ(second_feed_stamp_ms(answer), 1'773'154'800'000);
  EXPECT_FALSE(second_feed_stamp_ms(boost::json::parse(R"({"as_of":"soon"})")));
}

TEST(PaneFreshness, ReadPaths) {
  EXPECT_TRUE(is_reference_read_path("/api/expirations?symbol=SPX"));
  EXPECT_TRUE(is_reference_read_path("/api/flow?symbol=SPX&session=rth"));
  EXPECT_TRUE(is_reference_read_path("local:gex"));
  EXPECT_FALSE(is_reference_read_path("local:levels/futures?symbol=ES"));
  EXPECT_FALSE(is_reference_read_path("/api/levels?symbol=SPX"));
  EXPECT_EQ(path_list_values("/api/x?a=1&underlyings=spxw%2CQQQ"), "SPX");
  EXPECT_EQ(path_list_values("/api/x?symbol="), std::nullopt);
  EXPECT_EQ(path_list_values("/api/x"), std::nullopt);
}

TEST(PaneFreshness, SourcesOfAPane) {
  PaneSourcesContext ctx;
  ctx.tape_has_day = true;
  ctx.tape_newest_ms = kNow - 100;
  ctx.stream_known = true;
  ctx.stream_ms = kNow - 50;
  ctx.filling = true;
  ctx.greeks = [](std::string_view t) {
    return t == "SPX" ? GreeksHeld{GreeksHeld::device, 1, kNow - 300, 6000} : GreeksHeld{};
  };
  ctx.answer_time = [](std::string_view p) -> std::optional<int64_t> {
    if (p.starts_with("/api/flow")) return kNow - 1000;
    return std::nullopt;
  };
  std::vector<CountedRead> reads = {
      {"core:greeks?symbol=SPX", 0},   {"core:greeks?symbol=NDX", 0},
      {"core:flow?symbol=SPX", 0},     {"core:tquotes?x=1", 0},
      {"/api/flow?symbol=SPX", 5},     {"/api/expirations?symbol=SPX", 60},
      {"/api/iv-tracking/x?symbol=SPX", 5}, {"/api/zqf2/flow?symbol=QQQ", 5},
      {"live:x", 0},
  };
  std::vector<SourceState> got = pane_sources_status(reads, true, ctx);
  ASSERT_EQ(got.size(), 7u);
  EXPECT_EQ(got[0].kind, SourceKind::greeks);
  EXPECT_EQ(got[0].interval_ms, 6000);
  EXPECT_EQ(got[1].kind, SourceKind::chain_snapshot);
  EXPECT_EQ(got[1].held, 0);
  EXPECT_EQ(got[2].kind, SourceKind::tape);
  EXPECT_EQ(got[3].kind, SourceKind::today_so_far);
  EXPECT_EQ(got[4].interval_ms, 5000);
  EXPECT_EQ(got[5].kind, SourceKind::second_feed);
  EXPECT_EQ(got[6].kind, SourceKind::stream);
  std::vector<SourceState> feeds_only = pane_sources_status({}, true, ctx);
  ASSERT_EQ(feeds_only.size(), 1u);
  EXPECT_EQ(feeds_only[0].kind, SourceKind::stream);
  EXPECT_TRUE(pane_sources_status({{"/api/expirations", 60}, {"/api/symbols", 60}}, false, ctx)
                  .empty());
}

TEST(PaneFreshness, ChipByMarket) {
  int64_t saturday = market_test::ny_ms(2026, 3, 14, 12, 0);
  int64_t sunday_evening = market_test::ny_ms(2026, 3, 15, 19, 0);
  std::vector<SourceState> sources = {{1, saturday - 5000, 0, SourceKind::platform},
                                      {0, 0, 0, SourceKind::tape},
                                      {1, saturday - 1000, 0, SourceKind::price}};
  // Gold on a Saturday: closed, newest arrival among held sources.
  PaneChip gold = pane_chip_state("GC", {"/api/flow?symbol=GC"}, sources, false, saturday);
  EXPECT_EQ(gold.market, 2);
  EXPECT_EQ(gold.state, 6);
  EXPECT_EQ(gold.held, 1);
  EXPECT_EQ(gold.last_time, saturday - 1000);
  // On Sunday evening its futures hours are open.
  PaneChip gold_open =
      pane_chip_state("GC", {"/api/flow?symbol=GC"}, sources, false, sunday_evening);
  EXPECT_EQ(gold_open.market, 1);
  // SPX is closed unless it reads levels while ES trades; then the tape and
  // stream kinds do not count.
  EXPECT_EQ(pane_chip_state("SPX", {"/api/flow"}, sources, false, sunday_evening).state, 6);
  PaneChip spx = pane_chip_state("SPX", {"/api/levels?symbol=SPX"},
                                 {{0, 0, 0, SourceKind::tape}, {1, sunday_evening - 100, 0,
                                                                SourceKind::platform_levels}},
                                 false, sunday_evening);
  EXPECT_EQ(spx.market, 1);
  EXPECT_EQ(spx.state, 0);
  EXPECT_EQ(pane_chip_state("SPX", {}, {}, true, sunday_evening).state, 4);
}

}  // namespace
}  // namespace kova
