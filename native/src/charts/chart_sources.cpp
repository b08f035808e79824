#include "native/src/charts/chart_sources.h"

#include <chrono>

#include "core/time/market_calendar.h"

namespace kova::charts {

int64_t chart_now_ms(const ChartSources* sources) {
  if (sources && sources->now_ms) return sources->now_ms();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::optional<int64_t> chart_replay_position_ms(const ChartSources* sources) {
  return sources && sources->replay_position_ms ? sources->replay_position_ms() : std::nullopt;
}

bool chart_live_stream_recent(const ChartSources* sources) {
  return sources && sources->live_stream_recent ? sources->live_stream_recent() : false;
}

std::optional<HeldTapeDay> chart_held_tape_day(const ChartSources* sources) {
  return sources && sources->held_tape_day ? sources->held_tape_day() : std::nullopt;
}

std::optional<SymbolQuote> chart_quote(const ChartSources* sources, std::string_view symbol) {
  return sources && sources->quote ? sources->quote(symbol) : std::nullopt;
}

MarketPrices chart_market_prices(const ChartSources* sources, std::string_view canonical) {
  return sources && sources->market_prices ? sources->market_prices(canonical) : MarketPrices{};
}

PriceProvenance chart_price_provenance(const ChartSources* sources, std::string_view ticker) {
  return sources && sources->price_provenance ? sources->price_provenance(ticker) : PriceProvenance{};
}

std::optional<int64_t> replay_day_open_ms(const ChartSources* sources) {
  const std::optional<int64_t> pos = chart_replay_position_ms(sources);
  if (!pos) return std::nullopt;
  const int64_t day = ny_day_from_ms(*pos);
  const int64_t noon_utc_s = day * 86'400 + 12 * 3600;
  return (day * 86'400 + 34'200 - ny_utc_offset(noon_utc_s)) * 1000;
}

}  // namespace kova::charts
