// Tape store throughput: ingest in order and out of order, a trim pass over
// many tickers, and the memory a held print costs.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/tape/store.h"
#include "testing/synthetic_day.h"

namespace {

using namespace kova::tape;

constexpr int64_t kEpochUs = 1'773'028'800'000'000;  // 2026-03-09 New York midnight
constexpr int64_t kHourUs = 3'600'000'000;

std::vector<std::string> ticker_names(int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.push_back("T" + std::to_string(i));
  return out;
}

// `count` decoded prints of the synthetic day on 50 tickers (a few carry most
// of them) over 1,000 s from 09:30, in time order.
std::vector<FeedPrint> decoded_prints(size_t count, uint64_t seed) {
  return kova::testing::synthetic_feed_prints(kova::testing::make_synthetic_day(
      {.seed = seed, .tickers = 50, .prints = count, .late_share = 0, .repeat_share = 0,
       .span_us = 1'000'000'000}));
}

void ingest_all(TapeContext& ctx, const std::vector<FeedPrint>& prints, size_t batch) {
  for (size_t at = 0; at < prints.size(); at += batch) {
    const size_t n = std::min(batch, prints.size() - at);
    start_tape_day(ctx, "bench", std::span<const FeedPrint>(prints).subspan(at, n), {}, 0);
  }
}

// Ingests `prints` into a fresh day per iteration, in batches of 500.
void time_ingest(benchmark::State& state, const std::vector<FeedPrint>& prints) {
  for (auto _ : state) {
    state.PauseTiming();
    auto ctx = std::make_unique<TapeContext>(std::make_shared<TapeStore>(kLiveTapeBudget));
    state.ResumeTiming();
    ingest_all(*ctx, prints, 500);
    benchmark::DoNotOptimize(ctx->store->counters.prints_stored.load());
    state.PauseTiming();
    ctx.reset();  // freeing the day is not part of the ingest
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_IngestInOrder(benchmark::State& state) {
  const auto prints = decoded_prints(static_cast<size_t>(state.range(0)), 1);
  time_ingest(state, prints);
}
BENCHMARK(BM_IngestInOrder)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// The same day shuffled in stretches of 20,000 prints (20 s of tape): most
// prints land behind the tail and go into closed chunks.
void BM_IngestOutOfOrder(benchmark::State& state) {
  auto prints = decoded_prints(static_cast<size_t>(state.range(0)), 1);
  std::mt19937 rng(3);
  for (size_t at = 0; at < prints.size(); at += 20'000)
    std::shuffle(prints.begin() + static_cast<std::ptrdiff_t>(at),
                 prints.begin() + static_cast<std::ptrdiff_t>(std::min(prints.size(), at + 20'000)),
                 rng);
  time_ingest(state, prints);
}
BENCHMARK(BM_IngestOutOfOrder)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// A trim pass that walks 10,000 tickers through every keep time and group
// without reaching its target (the worst case of a pass).
void BM_TrimPass10000Tickers(benchmark::State& state) {
  TapeContext ctx(std::make_shared<TapeStore>(kMinTapeBudget));
  const auto names = ticker_names(10'000);
  std::vector<FeedPrint> prints;
  for (size_t i = 0; i < names.size(); ++i) {
    FeedPrint p;
    p.ticker = names[i];
    p.time_us = kEpochUs + kHourUs * 10 + static_cast<int64_t>(i);
    p.expiry_day = 20'530;
    p.strike = 100;
    p.size = 1;
    p.price = 1;
    p.premium_cents = 10'000;
    prints.push_back(p);
  }
  ctx.store->memory_budget = UINT64_MAX / 2;
  start_tape_day(ctx, "bench", prints, {}, 0);
  ctx.store->memory_budget = kMinTapeBudget;
  ctx.store->index_bytes += 64 * kMinTapeBudget;
  for (auto _ : state) {
    ctx.trim_mark = 0;
    refresh_tape_aggregates(ctx);
  }
  state.counters["tickers"] = static_cast<double>(names.size());
}
BENCHMARK(BM_TrimPass10000Tickers)->Unit(benchmark::kMillisecond);

void BM_MemoryPerHeldPrint(benchmark::State& state) {
  const auto prints = decoded_prints(1'000'000, 4);
  double per_print = 0, per_held = 0, per_held_row = 0, room_per_ticker = 0, arena_per_held = 0;
  for (auto _ : state) {
    TapeContext ctx(std::make_shared<TapeStore>(kLiveTapeBudget));
    ingest_all(ctx, prints, 500);
    uint64_t chunk_bytes = 0, closed_rows = 0, tail_bytes = 0, tail_row_bytes = 0, stored = 0, tickers = 0;
    for (const auto& t : tape_all_tickers(*ctx.store)) {
      auto g = lock_ticker(*t);
      chunk_bytes += t->data.closed_chunk_bytes;
      closed_rows += t->data.stored_prints - t->data.tail.rows();
      tail_bytes += chunk_capacity_bytes(t->data.tail);
      tail_row_bytes += chunk_byte_size(t->data.tail);
      stored += t->data.stored_prints;
      ++tickers;
    }
    per_print = closed_rows ? static_cast<double>(chunk_bytes) / static_cast<double>(closed_rows) : 0;
    // Every held print with the tails' room counted (what the budget sees).
    per_held = stored ? static_cast<double>(chunk_bytes + tail_bytes) / static_cast<double>(stored) : 0;
    // The rows alone, closed and open: what a held print itself costs.
    per_held_row = stored ? static_cast<double>(chunk_bytes + tail_row_bytes) / static_cast<double>(stored) : 0;
    // The tails' unused room: a cost per ticker (at most 6,144 rows), not per print.
    room_per_ticker = tickers ? static_cast<double>(tail_bytes - tail_row_bytes) / static_cast<double>(tickers) : 0;
    // What the arena handed out for all of it (pieces are rounded up to their sizes).
    arena_per_held = stored ? static_cast<double>(ctx.store->arena->used_bytes()) / static_cast<double>(stored) : 0;
  }
  state.counters["bytes_per_closed_row"] = per_print;
  state.counters["bytes_per_held_print"] = per_held;
  state.counters["bytes_per_held_row"] = per_held_row;
  state.counters["tail_room_bytes_per_ticker"] = room_per_ticker;
  state.counters["arena_bytes_per_held_print"] = arena_per_held;
}
BENCHMARK(BM_MemoryPerHeldPrint)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
