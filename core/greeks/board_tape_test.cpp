// A board over a real tape store and a fixture chain answer.
#include "core/greeks/board_tape.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "core/chain/chain_status.h"
#include "core/greeks/option_pricing.h"
#include "core/json/json.h"
#include "core/local/answer_cache.h"
#include "core/tape/tape_test_util.h"
#include "core/time/date_text.h"
#include "testing/fake_clock.h"

namespace kova {
namespace {

namespace tt = tape::testing;

TEST(BoardOverTape, ChainThenSmileThenProvenance) {
  testing::FakeClock clock(tt::kEpochUs + 11 * tt::kHourUs);  // 11:00 New York
  ChainStatusTable status;
  local::LocalAnswerCache cache;
  ChainStore store{clock, status, cache};
  ChainQuoteMailbox quotes;
  GreeksBoardContext ctx{store, quotes, nullptr, {}, {}, {}, {}};
  auto tape_ctx = tt::make_context();
  ctx.sources.tape = [&] { return board_tape_over(tape_ctx->store, {}); };
  ctx.sources.resolve_symbol_quote = [&](std::string_view) {
    return std::optional<BoardQuote>(BoardQuote{100, clock.wall_ms(), 0, false, "market"});
  };
  ctx.sources.price_source_note = [](const BoardQuote&, bool) { return std::optional<std::string>("quote"); };
  // The market's recent samples: the underlying held at 100, one a second.
  ctx.sources.market_price_get = [&](std::string_view) {
    std::vector<PriceSample> samples;
    for (int64_t t = clock.wall_ms() - 120'000; t <= clock.wall_ms(); t += 1000) samples.push_back({t, 100});
    return samples;
  };

  EXPECT_EQ(greeks_board_for_symbol(ctx, "SPY", false, BoardCaller::answerer)->message,
            "the option chain has not arrived yet");

  // Prints of out-of-the-money contracts along a smile 0.25 + 0.5 x^2,
  // each priced at the underlying 100.
  std::vector<tape::FeedPrint> prints;
  std::string rows;
  int i = 0;
  for (double strike : {90.0, 93.0, 96.0, 99.0, 101.0, 104.0, 107.0, 110.0}) {
    const bool put = strike < 100;
    const int64_t offset = 11 * tt::kHourUs - (60 - i++) * 1'000'000;
    const int64_t t_ms = (tt::kEpochUs + offset) / 1000;
    const double years = (expiry_close_ms(tt::kExpiry) - t_ms) / kMsPerYear;
    const double x = std::log(strike / 100);
    const double price = std::round(black_scholes_greeks(put ? OptionRight::put : OptionRight::call, 100, strike,
                                                         years, 0.25 + 0.5 * x * x)->price * 10'000) / 10'000;
    prints.push_back(tt::feed_print("SPY", offset, strike, 1, price, put));
    rows += fmt::format(R"({}{{"Strike":{},"Expiry Date":"{}","Option Type":"{}","Open Interest":500,"iv":0.9}})",
                        rows.empty() ? "" : ",", strike, day_text(tt::kExpiry), put ? "P" : "C");
  }
  tt::ingest(*tape_ctx, prints);
  ingest_chain_rows(store, "SPY",
                    *json::parse_strict(R"({"timestamp":"2026-03-09T10:00:00-05:00","data":[)" + rows + "]}"));
  // The stamp's offset is applied: 15:00 UTC.
  EXPECT_EQ(chain_store().status.price_provenance("SPY").kind, PriceProvenanceKind::none);  // the process store is apart
  EXPECT_EQ(status.price_provenance("SPY"), (PriceProvenance{PriceProvenanceKind::chain, tt::kEpochUs / 1000 + 11 * 3'600'000}));

  clock.advance_ms(2000);
  const auto board = greeks_board_for_symbol(ctx, "SPY", false, BoardCaller::answerer);
  ASSERT_TRUE(board->figures) << board->message;
  ASSERT_EQ(board->figures->smiles.size(), 1u);
  const auto& smile = board->figures->smiles[0];
  EXPECT_EQ(smile.fitted, 1u) << smile.rms;
  EXPECT_EQ(smile.points, 8u);
  EXPECT_NEAR(smile.c0, 0.25, 2e-3);
  EXPECT_NEAR(smile.c2, 0.5, 0.1);
  // Cheap contracts whose bid (price - 0.05) is not above 0 are solved from
  // the trade price, the others from their quote's mid.
  const auto* counts = board->figures->source_counts;
  EXPECT_EQ(counts[static_cast<int>(IvSource::quote)] + counts[static_cast<int>(IvSource::trade)], 8u);
  EXPECT_GT(counts[static_cast<int>(IvSource::quote)], 0u);
  EXPECT_EQ(status.price_provenance("SPY"), (PriceProvenance{PriceProvenanceKind::live, clock.wall_ms()}));

  // Refused smile: prints far from any smile (noise of 0.2 in volatility).
  std::vector<tape::FeedPrint> noisy;
  i = 0;
  for (double strike : {90.0, 93.0, 96.0, 99.0, 101.0, 104.0, 107.0, 110.0}) {
    const bool put = strike < 100;
    const int64_t offset = 11 * tt::kHourUs + 2 * 1'000'000 + i * 1000;
    const int64_t t_ms = (tt::kEpochUs + offset) / 1000;
    const double years = (expiry_close_ms(tt::kExpiry) - t_ms) / kMsPerYear;
    const double vol = (i++ % 2) ? 0.6 : 0.2;
    const double price = std::round(black_scholes_greeks(put ? OptionRight::put : OptionRight::call, 100, strike,
                                                         years, vol)->price * 10'000) / 10'000;
    noisy.push_back(tt::feed_print("SPY", offset, strike, 1, price, put));
  }
  tape::IngestResult result;
  tape::ingest_print_batch(result, *tape_ctx, "s1", noisy, {});
  clock.advance_ms(2000);
  const auto refused = greeks_board_for_symbol(ctx, "SPY", false, BoardCaller::answerer);
  ASSERT_TRUE(refused->figures);
  EXPECT_EQ(refused->figures->smiles[0].fitted, 0u) << refused->figures->smiles[0].rms;
  EXPECT_GT(refused->figures->smiles[0].rms, 0.05);

  // The market closes: a board without figures turns the provenance back to
  // the chain's time.
  ctx.sources.resolve_symbol_quote = [&](std::string_view) {
    return std::optional<BoardQuote>(BoardQuote{100, clock.wall_ms(), 2, false, "market"});
  };
  clock.advance_ms(2000);
  EXPECT_EQ(greeks_board_for_symbol(ctx, "SPY", false, BoardCaller::answerer)->message,
            "no live price for this symbol now");
  EXPECT_EQ(status.price_provenance("SPY").kind, PriceProvenanceKind::chain);
}

}  // namespace
}  // namespace kova

namespace kova {
namespace {

TEST(BoardOverTape, TapeQueriesGiveContractVolumes) {
  auto tape_ctx = tape::testing::make_context();
  std::vector<tape::FeedPrint> prints;
  for (int i = 0; i < 3; ++i)
    prints.push_back(tape::testing::feed_print("SPY", 11 * tape::testing::kHourUs + i * 1'000'000, 101, 2 + i, 1.5, false));
  prints.push_back(tape::testing::feed_print("SPY", 11 * tape::testing::kHourUs + 5'000'000, 99, 7, 1.2, true));
  tape::testing::ingest(*tape_ctx, prints);
  const auto view = board_tape_over(tape_ctx->store, tapeq_board_queries());
  auto volumes = view->contract_volumes("SPY");
  ASSERT_EQ(volumes.size(), 2u);
  std::sort(volumes.begin(), volumes.end(), [](const auto& a, const auto& b) { return a.strike < b.strike; });
  EXPECT_EQ(volumes[0].strike, 99);
  EXPECT_EQ(volumes[0].right, 1);
  EXPECT_EQ(volumes[0].total, 7);
  EXPECT_EQ(volumes[1].total, 2 + 3 + 4);
  EXPECT_EQ(volumes[1].expiry, day_text(tape::testing::kExpiry));
  EXPECT_TRUE(view->contract_volumes("QQQ").empty());
  const auto ref = view->reference_level("SPY", 0, INT64_MAX / 2);
  if (ref.has_level) {
    EXPECT_GT(ref.level, 0);
  }
}

}  // namespace
}  // namespace kova
