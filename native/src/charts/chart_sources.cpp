#include "native/src/charts/chart_sources.h"

#include <chrono>
#include <memory>
#include <mutex>

#include "core/time/market_calendar.h"

namespace kova::charts {

namespace chart_sources_detail {

std::mutex& sources_mutex() {
  static std::mutex mu;
  return mu;
}
std::shared_ptr<const ChartSources>& sources_slot() {
  static std::shared_ptr<const ChartSources> s = std::make_shared<const ChartSources>();
  return s;
}
std::shared_ptr<const ChartSources> current() {
  std::lock_guard lock(sources_mutex());
  return sources_slot();
}

}  // namespace chart_sources_detail

void set_chart_sources(ChartSources sources) {
  auto s = std::make_shared<const ChartSources>(std::move(sources));
  std::lock_guard lock(chart_sources_detail::sources_mutex());
  chart_sources_detail::sources_slot() = std::move(s);
}

int64_t chart_now_ms() {
  const auto s = chart_sources_detail::current();
  if (s->now_ms) return s->now_ms();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::optional<int64_t> chart_replay_position_ms() {
  const auto s = chart_sources_detail::current();
  return s->replay_position_ms ? s->replay_position_ms() : std::nullopt;
}

bool chart_live_stream_recent() {
  const auto s = chart_sources_detail::current();
  return s->live_stream_recent ? s->live_stream_recent() : false;
}

std::optional<HeldTapeDay> chart_held_tape_day() {
  const auto s = chart_sources_detail::current();
  return s->held_tape_day ? s->held_tape_day() : std::nullopt;
}

std::optional<SymbolQuote> chart_quote(std::string_view symbol) {
  const auto s = chart_sources_detail::current();
  return s->quote ? s->quote(symbol) : std::nullopt;
}

MarketPrices chart_market_prices(std::string_view canonical) {
  const auto s = chart_sources_detail::current();
  return s->market_prices ? s->market_prices(canonical) : MarketPrices{};
}

std::optional<int64_t> replay_day_open_ms() {
  const std::optional<int64_t> pos = chart_replay_position_ms();
  if (!pos) return std::nullopt;
  const int64_t day = ny_day_from_ms(*pos);
  const int64_t noon_utc_s = day * 86'400 + 12 * 3600;
  return (day * 86'400 + 34'200 - ny_utc_offset(noon_utc_s)) * 1000;
}

}  // namespace kova::charts
