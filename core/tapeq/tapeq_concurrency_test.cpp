// One writer ingests a synthetic day while four readers run every query.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/tapeq/activity.h"
#include "core/tapeq/bars.h"
#include "core/tapeq/grid.h"
#include "core/tapeq/prints.h"
#include "core/tapeq/reference.h"
#include "core/tapeq/series.h"
#include "core/tapeq/status.h"
#include "core/tapeq/tapeq_test_util.h"
#include "core/tapeq/totals.h"
#include "core/tapeq/window_totals.h"

namespace kova::tapeq {
namespace {

TEST(TapeQueryConcurrency, OneWriterFourReadersOverASyntheticDay) {
  kova::testing::SyntheticDayOptions options;
  options.tickers = 200;
  options.prints = 60'000;
  const auto day = kova::testing::make_synthetic_day(options);
  auto ctx = tape::testing::make_context();
  const std::vector<std::string> watched{day.tickers[0]};
  tape::set_watched_tickers(*ctx, watched, {});
  const tape::TapeStore& store = *ctx->store;
  std::atomic<bool> done{false};
  std::atomic<uint64_t> answers{0};
  auto reader = [&](int which) {
    uint64_t round = 0;
    while (!done.load()) {
      const std::string& t = day.tickers[(round++ * 7 + which) % 20];
      switch ((round + which) % 6) {
        case 0:
          tape_top_prints(store, round % 2 ? "" : t, 0, std::nullopt, 40);
          tape_by_contract(store, "", local::ContractOrder::contracts, 50);
          break;
        case 1:
          tape_prints_between(store, t, 0, local::kFarFutureMs, local::PrintsFilter{});
          tape_strike_grid(store, t, local::WindowLastSeconds{300}, GridMeasure::premium);
          break;
        case 2:
          tape_strike_grid_at(store, t, GridMeasure::contracts, std::nullopt);
          tape_contract_series(store, t, tape::make_contract_key(20'470, false, 100'000), 60, 0,
                               local::kFarFutureMs);
          break;
        case 3:
          tape_reference_level(store, t, 0, local::kFarFutureMs);
          tape_market_minute_bars(store);
          tape_second_bars(store, day.tickers[0], 5);
          break;
        case 4:
          tape_market_totals(store, "", 300, 12);
          tape_pace_all(store, 60);
          tape_unusual_prints(store, "", 20);
          break;
        default:
          tape_status(store);
          tape_ticker_totals(store, t, local::WindowDay{});
          tape_window_totals(store, t, 0, local::kFarFutureMs);
          break;
      }
      answers.fetch_add(1);
    }
  };
  std::vector<std::thread> readers;
  for (int i = 0; i < 4; ++i) readers.emplace_back(reader, i);
  constexpr size_t kBatch = 500;
  for (size_t at = 0; at < day.prints.size(); at += kBatch) {
    std::vector<tape::FeedPrint> batch;
    for (size_t i = at; i < std::min(at + kBatch, day.prints.size()); ++i)
      batch.push_back(testing::feed_of_synthetic(day, day.prints[i]));
    tape::testing::ingest(*ctx, batch);
  }
  done = true;
  for (auto& r : readers) r.join();
  EXPECT_GT(answers.load(), 0u);
  EXPECT_GT(store.counters.prints_applied.load(), 0u);
}

}  // namespace
}  // namespace kova::tapeq
