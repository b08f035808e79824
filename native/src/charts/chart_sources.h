#pragma once
// The chart panes' readings of their sources (tool/chart_sources.h), each
// falling back when its reader is empty or no record is given (null): the
// system clock, no replay, a quiet stream, no held tape, no quote, no prices.

#include <cstdint>
#include <optional>
#include <string_view>

#include "native/src/tool/chart_sources.h"

namespace kova::charts {

int64_t chart_now_ms(const ChartSources* sources);
std::optional<int64_t> chart_replay_position_ms(const ChartSources* sources);
bool chart_live_stream_recent(const ChartSources* sources);
std::optional<HeldTapeDay> chart_held_tape_day(const ChartSources* sources);
std::optional<SymbolQuote> chart_quote(const ChartSources* sources, std::string_view symbol);
MarketPrices chart_market_prices(const ChartSources* sources, std::string_view canonical);
PriceProvenance chart_price_provenance(const ChartSources* sources, std::string_view ticker);

// 09:30 New York of the replayed day while replaying; none live.
std::optional<int64_t> replay_day_open_ms(const ChartSources* sources);

}  // namespace kova::charts
