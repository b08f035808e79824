#include "native/src/tools/realtime_gex/body/gex_body.h"
#include "native/src/tools/realtime_gex/body/gex_stores.h"

#include <gtest/gtest.h>

#include "core/levels/levels_answer.h"
#include "native/src/charts/chart_sources.h"
#include "native/src/tools/realtime_gex/reads/gex_reads.h"

namespace kova::tools::realtime_gex {
namespace {

constexpr int64_t kBodyNowMs = 1'736'953'200'000;  // 2025-01-15 15:00 UTC
constexpr std::string_view kBodyLevels = "/api/levels?symbol=SPX&mode=auto";

class GexBodyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sources_.now_ms = [] { return kBodyNowMs; };
    sources_.market_prices = [this](std::string_view) { return prices_; };
  }

  void levels(std::string regime, std::optional<double> net_gex) {
    LevelsAnswer a;
    a.spot = 5800;
    a.source_symbol = "SPX";
    a.price_of = "SPX";
    LevelGroup g;
    g.gamma_flip = 5790;
    g.call_wall = 5850;
    g.put_wall = 5000;
    g.regime = std::move(regime);
    g.net_gex = net_gex;
    a.groups = {g};
    cache_[ReadKey{"realtime-gex", std::string(kBodyLevels)}].model = PaneModel::make(a);
  }
  GexBodyModel model(const PaneParams& params, std::string_view symbol = "SPX",
                     charts::LevelState state = charts::level_state::Show{std::string(kBodyLevels)}) {
    params_ = params;
    ViewCtx ctx;
    ctx.tool_id = "realtime-gex";
    ctx.cache = &cache_;
    ctx.params = &params_;
    ctx.symbol = symbol;
    ctx.chart_sources = &sources_;
    const GexFrameCommon c = gex_frame_common(ctx, stores_);
    return gex_body_model(ctx, state, c);
  }

  ResponseCache cache_;
  GexStores stores_;
  PaneParams params_;
  MarketPrices prices_;
  ChartSources sources_;
};

TEST_F(GexBodyTest, LevelChipsAndTheRegimeBanner) {
  levels("positive", std::nullopt);
  GexBodyModel m = model({});
  EXPECT_EQ(m.bars_caption, "Reading the price bars…");
  ASSERT_EQ(m.program.levels.size(), 2u);
  EXPECT_EQ(m.program.levels[0], (GexLevel{"CW", 5850}));
  EXPECT_EQ(m.program.levels[1], (GexLevel{"GF", 5790}));
  ASSERT_EQ(m.program.edge_chips.size(), 1u);
  EXPECT_EQ(m.program.edge_chips[0].name, "PW");
  EXPECT_EQ(m.program.regime_text, "+γ PINNED  Dealers long gamma · GEX/1% –");
  EXPECT_EQ(m.program.regime_color, ui::Color::rgb8(77, 208, 196));
  // The backdrop switch keeps the banner off the chart, not the regime.
  m = model({{"backdrop", "off"}});
  EXPECT_EQ(m.program.regime_text, "");
  EXPECT_EQ(m.regime, "positive");

  levels("negative", 2.5e9);
  EXPECT_EQ(model({}).program.regime_text, "−γ TRENDING  Dealers short gamma · GEX/1% $2.50B");
  levels("Positive", 2.5e9);
  m = model({});
  EXPECT_EQ(m.program.regime_text, "");
  EXPECT_EQ(m.program.regime_color, ui::Color::rgb8(149, 152, 161));
}

// The pane's alerts go where its chart sources say (the live runtime's ring);
// with no sink there they are dropped.
TEST_F(GexBodyTest, PaneAlertsGoThroughTheChartSources) {
  std::vector<alerts::WorkspaceAlert> posted;
  sources_.post_alert = [&](alerts::WorkspaceAlert a) { posted.push_back(std::move(a)); };
  params_ = {{"lalerts", "on"}, {"lsound", "off"}};
  ViewCtx ctx;
  ctx.tool_id = "realtime-gex";
  ctx.cache = &cache_;
  ctx.params = &params_;
  ctx.symbol = "SPX";
  ctx.chart_sources = &sources_;
  const GexFrameCommon c = gex_frame_common(ctx, stores_);
  const std::vector<LevelLine> lines{{"CW", 5850}};
  (void)gex_flow_alerts(ctx, c, lines, 5840.0);
  (void)gex_flow_alerts(ctx, c, lines, 5860.0);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].rule_id, "gexws-level");
  EXPECT_EQ(posted[0].ticker, "SPX");

  sources_.post_alert = {};
  (void)gex_flow_alerts(ctx, c, lines, 5840.0);  // crosses back down: nowhere to go
  EXPECT_EQ(posted.size(), 1u);
}

TEST(GexBodyReference, LabelByBasisAndTheLastClose) {
  struct Case {
    const char* basis;
    std::optional<double> last_close;
    double price;
    std::optional<std::string> label;
  } cases[] = {
      {"live", 100.01, 100, std::nullopt},  // within 0.01 %
      {"live", 100.02, 100, "now"},         // one more cent
      {"live", std::nullopt, 100, "now"},   // no candles
      {"close", 100, 100, "last close"},
      {"estimate", 100, 100, "est. from the future"},
      {"snapshot", 100, 100, "stale"},
  };
  for (const Case& c : cases) EXPECT_EQ(gex_reference_label(c.basis, c.last_close, c.price), c.label) << c.basis;
}

TEST_F(GexBodyTest, MessagesStandInForTheLevels) {
  GexBodyModel m = model({});
  EXPECT_EQ(m.level_message, "Reading the levels…");
  EXPECT_TRUE(m.program.levels.empty());
  m = model({}, "SPX", charts::level_state::Failed{"No levels for this symbol."});
  EXPECT_EQ(m.level_message, "No levels for this symbol.");
  EXPECT_FALSE(m.level_status);
}

TEST_F(GexBodyTest, IvInputsOnlyForOptionSymbolsAndTheExactSwitch) {
  GexIvTracker tv;
  tv.iv = 18;
  tv.rv_intraday = 12;
  cache_[ReadKey{"realtime-gex", "/api/iv-tracking/tv?symbol=SPX"}].model = PaneModel::make(tv);
  cache_[ReadKey{"realtime-gex", "/api/iv-tracking/tv?symbol=ES"}].model = PaneModel::make(tv);
  GexBodyModel m = model({{"ivflags", "on"}});
  EXPECT_EQ(m.program.iv_rv_ratio, 1.5);
  EXPECT_FALSE(m.program.iv_spike);  // no threshold in the answer
  tv.spike_threshold = 25;
  cache_[ReadKey{"realtime-gex", "/api/iv-tracking/tv?symbol=SPX"}].model = PaneModel::make(tv);
  EXPECT_EQ(model({{"ivflags", "on"}}).program.iv_spike, 25);
  EXPECT_FALSE(model({{"ivflags", "On"}}).program.iv_spike);

  // A futures symbol: candles from the device's prices only, no IV inputs.
  prices_.points = {{kBodyNowMs - 120'000, 6010}, {kBodyNowMs - 60'000, 6012.25}};
  m = model({{"ivflags", "on"}}, "ES", charts::level_state::Failed{"closed"});
  EXPECT_FALSE(m.program.iv_rv_ratio);
  ASSERT_EQ(m.program.candles.size(), 1u);
  EXPECT_EQ(m.program.candles[0].close, 6012.25);
  EXPECT_TRUE(m.bars_caption.starts_with("Candles: ES's live price, collecting bars since")) << m.bars_caption;
}

}  // namespace
}  // namespace kova::tools::realtime_gex
