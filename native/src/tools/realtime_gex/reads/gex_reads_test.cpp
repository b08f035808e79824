#include "native/src/tools/realtime_gex/reads/gex_reads.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "core/json/json.h"
#include "core/time/date_text.h"
#include "native/src/charts/level_road.h"
#include "native/src/tools/realtime_gex/answers/gex_answers.h"
#include "native/src/tools/realtime_gex/model/gex_chain.h"

namespace kova::tools::realtime_gex {
namespace {

// 2025-01-15 15:00 UTC (10:00 New York, standard time).
constexpr int64_t kPlanWall = 1'736'953'200;

struct PlanFixture {
  ResponseCache cache;
  PaneParams params;
  GexClocks clocks{kPlanWall, kPlanWall * 1000, std::nullopt};

  std::vector<ReadRequest> plan(std::string_view symbol) {
    return realtime_gex_reads_with_answers(ReadParams{symbol, &params}, Answers{kGexToolId, &cache}, clocks);
  }
  template <class T>
  void hold(const std::string& path, T model) {
    cache[ReadKey{std::string(kGexToolId), path}].model = PaneModel::make(std::move(model));
  }
  void hold_levels(std::string_view symbol, std::string_view json) {
    const auto lr = charts::level_requests_for_pane(symbol, params, false, Answers{kGexToolId, &cache}, clocks.now_ms,
                                                    nullptr);
    const std::string p(*charts::level_state_path(lr.state));
    cache[ReadKey{std::string(kGexToolId), p}].model =
        std::get<PaneModel>(*charts::parse_level_answer(p, *json::parse_strict(json)));
  }
};

size_t plan_count(const std::vector<ReadRequest>& plan, std::string_view prefix, uint64_t secs = 0) {
  return static_cast<size_t>(std::count_if(plan.begin(), plan.end(), [&](const ReadRequest& r) {
    return r.path.starts_with(prefix) && (secs == 0 || r.refresh_secs == secs);
  }));
}

TEST(GexReads, PlainReadsInOrder) {
  const PaneParams none;
  const auto reads = realtime_gex_reads(ReadParams{"SPX", &none}, GexClocks{kPlanWall, 0, std::nullopt});
  ASSERT_EQ(reads.size(), 10u);
  EXPECT_EQ(reads[0], (ReadRequest{"/api/historical/equity-bars?symbol=SPY&interval=5m&from=2025-01-08", 40}));
  EXPECT_EQ(reads[1], (ReadRequest{"/api/iv-tracking/tv?symbol=SPX", 40}));
  EXPECT_EQ(reads[2], (ReadRequest{"/api/accumulated-data?source=stable&fields=lite&underlyings=SPXW&strike_range=30&expiry_range=weekly", 60}));
  EXPECT_EQ(reads[3], (ReadRequest{"live:zqfchain?symbol=SPXW,SPX", 60}));
  EXPECT_EQ(reads[4], (ReadRequest{"/api/zqf2/accumulated-data?underlyings=SPXW&strike_range=200", 30}));
  EXPECT_EQ(reads[5].path, "/api/options-flow/flow?ticker=SPXW&underlying=SPXW&limit=40&min_premium=25000&sort_by=premium&sort_dir=desc&max_dte=0");
  EXPECT_EQ(reads[6].path, reads[5].path.substr(0, reads[5].path.size() - 10));
  // The hour floor of 15:00 UTC, 71 hours back and one ahead.
  EXPECT_EQ(reads[7], (ReadRequest{"/api/iv-tracking/tv/history?symbol=SPX&interval=5m&from=1736697600&to=1736956800", 120}));
  EXPECT_EQ(reads[8], (ReadRequest{"core:greeks?symbol=SPX", 5}));
  EXPECT_TRUE(reads[9].path.starts_with("core:greeks?symbol=SPX&seed="));
  EXPECT_EQ(reads[9].path.find_first_of("ABCDEF"), std::string::npos);

  const PaneParams month{{"xrange", "month"}};
  EXPECT_EQ(gex_stable_chain_read(ReadParams{"NDX", &month}),
            (ReadRequest{"/api/accumulated-data?source=stable&fields=lite&underlyings=NDXP&strike_range=30&expiry_range=monthly", 180}));
  EXPECT_EQ(gex_live_chain_request("SPY").path, "live:zqfchain?symbol=SPY");
  EXPECT_TRUE(realtime_gex_reads(ReadParams{"SPX&x=1", &none}, {}).empty());
}

TEST(GexReads, PlanFollowsTheLevelsAnswer) {
  PlanFixture f;
  auto before = f.plan("SPX");
  EXPECT_EQ(plan_count(before, "/api/levels?", 20), 1u);
  EXPECT_EQ(plan_count(before, "/api/accumulated-data?source=stable"), 1u);
  EXPECT_EQ(plan_count(before, "/api/historical/equity-bars?symbol=SPY&interval=5m"), 1u);
  EXPECT_EQ(plan_count(before, "/api/iv-tracking/tv/history"), 1u);
  EXPECT_EQ(plan_count(before, "/api/historical/", 900), 2u);
  EXPECT_EQ(plan_count(before, "/api/zqf2/"), 1u);
  EXPECT_EQ(plan_count(before, "core:strike_flow?symbol=SPXW&roots=SPXW,SPX&expiry=2025-01-15"), 1u);
  EXPECT_EQ(plan_count(before, "/api/chart/layers?symbol=SPX&window=2d", 45), 1u);
  EXPECT_EQ(plan_count(before, "core:prints?symbol="), 2u);
  EXPECT_EQ(plan_count(before, "core:minute_bars?symbol="), 2u);
  EXPECT_EQ(plan_count(before, "/api/net-drift?symbol=SPX&step=5&source=auto", 30), 1u);
  EXPECT_EQ(before.back(), (ReadRequest{"/api/trade-portal/overlay/follows", 30}));
  // Once the live chain holds a contract its backup leaves the plan.
  GexZqfChain live;
  f.hold("live:zqfchain?symbol=SPXW,SPX", live);
  EXPECT_EQ(plan_count(f.plan("SPX"), "/api/zqf2/", 30), 1u);
  live.volume_by_contract[ContractKey{20'000, 5800, true}] = 3;
  f.hold("live:zqfchain?symbol=SPXW,SPX", live);
  EXPECT_EQ(plan_count(f.plan("SPX"), "/api/zqf2/"), 0u);


  f.hold_levels("SPX", R"({"spot":6000,"groups":[{"dte":"0dte","levels":{"gammaFlip":5990}}]})");
  const auto after = f.plan("SPX");
  EXPECT_EQ(plan_count(after, "/api/levels?", 20), 1u);
  EXPECT_EQ(plan_count(after, "/api/accumulated-data"), 0u);
  EXPECT_EQ(plan_count(after, "live:"), 0u);
  EXPECT_EQ(plan_count(after, "/api/options-flow/"), 0u);
  EXPECT_EQ(plan_count(after, "core:greeks"), 0u);
  EXPECT_EQ(plan_count(after, "/api/historical/"), 3u);
  EXPECT_EQ(plan_count(after, "/api/iv-tracking/tv?"), 1u);

  f.hold_levels("SPX", R"({"use_client_path":true,"spot":6000,"groups":[{"dte":"0dte","levels":{"gammaFlip":5990}}]})");
  EXPECT_EQ(plan_count(f.plan("SPX"), "live:zqfchain"), 1u);
}

TEST(GexReads, MembersWithoutOwnChains) {
  PlanFixture f;
  f.params = {{"lmode", "rth"}};
  const auto es = f.plan("ES");
  EXPECT_EQ(plan_count(es, "/api/levels?"), 1u);
  for (const char* absent : {"/api/historical/", "/api/iv-tracking", "core:strike_flow", "core:prints", "core:minute_bars",
                             "/api/net-drift", "live:", "core:greeks"})
    EXPECT_EQ(plan_count(es, absent), 0u) << absent;
  EXPECT_EQ(plan_count(es, "/api/chart/layers?symbol=SPY&"), 1u);
  // The regular-hours chain of SPX is its own chain: the plain reads are asked.
  EXPECT_EQ(plan_count(f.plan("SPX"), "live:zqfchain"), 1u);
  f.params.clear();
  EXPECT_EQ(plan_count(f.plan("ES"), "/api/accumulated-data"), 0u);
}

TEST(GexReads, SettingsAndTheTapeShapeThePlan) {
  PlanFixture f;
  f.clocks.tape_day = *parse_date_epoch_day("2025-01-15");
  EXPECT_EQ(plan_count(f.plan("SPX"), "/api/options-flow/"), 0u);
  f.params = {{"bigflow", "off"}, {"ivflags", "ON"}, {"drift", "Off"}};
  auto plan = f.plan("SPX");
  EXPECT_EQ(plan_count(plan, "/api/options-flow/", 60), 2u);
  EXPECT_EQ(plan_count(plan, "/api/iv-tracking/tv/spikes"), 0u);
  EXPECT_EQ(plan_count(plan, "/api/net-drift"), 1u);
  f.params = {{"ivflags", "on"}, {"drift", "off"}, {"trades", "off"}};
  plan = f.plan("SPX");
  EXPECT_EQ(plan_count(plan, "/api/iv-tracking/tv/spikes?symbol=SPX&lookback=730d", 1800), 1u);
  EXPECT_EQ(plan_count(plan, "/api/net-drift"), 0u);
  EXPECT_EQ(plan_count(plan, "core:minute_bars"), 0u);
  EXPECT_EQ(plan_count(plan, "/api/trade-portal/"), 0u);
}

TEST(GexReads, FollowedTradesComeAfterTheFollowsAnswer) {
  PlanFixture f;
  f.hold("/api/trade-portal/overlay/follows", TradePortalJson{*json::parse_strict(R"({"follows":[]})")});
  EXPECT_EQ(plan_count(f.plan("SPX"), "/api/trade-portal/overlay/trades"), 0u);
  f.hold("/api/trade-portal/overlay/follows", TradePortalJson{*json::parse_strict(R"({"follows":["ann",{"user":"b b"}]})")});
  EXPECT_EQ(f.plan("SPX").back(),
            (ReadRequest{"/api/trade-portal/overlay/trades?users=ann,b%20b&status=open&limit=100", 5}));
  f.params = {{"trades", "off"}};
  EXPECT_EQ(plan_count(realtime_gex_extra_reads(ReadParams{"SPX", &f.params}, Answers{kGexToolId, &f.cache}),
                       "/api/trade-portal/overlay/trades", 5),
            1u);
}

TEST(GexReads, ReplayDayAndTheStableChainPickTheStrikeFlowWindow) {
  PlanFixture f;
  const int64_t jul = *parse_date_epoch_day("2025-07-15");
  f.clocks.now_ms = jul * 86'400'000 + 50'000'000;  // the replay's clock
  f.clocks.tape_day = jul;
  GexStableChain chain;
  GexChainRow row;
  row.expiry = *parse_date_epoch_day("2025-01-17");
  chain.rows = {row};
  f.hold("/api/accumulated-data?source=stable&fields=lite&underlyings=SPXW&strike_range=30&expiry_range=weekly", chain);
  const auto plan = f.plan("SPX");
  const std::string open = std::to_string(jul * 86'400'000 + 48'600'000);
  EXPECT_EQ(plan_count(plan, "core:strike_flow?symbol=SPXW&roots=SPXW,SPX&expiry=2025-01-17&from=" + open), 1u);
  EXPECT_EQ(plan_count(plan, "core:prints?symbol=SPXW&expiry=2025-01-17&from=" + open), 1u);
  // The IV history window stays on the wall clock.
  EXPECT_EQ(plan_count(plan, "/api/iv-tracking/tv/history?symbol=SPX&interval=5m&from=1736697600&"), 1u);
  // The ETF scale day follows the replay: twelve days before its day.
  EXPECT_EQ(plan_count(plan, "/api/historical/equity-bars?symbol=SPX&interval=1d&from=2025-07-03"), 1u);
}

}  // namespace
}  // namespace kova::tools::realtime_gex
