#pragma once
// Where the GEX workspace's candles come from and what is drawn on them
// besides the levels: the platform's bars put on the symbol's scale, the
// device's own price samples bucketed into candles, the live extension past
// the last platform bar, the IV spike flags and the own-chain level markers.
// Pure functions of their inputs but for the two that read the device's
// recorded prices through the chart sources.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/chart/etf_proxy.h"
#include "native/src/charts/level_lines.h"
#include "native/src/tool/tool.h"
#include "native/src/tools/realtime_gex/answers/gex_answers.h"
#include "native/src/tools/realtime_gex/chart/chart_program.h"

namespace kova::tools::realtime_gex {

struct GexChainLevels;

inline constexpr size_t kGexMaxCandles = 3000;

// The bucket width of `tf` in seconds ("1m" 60, "5m" 300, "15m" 900, "1h"
// 3600, "D" 86,400, anything else 300).
int64_t gex_tf_seconds(std::string_view tf);

// The platform's bars on the symbol's scale: the newest 3,000, prices times
// `ratio` to whole cents (halves away from zero), and the close of the last
// bar of the New York day before the newest bar's, searched over every bar.
struct ScaledBars {
  std::optional<double> prev_close;
  std::vector<GexCandle> bars;
  double ratio = 1;
};
ScaledBars scaled_session_bars(const std::vector<PriceBar>& bars, double ratio);
// The same as `gex_candles_from_bars`.
inline ScaledBars gex_candles_from_bars(const std::vector<PriceBar>& bars, double ratio) {
  return scaled_session_bars(bars, ratio);
}

// The factor that puts the symbol's ETF bars on its scale: 1 when its bars
// are its own, none when a factor is needed and none can be had. Reads the
// held ETF-scale daily bars and the symbol's quote at `now_ms`.
std::optional<double> gex_bars_scale(const ChartSources* sources, const Answers& answers,
                                     std::string_view symbol, const std::vector<PriceBar>& bars,
                                     int64_t now_ms, int64_t today);

// Candles of the device's price samples over the last 24 hours to `now_ms`
// (a quote that is not stale counts as a sample at now), bucketed by `tf`
// capped at one hour, the newest 3,000 kept.
std::vector<GexCandle> quote_sampled_candles(std::vector<chart::PricePoint> samples,
                                             std::optional<double> live_quote, int64_t now_ms,
                                             std::string_view tf);

// The device's own prices after the last candle, bucketed by `tf` and to
// whole cents, with the note saying where they come from; the candles
// unchanged and no note for "D", without candles or without newer prices.
// `since` gives the device's prices after a time (the chart sources' after-
// hours line by default).
struct ExtendedCandles {
  std::vector<GexCandle> candles;
  std::optional<std::string> note;
};
struct DevicePrices {
  std::vector<chart::PricePoint> points;
  std::string note_en, note_ar;
};
ExtendedCandles gex_live_extension(std::vector<GexCandle> candles, std::string_view tf, Lang lang,
                                   const std::optional<DevicePrices>& since);
std::optional<DevicePrices> device_prices_since(const ChartSources* sources,
                                                std::string_view symbol, int64_t start_ms);

// The chart's dashed orange lines of the IV spikes when `ivflags` is "on":
// title "IV spike · {size:.1}", item `base` + 1,000,000 + the spike's place.
std::vector<GexEventMark> gex_iv_spike_flags(const Answers& answers, const PaneParams& params,
                                             std::string_view symbol, int64_t base);

// The own chain's seven level markers and its next-wall markers, grouped
// around the chain's spot with a 1.5 % band.
charts::LevelBuckets workspace_level_markers(const GexChainLevels& levels);

}  // namespace kova::tools::realtime_gex
