#pragma once
// The GEX workspace's choices as kept in the pane's text parameters: the lane
// kinds, the lane and profile settings, and the chart's view keys. Readers
// never fail: a missing key or an unknown value gives the key's fallback.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/src/chartnav/chartnav.h"
#include "native/src/tool/pane_msg.h"
#include "native/src/tool/tool.h"

namespace kova::tools::realtime_gex {

// A lane's kind; the key is its identity in the drawing cache and, for codes
// 3 to 8, the word of the `lanes` setting.
enum class LaneKind : uint8_t { Zqf = 0, Greeks = 1, Iv = 2, Gex = 3, Dex = 4, Vex = 5, Cex = 6, Oi = 7, Vol = 8 };

struct LaneKindInfo {
  LaneKind kind;
  std::string_view key;
  std::string_view title;  // the lane's title where the kind fixes it
};
inline constexpr std::array<LaneKindInfo, 9> kLaneKinds{{
    {LaneKind::Zqf, "zqf", "Net flow"},
    {LaneKind::Greeks, "greeks", "Greeks"},
    {LaneKind::Iv, "iv", "IV / RV"},
    {LaneKind::Gex, "gex", "Net GEX"},
    {LaneKind::Dex, "dex", "Net DEX"},
    {LaneKind::Vex, "vex", "Net VEX (vanna)"},
    {LaneKind::Cex, "cex", "Net CEX (charm)"},
    {LaneKind::Oi, "oi", "OI"},
    {LaneKind::Vol, "vol", "Volume"},
}};
// "" for a code outside the table.
std::string_view lane_kind_key(LaneKind kind);
std::string_view lane_kind_title(LaneKind kind);

// What the flow lane plots (the `flow` key).
enum class FlowMetric : uint8_t { NetDollars = 0, Net = 1, Delta = 2, Volume = 3, Premium = 4 };
using FlowWeighting = FlowMetric;
// How the strike profiles are drawn (`pstyle`).
enum class ProfileStyle : uint8_t { Ladder = 0, Mirror = 1, Slim = 2 };
// Where the level labels sit (`labels`).
enum class LabelSide : uint8_t { Left = 0, Middle = 1, Right = 2 };
// The greek of the greeks lane (`greek`).
enum class GreekKind : uint8_t { Delta = 0, Gamma = 1, Vega = 2, Charm = 3, Vanna = 4 };
// What the IV lane compares (`ivmetric`).
enum class IvMetric : uint8_t { Ratio = 0, Gap = 1, MoveZ = 2 };

struct LaneSettings {
  std::vector<LaneKind> lanes{LaneKind::Gex};
  bool zqf_lane = true;
  FlowMetric flow = FlowMetric::NetDollars;
  bool five_min = false;
  ProfileStyle style = ProfileStyle::Mirror;
  bool values = true;
  float size = 1.0f;
  bool bars_right = true;
  LabelSide labels = LabelSide::Left;
  bool greeks_lane = true;
  GreekKind greek = GreekKind::Delta;
  bool weight_by_flow = true;
  bool iv_lane = false;
  IvMetric iv_metric = IvMetric::Ratio;
  std::optional<std::string> pulse;  // "low", "med" or "high"
  friend bool operator==(const LaneSettings&, const LaneSettings&) = default;
};

// The chart's view keys: the navigation, the resolved timeframe with its
// bucket width and the older-history depth.
struct GexChartView {
  chartnav::ChartNav nav;
  std::string timeframe = "5m";
  int64_t bar_secs = 300;
  uint32_t zolder = 1;
  friend bool operator==(const GexChartView&, const GexChartView&) = default;
};

// The `lanes` value: the kinds gex, dex, vex, cex, oi, vol named among its
// comma pieces (trimmed, exact), each once, in that fixed order; an empty or
// blank text gives [gex], a text naming none of them no lanes.
std::vector<LaneKind> parse_lane_list(std::string_view text);

// Reads the fifteen lane and profile keys; never fails.
LaneSettings gex_lanes_params(const PaneParams& params);

// Reads `tf` (one of 1m, 5m, 15m, 1h, D; "D" only for index, ETF and unknown
// symbols, else 1h; anything else 5m), the navigation keys and `zolder`.
GexChartView gex_chart_view_params(const PaneParams& params, std::string_view symbol);

// A two-state chip's state and the message that flips it: on when the value
// (or `fallback` when the key is missing) is exactly "on".
struct OnOffToggle {
  bool is_on = false;
  PaneMsg message;
};
OnOffToggle toggle_on_off_param(const PaneParams& params, std::string_view key, std::string_view fallback);

// A settings section: the label in amber at size 11 over the children, 6 px
// apart, padded 8 px.
ToolElement accent_label_row(std::string_view label, std::vector<ToolElement> children);

}  // namespace kova::tools::realtime_gex
