#include "native/src/update/market_px.h"

#include <gtest/gtest.h>

#include "core/tape/store.h"
#include "core/tape/tape_test_util.h"
#include "core/tapeq/reference.h"
#include "core/tapeq/tapeq_test_util.h"
#include "native/src/market/market_store.h"

namespace kova {
namespace {

TEST(MarketPx, PausesFollowThePassTime) {
  const std::pair<int64_t, int64_t> cases[] = {{0, 250}, {120, 130}, {199, 51}, {200, 50}, {230, 50}, {1'300, 50}};
  for (const auto& [elapsed, pause] : cases) EXPECT_EQ(market_px_pause_ms(elapsed), pause) << elapsed;
}

TEST(MarketPx, TheLogLineListsEachKeptQuote) {
  SymbolQuote spx;
  spx.symbol = "SPX";
  spx.price = 5012.25;
  spx.source = "options feed";
  spx.time = 9'150;
  SymbolQuote ndx;
  ndx.symbol = "NDX";
  ndx.price = 17650.1;
  ndx.source = "reference";
  ndx.state = 1;
  ndx.time = -2'000;
  SymbolQuote ahead = spx;
  ahead.time = 20'000;  // later than now: age 0
  EXPECT_EQ(px_log_line({spx, ndx}, 10'000), "px: SPX 5012.25 options_feed Live 850ms | NDX 17650.10 reference Stale 12000ms");
  EXPECT_EQ(px_log_line({ahead}, 10'000), "px: SPX 5012.25 options_feed Live 0ms");
  EXPECT_EQ(px_log_line({}, 10'000), "px: ");
}

class MarketPxPassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    market_->with([](MarketStoreState& s) { s.strip.clear(); });
    auto quotes = std::make_shared<QuoteContext>();
    quotes->market = market_;
    quotes->wall = &clock_;
    quotes->now_ms = [this] { return clock_.wall_ms(); };
    quotes->live_stream_recent = [] { return false; };
    quotes->stream_running = [] { return true; };
    src_.quotes = quotes;
    src_.clock = &clock_;
    src_.wake = [this] { ++wakes_; };
    src_.log_line = [this](std::string_view l) { lines_.emplace_back(l); };
  }
  // A live feed record of the symbol at the clock's time.
  void record(const std::string& symbol, double price, std::string source = "futures") {
    QuoteSnapshot snap;
    snap.price = price;
    snap.t = clock_.wall_ms();
    snap.source = std::move(source);
    snap.live = true;
    snap.feed_every_ms = 1'000;
    market_->with([&](MarketStoreState& s) {
      s.records[symbol] = snap;
      s.hold = {symbol};
    });
  }
  PriceChange change(const std::string& symbol) {
    PriceChange c;
    px_.with([&](MarketPxState& s) { c = s.changes.at(symbol); });
    return c;
  }
  size_t ticks(const std::string& symbol) { return market_price_get(px_, symbol).size(); }

  ManualClock clock_{1'768'575'600'000'000};
  std::shared_ptr<MarketStore> market_ = make_market_store();
  MarketPxSources src_;
  MarketPx px_;
  int wakes_ = 0;
  std::vector<std::string> lines_;
};

TEST_F(MarketPxPassTest, ChangesDirectionsAndTicks) {
  record("ES", 101.25);
  market_px_pass(px_, src_);
  EXPECT_EQ(wakes_, 1);
  EXPECT_EQ(change("ES").direction, 0);  // no entry before
  EXPECT_EQ(change("ES").source, "feed");
  EXPECT_EQ(ticks("ES"), 1u);

  // 400 ms later at the same price: no change, no tick.
  clock_.advance_ms(400);
  record("ES", 101.25);
  market_px_pass(px_, src_);
  EXPECT_EQ(wakes_, 1);
  EXPECT_EQ(ticks("ES"), 1u);
  // A different price 400 ms later: a rise and a second tick.
  clock_.advance_ms(400);
  record("ES", 101.5);
  market_px_pass(px_, src_);
  EXPECT_EQ(wakes_, 2);
  EXPECT_EQ(change("ES").direction, 1);
  EXPECT_EQ(ticks("ES"), 2u);
  EXPECT_TRUE(strip_price_moving(px_, *market_, clock_.monotonic_ms()) == false);  // ES is no strip symbol here
  market_->with([](MarketStoreState& s) { s.strip = {"ES"}; });
  EXPECT_TRUE(strip_price_moving(px_, *market_, clock_.monotonic_ms() + 699));
  EXPECT_FALSE(strip_price_moving(px_, *market_, clock_.monotonic_ms() + 700));

  // A label change within the feed class alone is no change.
  record("ES", 101.5, "options feed");
  market_px_pass(px_, src_);
  EXPECT_EQ(wakes_, 2);
  // A time that did not move adds no tick even at a new price.
  record("ES", 101.0);
  market_->with([&](MarketStoreState& s) { s.records["ES"].t = clock_.wall_ms() - 5; });
  market_px_pass(px_, src_);
  EXPECT_EQ(change("ES").direction, -1);
  EXPECT_EQ(ticks("ES"), 2u);
}

TEST_F(MarketPxPassTest, ThePriceLogIsWrittenOnceASecond) {
  src_.px_log = true;
  record("ES", 101.25);
  market_px_pass(px_, src_);
  clock_.advance_ms(999);
  market_px_pass(px_, src_);
  ASSERT_EQ(lines_.size(), 1u);
  EXPECT_TRUE(lines_[0].starts_with("px: ES 101.25 ")) << lines_[0];
  clock_.advance_ms(1);
  market_px_pass(px_, src_);
  EXPECT_EQ(lines_.size(), 2u);
}

// Quotes at strikes 99, 100 and 101 whose parity says 101.00, at `t`.
std::vector<tapeq::testing::PlainPrint> px_parity_quotes(const std::string& ticker, uint64_t t) {
  using namespace tapeq::testing;
  std::vector<PlainPrint> out;
  for (uint32_t k : {99u, 100u, 101u}) {
    out.push_back(plain_print(ticker, t++, tape::make_contract_key(kDay, false, k * 1000), 1, (102 - k) * 10'000));
    out.push_back(plain_print(ticker, t++, tape::make_contract_key(kDay, true, k * 1000), 1, 10'000));
  }
  return out;
}

TEST(TapeIndexPrices, IndexPricesComeFromTheWeeklyRootFirst) {
  using namespace tapeq::testing;
  constexpr uint64_t kOpen = 9 * kHourUs + 30 * kMinuteUs;
  constexpr uint64_t kSecond = 1'000'000;
  const int64_t now = (kEpochUs + static_cast<int64_t>(kOpen + 100 * kSecond)) / 1000;
  TapeFixture weekly;
  weekly.add(px_parity_quotes("SPXW", kOpen + 55 * kSecond));
  weekly.add({plain_print("SPXW", kOpen + 90 * kSecond, tape::make_contract_key(kDay, false, 150'000))});
  EXPECT_TRUE(tape_index_prices(nullptr, {"SPX"}, now).empty());  // no tape yet

  const std::vector<TapeIndexPrice> got = tape_index_prices(&weekly.store(), {"SPX", "VIX", "ES", "BTC", "QQQ"}, now);
  ASSERT_EQ(got.size(), 2u);  // VIX, a futures and a crypto symbol give nothing
  EXPECT_EQ(got[0].symbol, "SPX");
  ASSERT_TRUE(got[0].found);
  EXPECT_DOUBLE_EQ(got[0].price, 101.0);
  // The level's age counts back from the newest print.
  const int64_t newest = weekly.store().newest_us.load() / 1000;
  EXPECT_LE(got[0].time_ms, newest);
  EXPECT_EQ((newest - got[0].time_ms) % 1000, 0);
  EXPECT_EQ(got[1].symbol, "QQQ");
  EXPECT_FALSE(got[1].found);

  // Prints on SPX itself serve SPX when SPXW has none.
  TapeFixture plain;
  plain.add(px_parity_quotes("SPX", kOpen + 55 * kSecond));
  const std::vector<TapeIndexPrice> own = tape_index_prices(&plain.store(), {"SPX"}, now);
  ASSERT_EQ(own.size(), 1u);
  EXPECT_TRUE(own[0].found);
}

}  // namespace
}  // namespace kova
