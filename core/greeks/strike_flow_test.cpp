#include "core/greeks/strike_flow.h"

#include <gtest/gtest.h>

#include "core/local/local_answer.h"
#include "core/tape/tape_test_util.h"

namespace kova {
namespace {

namespace sft = tape::testing;

local::CoreArgs flow_args(std::initializer_list<std::pair<std::string_view, std::string_view>> items) {
  local::CoreArgs a;
  for (const auto& [k, v] : items) a.set(k, v);
  return a;
}

StrikeFlow full_flow(const tl::expected<StrikeFlowAnswer, std::string>& a) {
  return *std::get<std::shared_ptr<const StrikeFlow>>(a.value());
}

std::vector<StrikeFlowPoint> points_with_nets(size_t n) {
  std::vector<StrikeFlowPoint> pts(n);
  for (size_t i = 0; i < n; ++i) pts[i] = {static_cast<double>(i), 0, 0, static_cast<double>(i % 7), 0, 0, 0, 0, 0, 0};
  return pts;
}

class StrikeFlowTest : public ::testing::Test {
 protected:
  void SetUp() override { clear_strike_flow_cache(); }
  void TearDown() override { clear_strike_flow_cache(); }
  std::unique_ptr<tape::TapeContext> ctx = sft::make_context();
};

TEST(StrikeFlowThin, GroupsKeepFirstOrLargestAndShortSeriesStay) {
  const auto pts = points_with_nets(1601);
  const auto first = thin_to_800_points(pts, false);
  ASSERT_EQ(first.size(), 534u);  // groups of 3, the last of 2
  EXPECT_EQ(first[1].t, 3);
  EXPECT_EQ(first.back().t, 1599);
  const auto largest = thin_to_800_points(pts, true);
  ASSERT_EQ(largest.size(), 534u);
  EXPECT_EQ(largest[0].t, 2);  // nets 0,1,2
  EXPECT_EQ(largest[2].t, 6);  // nets 6,0,1 (6 % 7 = 6)
  // Among equal |net| the later point wins.
  std::vector<StrikeFlowPoint> ties = points_with_nets(801);
  for (auto& p : ties) p.net = -1;
  EXPECT_EQ(thin_to_800_points(ties, true)[0].t, 1);
  EXPECT_EQ(thin_to_800_points(points_with_nets(800), true).size(), 800u);
}

TEST_F(StrikeFlowTest, RootsSumIntoSharedStrikesAndSeriesFollowTheMeasure) {
  std::vector<tape::FeedPrint> prints;
  auto add = [&](const std::string& root, int64_t minute, double strike, int64_t size, bool put, uint8_t side) {
    auto p = sft::feed_print(root, 10 * sft::kHourUs + minute * sft::kMinuteUs + 1000, strike, size, 2.0, put);
    p.side = side;
    prints.push_back(p);
  };
  add("SPX", 0, 5800, 10, false, 0);
  add("SPXW", 0, 5800, 4, false, 1);
  add("SPXW", 1, 5800, 3, true, 0);
  add("SPX", 2, 5802.5, 7, true, 2);  // other side: in totals of no point value
  sft::ingest(*ctx, prints);
  const auto& store = *ctx->store;

  const auto& both = full_flow(tape_strike_flow(store, flow_args({{"roots", "SPX,SPXW"}, {"k", "5800,5800.0,5802.5"}})));
  EXPECT_EQ(both.label, "SPX + SPXW");
  ASSERT_EQ(both.totals.size(), 2u);
  EXPECT_EQ(both.totals[0].strike_text, "5800");
  EXPECT_EQ(both.totals[1].strike_text, "5802.5");
  EXPECT_EQ(both.totals[0].call_net, 6);
  EXPECT_EQ(both.totals[0].put_net, 3);
  EXPECT_EQ(both.totals[0].net, 3);
  EXPECT_EQ(both.totals[0].call_total, 14);
  EXPECT_EQ(both.totals[1].net, 0);
  ASSERT_EQ(both.series.count("5800.0"), 0u);
  const auto& s = both.series.at("5800");
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].t, (sft::kEpochUs + 10 * sft::kHourUs) / 1000);
  EXPECT_EQ(s[0].call, 6);
  EXPECT_EQ(s[1].put, 3);
  EXPECT_EQ(s[1].net, -3);
  EXPECT_EQ(both.expiries, std::vector<std::string>{"2026-03-18"});
  EXPECT_TRUE(both.complete);

  // "symbol" alone reads SPX; an empty "roots" reads nothing.
  EXPECT_EQ(full_flow(tape_strike_flow(store, flow_args({{"symbol", "SPX"}}))).totals[0].call_net, 10);
  EXPECT_TRUE(full_flow(tape_strike_flow(store, flow_args({{"roots", ""}, {"symbol", "SPX"}}))).totals.empty());

  // Premium in dollars, trades by prints, five-minute buckets summed.
  const auto& money = full_flow(tape_strike_flow(store, flow_args({{"roots", "SPX,SPXW"}, {"k", "5800"}, {"measure", "premium"}, {"mode", "5min"}})));
  const auto& m = money.series.at("5800");
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].call, 1200);  // (10 − 4) × 2.00 × 100
  EXPECT_EQ(m[0].put, 600);
  const auto& trades = full_flow(tape_strike_flow(store, flow_args({{"roots", "SPXW"}, {"k", "5800"}, {"measure", "trades"}})));
  EXPECT_EQ(trades.series.at("5800")[0], (StrikeFlowPoint{s[0].t, 1, 0, 1, 0, 0, 0, 0, 0, 0}));
}

TEST_F(StrikeFlowTest, ExpiryFilterAndErrorAndRawAnswer) {
  auto a = sft::feed_print("SPX", 10 * sft::kHourUs, 5800, 5);
  auto b = sft::feed_print("SPX", 10 * sft::kHourUs + 1, 5900, 2);
  b.expiry_day = sft::kExpiry + 1;
  sft::ingest(*ctx, {a, b});
  const auto& store = *ctx->store;
  for (std::string_view e : {"all", ""})
    EXPECT_EQ(full_flow(tape_strike_flow(store, flow_args({{"symbol", "SPX"}, {"expiry", e}}))).totals.size(), 2u) << e;
  const auto one = full_flow(tape_strike_flow(store, flow_args({{"symbol", "SPX"}, {"expiry", "2026-03-18"}})));
  ASSERT_EQ(one.totals.size(), 1u);
  EXPECT_EQ(one.totals[0].strike, 5800);
  EXPECT_EQ(one.expiries.size(), 2u);  // every expiry of the window still counted
  EXPECT_EQ(tape_strike_flow(store, flow_args({{"symbol", "SPX"}, {"expiry", "soon"}})).error(), kNotAnExpiry);

  const auto raw = tape_strike_flow(store, flow_args({{"symbol", "SPX"}, {"raw", "1"}, {"expiry", "2026-03-19"}}));
  const auto& r = *std::get<std::shared_ptr<const StrikeFlowRaw>>(raw.value());
  ASSERT_EQ(r.strikes.size(), 1u);
  EXPECT_EQ(r.strikes[0].contracts[0], 2u);
  EXPECT_EQ(r.expiry, "2026-03-19");
  EXPECT_EQ(r.day, "2026-03-09");
  EXPECT_EQ(r.expiries, (std::vector<std::pair<std::string, uint64_t>>{{"2026-03-18", 1}, {"2026-03-19", 1}}));
  EXPECT_EQ(r.newest_ms, (sft::kEpochUs + 10 * sft::kHourUs + 1) / 1000);

  // A window with no rows answers empty lists.
  const auto& none = full_flow(tape_strike_flow(store, flow_args({{"symbol", "SPX"}, {"to", "1"}})));
  EXPECT_TRUE(none.totals.empty());
}

TEST_F(StrikeFlowTest, DaySummaryTotalsSitAtTheSummaryEndOnlyWhenTheWindowReachesIt) {
  sft::ingest(*ctx, {sft::feed_print("SPX", 11 * sft::kHourUs, 5800, 1)});
  {
    const auto entry = tape::tape_ticker_entry(*ctx->store, "SPX");
    auto lock = tape::lock_ticker(*entry);
    tape::ContractDelta d;
    d.contract_index = 0;
    d.size = {40, 10, 5};
    d.premium = {400, 100, 50};
    d.prints = 9;
    entry->data.summary_part = tape::SummaryPart{{d}, 0, 10 * static_cast<uint64_t>(sft::kHourUs)};
  }
  const auto day = tape_strike_flow(*ctx->store, flow_args({{"symbol", "SPX"}, {"raw", "1"}}));
  const auto& r = *std::get<std::shared_ptr<const StrikeFlowRaw>>(day.value());
  ASSERT_EQ(r.strikes.size(), 1u);
  ASSERT_EQ(r.strikes[0].minutes.size(), 2u);
  EXPECT_EQ(r.strikes[0].minutes[0].minute, (sft::kEpochUs + 10 * sft::kHourUs) / 1000);
  EXPECT_EQ(r.strikes[0].minutes[0].contracts[0], 40u);
  EXPECT_EQ(r.strikes[0].minutes[0].prints[0], 9u);
  EXPECT_EQ(r.expiries[0].second, 10u);

  const auto from = std::to_string((sft::kEpochUs + 10 * sft::kHourUs + 30 * sft::kMinuteUs) / 1000);
  const auto late = tape_strike_flow(*ctx->store, flow_args({{"symbol", "SPX"}, {"raw", "1"}, {"from", from}}));
  const auto& l = *std::get<std::shared_ptr<const StrikeFlowRaw>>(late.value());
  ASSERT_EQ(l.strikes.size(), 1u);
  EXPECT_EQ(l.strikes[0].contracts[0], 1u);
  EXPECT_EQ(l.expiries[0].second, 1u);
}

TEST_F(StrikeFlowTest, CacheReusesSealedPrefixAndGivesTheSameAnswer) {
  // Enough prints to seal several chunks.
  std::vector<tape::FeedPrint> prints;
  for (int i = 0; i < 20'000; ++i)
    prints.push_back(sft::feed_print("SPX", 10 * sft::kHourUs + i * 1000, 5800 + 5 * (i % 4), 1 + i % 3, 1.0, i % 2));
  sft::ingest(*ctx, prints);
  const auto args = flow_args({{"symbol", "SPX"}, {"raw", "1"}});
  const auto first = tape_strike_flow(*ctx->store, args);
  EXPECT_EQ(strike_flow_cache_size(), 1u);
  const auto second = tape_strike_flow(*ctx->store, args);
  EXPECT_EQ(strike_flow_cache_size(), 1u);
  const auto& a = *std::get<std::shared_ptr<const StrikeFlowRaw>>(first.value());
  const auto& b = *std::get<std::shared_ptr<const StrikeFlowRaw>>(second.value());
  ASSERT_EQ(a.strikes.size(), 4u);
  uint64_t total = 0;
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(a.strikes[i].contracts, b.strikes[i].contracts);
    EXPECT_EQ(a.strikes[i].minutes.size(), b.strikes[i].minutes.size());
    for (auto c : a.strikes[i].contracts) total += c;
  }
  uint64_t sizes = 0;
  for (const auto& p : prints) sizes += static_cast<uint64_t>(p.size);
  EXPECT_EQ(total, sizes);
  {
    const auto entry = tape::tape_ticker_entry(*ctx->store, "SPX");
    auto lock = tape::lock_ticker(*entry);
    ASSERT_GE(entry->data.closed_chunks.size(), 3u);  // a sealed prefix to reuse
  }
  // Later prints: the cached prefix plus the new chunks equal a fresh sum.
  std::vector<tape::FeedPrint> later;
  for (int i = 0; i < 9'000; ++i)
    later.push_back(sft::feed_print("SPX", 11 * sft::kHourUs + i * 1000, 5800 + 5 * (i % 4), 2, 1.0, i % 2));
  sft::ingest(*ctx, later);
  const auto grown = tape_strike_flow(*ctx->store, args);
  clear_strike_flow_cache();
  const auto fresh = tape_strike_flow(*ctx->store, args);
  const auto& g = *std::get<std::shared_ptr<const StrikeFlowRaw>>(grown.value());
  const auto& f = *std::get<std::shared_ptr<const StrikeFlowRaw>>(fresh.value());
  ASSERT_EQ(g.strikes.size(), f.strikes.size());
  for (size_t i = 0; i < g.strikes.size(); ++i) {
    EXPECT_EQ(g.strikes[i].contracts, f.strikes[i].contracts);
    EXPECT_EQ(g.strikes[i].contracts[0] + g.strikes[i].contracts[3], a.strikes[i].contracts[0] + a.strikes[i].contracts[3] + 4'500) << i;
  }
  // Another shape gets its own entry; the queue never passes 12.
  for (int i = 0; i < 14; ++i) {
    const auto from = std::to_string(i);
    (void)tape_strike_flow(*ctx->store, flow_args({{"symbol", "SPX"}, {"from", from}}));
  }
  EXPECT_LE(strike_flow_cache_size(), kStrikeFlowCacheEntries);
}

TEST_F(StrikeFlowTest, RepeatAsksReuseTheAnswerUntilTheTapeMoves) {
  sft::ingest(*ctx, {sft::feed_print("SPX", 10 * sft::kHourUs, 5800, 3)});
  const auto args = flow_args({{"symbol", "SPX"}, {"k", "5800"}});
  const auto movers = flow_args({{"symbol", "SPX"}, {"movers", "1"}});
  const auto first = std::get<std::shared_ptr<const StrikeFlow>>(tape_strike_flow(*ctx->store, args).value());
  const auto first_movers = std::get<std::shared_ptr<const StrikeFlow>>(tape_strike_flow(*ctx->store, movers).value());
  EXPECT_EQ(std::get<std::shared_ptr<const StrikeFlow>>(tape_strike_flow(*ctx->store, args).value()), first);

  // Another ticker's print moves only the tape's newest time: the same
  // figures with the new time, and movers measured up to it.
  sft::ingest(*ctx, {sft::feed_print("QQQ", 10 * sft::kHourUs + 40 * sft::kMinuteUs, 500, 1)});
  const auto later = std::get<std::shared_ptr<const StrikeFlow>>(tape_strike_flow(*ctx->store, args).value());
  EXPECT_NE(later, first);
  EXPECT_EQ(later->newest_ms, (sft::kEpochUs + 10 * sft::kHourUs + 40 * sft::kMinuteUs) / 1000);
  EXPECT_EQ(later->series.at("5800"), first->series.at("5800"));
  EXPECT_EQ(later->totals[0].call_net, 3);
  const auto later_movers = std::get<std::shared_ptr<const StrikeFlow>>(tape_strike_flow(*ctx->store, movers).value());
  EXPECT_EQ(later_movers->movers_window->end_ms, static_cast<double>(*later->newest_ms));
  EXPECT_NE(later_movers->movers_window->end_ms, first_movers->movers_window->end_ms);

  // A print of the asked root gives new figures.
  sft::ingest(*ctx, {sft::feed_print("SPX", 10 * sft::kHourUs + 41 * sft::kMinuteUs, 5800, 4)});
  const auto grown = std::get<std::shared_ptr<const StrikeFlow>>(tape_strike_flow(*ctx->store, args).value());
  EXPECT_EQ(grown->totals[0].call_net, 7);
  EXPECT_EQ(grown->series.at("5800").size(), 2u);
}

TEST_F(StrikeFlowTest, MoversRankAndFallBackToTheAverageBucket) {
  std::vector<tape::FeedPrint> prints;
  // Four candidates in the last minutes; no z with fewer than five.
  const int64_t base = 10 * sft::kHourUs;
  int64_t k = 0;
  for (double strike : {100.0, 101.0, 102.0, 103.0}) {
    auto p = sft::feed_print("QQQ", base + (k++) * 1000, strike, static_cast<int64_t>(strike) - 95);
    p.side = strike == 102.0 ? 1 : 0;
    prints.push_back(p);
  }
  sft::ingest(*ctx, prints);
  const auto& f = full_flow(tape_strike_flow(*ctx->store, flow_args({{"symbol", "QQQ"}, {"movers", "1"}, {"win", "10"}})));
  ASSERT_EQ(f.movers.size(), 4u);
  EXPECT_EQ(f.movers[0].strike, 103);
  EXPECT_EQ(f.movers[1].strike, 102);
  EXPECT_TRUE(f.movers[1].sold_side);
  EXPECT_EQ(f.movers[1].net, -7);
  for (const auto& m : f.movers) {
    EXPECT_FALSE(m.z);
    ASSERT_TRUE(m.surge);  // no earlier buckets: against the average bucket (5+6+7+8)/4
    EXPECT_DOUBLE_EQ(*m.surge, m.abs_net / 6.5);
    EXPECT_EQ(m.right, "C");
  }
  ASSERT_TRUE(f.movers_window);
  EXPECT_EQ(f.movers_window->end_ms, static_cast<double>((sft::kEpochUs + base + 3000) / 1000));
  EXPECT_EQ(f.movers_window->minutes, 10);
}

TEST_F(StrikeFlowTest, AnsweredThroughTheLocalTable) {
  sft::ingest(*ctx, {sft::feed_print("SPX", sft::kHourUs, 5800, 3)});
  local::LocalAnswerer answerer;
  register_strike_flow_kind(answerer);
  std::shared_ptr<const tape::TapeStore> store = ctx->store;
  answerer.set_tape_source([store] { return store; });
  const auto ok = answerer.answer("core:strike_flow?symbol=SPX");
  ASSERT_TRUE(ok.get<StrikeFlow>());
  EXPECT_EQ(ok.get<StrikeFlow>()->totals.size(), 1u);
  EXPECT_EQ(answerer.answer("core:strike_flow?symbol=SPX&expiry=x").error, kNotAnExpiry);
}

}  // namespace
}  // namespace kova
