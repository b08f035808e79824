#include "native/src/tools/realtime_gex/reads/read_paths.h"

#include <gtest/gtest.h>

#include "core/tapeq/bars.h"
#include "core/time/date_text.h"
#include "native/src/tools/realtime_gex/reads/net_drift_reads.h"

namespace kova::tools::realtime_gex {
namespace {

int64_t paths_day(std::string_view date) { return *parse_date_epoch_day(date); }
// Noon UTC of a date, in seconds.
int64_t paths_noon_s(std::string_view date) { return paths_day(date) * 86'400 + 43'200; }

TEST(GexReadPaths, OptionRootsOfTickers) {
  struct Case {
    const char* in;
    OptionRoots out;
  } cases[] = {
      {"SPX", {"SPXW", "SPXW,SPX"}},   {"spx", {"SPXW", "SPXW,SPX"}},   {"$SPX.X", {"SPXW", "SPXW,SPX"}},
      {"SPX.X.X", {"SPXW", "SPXW,SPX"}}, {"SPXW", {"SPXW", "SPXW,SPX"}}, {"NDX", {"NDXP", "NDXP,NDX"}},
      {"RUTW", {"RUTW", "RUTW,RUT"}},  {"VIXW", {"VIXW", "VIXW,VIX"}},  {"VIX", {"VIX", "VIX"}},
      {"SPY", {"SPY", "SPY"}},         {"SPX.XA", {"SPX.XA", "SPX.XA"}}, {"spx.x", {"SPX.X", "SPX.X"}},
      {"", {"", ""}},                  {"$", {"", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(lane_option_roots(c.in), c.out);
  }
}

TEST(GexReadPaths, PriceBarsPathFollowsTimeframeAndHistoryDepth) {
  // 2025-03-09 03:00 UTC is still 2025-03-08 in New York.
  const int64_t wall = paths_day("2025-03-09") * 86'400 + 3 * 3600;
  struct Case {
    std::vector<std::pair<std::string, std::string>> params;
    std::string path;
    uint64_t secs;
  } cases[] = {
      {{}, "symbol=SPY&interval=5m&from=2025-03-01", 40},
      {{{"tf", "2m"}}, "symbol=SPY&interval=5m&from=2025-03-01", 40},
      {{{"tf", "d"}}, "symbol=SPY&interval=5m&from=2025-03-01", 40},
      {{{"tf", "D"}}, "symbol=SPY&interval=1d&from=2024-02-02", 300},
      {{{"tf", "15m"}, {"zolder", "3"}}, "symbol=SPY&interval=15m&from=2025-01-07", 40},
      {{{"tf", "15m"}, {"zolder", "+40"}}, "symbol=SPY&interval=15m&from=2024-04-22", 40},
      {{{"tf", "1m"}, {"zolder", "0"}}, "symbol=SPY&interval=1m&from=2025-03-05", 40},
      {{{"tf", "1m"}, {"zolder", "x"}}, "symbol=SPY&interval=1m&from=2025-03-05", 40},
      {{{"tf", "1h"}, {"zolder", ""}}, "symbol=SPY&interval=1h&from=2025-01-07", 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const PaneParams p(c.params.begin(), c.params.end());
    const ReadRequest r = gex_price_bars_path(ReadParams{"SPX", &p}, wall);
    EXPECT_EQ(r.path, "/api/historical/equity-bars?" + c.path);
    EXPECT_EQ(r.refresh_secs, c.secs);
  }
}

TEST(GexReadPaths, RangeExpiryPicksTheNearestNotPast) {
  const int64_t wall = paths_noon_s("2025-01-15");
  const int64_t today = paths_day("2025-01-15");
  const std::optional<int64_t> rows[] = {today - 1, std::nullopt, today + 2, today};
  const std::optional<int64_t> past[] = {today - 3};
  const PaneParams week{{"range", "week"}}, other{{"range", "Week"}};
  EXPECT_EQ(gex_range_expiry(nullptr, rows, wall), "2025-01-15");
  EXPECT_EQ(gex_range_expiry(nullptr, std::span(rows).subspan(2, 1), wall), "2025-01-17");
  EXPECT_EQ(gex_range_expiry(&other, past, wall), "2025-01-15");
  EXPECT_EQ(gex_range_expiry(&week, rows, wall), std::nullopt);
}

TEST(GexReadPaths, PrintAndStrikeFlowReadsFollowTheSessionDay) {
  GexClocks winter{paths_noon_s("2025-01-15"), paths_noon_s("2025-01-15") * 1000, std::nullopt};
  const int64_t jan = paths_day("2025-01-15") * 86'400'000;
  const auto prints = device_print_reads("SPX", std::string("2025-01-17"), winter);
  ASSERT_EQ(prints.size(), 2u);
  EXPECT_EQ(prints[0], (ReadRequest{"core:prints?symbol=SPXW&expiry=2025-01-17&from=" + std::to_string(jan + 52'200'000) +
                                        "&n=4000&min=1000",
                                    5}));
  EXPECT_EQ(prints[1].path.substr(0, 24), "core:prints?symbol=SPX&e");
  EXPECT_EQ(device_print_reads("SPY", std::nullopt, winter).size(), 1u);
  EXPECT_TRUE(device_print_reads("ES", std::nullopt, winter).empty());
  EXPECT_TRUE(device_print_reads("$", std::nullopt, winter).empty());

  // A replayed summer day: the tape's day decides, not the pane clock.
  GexClocks replay = winter;
  replay.tape_day = paths_day("2025-07-15");
  const int64_t jul = *replay.tape_day * 86'400'000;
  const auto flow = strike_flow_read("SPX", std::string("week"), replay);
  ASSERT_TRUE(flow);
  EXPECT_EQ(flow->path, "core:strike_flow?symbol=SPXW&roots=SPXW,SPX&expiry=all&from=" +
                            std::to_string(jul + 48'600'000) + "&to=" + std::to_string(jul + 72'000'000) + "&raw=1");
  EXPECT_NE(strike_flow_read("SPY", std::string("2025-07-18"), replay)->path.find("&expiry=2025-07-18&"),
            std::string::npos);
  EXPECT_FALSE(strike_flow_read("BTC", std::nullopt, replay));
}

TEST(GexNetDriftReads, SessionsVariantsAndReads) {
  EXPECT_EQ(net_drift_symbol_variants("spx"), (std::vector<std::string>{"SPXW", "SPX"}));
  EXPECT_EQ(net_drift_symbol_variants("SPXW"), (std::vector<std::string>{"SPXW", "SPX"}));
  EXPECT_EQ(net_drift_symbol_variants("$VIXW.X"), (std::vector<std::string>{"VIXW", "VIX"}));
  EXPECT_EQ(net_drift_symbol_variants("AAPL"), (std::vector<std::string>{"AAPL"}));
  EXPECT_EQ(net_drift_session_reads("SPX")[1], (ReadRequest{"core:minute_bars?symbol=SPX", 5}));

  const int64_t day = paths_day("2025-01-15");
  EXPECT_EQ(normalize_session_text("2025-01-15T09:30:00Z"), "2025-01-15");
  const PaneParams slashes{{"session", "2025/01/15"}}, today{{"session", "2025-01-15"}}, legacy{{"hist", "LEGACY"}},
      old{{"hist", "legacy"}, {"session", "2025-01-10"}}, junk{{"session", "latest"}};
  EXPECT_TRUE(net_drift_session_is_live(&junk, day));
  EXPECT_TRUE(net_drift_session_is_live(&today, day));
  EXPECT_FALSE(net_drift_session_is_live(&slashes, day));
  EXPECT_FALSE(net_drift_session_is_live(nullptr, std::nullopt));
  EXPECT_EQ(net_drift_history_read(&slashes, "SPX", day),
            (ReadRequest{"/api/zqf2/flow/drift?underlying=SPX&session=20250115", 600}));
  EXPECT_EQ(net_drift_history_read(&today, "SPX", day).refresh_secs, 30u);
  EXPECT_EQ(net_drift_history_read(&legacy, "SPX", std::nullopt),
            (ReadRequest{"/api/zqf2/flow/drift?underlying=SPX", 30}));
  EXPECT_EQ(net_drift_history_read(&old, "$SPX&x", day),
            (ReadRequest{"/api/zqf-flow/drift?underlying=%24SPX%26x&session=2025-01-10", 600}));
  EXPECT_EQ(net_drift_sessions_read(&old, "SPX"), (ReadRequest{"/api/zqf-flow/sessions?underlying=SPX&days=25", 300}));
}

TEST(GexNetDriftReads, WindowSumAddsVariantsPerMinute) {
  auto bar = [](int64_t t, uint64_t ca, uint64_t cb, uint64_t pa, uint64_t pb) {
    tapeq::TapeBar b;
    b.start_ms = t;
    b.premium = {ca, cb, 999, pa, pb, 999};
    return b;
  };
  tapeq::BarsAnswer spxw, spx;
  spxw.bars = {bar(60'000, 10'000, 2'500, 0, 0), bar(120'000, 0, 5'000, 100, 0), bar(180'000, 1, 0, 0, 0)};
  spx.bars = {bar(0, 7, 0, 0, 0), bar(60'000, 50, 0, 0, 30)};
  EXPECT_EQ(net_drift_window_sum({&spxw, &spx, nullptr}, 60'000, 180'000),
            (std::vector<DriftPoint>{{60'000, 75.5, -0.3}, {120'000, 25.5, 0.7}}));
  EXPECT_TRUE(net_drift_window_sum({&spxw}, 500'000, 600'000).empty());
}

}  // namespace
}  // namespace kova::tools::realtime_gex
