#pragma once
// What the chart panes read besides the response cache: the pane clock, the
// replay and live-stream state, the held tape's day, the resolved quote of a
// symbol, the market prices the device has seen and the provenance of the
// price behind a ticker's greeks, and where the panes' own alerts go. The boot fills one
// record (`ReadServices::chart_sources`); reads and views reach it through
// `ReadParams::chart_sources` and `ViewCtx::chart_sources`. Each reader takes
// its owner's lock only while it copies, so any thread may call them. The
// readings with their fallbacks are in charts/chart_sources.h.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "core/alerts/workspace_alert.h"
#include "core/chain/chain_status.h"
#include "core/chart/etf_proxy.h"
#include "core/market/symbol_quote.h"

namespace kova {

struct MinuteRecord {
  int64_t t_ms = 0;
  double open = 0, high = 0, low = 0, close = 0;
};
// A copy of the market price entry of one canonical ticker.
struct MarketPrices {
  std::vector<MinuteRecord> minutes;
  std::vector<chart::PricePoint> points;
};

struct HeldTapeDay {
  int64_t day = 0;         // New York day number of the held tape
  int64_t newest_ms = 0;   // its newest time (the replay position while replaying)
};

// A reader left empty answers as a quiet device would (system time, no
// replay, no quote, no price provenance).
struct ChartSources {
  std::function<int64_t()> now_ms;
  // The replay position while a recorded day plays.
  std::function<std::optional<int64_t>()> replay_position_ms;
  std::function<bool()> live_stream_recent;  // a frame within 5 s
  std::function<std::optional<HeldTapeDay>()> held_tape_day;
  std::function<std::optional<SymbolQuote>(std::string_view symbol)> quote;
  std::function<MarketPrices(std::string_view canonical)> market_prices;
  // Where the price behind a ticker's greeks came from and its time (the
  // chain store's status table).
  std::function<PriceProvenance(std::string_view ticker)> price_provenance;
  // Appends a pane's alert (the GEX workspace's) to the live runtime's ring
  // of fired alerts; empty, or with no runtime, the alert is dropped.
  std::function<void(alerts::WorkspaceAlert)> post_alert;
};

}  // namespace kova
