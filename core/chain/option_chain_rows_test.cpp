#include <gtest/gtest.h>

#include <cmath>

#include <boost/json.hpp>

#include "core/chain/option_chain_rows.h"
#include "core/greeks/greeks_board.h"
#include "core/json/json.h"
#include "core/text/expiry_text.h"
#include "core/time/date_text.h"
#include "core/time/gex_dates.h"

namespace kova {
namespace {

boost::json::value rows_json(std::string_view text) { return *json::parse_strict(text); }

// 2025-01-17 is day 20105; the clock stands at 14:24 UTC that day.
constexpr double kToday = 20105.6;

double bs_gamma(double s, double k, double sigma, double t) {
  const double d1 = (std::log(s / k) + (0.5 * sigma * sigma + 0.05) * t) / (sigma * std::sqrt(t));
  return std::exp(-d1 * d1 / 2) / std::sqrt(2 * M_PI) / (s * sigma * std::sqrt(t));
}

TEST(OptionChainRows, SpotOnlyFromTheFirstFiveRowsAndExposuresFallBackTo100) {
  const OptionChainModel chain = read_chain_rows(rows_json(R"({"data": [
      {"Strike": 0, "Option Type": "C"},
      {"Strike": 10, "Option Type": "C", "Gamma": 0.5, "Open Interest": 2, "Volume": 3, "Delta": 0.4},
      {"Strike": 10, "Option Type": "P", "Gamma": 0.5, "Open Interest": 2},
      {"Strike": 10, "Option Type": "C", "Gamma": 0.5},
      {"Strike": 10, "Option Type": "C", "Gamma": 0.5},
      {"Strike": 10, "Option Type": "PUT", "Gamma": 0.5, "Open Interest": 2, "Underlying Price": 50}
    ], "timestamp": "2025-01-17T14:30:00Z", "partial": "true"})"),
                                                 kToday);
  EXPECT_EQ(chain.spot, 0);
  EXPECT_FALSE(chain.partial);  // only the JSON value true counts
  EXPECT_EQ(chain.timestamp, "2025-01-17T14:30:00Z");
  ASSERT_EQ(chain.rows.size(), 5u);
  const OptionChainRow& c = chain.rows[0];
  EXPECT_EQ(c.spot, 100);
  EXPECT_DOUBLE_EQ(c.exposure_oi_1pct, 0.5 * 2 * 100 * 100 * 0.01);
  EXPECT_DOUBLE_EQ(c.exposure_oi, 0.5 * 2 * 100);
  EXPECT_DOUBLE_EQ(c.exposure_volume, 0.5 * 3 * 100);
  EXPECT_DOUBLE_EQ(c.exposure_delta_1pct, 0.5 * 0.4 * 100 * 100 * 0.01);
  EXPECT_DOUBLE_EQ(chain.rows[1].exposure_oi, -100);
  EXPECT_EQ(chain.rows[4].spot, 50);
  EXPECT_DOUBLE_EQ(chain.rows[4].exposure_oi, -0.5 * 2 * 50);
}

TEST(OptionChainRows, TypeExpiryMidAndPartial) {
  const OptionChainModel chain = read_chain_rows(rows_json(R"({"partial": true, "data": [
      {"Strike": 1, "Option Type": "", "optionType": "c", "Expiry Date": " 2025-01-24T20:00:00Z ", "Gamma": 1,
       "Underlying Price": 5, "Bid": 1, "Ask": 2},
      {"Strike": "1,000", "Option Type": "X", "Expiry Date": "1/7/25", "Gamma": 1, "Mid": 0, "Bid": 0, "Ask": 2,
       "last": 1.5},
      {"strike": 2, "optionType": "calls", "Expiry Date": "Jan 17, 2025", "Gamma": 1, "mid": 0.7,
       "Moneyness": "itm"},
      {"Strike Price": 3, "Option Type": "C", "Expiry Date": "2025-01-24", "Gamma": 1}
    ]})"),
                                                 kToday);
  EXPECT_TRUE(chain.partial);
  ASSERT_EQ(chain.rows.size(), 4u);
  EXPECT_TRUE(chain.rows[0].is_call);
  EXPECT_FALSE(chain.rows[1].is_call);
  EXPECT_FALSE(chain.rows[2].is_call);  // "CALL" and "C" only
  EXPECT_EQ(chain.rows[0].expiry, "2025-01-24");
  EXPECT_EQ(chain.rows[1].expiry, "2025-01-07");
  EXPECT_EQ(chain.rows[2].expiry, "Jan 17, 20");
  EXPECT_EQ(chain.rows[1].strike, 1000);
  EXPECT_DOUBLE_EQ(chain.rows[0].mid, 1.5);
  EXPECT_DOUBLE_EQ(chain.rows[1].mid, 1.5);
  EXPECT_DOUBLE_EQ(chain.rows[2].mid, 0.7);
  EXPECT_EQ(chain.rows[2].moneyness, "ITM");
  EXPECT_EQ(chain.expiries, (std::vector<std::string>{"2025-01-07", "2025-01-24", "Jan 17, 20"}));
}

TEST(OptionChainRows, NotAChainGivesAnEmptyModel) {
  for (const char* text : {R"([1, 2])", R"({"data": 5})", R"({"data": []})", R"("x")"}) {
    SCOPED_TRACE(text);
    const OptionChainModel chain = read_chain_rows(rows_json(text), kToday);
    EXPECT_TRUE(chain.rows.empty());
    EXPECT_TRUE(chain.expiries.empty());
    EXPECT_EQ(chain.spot, 0);
  }
}

TEST(OptionChainRows, GammaFallbackTimeAndVolatility) {
  // K = S = 100 so d1 depends on sigma and T alone.
  struct Case {
    const char* expiry;
    const char* extra;
    double sigma, t;
  } cases[] = {
      {"2025-01-17", R"("iv": 25)", 0.25, 1 / 365.25},           // today: one day, not thirty
      {"2025-01-18", R"("iv": 0.3)", 0.3, 1 / 365.25},          // tomorrow: at least one day
      {"2025-01-27", R"("Implied Volatility": "40")", 0.4, (20115 - kToday) / 365.25},
      {"2025-01-15", "\"iv\": 0", 0.2, 30 / 365.25},             // past
      {"soon", R"("Implied Vol": 50)", 0.2, 30 / 365.25},        // stored, not read by the fallback
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expiry);
    const std::string text = std::string(R"({"data": [{"Strike": 100, "Option Type": "C", "Underlying Price": 100,
        "Expiry Date": ")") + c.expiry + "\", " + c.extra + "}]}";
    const OptionChainModel chain = read_chain_rows(rows_json(text), kToday);
    ASSERT_EQ(chain.rows.size(), 1u);
    EXPECT_NEAR(chain.rows[0].gamma, bs_gamma(100, 100, c.sigma, c.t), 1e-12);
  }
  const OptionChainModel vega = read_chain_rows(
      rows_json(R"({"data": [{"Strike": 90, "Option Type": "P", "Underlying Price": 100, "Expiry Date": "2025-01-15",
                  "Vega": 2}]})"),
      kToday);
  EXPECT_NEAR(vega.rows[0].gamma, 2 * 100 / (100.0 * 100 * 0.2 * (30 / 365.25)), 1e-15);
  const OptionChainModel no_spot = read_chain_rows(
      rows_json(R"({"data": [{"Strike": 90, "Option Type": "P", "Expiry Date": "2025-01-20"}]})"), kToday);
  EXPECT_EQ(no_spot.rows[0].gamma, 0);
}

TEST(OptionChainRows, LiveRefreshTakesMatchedContractsFromTheBoard) {
  const OptionChainModel chain = read_chain_rows(rows_json(R"({"data": [
      {"Strike": 100, "Option Type": "C", "Expiry Date": "2025-01-24", "Gamma": 0.1, "Implied Vol": 25,
       "Volume": 50, "Open Interest": 10, "Underlying Price": 99},
      {"Strike": 100, "Option Type": "P", "Expiry Date": "2025-01-24", "Gamma": 0.2, "Volume": 5,
       "Open Interest": 10, "Underlying Price": 99},
      {"Strike": 105, "Option Type": "P", "Expiry Date": "week", "Gamma": 0.3, "Open Interest": 1,
       "Underlying Price": 99}
    ], "partial": true})"),
                                                 kToday);
  GreeksBoard board;
  EXPECT_FALSE(chain_live_refresh(local::LocalAnswer::of(chain), board));
  board.figures.emplace();
  board.figures->spot = 101;
  GreeksRow put;
  put.expiry_day = 20112;
  put.strike = 100;
  put.right = 1;
  put.gamma = 0.5;
  put.delta = -0.4;
  put.vega = 20;
  put.theta = -36.5;
  put.iv = 0.3;
  put.volume = 7;
  put.price = 2.5;
  board.figures->rows.push_back(put);
  EXPECT_FALSE(chain_live_refresh(local::LocalAnswer::of(1), board));
  const std::optional<local::LocalAnswer> out = chain_live_refresh(local::LocalAnswer::of(chain), board);
  ASSERT_TRUE(out);
  const OptionChainModel* live = out->get<OptionChainModel>();
  ASSERT_TRUE(live);
  EXPECT_EQ(live->spot, 101);
  EXPECT_TRUE(live->partial);
  EXPECT_EQ(live->expiries, chain.expiries);
  const OptionChainRow& call = live->rows[0];  // unmatched: kept
  EXPECT_EQ(call.gamma, 0.1);
  EXPECT_EQ(call.spot, 99);
  const OptionChainRow& p = live->rows[1];
  EXPECT_EQ(p.gamma, 0.5);
  EXPECT_EQ(p.delta, -0.4);
  EXPECT_DOUBLE_EQ(p.vega, 0.2);
  EXPECT_DOUBLE_EQ(p.theta, -0.1);
  EXPECT_DOUBLE_EQ(p.iv, 30);  // the chain is in percent (an IV above 3)
  EXPECT_EQ(p.volume, 7);
  EXPECT_EQ(p.mid, 2.5);
  EXPECT_EQ(p.spot, 101);
  EXPECT_DOUBLE_EQ(p.exposure_oi, -0.5 * 10 * 101);
  EXPECT_EQ(live->rows[2].gamma, 0.3);
}

TEST(OptionChainRows, StrikeTotalsByExpiryAndSide) {
  const OptionChainModel chain = read_chain_rows(rows_json(R"({"data": [
      {"Strike": 110, "Option Type": "C", "Expiry Date": "2025-01-24", "Gamma": 1, "Open Interest": 1,
       "Volume": 2, "Underlying Price": 10},
      {"Strike": 100, "Option Type": "P", "Expiry Date": "2025-01-24", "Gamma": 1, "Open Interest": 3,
       "Volume": 4, "Underlying Price": 10},
      {"Strike": 100, "Option Type": "C", "Expiry Date": "2025-01-31", "Gamma": 1, "Open Interest": 5,
       "Volume": 6, "Underlying Price": 10}
    ]})"),
                                                 kToday);
  const std::vector<StrikeTotals> all = chain_strike_totals(chain.rows, "all", "all");
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].strike, 100);
  EXPECT_EQ(all[0].call_oi, 5);
  EXPECT_EQ(all[0].put_volume, 4);
  EXPECT_DOUBLE_EQ(all[0].exposure_oi_net, 5 * 10 - 3 * 10);
  EXPECT_DOUBLE_EQ(all[0].exposure_oi_puts, -30);
  EXPECT_DOUBLE_EQ(all[0].exposure_volume_net, 6 * 10 - 4 * 10);
  struct Case {
    const char* expiry;
    const char* side;
    size_t strikes;
  } cases[] = {{"2025-01-24", "all", 2}, {"2025-01-24", "C", 1}, {"2025-01-24", "P", 1},
               {"all", "x", 1},          {"2025-02-07", "all", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.expiry) + " " + c.side);
    EXPECT_EQ(chain_strike_totals(chain.rows, c.expiry, c.side).size(), c.strikes);
  }
}

TEST(ExpiryText, DisplayFormAndDayNumber) {
  const std::pair<const char*, const char*> display[] = {
      {" 2025-01-17T20:00:00Z ", "2025-01-17"}, {"1/7/25", "2025-01-07"}, {"12/19/2025", "2025-12-19"},
      {"20250117", "2025-01-17"},             {"2025/01/17", ""},         {"1/7/2025/x", ""},
      {"Jan 17", ""},                         {"20251399", "2025-13-99"}};
  for (const auto& [in, want] : display) EXPECT_EQ(expiry_display_text(in), want) << in;
  const std::pair<const char*, std::optional<int64_t>> days[] = {
      {"2025-01-17", 20105},
      {"2025x01y17 and more", 20105},
      {"2025-02-31", days_from_civil(2025, 3, 3)},
      {"1969-12-31", -1},
      {"2025-1-17", std::nullopt},
      {"2025-01-1", std::nullopt},
      {"2025-0a-17", std::nullopt},
      {"2025-+1-+7", days_from_civil(2025, 1, 7)}};
  for (const auto& [in, want] : days) EXPECT_EQ(parse_iso_day_number(in), want) << in;
}

}  // namespace
}  // namespace kova
