// The rules every pane asks many times per frame: the pane clock, the market
// kind of a symbol and the resolved quote of an underlying.
#include <benchmark/benchmark.h>

#include "core/market/market_kind.h"
#include "core/market/pane_clock.h"
#include "core/market/symbol_quote.h"
#include "platform/clock.h"

namespace kova {
namespace {

void BM_PaneNowMsLiveTape(benchmark::State& state) {
  ManualClock clock;
  LiveMarkSlot mark(clock);
  mark.set({});
  std::optional<int64_t> day = 20'500;
  PaneClockSources sources{[] { return std::optional<int64_t>(); },
                           [&] { return mark.recent().has_value(); }, [&] { return day; },
                           [] { return int64_t{1'780'000'000'123'999}; }};
  for (auto _ : state) benchmark::DoNotOptimize(pane_now_ms(sources, clock));
}
BENCHMARK(BM_PaneNowMsLiveTape);

void BM_SymbolMarketKind(benchmark::State& state) {
  const char* symbols[] = {"SPX", "es", "EURUSD", "BTCUSD", "AAPL", "RTYM"};
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(symbol_market_kind(symbols[i++ % 6]));
}
BENCHMARK(BM_SymbolMarketKind);

void BM_ComposeQuoteWithMemory(benchmark::State& state) {
  const int64_t now = 1'773'154'800'000;  // a session hour
  QuoteSnapshot snap;
  snap.price = 5000;
  snap.t = now - 1500;
  snap.source = "options feed";
  snap.live = true;
  snap.prev_close = 4990;
  ComposeInputs in;
  in.symbol = "SPX";
  in.snapshot = &snap;
  in.tape_price = TapePrice{5001, now - 500};
  in.now_ms = now;
  in.stream_running = true;
  const std::optional<PriceSourceRecord> record = PriceSourceRecord{"reference", 0};
  for (auto _ : state) benchmark::DoNotOptimize(resolve_from_sources(in, record));
}
BENCHMARK(BM_ComposeQuoteWithMemory);

}  // namespace
}  // namespace kova
