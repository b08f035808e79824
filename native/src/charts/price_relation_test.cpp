#include "native/src/charts/price_relation.h"

#include <gtest/gtest.h>

#include "core/time/date_text.h"
#include "native/src/charts/chart_sources.h"

namespace kova::charts {
namespace {

// New York hh:mm of `day` in ms (EST, UTC-5).
int64_t rel_ny(int64_t day, int hh, int mm) { return (day * 86'400 + hh * 3600 + mm * 60 + 5 * 3600) * 1000; }

struct RelationFixture : ::testing::Test {
  const int64_t fri = days_from_civil(2026, 3, 6);
  int64_t now = rel_ny(fri + 1, 12, 0);  // Saturday noon
  bool stream = false;
  std::optional<int64_t> replay;
  std::map<std::string, SymbolQuote, std::less<>> quotes;
  std::map<std::string, std::vector<chart::PricePoint>, std::less<>> points;

  ChartSources sources;

  void SetUp() override {
    ChartSources& s = sources;
    s.now_ms = [this] { return now; };
    s.live_stream_recent = [this] { return stream; };
    s.replay_position_ms = [this] { return replay; };
    s.quote = [this](std::string_view sym) -> std::optional<SymbolQuote> {
      auto it = quotes.find(sym);
      return it == quotes.end() ? std::nullopt : std::optional<SymbolQuote>(it->second);
    };
    s.market_prices = [this](std::string_view sym) {
      MarketPrices mp;
      if (auto it = points.find(sym); it != points.end()) mp.points = it->second;
      return mp;
    };
  }
  // SPX closed Friday at 6000; ES settled at 6020 and now trades at 6032.
  void friday_close_and_futures() {
    SymbolQuote spx;
    spx.symbol = "SPX";
    spx.price = 6000;
    spx.source = "close";
    spx.state = 2;
    spx.close_date = "2026-03-06";
    spx.time = rel_ny(fri, 16, 0);
    quotes["SPX"] = spx;
    SymbolQuote es;
    es.symbol = "ES";
    es.price = 6032;
    es.source = "futures";
    es.state = 0;
    es.change_basis = "prior settle";
    es.prev_close = 6020;
    es.time = now - 1000;
    quotes["ES"] = es;
  }
};

TEST_F(RelationFixture, AfterHoursWatchedLine) {
  const int64_t start = rel_ny(fri, 16, 0);
  points["SPX"] = {{start, 1}, {start + 60'000, 6001}, {now, 6003}, {now + 1, 9}};
  const std::optional<AfterHoursLine> line = device_level_since_note(&sources, "SPX", start);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->kind, "watched");
  EXPECT_EQ(line->points, (std::vector<chart::PricePoint>{{start + 60'000, 6001}, {now, 6003}}))
      << "the start excluded, now included";
  EXPECT_EQ(line->note_en, "then this device's own level since 16:01 NY (watched here; gaps where it was not)");
  EXPECT_EQ(line->note_ar, "ثم مستوى هذا الجهاز منذ 16:01 بتوقيت نيويورك (رُصد هنا؛ فجوات حيث لم يُرصد)");
  // None while replaying, with the stream fresh, in the session or for a
  // market of its own.
  replay = now;
  EXPECT_FALSE(device_level_since_note(&sources, "SPX", start));
  replay.reset();
  stream = true;
  EXPECT_FALSE(device_level_since_note(&sources, "SPX", start));
  stream = false;
  points["ES"] = points["SPX"];
  EXPECT_FALSE(device_level_since_note(&sources, "ES", start));
  now = rel_ny(fri, 11, 0);
  EXPECT_FALSE(device_level_since_note(&sources, "SPX", rel_ny(fri, 9, 30)));
}

TEST_F(RelationFixture, AfterHoursEstimateFromTheFutures) {
  friday_close_and_futures();
  points["ES"] = {{rel_ny(fri, 17, 0), 6010}, {rel_ny(fri, 18, 30), 6025}};
  points["SPX"] = {{rel_ny(fri, 16, 30), 6001}};
  const std::optional<AfterHoursLine> line =
      device_level_since_note(&sources, "SPX", rel_ny(fri, 16, 0));
  ASSERT_TRUE(line);
  EXPECT_EQ(line->kind, "estimate");
  const double r = 6000.0 / 6020.0;
  ASSERT_EQ(line->points.size(), 2u) << "from 18:00 New York on, and the futures' quote now";
  EXPECT_EQ(line->points[0].t_ms, rel_ny(fri, 18, 30));
  EXPECT_DOUBLE_EQ(line->points[0].price, 6025 * r);
  EXPECT_EQ(line->points[1].t_ms, now);
  EXPECT_DOUBLE_EQ(line->points[1].price, 6032 * r);
  EXPECT_EQ(line->note_en, "then est. from the future since 18:30 NY (ES × the Fri 6 Mar close / settle ratio)");
  EXPECT_EQ(line->note_ar.rfind("ثم مقدَّر من العقد الآجل منذ 18:30 بتوقيت نيويورك (ES × نسبة إغلاق ", 0), 0u);
  // The relation now is the estimate; the ETF inputs carry the close day.
  const std::optional<PriceBasis> rel = family_price_relation_now(&sources, "SPX", now, false);
  ASSERT_TRUE(rel);
  EXPECT_EQ(rel->state, "estimate");
  EXPECT_NEAR(rel->price, 6011.96, 1e-9);
  const PriceRelationInputs in =
      symbol_price_relation_inputs(&sources, "SPX", false, 0, 10.01, now);
  EXPECT_FALSE(in.live);
  EXPECT_TRUE(in.has_close);
  EXPECT_EQ(in.close_price, 6000);
  EXPECT_EQ(in.close_day, fri);
  EXPECT_EQ(in.given_ratio, 10.01);
  const chart::EtfScaleInputs e = etf_scale_inputs(in);
  EXPECT_FALSE(e.live_price);
  EXPECT_EQ(e.close_match, chart::CloseMatch::RthBarOfDay);
  EXPECT_EQ(e.close_day, fri);
}

TEST_F(RelationFixture, LiveInputsFollowTheStream) {
  SymbolQuote q;
  q.price = 6100;
  q.state = 0;
  q.source = "reference";
  q.time = now;
  quotes["SPX"] = q;
  PriceRelationInputs in =
      symbol_price_relation_inputs(&sources, "SPX", false, 0, std::nullopt, now);
  EXPECT_TRUE(in.live);
  EXPECT_EQ(in.price, 6100);
  EXPECT_FALSE(in.has_close);
  // While replaying the stream counts as fresh: never live, even with a fallback.
  replay = now;
  in = symbol_price_relation_inputs(&sources, "SPX", true, 6050, std::nullopt, now);
  EXPECT_FALSE(in.live);
  EXPECT_EQ(in.price, 6050);
  replay.reset();
  quotes.clear();
  in = symbol_price_relation_inputs(&sources, "SPX", true, 6050, std::nullopt, now);
  EXPECT_TRUE(in.live) << "the fallback stands in";
  EXPECT_EQ(etf_scale_inputs(in).live_price, 6050);
}

}  // namespace
}  // namespace kova::charts
