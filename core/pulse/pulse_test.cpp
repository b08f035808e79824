#include "core/pulse/pulse.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <tuple>

#include <fmt/format.h>

#include "core/pulse/pulse_answer.h"
#include "core/tape/tape_test_util.h"
#include "testing/synthetic_day.h"

namespace kova::pulse {
namespace {

using tape::testing::ingest;
using tape::testing::kDay;
using tape::testing::kEpochUs;
using tape::testing::kExpiry;
using tape::testing::make_context;

constexpr int64_t kSecUs = 1'000'000;
constexpr int64_t k0935 = 34'500'000'000;

struct PP {
  std::string ticker = "AMD";
  int64_t t = 34'200'000'000;  // offset µs
  double strike = 100;
  bool put = false;
  int64_t size = 100;
  double price = 10;  // dollars: 100 × $10 × 100 = $100,000
  uint8_t side = 0;
  int32_t code9 = 7;
  int64_t expiry = kExpiry;
  int64_t premium = -1;  // cents; -1: price × size × 100
  uint64_t oi = 0;
};

tape::FeedPrint pulse_feed(const PP& p) {
  tape::FeedPrint f = tape::testing::feed_print(p.ticker, p.t, p.strike, p.size, p.price, p.put);
  f.side = p.side;
  f.trade_condition = p.code9;
  f.expiry_day = p.expiry;
  f.contract = p.ticker + std::to_string(p.expiry) + (p.put ? "P" : "C") + std::to_string(p.strike);
  f.premium_cents =
      p.premium >= 0 ? p.premium : static_cast<int64_t>(p.price * 10'000 + 0.5) * p.size;
  f.oi = p.oi;
  return f;
}

struct PulseFixture {
  std::unique_ptr<tape::TapeContext> ctx = make_context();
  PulseCache cache;
  std::map<std::string, double> quotes;
  std::vector<std::string> timing;
  uint32_t seq = 1;

  void add(std::vector<PP> prints) {
    std::vector<tape::FeedPrint> feed;
    for (const PP& p : prints) {
      feed.push_back(pulse_feed(p));
      feed.back().trade_sequence = seq++;
    }
    ingest(*ctx, feed);
  }
  PulseSources sources() {
    PulseSources s;
    s.quote = [this](std::string_view root) -> std::optional<PulseQuote> {
      auto it = quotes.find(std::string(root));
      if (it == quotes.end()) return std::nullopt;
      return PulseQuote{it->second, 0, true};
    };
    s.open_interest = [](std::string_view) -> std::optional<uint32_t> { return std::nullopt; };
    s.timing_sink = [this](std::string_view line) { timing.emplace_back(line); };
    return s;
  }
  PulseReport report(bool eq = false) { return tape_pulse_report(cache, *ctx->store, eq, sources()); }
};

TEST(PulseIntake, LegCategoriesAndLargePrintThreshold) {
  for (auto [code, cat] : std::vector<std::pair<uint32_t, LegCategory>>{
           {34, LegCategory::Other},
           {145, LegCategory::Other},
           {35, LegCategory::MultiLeg},
           {144, LegCategory::MultiLeg},
           {124, LegCategory::MultiLeg},
           {125, LegCategory::SingleLeg},
           {129, LegCategory::SingleLeg},
           {511, LegCategory::Other}})
    EXPECT_EQ(leg_category(code), cat) << code;

  PulseFixture f;
  f.add({{.t = 34'200'000'000, .code9 = 35, .premium = 10'000'000},
         {.t = 34'201'000'000, .code9 = 125, .premium = 9'999'999}});
  f.report();
  const PulseTickerEntry& e = f.cache.tickers.at("AMD");
  const size_t large = e.sealed_large_prints.size() + e.growing_large_prints.size();
  EXPECT_EQ(large, 1u);
  CategoryTotals total{};
  for (uint32_t c = 0; c < e.contract_table->size(); ++c)
    for (size_t i = 0; i < 3; ++i) total[i] += e.sizes_of(c)[i];
  EXPECT_EQ(total[0], 100u);
  EXPECT_EQ(total[1], 100u);
  // A sum past the table's range stays at its top instead of wrapping.
  uint32_t near_top = UINT32_MAX - 1;
  pulse_add_size(near_top, 5);
  EXPECT_EQ(near_top, UINT32_MAX);
}

TEST(PulseIntake, ParityPriceTiesAndCutOff) {
  auto ctx = make_context();
  // Two strikes with |call − put| = 1: the lower one gives S0 = 100 + 1 = 101;
  // the neighbour 105 gives 105 − 4 + ... within 1 % joins.
  auto leg = [](double strike, bool put, double price, int64_t t) {
    return pulse_feed(PP{.t = t, .strike = strike, .put = put, .size = 1, .price = price});
  };
  ingest(*ctx, {leg(100, false, 3, 1000), leg(100, true, 2, 1000), leg(102, false, 2, 1000),
                leg(102, true, 3, 1000)});
  auto entry = tape::tape_ticker_entry(*ctx->store, "AMD");
  {
    auto lock = tape::lock_ticker(*entry);
    auto price = pulse_implied_price(entry->data, kDay);
    ASSERT_TRUE(price);
    // S0 = 101 (strike 100); neighbour 102 gives 101 too: mean 101.
    EXPECT_DOUBLE_EQ(*price, 101.0);
  }
  // A contract 30 minutes and 1 µs older than the newest print is left out.
  ingest(*ctx, {leg(110, false, 1, 1000 + 1'800'000'001), leg(110, true, 1, 1000 + 1'800'000'001)});
  {
    auto lock = tape::lock_ticker(*entry);
    auto price = pulse_implied_price(entry->data, kDay);
    ASSERT_TRUE(price);
    EXPECT_DOUBLE_EQ(*price, 110.0);
  }
}

TEST(PulseGates, BandEdgesDecisionsAndModes) {
  PulseFixture f;
  f.quotes["AMD"] = 100;
  const int64_t t = 34'200'000'000;
  f.add({{.t = t, .strike = 70, .put = true},
         {.t = t + 1, .strike = 69.99, .put = true},
         {.t = t + 2, .strike = 130},
         {.t = t + 3, .strike = 130.01},
         {.t = t + 4, .strike = 100, .put = true},
         {.t = t + 5, .strike = 100},
         {.t = t + 6, .strike = 101, .put = true},
         {.t = t + 7, .strike = 99},
         {.t = t + 8, .strike = 100, .expiry = kDay - 1}});  // expired: skipped silently
  PulseReport r = f.report();
  EXPECT_EQ(r.prints_considered, 9u);
  EXPECT_EQ(r.prints_passed, 4u);
  EXPECT_EQ(r.prints_outside_band, 4u);
  // A decided print keeps its decision when the price moves.
  f.quotes["AMD"] = 120;
  r = f.report();
  EXPECT_EQ(r.prints_passed, 4u);
  EXPECT_EQ(r.prints_outside_band, 4u);
}

TEST(PulseGates, NoPriceExemptRootsAndEquitiesMode) {
  PulseFixture f;
  const int64_t t = 34'200'000'000;
  f.add({{.ticker = "ZZZ", .t = t, .strike = 500},
         {.ticker = "COIN", .t = t + 1, .strike = 900},
         {.ticker = "SPXW", .t = t + 2, .strike = 6000}});
  PulseReport r = f.report(false);
  EXPECT_EQ(r.prints_no_price, 1u);
  EXPECT_EQ(r.prints_passed, 2u);  // COIN and SPXW are exempt
  EXPECT_EQ(r.no_price_tickers, std::vector<std::string>{"ZZZ"});
  r = f.report(true);
  EXPECT_EQ(r.prints_left_out_by_mode, 1u);  // SPXW
  EXPECT_EQ(r.prints_passed, 1u);           // COIN takes part and passes
  EXPECT_TRUE(r.equities_only);
}

TEST(PulseGates, NoPriceListCutToTwenty) {
  PulseFixture f;
  std::vector<PP> prints;
  for (int i = 0; i < 25; ++i)
    prints.push_back({.ticker = std::string("T") + char('A' + i), .t = 34'200'000'000 + i});
  f.add(prints);
  PulseReport r = f.report();
  EXPECT_EQ(r.tickers_without_price, 25u);
  ASSERT_EQ(r.no_price_tickers.size(), 20u);
  EXPECT_EQ(r.no_price_tickers.front(), "TA");
  EXPECT_EQ(r.no_price_tickers.back(), "TT");
}

PulseLargePrint lp(uint64_t t, uint64_t premium, uint32_t seq = 1, uint8_t side = 0) {
  PulseLargePrint p;
  p.time = t;
  p.time_code = t << 8;
  p.premium = premium;
  p.size = 10;
  p.trade_sequence = seq;
  p.side = side;
  return p;
}

PulseContext one_ticker_context(double price) {
  PulseContext cx;
  cx.tape_day = kDay;
  cx.names = {"AMD"};
  cx.hashes = {1};
  cx.prices = {{price, PriceSource::Quote}};
  cx.tables = {std::make_shared<const tape::ContractKeys>(tape::ContractKeys{
      tape::make_contract_key(kExpiry, false, 100'000), tape::make_contract_key(kExpiry, true, 90'000)})};
  return cx;
}

TEST(PulseRounds, RoundTimesAndWindows) {
  const PulseContext cx = one_ticker_context(100);
  struct Case {
    uint64_t newest;
    uint32_t closed;
    uint64_t next_end;
    uint64_t open_round;
  };
  for (const Case& c : {Case{k0935 - kSecUs, 0, k0935, k0935 - kSecUs},
                        Case{k0935 + 300 * kSecUs, 2, k0935 + 600 * kSecUs, k0935 + 300 * kSecUs},
                        Case{33'000'000'000, 0, k0935, 34'200'000'000}}) {
    PulseState s;
    PulseOpenRound open;
    std::vector<PulseGatedPrint> prints{{10, 10 << 8, 1, 0, 0, lp(10, 20'000'000)}};
    pulse_rounds(s, prints, c.newest, cx, open);
    EXPECT_EQ(s.closed_rounds, c.closed) << c.newest;
    EXPECT_EQ(s.next_round_end, c.next_end) << c.newest;
    const auto r = open.result(s, 0);
    ASSERT_TRUE(r) << c.newest;
    EXPECT_EQ(r->last_round, c.open_round) << c.newest;
  }
  // A print at exactly 09:35:00 belongs to the window closing at 09:40.
  PulseState s;
  PulseOpenRound open;
  std::vector<PulseGatedPrint> prints{
      {uint64_t(k0935), uint64_t(k0935) << 8, 1, 0, 0, lp(k0935, 20'000'000)}};
  pulse_rounds(s, prints, k0935, cx, open);
  EXPECT_TRUE(s.groups.empty());
  EXPECT_TRUE(s.closed_prints.empty());
  EXPECT_EQ(open.group_count(), 1u);
  EXPECT_EQ(open.group(s, 0).prints, 1u);
  // Seen in an open round, folded into the state only once its window closed.
  pulse_rounds(s, prints, k0935 + 300 * kSecUs, cx, open);
  EXPECT_EQ(s.groups.size(), 1u);
  EXPECT_EQ(s.groups[0].prints, 1u);
  EXPECT_EQ(open.group(s, 0).prints, 1u);
}

// Through several growths: every identity found with its latest value,
// identities differing in one field apart, absent ones not found.
TEST(PulseRounds, PrintIdTableKeepsEveryEntryThroughGrowth) {
  PrintIdTable<uint8_t> t;
  EXPECT_FALSE(t.contains({1, 2, 3, 4}));
  for (uint32_t i = 0; i < 5000; ++i) t.put({i % 7, uint64_t{i} << 8, i, i % 3}, 1);
  for (uint32_t i = 0; i < 5000; i += 2) t.put({i % 7, uint64_t{i} << 8, i, i % 3}, 2);
  EXPECT_EQ(t.size(), 5000u);
  for (uint32_t i = 0; i < 5000; ++i) {
    const uint8_t* v = t.find({i % 7, uint64_t{i} << 8, i, i % 3});
    ASSERT_TRUE(v) << i;
    EXPECT_EQ(*v, i % 2 ? 1 : 2);
    EXPECT_FALSE(t.contains({i % 7, uint64_t{i} << 8, i, i % 3 + 1}));
    EXPECT_FALSE(t.contains({i % 7 + 1, uint64_t{i} << 8, i, i % 3}));
  }
  t.clear();
  EXPECT_TRUE(t.empty());
  EXPECT_FALSE(t.contains({0, 0, 0, 0}));
}

TEST(PulseRounds, LargestKeepsEarlierOnEqualPremium) {
  PulseState s;
  pulse_group_add(s, 0, 0, lp(1, 500, 1));
  pulse_group_add(s, 0, 0, lp(2, 500, 2));
  EXPECT_EQ(s.groups[0].largest.trade_sequence, 1u);
  EXPECT_EQ(s.groups[0].prints, 2u);
  EXPECT_EQ(s.groups[0].premium, 1000u);
}

TEST(PulseStatistics, StrikeScoreAndFlow) {
  EXPECT_DOUBLE_EQ(pulse_strike_score(100, 100.0, kExpiry, kDay), 90.0);
  EXPECT_DOUBLE_EQ(pulse_strike_score(100, std::nullopt, kExpiry, kDay), 45.0);
  EXPECT_NEAR(pulse_strike_score(1000, 1.0, kExpiry, kDay), 35.0, 1e-9);
  // Same-day expiry counts a quarter day.
  const double w = std::sqrt(0.25 / 365) * 0.45;
  const double z = std::abs(std::log(101.0 / 100)) / w;
  EXPECT_DOUBLE_EQ(pulse_strike_score(101, 100.0, kDay, kDay),
                   std::clamp((std::exp(-z * z / 2) * 0.55 + 0.35) * 100, 5.0, 95.0));
}

TEST(PulseStatistics, PicksEscalationAndSoldGroups) {
  const PulseContext cx = one_ticker_context(100);
  PulseState s;
  // Group 0: two prints bought; group 1: one print sold at the bid.
  pulse_group_add(s, 0, 0, lp(1, 10'000'000, 1));
  pulse_group_add(s, 0, 0, lp(2, 10'000'000, 2));
  pulse_group_add(s, 0, 1, lp(3, 10'000'000, 3, 1));
  pulse_round_statistics(s, cx, k0935, false);
  ASSERT_TRUE(s.results[0] && s.results[1]);
  // No group has three prints: every group is a Repeated candidate (fallback).
  EXPECT_EQ(s.results[0]->first_category, uint8_t(PulsePickCategory::Repeated));
  EXPECT_EQ(s.results[0]->fallback, 1);
  EXPECT_LE(s.stats[0].flow_score, 0.0);
  // Second round: the sold group is a SoldAtBid pick, never TopScored.
  pulse_round_statistics(s, cx, k0935 + 600 * kSecUs, false);
  EXPECT_EQ(s.results[0]->pick_count, 2u);
  EXPECT_EQ(s.results[0]->first_round, uint64_t(k0935));
  EXPECT_EQ(s.results[0]->last_round, uint64_t(k0935 + 600 * kSecUs));
  EXPECT_EQ(s.results[1]->categories & (1 << 1), 0);

  // Escalation: 150 after 100 escalates; 149 only raises the best value.
  for (auto [next, escalated, best] : std::vector<std::tuple<uint64_t, int, double>>{
           {15'000'000, 1, 150'000}, {14'900'000, 0, 149'000}}) {
    PulseState e;
    pulse_group_add(e, 0, 0, lp(1, 10'000'000));
    pulse_round_statistics(e, cx, k0935, false);
    e.groups[0].premium = next;  // the next round's premium sum
    e.changed[0] = 1;
    pulse_round_statistics(e, cx, k0935 + 300 * kSecUs, false);
    EXPECT_EQ(e.results[0]->escalated, escalated) << next;
    EXPECT_DOUBLE_EQ(e.results[0]->best_value, best) << next;
  }
}

TEST(PulseStatistics, TiesDropTheHighestHash) {
  // Eleven equal Repeated candidates: the one whose ticker hashes highest
  // drops out of the ten.
  PulseContext cx;
  cx.tape_day = kDay;
  PulseState s;
  for (uint32_t i = 0; i < 11; ++i) {
    cx.names.push_back("N" + std::to_string(i));
    cx.hashes.push_back(100 + i);
    cx.prices.push_back({100, PriceSource::Quote});
    cx.tables.push_back(std::make_shared<const tape::ContractKeys>(
        tape::ContractKeys{tape::make_contract_key(kExpiry, false, 100'000)}));
    for (uint32_t k = 0; k < 3; ++k) pulse_group_add(s, i, 0, lp(k + 1, 10'000'000, k + 1));
  }
  pulse_round_statistics(s, cx, k0935, false);
  for (uint32_t i = 0; i < 10; ++i)
    EXPECT_TRUE(s.results[i]->categories & 1) << i;
  EXPECT_FALSE(s.results[10] && (s.results[10]->categories & 1));
}

TEST(PulseRows, LabelTable) {
  struct Case {
    RowLabelInput in;
    const char* side;
    double buy;
    const char* structure;
    const char* opening;
    double vol_oi;
    const char* horizon;
  };
  const Case cases[] = {
      {{5500, 4500, 60, 40, 0, 1000, 999, 0}, "Bought", 55.0, "Multi-leg", "Opening", 1.001, "[T]"},
      {{5496, 4504, 40, 60, 0, 1000, 1000, 45}, "Bought", 55.0, "Single-leg", "Likely opening", 1.0, "[M]"},
      {{4504, 5496, 50, 50, 0, 1000, 2000, 46}, "Sold", 45.0, "Mixed", "Likely opening", 0.5, "[L]"},
      {{4505, 5495, 20, 19, 61, 1000, 2002, 7}, "Two-sided", 45.1, "Unclear", "Likely opening", 0.5, "[T]"},
      {{0, 0, 0, 0, 5, 1000, 2004, -1}, "Undetermined", 0, "Unlabelled", "Indeterminate", 0.499, ""},
      {{0, 0, 0, 0, 0, 1000, 0, 8}, "Undetermined", 0, "Unlabelled", "Unknown", 0, "[M]"},
  };
  for (const Case& c : cases) {
    PulseRow row;
    label_pulse_row(c.in, row);
    EXPECT_EQ(row.side_label, c.side);
    EXPECT_DOUBLE_EQ(row.buy_share, c.buy);
    EXPECT_EQ(row.structure_label, c.structure);
    EXPECT_EQ(row.opening_label, c.opening);
    EXPECT_DOUBLE_EQ(row.vol_oi, c.vol_oi);
    EXPECT_EQ(row.horizon, c.horizon);
  }
}

TEST(PulseReport, EmptyTapeDayAndTiming) {
  PulseFixture f;
  PulseReport r = f.report(true);
  EXPECT_FALSE(r.newest_ms);
  EXPECT_TRUE(r.rows.empty());
  EXPECT_EQ(r.window_secs, 300u);
  EXPECT_TRUE(r.equities_only);
  EXPECT_FALSE(f.cache.valid);

  f.quotes["AMD"] = 100;
  f.add({{.t = 34'300'000'000}});
  ::unsetenv("KOVA_PULSE_TIMING");
  f.report();
  EXPECT_TRUE(f.timing.empty());
  ::setenv("KOVA_PULSE_TIMING", "", 1);
  f.report();
  ::unsetenv("KOVA_PULSE_TIMING");
  ASSERT_EQ(f.timing.size(), 2u);
  EXPECT_EQ(f.timing[0].rfind("pulse: reading ", 0), 0u);
  EXPECT_NE(f.timing[0].find(", groups 1, new prints 1\n"), std::string::npos);
  EXPECT_EQ(f.timing[1].rfind("pulse: rows to ", 0), 0u);
}

TEST(PulseReport, RowsOrderSymbolsAndOpenInterest) {
  PulseFixture f;
  f.quotes["AMD"] = 100;
  // One group first picked at 09:35, another at 09:40.
  f.add({{.t = 34'400'000'000, .strike = 105, .oi = 500},
         {.t = 34'600'000'000, .strike = 110, .size = 1000, .price = 10}});
  f.add({{.ticker = "ZZZ", .t = 34'800'000'000}});  // moves the newest time past 09:40
  PulseReport r = f.report();
  EXPECT_EQ(r.day, "2026-03-09");
  ASSERT_EQ(r.rows.size(), 2u);
  EXPECT_DOUBLE_EQ(r.rows[0]->strike, 105);
  EXPECT_DOUBLE_EQ(r.rows[1]->strike, 110);
  EXPECT_EQ(r.first_round_ms(*r.rows[0]), (kEpochUs + k0935) / 1000);
  EXPECT_EQ(*r.rows[0]->contract_symbol, "AMD   260318C00105000");
  EXPECT_EQ(r.rows[0]->expiry_text, "2026-03-18");
  EXPECT_EQ(r.rows[0]->days_to_expiry, 9);
  EXPECT_EQ(r.rows[0]->open_interest, 500u);  // the table gives none: the tape's
  EXPECT_EQ(r.rows[0]->oi_from_table, 0);
  EXPECT_EQ(r.rows[0]->side_label, "Bought");
  EXPECT_EQ(r.closed_rounds, 2u);
  ASSERT_TRUE(r.newest_ms);
  EXPECT_EQ(*r.newest_ms, (kEpochUs + 34'800'000'000) / 1000);

  PulseAnswer a = pulse_answer_of(r, false);
  ASSERT_EQ(a.rows.size(), 2u);
  EXPECT_EQ(a.rows[0].contract, "AMD|105|2026-03-18|C");
  EXPECT_EQ(a.rows[0].class_name, "stock");
  EXPECT_EQ(a.rows[0].moneyness, "OTM 5%");
  EXPECT_EQ(a.rows[0].direction, 1);
  EXPECT_EQ(a.rows[0].source, "unknown");
  EXPECT_EQ(a.head_text, std::to_string(*r.newest_ms));
}

TEST(PulseAnswerShape, RootsClassesAndFlags) {
  PulseReport r;
  auto row = [](std::string ticker, uint8_t open, std::string side) {
    PulseRow x;
    x.ticker = std::move(ticker);
    x.open = open;
    x.side_label = std::move(side);
    x.structure_label = "Unclear";
    x.opening_label = "Unknown";
    x.largest_side = 1;
    return x;
  };
  r.rows = {std::make_shared<const PulseRow>(row("SPXW", 1, "Undetermined")),
            std::make_shared<const PulseRow>(row("SPX", 1, "Sold")),
            std::make_shared<const PulseRow>(row("SPY", 0, "Two-sided"))};
  PulseAnswer a = pulse_answer_of(r, true);
  EXPECT_EQ(a.rows[0].root, "SPX");
  EXPECT_EQ(a.rows[0].class_name, "index");
  EXPECT_EQ(a.rows[2].root, "SPY");
  EXPECT_EQ(a.rows[2].class_name, "etf");
  EXPECT_FALSE(a.rows[0].side);
  EXPECT_EQ(a.rows[1].side, "Sold");
  EXPECT_FALSE(a.rows[0].structure);
  EXPECT_FALSE(a.rows[0].opening);
  EXPECT_EQ(a.rows[0].direction, -1);
  EXPECT_EQ(a.flagged_roots, 1u);  // SPXW and SPX are one root
  EXPECT_TRUE(a.chain_oi_loaded);
  EXPECT_TRUE(a.head_text.empty());
}

// Every field of every row, one text per row.
std::vector<std::string> pulse_row_keys(const PulseReport& r) {
  std::vector<std::string> out;
  for (const PulseRowRef& ref : r.rows) {
    const PulseRow& x = *ref;
    std::string tags;
    for (uint8_t t : x.tags) tags += std::to_string(t);
    out.push_back(fmt::format(
        "{} {} {} {} {} {} {} {} {} {} {} {} | {} {} {} {} {} {} {} {} {} {} {} {} {} | {} {} {} {} "
        "{} {} {} {} {} {} {} {}",
        x.ticker, *x.contract_symbol, x.expiry_text, x.strike, x.put, r.first_round_ms(x),
        r.last_round_ms(x), x.pick_count, x.prints, x.best_value, x.last_value, x.escalated,
        x.open, x.side_label, x.structure_label, x.opening_label, x.horizon, x.buy_share,
        x.multi_share, x.classified_share, x.day_volume, x.open_interest, x.vol_oi,
        x.oi_from_table, tags, x.has_price, x.price, x.price_source, x.size, x.flow_score,
        x.strike_score, x.largest_print_ms, x.largest_premium, x.largest_side, x.fallback,
        x.first_category, x.big));
  }
  return out;
}

// The synthetic day played second by second: the report runs every simulated
// second, and the kept state ends equal to a fresh cache's over the final tape.
TEST(PulseDay, SyntheticDaySecondBySecondEqualsFresh) {
  testing::SyntheticDayOptions o;
  o.tickers = 40;
  o.prints = 20'000;
  o.late_share = 0;
  o.repeat_share = 0;
  o.from_us = 34'200'000'000;
  o.span_us = 1'800'000'000;  // 09:30 to 10:00
  const testing::SyntheticDay day = testing::make_synthetic_day(o);
  std::vector<tape::FeedPrint> feed = testing::synthetic_feed_prints(day);
  std::stable_sort(feed.begin(), feed.end(),
                   [](const tape::FeedPrint& a, const tape::FeedPrint& b) { return a.time_us < b.time_us; });
  auto ctx = make_context();
  PulseCache cache;
  PulseSources src;  // prices: implied only, which move; then fixed below
  std::map<std::string, double> fixed;
  for (const std::string& t : day.tickers) fixed[t] = 100;
  src.quote = [&](std::string_view root) -> std::optional<PulseQuote> {
    return PulseQuote{fixed[std::string(root)], 0, true};
  };
  src.open_interest = [](std::string_view) -> std::optional<uint32_t> { return std::nullopt; };
  size_t i = 0;
  size_t calls = 0;
  uint64_t large = 0;
  while (i < feed.size()) {
    const int64_t second = feed[i].time_us / kSecUs;
    size_t j = i;
    while (j < feed.size() && feed[j].time_us / kSecUs == second) ++j;
    ingest(*ctx, std::vector<tape::FeedPrint>(feed.begin() + i, feed.begin() + j));
    const PulseReport r = tape_pulse_report(cache, *ctx->store, false, src);
    large = r.prints_considered;
    ++calls;
    i = j;
  }
  EXPECT_GT(calls, 1000u);
  EXPECT_GT(large, 0u);
  const PulseReport kept = tape_pulse_report(cache, *ctx->store, false, src);
  PulseCache fresh_cache;
  const PulseReport fresh = tape_pulse_report(fresh_cache, *ctx->store, false, src);
  EXPECT_FALSE(kept.rows.empty());
  EXPECT_EQ(pulse_row_keys(kept), pulse_row_keys(fresh));
  EXPECT_EQ(kept.closed_rounds, fresh.closed_rounds);
  EXPECT_EQ(kept.prints_passed, fresh.prints_passed);
}

// Late prints on a few busy tickers, played in arrival order: tails split
// into sealed chunks, late rows land in chunks already read and in the middle
// of tails. What the kept cache read equals a fresh cache's read of the final
// tape (the picks may differ: a late print misses its closed round).
TEST(PulseDay, LatePrintsOnBusyTickersReadAsFresh) {
  testing::SyntheticDayOptions o;
  o.tickers = 3;
  o.prints = 30'000;
  o.late_share = 0.05;
  o.from_us = 34'200'000'000;
  o.span_us = 3'600'000'000;
  const testing::SyntheticDay day = testing::make_synthetic_day(o);
  const std::vector<tape::FeedPrint> feed = testing::synthetic_feed_prints(day);
  auto ctx = make_context();
  PulseCache cache;
  PulseSources src;
  src.quote = [](std::string_view) -> std::optional<PulseQuote> { return PulseQuote{100, 0, true}; };
  src.open_interest = [](std::string_view) -> std::optional<uint32_t> { return std::nullopt; };
  for (size_t i = 0; i < feed.size(); i += 250) {
    ingest(*ctx, std::vector<tape::FeedPrint>(feed.begin() + i,
                                              feed.begin() + std::min(feed.size(), i + 250)));
    tape_pulse_report(cache, *ctx->store, false, src);
  }
  const PulseReport kept = tape_pulse_report(cache, *ctx->store, false, src);
  PulseCache fresh_cache;
  const PulseReport fresh = tape_pulse_report(fresh_cache, *ctx->store, false, src);
  EXPECT_EQ(kept.prints_considered, fresh.prints_considered);
  EXPECT_EQ(kept.prints_passed, fresh.prints_passed);
  auto large = [](const PulseTickerEntry& e) {
    std::vector<std::tuple<uint64_t, uint32_t, uint32_t>> out;
    for (const auto* list : {&e.sealed_large_prints, &e.growing_large_prints})
      for (const PulseLargePrint& p : *list) out.emplace_back(p.time_code, p.trade_sequence, p.contract);
    std::sort(out.begin(), out.end());
    return out;
  };
  size_t sealed = 0;
  for (const auto& [name, e] : cache.tickers) {
    const PulseTickerEntry& f = fresh_cache.tickers.at(name);
    sealed += e.sealed_chunks.size();
    // Every contract with a large print has the sizes of all its rows on the
    // tape, whether its first large print came in the first read or later.
    std::map<uint32_t, CategoryTotals> truth;
    {
      auto t = tape::tape_ticker_entry(*ctx->store, name);
      auto lock = tape::lock_ticker(*t);
      auto count = [&](const tape::TapeChunk& chunk) {
        for (size_t r = 0; r < chunk.rows(); ++r)
          truth[chunk.contract_index[r]][static_cast<size_t>(
              leg_category(static_cast<uint32_t>(chunk.words[r] >> 10) & 0x1FF))] += chunk.size[r];
      };
      for (const tape::ClosedChunk& c : t->data.closed_chunks) count(*c.chunk);
      count(t->data.tail);
    }
    for (const auto& [time_code, sequence, contract] : large(f)) {
      ASSERT_EQ(f.sizes_of(contract), truth[contract]) << name << " " << contract;
      ASSERT_EQ(e.sizes_of(contract), truth[contract]) << name << " " << contract;
    }
    EXPECT_EQ(large(e), large(f)) << name;
  }
  EXPECT_GT(sealed, 1u);
  // A row's day figures are the tape's, whichever cache made it.
  std::map<std::string, std::string> figures;
  auto figure = [](const PulseRow& x) {
    return fmt::format("{} {} {} {} {}", x.day_volume, x.buy_share, x.multi_share,
                       x.classified_share, x.structure_label);
  };
  for (const PulseRowRef& row : fresh.rows) figures[*row->contract_symbol] = figure(*row);
  size_t matched = 0;
  for (const PulseRowRef& row : kept.rows)
    if (auto it = figures.find(*row->contract_symbol); it != figures.end()) {
      EXPECT_EQ(figure(*row), it->second) << *row->contract_symbol;
      ++matched;
    }
  EXPECT_GT(matched, 0u);
}

// A late print placed among tail rows already read makes the tail be read
// again; prints added at its end are read alone. Both equal a fresh cache.
TEST(PulseDay, LateTailPrintReadsTheTailAgain) {
  PulseFixture f;
  f.quotes["AMD"] = 100;
  f.add({{.t = 34'260'000'000, .strike = 105}, {.t = 34'320'000'000, .strike = 105}});
  f.report();
  f.add({{.t = 34'290'000'000, .strike = 105, .size = 200}, {.t = 34'330'000'000, .strike = 110}});
  const PulseReport kept = f.report();
  PulseCache fresh_cache;
  const PulseReport fresh = tape_pulse_report(fresh_cache, *f.ctx->store, false, f.sources());
  EXPECT_EQ(pulse_row_keys(kept), pulse_row_keys(fresh));
  ASSERT_EQ(kept.rows.size(), 2u);
  for (const PulseRowRef& row : kept.rows) {
    if (row->strike == 105) {
      EXPECT_EQ(row->size, 400u);
    }
  }
}

// Rows that stand are shared between reports; a row a report holds never
// changes under it, the next report gets a changed copy.
TEST(PulseReport, UnchangedRowsAreSharedHeldRowsNeverChange) {
  PulseFixture f;
  f.quotes["AMD"] = 100;
  f.add({{.t = 34'400'000'000, .strike = 105}, {.t = 34'410'000'000, .strike = 110}});
  const PulseReport first = f.report();
  ASSERT_EQ(first.rows.size(), 2u);
  const PulseReport same = f.report();
  ASSERT_EQ(same.rows.size(), 2u);
  EXPECT_EQ(same.rows[0].get(), first.rows[0].get());
  EXPECT_EQ(same.rows[1].get(), first.rows[1].get());

  // Only the newest time moves (a print that passes no gate): the rows the
  // open round picked stand, and each report gives them its own round time.
  f.add({{.ticker = "ZZZ", .t = 34'450'000'000}});
  const PulseReport later = f.report();
  ASSERT_EQ(later.rows.size(), 2u);
  EXPECT_EQ(later.rows[0].get(), first.rows[0].get());
  EXPECT_EQ(later.rows[0]->open, 1);
  EXPECT_EQ(first.last_round_ms(*first.rows[0]), (kEpochUs + 34'410'000'000) / 1000);
  EXPECT_EQ(later.last_round_ms(*later.rows[0]), (kEpochUs + 34'450'000'000) / 1000);
  EXPECT_EQ(later.first_round_ms(*later.rows[0]), later.last_round_ms(*later.rows[0]));

  f.add({{.t = 34'420'000'000, .strike = 110, .size = 300}});
  const PulseReport next = f.report();
  ASSERT_EQ(next.rows.size(), 2u);
  auto at_strike = [](const PulseReport& r, double strike) {
    for (const PulseRowRef& row : r.rows)
      if (row->strike == strike) return row;
    return PulseRowRef{};
  };
  const PulseRowRef before = at_strike(first, 110);
  ASSERT_TRUE(before && at_strike(next, 110));
  EXPECT_EQ(before->size, 100u);  // as it was handed out
  EXPECT_NE(at_strike(next, 110).get(), before.get());
  EXPECT_EQ(at_strike(next, 110)->size, 400u);
  EXPECT_EQ(at_strike(next, 105)->contract_symbol, at_strike(first, 105)->contract_symbol);
}

}  // namespace
}  // namespace kova::pulse
