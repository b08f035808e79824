#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "core/base/hash.h"
#include "core/chain/chain_answer.h"
#include "core/chain/chain_status.h"
#include "core/chain/chain_store.h"
#include "core/greeks/option_pricing.h"
#include "core/json/json.h"
#include "core/local/answer_cache.h"
#include "core/time/date_text.h"
#include "testing/fake_clock.h"

namespace kova {
namespace {

boost::json::value chain_json(std::string_view text) { return *json::parse_strict(text); }

TEST(ChainAnswer, ReadsColumnFormsAndSkipsUnusableRows) {
  const auto answer = parse_chain_answer(chain_json(R"({"timestamp": 5, "snapshot_ts": "2026-03-02T14:30:00Z",
    "data": [
      {"strike": "4,525", "expiry_date": "2026-03-20T00:00:00", "Side": " put ", "Implied Volatility": 25.3,
       "Underlying Price": 10},
      {"Strike": 100, "Expiry Date": "2026-03-20", "Option Type": "C", "iv": 0.31, "Bid": 1.0, "Ask": 1.2,
       "Underlying Price": 30},
      {"Strike": 101, "Expiry Date": "2026-03-20", "Option Type": "call", "iv": 3, "bid": 0.05, "ask": 0.30,
       "underlying_price": 20},
      {"Strike": 102, "Expiry Date": "2026-03-20", "Option Type": "C", "iv": 0, "UnderlyingPrice": 40},
      {"Strike": 103, "Expiry Date": "20260320", "Option Type": "C"},
      {"Strike": 104, "Expiry Date": "2026-03-20", "Option Type": "X"},
      {"Strike": 0, "Expiry Date": "2026-03-20", "Option Type": "C"}
    ]})"));
  ASSERT_EQ(answer.rows.size(), 4u);
  const int64_t day = days_from_civil(2026, 3, 20);
  EXPECT_EQ(answer.rows[0].strike, 4525);
  EXPECT_EQ(answer.rows[0].right, 1);
  EXPECT_EQ(answer.rows[0].expiry_day, day);
  EXPECT_DOUBLE_EQ(answer.rows[0].iv, 0.253);
  EXPECT_DOUBLE_EQ(answer.rows[1].iv, 0.31);
  EXPECT_DOUBLE_EQ(answer.rows[1].mid, 1.1);
  EXPECT_DOUBLE_EQ(answer.rows[2].iv, 0.03);
  EXPECT_EQ(answer.rows[2].mid, 0);  // spread 0.25 above max(0.105, 0.1)
  EXPECT_FALSE(answer.rows[3].iv_known);
  EXPECT_EQ(answer.underlying_price, 30);  // index 2 of 10, 20, 30, 40
  EXPECT_EQ(answer.stamp, "2026-03-02T14:30:00Z");
  EXPECT_TRUE(parse_chain_answer(chain_json(R"({"rows": []})")).rows.empty());
  EXPECT_EQ(parse_chain_answer(chain_json("[1]")).underlying_price, 0);
}

TEST(ChainAnswer, FirstPresentKeyRules) {
  const auto v = chain_json(R"({"a": "x", "b": " 1,250.5 ", "c": true, "n": null, "big": "1e999"})");
  EXPECT_EQ(json_first_present_key(v, {"a", "b"}), 1250.5);
  EXPECT_EQ(json_first_present_key(v, {"c", "n", "missing"}), std::nullopt);
  EXPECT_EQ(json_first_present_key(v, {"big", "b"}), std::nullopt);  // non-finite ends the search
  EXPECT_EQ(json_object_get(chain_json(R"({"a": "  ", "b": " t "})"), {"a", "b", "c", "d"}), " t ");
}

TEST(ChainAnswer, ContractKeyAndFingerprint) {
  EXPECT_EQ(chain_contract_key(20'000, 1, 4525.5), (uint64_t{20'000} << 33) | (uint64_t{1} << 32) | 4'525'500u);
  EXPECT_FALSE(chain_contract_key(65'536, 0, 100));
  EXPECT_FALSE(chain_contract_key(1, 0, 0.0004));
  EXPECT_FALSE(chain_contract_key(1, 0, 4'294'967.2956));
  EXPECT_TRUE(chain_contract_key(1, 0, 0.0005));  // rounds half away from zero to 1
  const std::string path = "/api/options/accumulated?underlyings=SPX";
  EXPECT_EQ(text_fingerprint(path), siphash13(path + "\xFF", 0, 0));
  EXPECT_NE(text_fingerprint("a"), text_fingerprint("b"));
}

TEST(ChainStore, TimestampTextsWithZoneOffsets) {
  const int64_t base = 1'772'461'800'000;  // 2026-03-02T14:30:00Z
  struct Case {
    const char* text;
    std::optional<int64_t> want;
  };
  for (const auto& c : std::vector<Case>{
           {"2026-03-02T14:30:00.123456Z", base + 123},
           {" 2026-03-02 14:30:00 ", base},
           {"2026-03-02T14:30:00+00:00", base},
           // Offsets are applied rather than read as UTC.
           {"2026-03-02T09:30:00-05:00", base},
           {"2026-03-02T09:30:00.5-05:00", base + 500},
           {"2026-03-02T15:30:00+01:00", base},
           // A zone name cannot be placed: none, not a time hours off.
           {"2026-03-02 14:30:00 EST", std::nullopt},
           {"2026-03-02T14:30:00-5:00", std::nullopt},
           {"14:30", std::nullopt},
           {"", std::nullopt},
       }) {
    EXPECT_EQ(timestamp_text_ms(c.text), c.want) << c.text;
  }
}

struct ChainStoreFixture : ::testing::Test {
  testing::FakeClock clock{1'773'000'000'000'000};  // 2026-03-08T20:00Z
  ChainStatusTable status;
  local::LocalAnswerCache cache;
  ChainStore store{clock, status, cache};

  static std::string chain_rows_json(std::vector<std::string> rows, std::string extra = "") {
    std::string out = "{" + extra + "\"data\":[";
    for (size_t i = 0; i < rows.size(); ++i) out += (i ? "," : "") + rows[i];
    return out + "]}";
  }
  static std::string chain_row(const char* date, double strike, const char* type, std::string more = "") {
    return fmt::format(R"({{"Strike":{},"Expiry Date":"{}","Option Type":"{}"{}}})", strike, date, type, more);
  }
  ChainEntry held(const std::string& ticker) {
    std::lock_guard lock(store.mu);
    return store.entries.at(ticker);
  }
};

TEST_F(ChainStoreFixture, SeventhTickerEvictsLeastRecentlyUsedWithItsRegistrations) {
  const auto answer = chain_json(chain_rows_json({chain_row("2026-03-20", 100, "C")}));
  ingest_accumulated_data_answer(store, "/acc?underlyings=AAA", answer, {}, {});
  for (const char* t : {"BBB", "CCC", "DDD", "EEE", "FFF"}) {
    clock.advance_ms(1);
    ingest_chain_rows(store, t, answer);
  }
  {
    std::lock_guard lock(store.mu);
    clock.advance_ms(1);
    chain_entry(store, "AAA");  // a use: BBB is now the oldest
    clock.advance_ms(1);
    chain_entry(store, "GGG");  // a board for a new ticker counts as a use
    EXPECT_EQ(store.entries.size(), 6u);
    EXPECT_FALSE(store.entries.contains("BBB"));
    EXPECT_EQ(store.derivations.size(), 1u);
  }
  {
    std::lock_guard lock(store.mu);
    for (const char* t : {"CCC", "DDD", "EEE", "FFF", "GGG"}) {
      clock.advance_ms(1);
      chain_entry(store, t);
    }
    chain_entry(store, "HHH");  // AAA goes, and its registration with it
    EXPECT_FALSE(store.entries.contains("AAA"));
    EXPECT_TRUE(store.derivations.empty());
  }
  EXPECT_FALSE(device_chain_held(store, "aaa"));
  EXPECT_TRUE(device_chain_held(store, "ccc"));
  // Held again, a chain goes on from its revision before the eviction.
  ingest_chain_rows(store, "BBB", answer);
  EXPECT_EQ(held("BBB").revision, 2u);
  EXPECT_EQ(store.status.get("BBB")->revision, 2u);
}

TEST_F(ChainStoreFixture, IngestMergesKeepsSpotAndStatedIv) {
  const int64_t today = ny_day_from_ms(clock.wall_ms());
  const std::string later = day_text(today + 12);
  ingest_chain_rows(store, "SPY",
                    chain_json(chain_rows_json({chain_row(later.c_str(), 500, "C", R"(,"iv":0.2,"Underlying Price":500)"),
                                                chain_row(later.c_str(), 510, "C", R"(,"Mid":4.0,"Underlying Price":500)")},
                                               R"("timestamp":"2026-03-08T19:59:00Z",)")));
  auto entry = held("SPY");
  ASSERT_EQ(entry.contracts.size(), 2u);
  EXPECT_EQ(entry.spot, 500);
  const uint64_t k510 = *chain_contract_key(today + 12, 0, 510);
  ASSERT_TRUE(entry.contracts.at(k510).row.iv_known);  // solved from the mid
  const double solved = entry.contracts.at(k510).row.iv;
  EXPECT_NEAR(black_scholes_greeks(OptionRight::call, 500, 510, *years_to_expiry(today + 12, clock.wall_ms()), solved)
                   ->price, 4.0, 1e-9);
  EXPECT_EQ(status.price_provenance("SPY"), (PriceProvenance{PriceProvenanceKind::chain, 1'772'999'940'000}));

  // No spot and no IV: the stored spot and IV stay, the live part stays.
  {
    std::lock_guard lock(store.mu);
    store.entries.at("SPY").contracts.at(k510).live_iv_kind = 1;
  }
  ingest_chain_rows(store, "SPY", chain_json(chain_rows_json({chain_row(later.c_str(), 510, "C", R"(,"Open Interest":7)")})));
  entry = held("SPY");
  EXPECT_EQ(entry.spot, 500);
  EXPECT_EQ(entry.revision, 2u);
  EXPECT_EQ(entry.contracts.at(k510).row.iv, solved);
  EXPECT_EQ(entry.contracts.at(k510).row.open_interest, 7);
  EXPECT_EQ(entry.contracts.at(k510).live_iv_kind, 1);
  // A stamp in the future is capped at the arrival.
  ingest_chain_rows(store, "SPY", chain_json(chain_rows_json({chain_row(later.c_str(), 510, "C")},
                                                             R"("timestamp":"2027-01-01T00:00:00Z",)")));
  EXPECT_EQ(status.price_provenance("SPY").ms, clock.wall_ms());
  // An answer without rows changes nothing.
  ingest_chain_rows(store, "SPY", chain_json(R"({"data": []})"));
  EXPECT_EQ(held("SPY").revision, 3u);
}

TEST_F(ChainStoreFixture, ClosedExpiryGetsNoComputedIv) {
  const int64_t today = ny_day_from_ms(clock.wall_ms());  // a Sunday, 15:00 New York
  const std::string d = day_text(today);
  const std::string y = day_text(today - 1);
  ingest_chain_rows(store, "QQQ", chain_json(chain_rows_json(
                                      {chain_row(d.c_str(), 500, "C", R"(,"Mid":2.0,"Underlying Price":500)"),
                                       chain_row(y.c_str(), 500, "C", R"(,"Mid":2.0)")})));
  const auto entry = held("QQQ");
  EXPECT_TRUE(entry.contracts.at(*chain_contract_key(today, 0, 500)).row.iv_known);
  EXPECT_FALSE(entry.contracts.at(*chain_contract_key(today - 1, 0, 500)).row.iv_known);
}

TEST_F(ChainStoreFixture, AccumulatedAnswerPathsAndRegistrations) {
  const auto answer = chain_json(chain_rows_json({chain_row("2026-03-20", 100, "C")}));
  struct Case {
    const char* path;
    const char* ticker;
  };
  for (const auto& c : std::vector<Case>{{"/a?x=1&underlyings=spx%2Cndx", "SPX"},
                                         {"/a?underlyings=SPY%2cQQQ", "SPY2CQQQ"},
                                         {"/a?underlyings=", nullptr},
                                         {"/a?other=1", nullptr},
                                         {"/a", nullptr}}) {
    {
      std::lock_guard lock(store.mu);
      store.entries.clear();
    }
    ingest_accumulated_data_answer(store, c.path, answer, {}, {});
    std::lock_guard lock(store.mu);
    if (c.ticker) {
      EXPECT_TRUE(store.entries.contains(c.ticker)) << c.path;
    } else {
      EXPECT_TRUE(store.entries.empty()) << c.path;
    }
  }
  // Registering again drops the cached answer of that path.
  const std::string path = "/a?underlyings=SPX";
  cache.put(text_fingerprint(path), 1, local::LocalAnswer::fail("old"));
  ingest_accumulated_data_answer(store, path, answer, local::LocalAnswer::of(1), {});
  EXPECT_FALSE(cache.lookup(text_fingerprint(path), 1));
  // The 49th distinct path pushes out the oldest.
  for (int i = 0; i < 48; ++i) {
    clock.advance_ms(1);
    ingest_accumulated_data_answer(store, fmt::format("/b{}?underlyings=SPX", i), answer, {}, {});
  }
  std::lock_guard lock(store.mu);
  EXPECT_EQ(store.derivations.size(), 48u);
  EXPECT_FALSE(store.derivations.contains(text_fingerprint(path)));
}

TEST_F(ChainStoreFixture, TwoToolsOnOneChainPathKeepTheirOwnDerivations) {
  const auto answer = chain_json(chain_rows_json({chain_row("2026-03-20", 100, "C")}));
  const std::string path = "/api/accumulated-data?source=stable&underlyings=SPXW";
  const uint64_t seed = text_fingerprint(path);
  ingest_accumulated_data_answer(store, path, answer, local::LocalAnswer::of(1), {}, "gamma-levels");
  ingest_accumulated_data_answer(store, path, answer, local::LocalAnswer::of(2), {}, "gamma-shift");
  const uint64_t a = chain_derivation_key("gamma-levels", seed), b = chain_derivation_key("gamma-shift", seed);
  EXPECT_NE(a, b);
  EXPECT_NE(a, seed);
  EXPECT_EQ(chain_derivation_key("", seed), seed);
  std::lock_guard lock(store.mu);
  ASSERT_TRUE(store.derivations.contains(a) && store.derivations.contains(b));
  EXPECT_EQ(*store.derivations.at(a).model.get<int>(), 1);
  EXPECT_EQ(*store.derivations.at(b).model.get<int>(), 2);
}

TEST_F(ChainStoreFixture, ProvenanceFollowsChainAndBoard) {
  EXPECT_EQ(status.price_provenance("SPX").kind, PriceProvenanceKind::none);
  status.set_times("SPX", std::nullopt, 1000);
  EXPECT_EQ(status.price_provenance("spxw"), (PriceProvenance{PriceProvenanceKind::chain, 1000}));
  status.set_times("SPX", 2000, std::nullopt);
  status.set_revision("SPX", 1, true, true);
  EXPECT_EQ(status.price_provenance("SPX"), (PriceProvenance{PriceProvenanceKind::live, 2000}));
  status.set_times("SPX", std::nullopt, std::nullopt);
  status.set_revision("SPX", 1, false, true);
  EXPECT_EQ(status.price_provenance("SPX"), (PriceProvenance{PriceProvenanceKind::chain, 1000}));
  EXPECT_EQ(status.get("SPX")->board_builds, 2u);
  EXPECT_EQ(chain_status_numbers(status, "SPX"), std::make_pair(uint64_t{1}, uint64_t{2}));
  EXPECT_FALSE(chain_status_numbers(status, "QQQ"));
}

TEST(ChainPrune, KeepsTwelveExpiriesAndFourHundredStrikes) {
  ChainEntry entry;
  for (int64_t day = 100; day < 115; ++day) entry.contracts[*chain_contract_key(day, 0, 50)] = {};
  prune_chain_contracts(entry, 102, 0);
  ASSERT_EQ(entry.contracts.size(), 12u);
  EXPECT_EQ(contract_key_day(entry.contracts.begin()->first), 102);
  EXPECT_EQ(contract_key_day(entry.contracts.rbegin()->first), 113);

  ChainEntry wide;
  for (int s = 1; s <= 450; ++s) {
    wide.contracts[*chain_contract_key(200, 0, s)] = {};
    wide.contracts[*chain_contract_key(200, 1, s)] = {};
  }
  prune_chain_contracts(wide, INT64_MIN, 0);  // no spot: expiries only
  EXPECT_EQ(wide.contracts.size(), 900u);
  prune_chain_contracts(wide, INT64_MIN, 300);
  ASSERT_EQ(wide.contracts.size(), 800u);
  EXPECT_EQ(contract_key_strike(wide.contracts.begin()->first), 51);  // 150 above, 249 below and 300
  EXPECT_EQ(contract_key_strike(std::prev(wide.contracts.end())->first), 450);
}

TEST(ChainFit, LinesParabolasAndSingularSystems) {
  std::vector<FitPoint> line;
  for (double x : {-0.2, -0.1, 0.0, 0.1, 0.3}) line.push_back({x, 0.3 + 0.5 * x, 1 + x});
  const auto quad = fit_weighted_polynomial(line, 2);
  ASSERT_TRUE(quad.ok);
  EXPECT_NEAR(quad.c0, 0.3, 1e-12);
  EXPECT_NEAR(quad.c1, 0.5, 1e-12);
  EXPECT_NEAR(quad.c2, 0, 1e-10);
  std::vector<FitPoint> same_x(5, FitPoint{0.1, 0.2, 1});
  EXPECT_FALSE(fit_weighted_polynomial(same_x, 1).ok);
  EXPECT_FALSE(fit_weighted_polynomial(same_x, 2).ok);
  std::vector<FitPoint> curve;
  for (double x : {-0.2, -0.1, 0.0, 0.1, 0.2}) curve.push_back({x, 0.2 + 0.1 * x + 2 * x * x, 1});
  const auto fit = fit_weighted_polynomial(curve, 2);
  EXPECT_NEAR(fit.c2, 2, 1e-9);
}

struct ContractIvFixture : ::testing::Test {
  // Friday 2026-03-20, 16:00 New York is 20:00 UTC.
  const int64_t day = days_from_civil(2026, 3, 20);
  const int64_t close = expiry_close_ms(day);
  const uint64_t call = *chain_contract_key(day, 0, 100);
  ChainEntry entry;
  void SetUp() override { entry.contracts[call] = {}; }
};

TEST_F(ContractIvFixture, MidWithinLimitElseTrade) {
  const int64_t t = close - 86'400'000;
  update_contract_iv(entry, call, t, 0, 1.00, 1.80, 100);  // spread 0.80 within 0.84
  EXPECT_EQ(entry.contracts[call].live_iv_kind, 1);
  EXPECT_EQ(entry.contracts[call].live_mid, 1.40);
  EXPECT_EQ(entry.iv_from_quote_count, 1u);
  update_contract_iv(entry, call, t + 1, 1.2, 0.05, 0.30, 100);  // spread 0.25 above 0.105: the trade
  EXPECT_EQ(entry.contracts[call].live_iv_kind, 0);
  EXPECT_TRUE(entry.contracts[call].live_iv_from_trade);
  EXPECT_EQ(entry.iv_from_trade_count, 1u);
  EXPECT_NEAR(black_scholes_greeks(OptionRight::call, 100, 100, (close - t - 1) / kMsPerYear,
                                    entry.contracts[call].live_iv)->price, 1.2, 1e-9);
  // An older event changes nothing, not even a counter.
  update_contract_iv(entry, call, t, 1.5, 0, 0, 100);
  EXPECT_EQ(entry.iv_from_trade_count + entry.iv_failed_count, 1u);
  // Nothing usable: one failure.
  update_contract_iv(entry, call, t + 2, 0, 0, 0, 100);
  EXPECT_EQ(entry.iv_failed_count, 1u);
  // Not held, or no spot: nothing counted.
  update_contract_iv(entry, call + 1, t + 3, 1.2, 0, 0, 100);
  update_contract_iv(entry, call, t + 3, 1.2, 0, 0, 0);
  EXPECT_EQ(entry.iv_failed_count + entry.iv_from_trade_count + entry.iv_from_quote_count, 3u);
}

TEST_F(ContractIvFixture, TenMinuteFloorAndNothingAtTheClose) {
  update_contract_iv(entry, call, close - 5 * 60'000, 0.5, 0, 0, 100);
  ASSERT_EQ(entry.contracts[call].live_iv_kind, 0);
  EXPECT_NEAR(black_scholes_greeks(OptionRight::call, 100, 100, kMinYearsToExpiry, entry.contracts[call].live_iv)
                   ->price, 0.5, 1e-9);
  ChainEntry other;
  other.contracts[call] = {};
  update_contract_iv(other, call, close, 0.5, 0, 0, 100);
  EXPECT_EQ(other.contracts[call].live_iv_kind, 2);
  EXPECT_EQ(other.iv_failed_count, 0u);
}

TEST(LocalAnswerCacheRules, LookupChecksAndPrunesUnregistered) {
  local::LocalAnswerCache cache;
  const auto model = local::LocalAnswer::of(std::string("m"));
  cache.put(7, 100, model);
  const auto hit = cache.lookup(7, 100);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->model, model.model);  // the same shared model
  EXPECT_FALSE(cache.lookup(7, 101));
  EXPECT_EQ(cache.size(), 1u);  // a check miss leaves the entry
  for (uint64_t k = 0; k < 96; ++k) cache.put(1000 + k, 1, local::LocalAnswer::fail("x"));
  EXPECT_EQ(cache.size(), 97u);
  cache.set_registry_keys([] { return std::vector<uint64_t>{7}; });
  cache.put(5000, 1, local::LocalAnswer::fail("y"));
  EXPECT_EQ(cache.size(), 1u);  // only the registered key stays
  EXPECT_TRUE(cache.lookup(7, 100));
  // With nothing registered a pruning put empties the cache, the new entry too.
  cache.set_registry_keys({});
  for (uint64_t k = 0; k < 96; ++k) cache.put(1000 + k, 1, local::LocalAnswer::fail("x"));
  cache.put(5000, 1, local::LocalAnswer::fail("y"));
  EXPECT_EQ(cache.size(), 0u);
}

}  // namespace
}  // namespace kova
