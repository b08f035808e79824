#pragma once
// What the GEX chart draws: one plain value the workspace body builds every
// frame and the chart only reads.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "native/src/tools/realtime_gex/lanes/lane_model.h"
#include "native/src/tools/realtime_gex/model/gex_settings.h"
#include "toolkit/graphics/geometry.h"

namespace kova::tools::realtime_gex {

struct GexCandle {
  int64_t time = 0;  // s since 1970 UTC, start of the bar
  double open = 0, high = 0, low = 0, close = 0;
  friend bool operator==(const GexCandle&, const GexCandle&) = default;
};

// The name's part before the first " · " is the level's tag, which picks its
// line style.
struct GexLevel {
  std::string name;
  double price = 0;
  friend bool operator==(const GexLevel&, const GexLevel&) = default;
};

// A level always shown as a chip on the top or bottom row.
struct GexEdgeChip {
  std::string name;
  double price = 0;
  ui::Color colour;
  friend bool operator==(const GexEdgeChip&, const GexEdgeChip&) = default;
};

// A vertical event line; `item` is a position in the program's event items.
struct GexEventMark {
  std::optional<std::string> title;
  int64_t time = 0;  // ms since 1970 UTC
  ui::Color colour;  // drawn at alpha 0.9 whatever its own alpha
  int64_t item = 0;
  float width = 1;
  uint8_t style = 0;  // 0 solid, 1 dotted, any other value dashed
  friend bool operator==(const GexEventMark&, const GexEventMark&) = default;
};

// What a hovered event line shows.
struct GexEventItem {
  std::string title;
  std::vector<std::string> lines;
  int64_t time = 0;  // ms
  ui::Color colour;
  friend bool operator==(const GexEventItem&, const GexEventItem&) = default;
};

// A followed trader's horizontal price line.
struct TradeLine {
  std::optional<int64_t> start;  // ms
  std::string label;
  double price = 0;
  ui::Color colour;
  bool up = false;  // the start marker points up
  bool dashed = false;
  friend bool operator==(const TradeLine&, const TradeLine&) = default;
};

struct GexIvSample {
  int64_t time = 0;  // s, the candles' unit
  std::optional<double> iv;
  std::optional<double> rv;
  friend bool operator==(const GexIvSample&, const GexIvSample&) = default;
};

struct GexNotice {
  std::string text;
  ui::Color colour;
  friend bool operator==(const GexNotice&, const GexNotice&) = default;
};
struct GexDualPrice {
  std::string name;
  double divisor = 1;
  friend bool operator==(const GexDualPrice&, const GexDualPrice&) = default;
};
struct GexRefPrice {
  std::string label;
  double price = 0;  // always kept inside the price range
  friend bool operator==(const GexRefPrice&, const GexRefPrice&) = default;
};

struct GexChartProgram {
  std::optional<double> prev_close;   // the readout's change is taken against it
  std::optional<double> iv_spike;     // reference line in the IV pane
  std::optional<double> iv_rv_ratio;  // shown in the IV pane's header
  GexChartView view;
  std::vector<GexCandle> candles;     // oldest first
  std::vector<GexLevel> levels;
  std::vector<GexEdgeChip> edge_chips;
  std::vector<StrikeLane> lane_cards;  // in drawing order
  LaneSettings lane_settings;
  std::vector<GexEventMark> event_marks;
  std::vector<GexEventItem> event_items;
  std::vector<TradeLine> trade_lines;
  std::string iv_scale;
  std::vector<GexIvSample> iv_history;  // oldest first
  std::string regime_text;              // empty: no regime backdrop or strip
  std::string symbol;
  std::string expiry_text;
  std::optional<std::string> label_prefix;  // present and not empty: "prefix·name price"
  std::optional<GexNotice> notice;
  std::optional<GexDualPrice> dual_price;
  std::optional<GexRefPrice> ref_price;
  ui::Color regime_color;
  bool rows_clickable = false;
  friend bool operator==(const GexChartProgram&, const GexChartProgram&) = default;
};
using ChartInput = GexChartProgram;

}  // namespace kova::tools::realtime_gex
