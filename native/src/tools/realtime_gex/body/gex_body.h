#pragma once
// The GEX workspace pane whenever a platform or device level source applies
// (levels shown, waited for or failed): candles and their caption, the level
// chips around the price, the regime, the IV inputs, the chart program, the
// cards and the alert pass, laid out by the pane's size. Rebuilt every frame
// from the pane's parameters, the answers held and the device's prices.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "native/src/charts/level_lines.h"
#include "native/src/charts/level_road.h"
#include "native/src/tool/tool.h"
#include "native/src/tools/realtime_gex/alerts/gex_alerts.h"
#include "native/src/tools/realtime_gex/answers/gex_answers.h"
#include "native/src/tools/realtime_gex/body/gex_layout.h"
#include "native/src/tools/realtime_gex/chart/chart_program.h"
#include "native/src/tools/realtime_gex/reads/read_paths.h"

namespace kova::tools::realtime_gex {

struct GexStores;

// The chart's copy of the lane settings: slim and at most 0.6 in size from
// 560 to under 900 px wide (an unknown width counts as 1600).
LaneSettings gex_chart_lane_settings(LaneSettings settings, float pane_width);
inline LaneSettings gex_lanes_chart_settings(LaneSettings settings, float pane_width) {
  return gex_chart_lane_settings(std::move(settings), pane_width);
}

// The label of the reference price by its basis word: "est. from the
// future", "last close", "now" (none while the last candle's close is within
// 0.01 % of it) or "stale". English in both languages.
std::optional<std::string> gex_reference_label(std::string_view basis, std::optional<double> last_close,
                                               double price);

// What both workspace bodies build the same way every frame: the clocks,
// the lane settings, the top cards with the chart's event marks and items
// (IV spike flags appended), the followed traders, the IV tracker and
// history, the range's expiry and the events the alert pass reads.
struct GexFrameCommon {
  GexPaneSize size;
  GexClocks clocks;
  bool option_member = true;
  LaneSettings lanes;
  std::vector<GexEventMark> marks;
  std::vector<GexEventItem> items;
  std::optional<ToolElement> top_cards;
  std::vector<TradeLine> trade_lines;
  std::vector<std::string> followed_labels;
  std::optional<ToolElement> followed;  // the followed traders card
  const GexIvTracker* tv = nullptr;     // ready and the symbol has options
  std::vector<GexIvSample> iv_history;  // empty when `ivpane` is "off"
  std::optional<std::string> range_expiry;
  std::optional<EventsInput> events;
  std::optional<std::string> next_event;
  GexStores* stores = nullptr;  // the tool's alert state and marker memory
};
GexFrameCommon gex_frame_common(const ViewCtx& ctx, GexStores& stores);

// The IV history read of the wall clock's hour.
std::string gex_iv_history_path(std::string_view symbol, int64_t wall_s);

// The big-flow card of the device's strike flow for the range's expiry.
std::optional<ToolElement> gex_big_flow_card(const ViewCtx& ctx, const GexFrameCommon& common);

// Runs the alert pass for the pane and gives the news-risk banner, if any.
std::optional<ToolElement> gex_flow_alerts(const ViewCtx& ctx, const GexFrameCommon& common,
                                           std::span<const LevelLine> levels, std::optional<double> price);

// The candles of a symbol without options: the device's price samples.
std::vector<GexCandle> gex_quote_candles(const ChartSources* sources, std::string_view symbol,
                                         std::string_view tf, int64_t now_ms);

// The candles with their caption: the platform's bars on the symbol's scale
// carried on by the device's newer prices, or the device's price samples
// for a symbol without options.
struct GexCandleSet {
  std::vector<GexCandle> candles;
  std::optional<double> prev_close;
  std::string caption;
};
GexCandleSet gex_body_candles(const ViewCtx& ctx, const GexFrameCommon& common, std::string_view tf);

// The pane of a level state other than the own chain.
ToolElement gex_workspace_body(const ViewCtx& ctx, const charts::LevelState& state, GexStores& stores);

// The chart program the body builds (exposed for tests and the agent read).
struct GexBodyModel {
  GexChartProgram program;
  std::optional<std::string> level_message;
  std::optional<std::string> level_status;
  std::string bars_caption;
  std::optional<std::string> regime;
  std::string net_gex_text;
  ui::Color regime_colour;
  charts::LevelBuckets buckets;
  std::optional<LevelGroup> levels;  // the level set shown
  std::string source_name;
  std::optional<std::string> walls_rule;
  std::optional<double> alert_price;
};
GexBodyModel gex_body_model(const ViewCtx& ctx, const charts::LevelState& state, const GexFrameCommon& common);

}  // namespace kova::tools::realtime_gex
