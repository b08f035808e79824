#include "core/greeks/greeks_board.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "core/chain/chain_status.h"
#include "core/greeks/option_pricing.h"
#include "core/json/json.h"
#include "core/local/answer_cache.h"
#include "core/time/date_text.h"
#include "testing/fake_clock.h"

namespace kova {
namespace {

class ScriptedBoardTape final : public BoardTape {
 public:
  std::optional<int64_t> newest;
  std::unordered_map<std::string, uint64_t> counters;
  std::unordered_map<std::string, Reference> references;
  std::unordered_map<std::string, std::vector<Print>> prints;
  std::vector<ContractVolume> volumes;

  std::optional<int64_t> newest_time_ms() const override { return newest; }
  uint64_t change_counter(std::string_view t) const override {
    const auto it = counters.find(std::string(t));
    return it == counters.end() ? 0 : it->second;
  }
  Reference reference_level(std::string_view t, int64_t, int64_t) const override {
    const auto it = references.find(std::string(t));
    return it == references.end() ? Reference{} : it->second;
  }
  std::vector<Print> prints_since(std::string_view t, int64_t from_ms) const override {
    std::vector<Print> out;
    if (const auto it = prints.find(std::string(t)); it != prints.end()) {
      for (const auto& p : it->second) {
        if (p.t_ms >= from_ms) out.push_back(p);
      }
    }
    return out;
  }
  std::vector<ContractVolume> contract_volumes(std::string_view) const override { return volumes; }
};

struct GreeksBoardFixture : ::testing::Test {
  // Tuesday 2026-03-10 15:00 UTC (11:00 New York).
  testing::FakeClock clock{1'773'154'800'000'000};
  ChainStatusTable status;
  local::LocalAnswerCache cache;
  ChainStore store{clock, status, cache};
  ChainQuoteMailbox quotes;
  GreeksBoardContext ctx{store, quotes, nullptr, {}, {}, {}, {}};
  std::shared_ptr<ScriptedBoardTape> tape = std::make_shared<ScriptedBoardTape>();
  std::optional<BoardQuote> quote;
  const int64_t expiry = days_from_civil(2026, 3, 20);

  void SetUp() override {
    quote = BoardQuote{500, clock.wall_ms(), 0, false, "market"};
    ctx.sources.tape = [this] { return std::static_pointer_cast<const BoardTape>(tape); };
    ctx.sources.resolve_symbol_quote = [this](std::string_view) { return quote; };
    ctx.sources.price_source_note = [](const BoardQuote&, bool arabic) {
      return std::optional<std::string>(arabic ? "سعر السوق" : "market quote");
    };
  }

  void ingest_fixture_chain() {
    std::string rows;
    for (int k = 450; k <= 550; k += 10) {
      for (const char* type : {"C", "P"}) {
        rows += fmt::format(R"({}{{"Strike":{},"Expiry Date":"2026-03-20","Option Type":"{}","iv":0.25,)"
                            R"("Open Interest":1000,"Volume":10,"Gamma":0.01,"Delta":0.5,"Underlying Price":500}})",
                            rows.empty() ? "" : ",", k, type);
      }
    }
    ingest_chain_rows(store, "SPY", *json::parse_strict("{\"data\":[" + rows + "]}"));
  }
  std::shared_ptr<const GreeksBoard> board(bool arabic = false, BoardCaller caller = BoardCaller::answerer) {
    return greeks_board_for_symbol(ctx, "spy", arabic, caller);
  }
};

TEST_F(GreeksBoardFixture, MessagesComeInOrderInBothLanguages) {
  tape.reset();
  EXPECT_EQ(board()->message, "the option chain has not arrived yet");
  clock.advance_ms(1600);
  EXPECT_EQ(board(true)->message, "لم تصل سلسلة العقود بعد");
  ingest_fixture_chain();
  clock.advance_ms(1600);
  EXPECT_EQ(board()->message, "the tape is not being read yet");
  tape = std::make_shared<ScriptedBoardTape>();
  quote->state = 2;
  clock.advance_ms(1600);
  EXPECT_EQ(board(true)->message, "لا سعر مباشر لهذا الرمز الآن");
  quote->state = 0;
  quote->price = std::nan("");
  clock.advance_ms(1600);
  EXPECT_EQ(board()->message, "no contract of the chain is still open");
  ctx.sources.replay_active = [] { return true; };
  clock.advance_ms(10);  // a mode change rebuilds inside the window
  EXPECT_EQ(board()->message, "no reference level on the replayed tape yet");
  EXPECT_EQ(status.price_provenance("SPY").kind, PriceProvenanceKind::chain);
}

TEST_F(GreeksBoardFixture, FiguresReuseAndCheapCopy) {
  ingest_fixture_chain();
  const auto first = board();
  ASSERT_TRUE(first->figures) << first->message;
  EXPECT_EQ(first->price_source, "market");
  EXPECT_EQ(first->figures->rows.size(), 22u);
  EXPECT_EQ(first->figures->source_counts[static_cast<int>(IvSource::snapshot_iv)], 22u);
  EXPECT_EQ(*first->prev_weekday, days_from_civil(2026, 3, 9));
  const auto& call = first->figures->rows[5];  // strike 500 call
  ASSERT_EQ(call.strike, 500);
  const double years = (expiry_close_ms(expiry) - clock.wall_ms()) / kMsPerYear;
  const auto want = *black_scholes_greeks(OptionRight::call, 500, 500, years, 0.25);
  EXPECT_DOUBLE_EQ(call.gamma, want.gamma);
  EXPECT_DOUBLE_EQ(call.gex, want.gamma * 1000 * 100 * 500 * 500 * 0.01);
  EXPECT_LT(first->figures->rows[16].gex, 0);  // the 500 put
  EXPECT_EQ(status.price_provenance("SPY"), (PriceProvenance{PriceProvenanceKind::live, clock.wall_ms()}));

  // Within 1.5 s the very same board, even though the price moved.
  clock.advance_ms(1400);
  quote = BoardQuote{501, clock.wall_ms(), 0, false, "market"};
  EXPECT_EQ(board(), first);
  // Unchanged inputs within 10 s: a copy with new times and no changes.
  quote->price = 500;
  quote->time_ms = clock.wall_ms() - 1400;
  clock.advance_ms(200);
  const auto copy = board();
  EXPECT_NE(copy, first);
  EXPECT_EQ(copy->figures->rows.size(), first->figures->rows.size());
  EXPECT_EQ(copy->clock_ms, clock.wall_ms());
  EXPECT_TRUE(copy->gex_changes.empty());
  EXPECT_EQ(status.get("SPY")->board_builds, 2u);
}

TEST_F(GreeksBoardFixture, WorkerWindowsFollowTheQuote) {
  ingest_fixture_chain();
  const auto first = board(false, BoardCaller::worker);
  clock.advance_ms(800);
  EXPECT_EQ(board(false, BoardCaller::worker), first);
  clock.advance_ms(200);  // 1.0 s: past the worker's 0.9 s
  const auto second = board(false, BoardCaller::worker);
  EXPECT_NE(second, first);
  clock.advance_ms(300);
  quote->time_ms += 1;  // the quote moved: 0.25 s
  EXPECT_NE(board(false, BoardCaller::worker), second);
}

TEST_F(GreeksBoardFixture, StaleQuoteAgesAndReferenceLevels) {
  ingest_fixture_chain();
  struct Case {
    uint8_t state;
    bool delayed;
    int64_t age_ms;
    bool priced;
  };
  for (const auto& c : std::vector<Case>{{1, false, 30'000, true},
                                         {1, false, 30'001, false},
                                         {1, true, 0, false},
                                         {2, false, 0, false}}) {
    clock.advance_ms(2000);
    quote = BoardQuote{500 + c.age_ms * 1e-6, clock.wall_ms() - c.age_ms, c.state, c.delayed, "market"};
    EXPECT_EQ(board()->figures.has_value(), c.priced) << int(c.state) << " " << c.age_ms;
  }
  ctx.sources.replay_active = [] { return true; };
  tape->newest = clock.wall_ms() - 60'000;
  tape->references["SPY"] = {true, 499, 1, 3, {}};
  clock.advance_ms(2000);
  EXPECT_EQ(board()->message, "no reference level on the replayed tape yet");
  tape->references["SPY"] = {true, 499, 1, 2, {}};
  clock.advance_ms(2000);
  const auto b = board();
  ASSERT_TRUE(b->figures);
  EXPECT_EQ(b->price_source, "reference");
  EXPECT_EQ(b->clock_ms, *tape->newest);
  EXPECT_EQ(status.price_provenance("SPY").ms, *tape->newest - 2000);
}

TEST_F(GreeksBoardFixture, LiveVolatilitiesFromPrintsAndQuotesAndModeReset) {
  ingest_fixture_chain();
  const uint64_t call510 = *chain_contract_key(expiry, 0, 510);
  const uint64_t call520 = *chain_contract_key(expiry, 0, 520);
  const int64_t now = clock.wall_ms();
  const double years = (expiry_close_ms(expiry) - now) / kMsPerYear;
  const double trade_years = (expiry_close_ms(expiry) - (now - 1000)) / kMsPerYear;
  const double trade = black_scholes_greeks(OptionRight::call, 500, 510, trade_years, 0.3)->price;
  tape->prints["SPY"] = {{now - 1000, call510, trade, 0, 0}, {now + 5001, call520, 9, 0, 0}};
  const double mid = black_scholes_greeks(OptionRight::call, 500, 520, years, 0.28)->price;
  quotes.post("SPY", call520, now, mid - 0.05, mid + 0.05);
  quotes.post("SPY", *chain_contract_key(expiry, 0, 530), now, 0, 1);  // bid 0: dropped
  const auto b = board();
  ASSERT_TRUE(b->figures);
  const auto& rows = b->figures->rows;
  EXPECT_EQ(rows[6].iv_source, IvSource::trade);
  EXPECT_NEAR(rows[6].iv, 0.3, 1e-9);
  EXPECT_EQ(rows[7].iv_source, IvSource::quote);
  EXPECT_NEAR(rows[7].iv, 0.28, 1e-9);
  EXPECT_EQ(b->iv_update_counts[0], 1u);
  EXPECT_EQ(b->iv_update_counts[1], 1u);
  {
    std::lock_guard lock(store.mu);
    EXPECT_EQ(*store.entries.at("SPY").scan_from_ms, now + 5000);  // the late print moves the cursor only this far
  }
  // Replay starts: rebuilt at once, learnt volatilities cleared.
  ctx.sources.replay_active = [] { return true; };
  tape->newest = now;
  tape->references["SPY"] = {true, 500, 0, 0, {}};
  tape->prints.clear();
  clock.advance_ms(100);
  const auto replayed = board();
  ASSERT_TRUE(replayed->figures);
  EXPECT_TRUE(replayed->tape_priced);
  EXPECT_EQ(replayed->figures->rows[6].iv_source, IvSource::snapshot_iv);
}

TEST(GreeksBoardInputs, PriceAtRules) {
  std::deque<PriceSample> h{{1000, 10}, {11'000, 20}, {30'000, 30}, {40'001, 40}};
  EXPECT_EQ(price_at({}, 98'000, 100'000, 7), 7);
  EXPECT_EQ(*price_at(h, 6000, 100'000, 7), 15);
  EXPECT_EQ(*price_at(h, 33'000, 100'000, 7), 30);  // 10,001 apart: the earlier within 3 s
  EXPECT_EQ(*price_at(h, 37'001, 100'000, 7), 40);  // the later within 3 s
  EXPECT_FALSE(price_at(h, 35'000, 100'000, 7));
  std::deque<PriceSample> ten{{0, 10}, {10'000, 20}};
  EXPECT_EQ(*price_at(ten, 5000, 100'000, 7), 15);
}

// Smiles, exposures and changes on a hand-made entry.
struct BoardFiguresFixture : ::testing::Test {
  const int64_t day = days_from_civil(2026, 3, 20);
  const int64_t clock_ms = expiry_close_ms(day) - 5 * 86'400'000LL;
  ChainEntry entry;

  void add(double strike, uint8_t right, double live_iv, double x) {
    auto& c = entry.contracts[*chain_contract_key(day, right, strike)];
    c.row.strike = strike;
    c.row.expiry_day = day;
    c.row.right = right;
    c.row.open_interest = 1000;
    c.row.gamma = 0.01;
    if (live_iv > 0) {
      c.live_iv_kind = 1;
      c.live_iv = live_iv;
      c.live_iv_ms = clock_ms - 1000;
      c.live_log_moneyness = x;
    }
  }
};

TEST_F(BoardFiguresFixture, SmileAcceptanceLimits) {
  // Four points either side of the money, the noise alternating around the
  // curve; the residual of the fit grows in proportion to the noise.
  auto smile_of = [&](double c0, double c2, double noise) {
    entry.contracts.clear();
    int i = 0;
    for (double x : {-0.2, -0.1, -0.05, -0.01, 0.01, 0.05, 0.1, 0.2}) {
      const double sign = (i++ % 2) ? 1 : -1;
      add(100 * std::exp(x), x < 0 ? 1 : 0, c0 + c2 * x * x + sign * noise, x);
    }
    std::vector<GexChange> changes;
    const auto fig = board_figures(entry, 100, clock_ms, day - 5, changes);
    EXPECT_TRUE(fig);
    return fig->smiles.at(0);
  };
  const double rms_per_noise = smile_of(0.25, 0.5, 0.01).rms / 0.01;
  struct Case {
    double c0, c2, rms;
    uint64_t fitted;
  };
  for (const auto& c : std::vector<Case>{{0.021, 0.5, 0, 1}, {0.02, 0.5, 0, 0}, {0.25, -0.5, 0, 1},
                                         {0.25, 0.5, 0.04999, 1}, {0.25, 0.5, 0.051, 0}}) {
    const auto smile = smile_of(c.c0, c.c2, c.rms / rms_per_noise);
    EXPECT_EQ(smile.fitted, c.fitted) << c.c0 << " " << c.c2 << " rms " << smile.rms;
    if (c.c2 < 0) {
      EXPECT_EQ(smile.c2, 0);  // replaced by the line
    }
  }
}

TEST_F(BoardFiguresFixture, FourPointsOrOneSideAreNotFitted) {
  for (double x : {0.01, 0.05, 0.1, 0.2, 0.3}) add(100 * std::exp(x), 0, 0.25, x);
  std::vector<GexChange> changes;
  EXPECT_EQ(board_figures(entry, 100, clock_ms, day - 5, changes)->smiles[0].fitted, 0u);
  // A put with x above 0 gives no point.
  add(101, 1, 0.25, 0.01);
  EXPECT_EQ(board_figures(entry, 100, clock_ms, day - 5, changes)->smiles[0].points, 0u);
}

TEST_F(BoardFiguresFixture, GexSignAndChangeThresholds) {
  add(100, 0, 0, 0);
  add(100, 1, 0, 0);
  std::vector<GexChange> changes;
  auto fig = board_figures(entry, 100, clock_ms, day - 5, changes);
  ASSERT_TRUE(fig);
  EXPECT_DOUBLE_EQ(fig->rows[0].gex, 100'000);  // 0.01 x 1000 x 100 x 100^2 x 0.01
  EXPECT_DOUBLE_EQ(fig->rows[1].gex, -100'000);
  EXPECT_EQ(fig->rows[0].iv_source, IvSource::snapshot_greeks);
  entry.contracts.erase(*chain_contract_key(day, 1, 100));
  struct Case {
    double gamma;
    size_t changes;
  };
  for (const auto& c : std::vector<Case>{{0.01, 0}, {0.01015, 0}, {0.0103, 1}}) {
    entry.strike_gex = {{100.0, 1'000'000}};
    entry.contracts.begin()->second.row.gamma = c.gamma;
    entry.contracts.begin()->second.row.open_interest = 10'000;
    changes.clear();
    board_figures(entry, 100, clock_ms, day - 5, changes);
    EXPECT_EQ(changes.size(), c.changes) << c.gamma;
  }
  EXPECT_EQ(changes[0].direction, 1);
  // Snapshot open interest below 0 counts as 0; a closed expiry has no row.
  entry.contracts.begin()->second.row.open_interest = -5;
  EXPECT_EQ(board_figures(entry, 100, clock_ms, day - 5, changes)->rows[0].open_interest, 0);
  EXPECT_FALSE(board_figures(entry, 100, expiry_close_ms(day), day, changes));
  EXPECT_TRUE(board_figures(entry, 100, expiry_close_ms(day) - 1, day, changes));
}

}  // namespace
}  // namespace kova
