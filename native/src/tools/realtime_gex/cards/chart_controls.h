#pragma once
// Small pieces around the GEX workspace chart: the caption saying where the
// candles come from, the "Open live chart" button, a number-or-dash text and
// the tinted chip look of the top cards. Pure functions of their inputs.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "native/src/tool/tool.h"
#include "native/src/tools/realtime_gex/view/gex_side_panels.h"
#include "toolkit/widget/container.h"

namespace kova::tools::realtime_gex {

// The candle span the caption describes: times of the first and last candle
// in seconds since 1970.
struct CandleSpan {
  int64_t first_s = 0;
  int64_t last_s = 0;
};

enum class CandleSource : uint8_t { PlatformBars, QuoteSamples };

// Where the candles come from, in the pane's language: quote samples of this
// device or the platform's bars (today's session or the last one), with a
// note when the ETF's bars are drawn on the index scale (|scale - 1| > 1e-9).
std::string gex_candle_caption(CandleSource source, std::string_view symbol, std::optional<CandleSpan> candles,
                               double scale, int64_t now_s, Lang lang, std::string_view tf);

// The timeframe word of `tf` ("1m", "5m", "15m", "1h", "D"; others as "5m").
std::string_view candle_timeframe_word(std::string_view tf, Lang lang);

// "1.50" of 1.5 with two decimals; "–" (U+2013) when absent.
inline std::string value_or_dash(std::optional<double> x, int decimals) { return format_opt_number(x, decimals); }

enum class ChipTint : uint8_t { Neutral, Positive, Negative };
ui::ContainerStyle gex_chip_style(const ui::Theme& theme, ChipTint tint);

// "Open live chart ↗": opens a live-chart pane on the symbol with lines on
// and this pane's level source.
ToolElement open_live_chart_button(std::string_view symbol, std::string_view lmode, Lang lang);

}  // namespace kova::tools::realtime_gex
