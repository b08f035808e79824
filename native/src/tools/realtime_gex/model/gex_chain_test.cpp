#include "native/src/tools/realtime_gex/model/gex_chain.h"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include "core/time/date_text.h"

namespace kova::tools::realtime_gex {
namespace {

const int64_t kToday = days_from_civil(2025, 3, 21);

GexChainRow chain_row(double strike, bool call, double gamma, double oi, double volume = 0, double price = 100,
                      std::optional<int64_t> expiry = kToday) {
  GexChainRow r;
  r.expiry = expiry;
  r.strike = strike;
  r.is_call = call;
  r.gamma = gamma;
  r.open_interest = oi;
  r.volume = volume;
  r.underlying_price = price;
  return r;
}

class GexChainMerge : public ::testing::Test {
 protected:
  GexMarkerMemory memory;
};

TEST(GexChainBook, FoldsFeedRowsAndReportsChangesOnce) {
  const boost::json::value frame = boost::json::parse(R"([
    {"Strike":5000,"Expiry Date":"3/21/2025","Option Type":"C","Bid Volume accumelated":10,
     "Ask Volume accumelated":"1,000","Delta accumelated":3},
    {"strike":"5000","expiry_date":"2025-03-21","option_type":"put","Bid Volume accumulated":4,
     "Delta accumelated":5},
    {"Strike":0,"Expiry Date":"2025-03-21"},
    {"Strike":5010,"Expiry Date":"soon"}
  ])");
  GexChainVolumes book;
  EXPECT_TRUE(fold_gex_chain_rows(book, frame.as_array()));
  EXPECT_FALSE(fold_gex_chain_rows(book, frame.as_array()));
  ASSERT_EQ(book.volume_by_contract.size(), 2u);
  EXPECT_EQ((book.volume_by_contract.at({kToday, 5000, true})), 1010);
  EXPECT_EQ((book.volume_by_contract.at({kToday, 5000, false})), 4);
  EXPECT_EQ((book.delta_by_contract.at({kToday, 5000, false})), -5);
  EXPECT_EQ((book.net_delta_by_strike.at({kToday, strike_bits_of(5000)})), -2);
  const boost::json::value moved = boost::json::parse(
      R"([{"Strike":5000,"Expiry Date":"2025-03-21","Option Type":"C","Delta accumelated":4}])");
  EXPECT_TRUE(fold_gex_chain_rows(book, moved.as_array()));
  EXPECT_EQ((book.net_delta_by_strike.at({kToday, strike_bits_of(5000)})), -1);
}

TEST(GexChainBook, RootsAndReads) {
  EXPECT_EQ(gex_chain_roots("$SPX.X"), (std::vector<std::string>{"SPXW", "SPX"}));
  EXPECT_EQ(gex_chain_roots("ndx"), (std::vector<std::string>{"NDXP", "NDX"}));
  EXPECT_EQ(gex_chain_roots("VIX"), (std::vector<std::string>{"VIX"}));
  EXPECT_EQ(gex_chain_roots("VIXW"), (std::vector<std::string>{"VIXW", "VIX"}));
  EXPECT_EQ(gex_chain_roots("SPY"), (std::vector<std::string>{"SPY"}));
  EXPECT_EQ(gex_live_chain_request("SPX"), (ReadRequest{"live:zqfchain?symbol=SPXW,SPX", 60}));
  EXPECT_EQ(gex_live_chain_request("A&B").path, "live:zqfchain?symbol=A%26B");
  const PaneParams yearly{{"xrange", "1y"}};
  EXPECT_EQ(gex_stable_chain_read(ReadParams{"SPX", &yearly}),
            (ReadRequest{"/api/accumulated-data?source=stable&fields=lite&underlyings=SPXW&strike_range=30"
                         "&expiry_range=yearly",
                         180}));
  const PaneParams none;
  EXPECT_EQ(gex_stable_chain_read(ReadParams{"SPY", &none}).refresh_secs, 60u);
  EXPECT_EQ(gex_chain_backup_request("SPX").path, "/api/zqf2/accumulated-data?underlyings=SPXW&strike_range=200");
}

TEST(GexChainBook, LookupPrefersALiveBookWithVolumes) {
  ResponseCache cache;
  const PaneParams params;
  const ViewCtx ctx{"realtime-gex", &cache, &params, "SPX"};
  EXPECT_EQ(gex_chain_volumes_lookup(ctx), nullptr);
  GexChainVolumes backup;
  backup.volume_by_contract[{kToday, 5000, true}] = 3;
  cache[ReadKey{"realtime-gex", gex_chain_backup_request("SPX").path}].model = PaneModel::make(backup);
  GexChainVolumes live;
  live.live = true;
  cache[ReadKey{"realtime-gex", gex_live_chain_request("SPX").path}].model = PaneModel::make(live);
  const auto empty_live = gex_chain_volumes_lookup(ctx);
  ASSERT_NE(empty_live, nullptr);
  EXPECT_FALSE(empty_live->live) << "an empty live book gives way to the backup read";
  live.volume_by_contract[{kToday, 5000, true}] = 9;
  cache[ReadKey{"realtime-gex", gex_live_chain_request("SPX").path}].model = PaneModel::make(live);
  EXPECT_TRUE(gex_chain_volumes_lookup(ctx)->live);
}

TEST_F(GexChainMerge, ExpirySelection) {
  const std::vector<GexChainRow> far = {chain_row(100, true, 0.01, 10, 0, 100, kToday + 6),
                                        chain_row(90, false, 0.01, 10, 0, 100, std::nullopt)};
  EXPECT_EQ(merge_chain_by_strike(memory, far, nullptr, false, kToday, std::nullopt), std::nullopt);
  const auto week = merge_chain_by_strike(memory, far, nullptr, true, kToday, std::nullopt);
  ASSERT_TRUE(week);
  EXPECT_EQ(week->dte, std::nullopt);
  EXPECT_EQ(week->expiry, std::nullopt);
  const auto chosen = merge_chain_by_strike(memory, far, nullptr, false, kToday, kToday + 6);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->dte, 6);
  EXPECT_EQ(merge_chain_by_strike(memory, far, nullptr, false, kToday, kToday + 2), std::nullopt);
  const std::vector<GexChainRow> past = {chain_row(100, true, 0.01, 10, 0, 100, kToday - 1)};
  EXPECT_EQ(merge_chain_by_strike(memory, past, nullptr, true, kToday, std::nullopt), std::nullopt);
  const std::vector<GexChainRow> unpriced = {chain_row(100, true, 0.01, 10, 0, 0)};
  EXPECT_EQ(merge_chain_by_strike(memory, unpriced, nullptr, false, kToday, std::nullopt), std::nullopt);
}

TEST_F(GexChainMerge, ZeroGammaFlipAndWalls) {
  // Net GEX by strike at spot 100 is gamma x OI x 100: -5, +3, +3 (running
  // -5, -2, +1); the two calls tie in size so the wall goes to the nearer.
  const std::vector<GexChainRow> rows = {chain_row(90, false, 0.05, 1), chain_row(100, true, 0.03, 1),
                                         chain_row(110, true, 0.03, 1), chain_row(95, false, 0.01, 1)};
  const auto levels = merge_chain_by_strike(memory, rows, nullptr, false, kToday, std::nullopt);
  ASSERT_TRUE(levels);
  EXPECT_EQ(levels->zero_gamma, 110);
  EXPECT_EQ(levels->gamma_flip, 90);
  EXPECT_EQ(levels->call_wall, 100);
  EXPECT_EQ(levels->put_wall, 90);
  EXPECT_EQ(levels->dte, 0);
  EXPECT_EQ(levels->spot, 100);
  EXPECT_EQ(levels->note, std::nullopt);
  EXPECT_EQ(levels->vol_source, std::nullopt);  // no volume anywhere
  EXPECT_EQ(levels->vol_max, std::nullopt);
  // No sign change: no ZG; equal |gamma_total| keeps the lower strike.
  const std::vector<GexChainRow> calls = {chain_row(105, true, 0.02, 1), chain_row(110, true, 0.02, 1)};
  const auto flat = merge_chain_by_strike(memory, calls, nullptr, false, kToday, std::nullopt);
  ASSERT_TRUE(flat);
  EXPECT_EQ(flat->zero_gamma, std::nullopt);
  EXPECT_EQ(flat->gamma_flip, 105);
}

TEST_F(GexChainMerge, VolumeLevelsPreferPositiveBookVolumes) {
  std::vector<GexChainRow> rows = {chain_row(100, true, 0.02, 10, 5), chain_row(110, true, 0.02, 10, 50)};
  GexChainVolumes book;
  book.volume_by_contract[{kToday, 100, true}] = 0;
  const auto own = merge_chain_by_strike(memory, rows, &book, false, kToday, std::nullopt);
  ASSERT_TRUE(own);
  EXPECT_EQ(own->vol_source, true);
  EXPECT_EQ(own->vol_max, 110);
  book.volume_by_contract[{kToday, 100, true}] = 500;
  const auto live = merge_chain_by_strike(memory, rows, &book, false, kToday, std::nullopt);
  ASSERT_TRUE(live);
  EXPECT_EQ(live->vol_source, false);
  EXPECT_EQ(live->vol_max, 100);
  EXPECT_EQ(live->vol_gamma_flip, 100);
  EXPECT_EQ(live->vol_min, 110);
}

TEST_F(GexChainMerge, PriceStampNotes) {
  const struct {
    double second_stamp;
    const char* note;
  } stamps[] = {{5020, "mixed price stamps in the chain (0.40%)"}, {5010, nullptr}};
  for (const auto& c : stamps) {
    SCOPED_TRACE(c.second_stamp);
    const std::vector<GexChainRow> rows = {chain_row(5000, true, 0.01, 1, 0, 5000),
                                           chain_row(5010, true, 0.01, 1, 0, c.second_stamp)};
    const auto levels = merge_chain_by_strike(memory, rows, nullptr, false, kToday, std::nullopt);
    ASSERT_TRUE(levels);
    EXPECT_EQ(levels->note, c.note ? std::optional<std::string>(c.note) : std::nullopt);
  }
  // Parity from the strike whose call and put mids are closest: 5000 + 12 - 10.
  std::vector<GexChainRow> rows = {chain_row(5000, true, 0.01, 1, 0, 5100), chain_row(5000, false, 0.01, 1, 0, 5100),
                                   chain_row(4900, true, 0.01, 1, 0, 5100), chain_row(4900, false, 0.01, 1, 0, 5100)};
  rows[0].mid = 12;
  rows[1].mid = 10;
  rows[2].mid = 150;
  rows[3].mid = 5;
  const auto parity = merge_chain_by_strike(memory, rows, nullptr, false, kToday, std::nullopt);
  ASSERT_TRUE(parity);
  EXPECT_EQ(parity->note, "chain price 5100.00 vs parity 5002.00 (1.96%)");
  EXPECT_DOUBLE_EQ(parity->net_dex, 0);
}

TEST_F(GexChainMerge, MarkerMemoryEmptiesBeforeTheTwoHundredFirstKey) {
  EXPECT_EQ(gex_marker_key(5000, 5010.5, "0"), "gexws|5000|5010.5|0");
  for (int i = 0; i < 200; ++i) {
    const std::vector<GexChainRow> rows = {chain_row(100 + i, true, 0.01, 1)};
    ASSERT_TRUE(merge_chain_by_strike(memory, rows, nullptr, false, kToday, std::nullopt));
  }
  EXPECT_EQ(memory.size(), 200u);
  const std::vector<GexChainRow> again = {chain_row(100, true, 0.01, 1)};
  ASSERT_TRUE(merge_chain_by_strike(memory, again, nullptr, false, kToday, std::nullopt));
  EXPECT_EQ(memory.size(), 200u);  // a held key is replaced
  const std::vector<GexChainRow> next = {chain_row(400, true, 0.01, 1)};
  ASSERT_TRUE(merge_chain_by_strike(memory, next, nullptr, false, kToday, std::nullopt));
  EXPECT_EQ(memory.size(), 1u);
}

TEST_F(GexChainMerge, MemoAnswersRepeatsOfTheSameModels) {
  auto rows = std::make_shared<const std::vector<GexChainRow>>(
      std::vector<GexChainRow>{chain_row(90, false, 0.05, 1), chain_row(110, true, 0.03, 1)});
  const auto first = merge_chain_by_strike_memo(memory, rows, *rows, nullptr, false, kToday, std::nullopt);
  memory.clear();
  const auto second = merge_chain_by_strike_memo(memory, rows, *rows, nullptr, false, kToday, std::nullopt);
  EXPECT_EQ(first, second);
  EXPECT_EQ(memory.size(), 0u);  // answered from the memo, the merge did not run
  (void)merge_chain_by_strike_memo(memory, rows, *rows, nullptr, true, kToday, std::nullopt);
  EXPECT_EQ(memory.size(), 1u);
}

}  // namespace
}  // namespace kova::tools::realtime_gex
