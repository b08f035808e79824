#pragma once
// The Live chart pane: one underlying through the session as candles of the
// device's reference level (the ETF's 5-minute bars on the index scale while
// the tape is quiet, the last session's bars on a weekend), the flow band,
// the largest prints as bubbles, the gamma levels with their note and the
// price header. Reads, answer models and the series as plain functions; the
// view assembles them every frame.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/fwd.hpp>

#include "native/src/charts/chart_sources.h"
#include "native/src/charts/live_chart_canvas.h"
#include "native/src/tool/entry_tool.h"

namespace kova::tools::live_chart {

struct PriceBar {
  int64_t t = 0;  // ms since 1970 UTC
  double o = 0, h = 0, l = 0, c = 0;
  friend bool operator==(const PriceBar&, const PriceBar&) = default;
};
// A platform bars answer, ordered by t (stable).
struct LiveChartBars {
  std::vector<PriceBar> bars;
};

// The symbol's weekly root ("SPX", "$SPX.X" give "SPXW") and its index form.
std::string chart_root(std::string_view symbol);

// The time forms of the reads at `now_ms`: the reference read's `from`, the
// top prints' `since` and today's New York day.
struct ChartTimes {
  int64_t from_ms = 0;
  int64_t since_ms = 0;
  int64_t today = 0;
  int64_t now_ms = 0;
  bool replaying = false;
};
ChartTimes chart_times(const ChartSources* sources);

std::vector<ReadRequest> live_chart_reads(const ReadParams& params, const ChartTimes* times = nullptr);
std::vector<ReadRequest> live_chart_reads_with_answers(const ReadParams& params, const Answers& answers);
ParsedAnswer live_chart_parse_answer(std::string_view path, const boost::json::value& body);

// A bar element: an object with numbers t, o, h, l, c (t, o, h, l finite; c
// finite and not zero); t in seconds below 1e11, else ms.
std::optional<PriceBar> price_bar_from_json(const boost::json::value& element);

// ---- the series ----

struct SeriesPoint {
  int64_t t_ms = 0;
  bool valid = false;
  double price = 0;
};

// Points of the reference steps (30 s source-age rule, a break 120,000 ms
// after a valid point followed by a later one, or the end time).
struct RefStep {
  int64_t t_ms = 0;
  std::optional<double> value;
  std::optional<int64_t> source_ms;
};
std::vector<SeriesPoint> reference_series(const std::vector<RefStep>& steps, int64_t end_ms);

// Candle width of the `tf` parameter and the series' span.
int64_t candle_width_ms(std::string_view tf, int64_t first_ms, int64_t end_ms, int64_t floor_ms);

// Candles of `width` buckets from max(first bucket, end - 2,000 x width) up
// to the end time; a bucket carries the last valid price before it.
std::vector<charts::ChartCandle> series_candles(const std::vector<SeriesPoint>& series, int64_t width,
                                                int64_t floor_ms, int64_t end_ms);

// What the view shows besides its toolbar: the canvas value, the header
// pieces left to right, the muted note lines, and whether the pane shows
// its empty state instead.
struct HeaderPiece {
  std::string text;
  ui::Color colour;
  float size = 10;
  bool flash = false;  // the price, flashing on change
  double value = 0;
};
// The tape's coverage under the header, in its own colour.
struct CoverageLine {
  std::string text;
  ui::Color colour;
};
struct LiveChartModel {
  charts::LiveChartProgram program;
  std::vector<HeaderPiece> header;
  std::optional<CoverageLine> coverage;
  std::vector<std::string> notes;
  bool empty = false;
};
LiveChartModel live_chart_model(const ViewCtx& ctx);

std::unique_ptr<Tool> make(const ToolEntry& entry);

ToolElement live_chart_view(const ViewCtx& ctx);

}  // namespace kova::tools::live_chart
