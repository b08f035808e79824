#pragma once
// What a GEX workspace pane shows beside its price chart, written for an
// agent as the "overlay_layers" member of the pane's agent read: the lane
// settings rail, the strike lanes with their largest strikes, the biggest
// flows, the net drift, the event marks and the followed traders' trades on
// the chart. Built from the same settings and answers as the view; the tool
// gathers them into `OverlayLayersInput`.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/fwd.hpp>

#include "native/src/tools/realtime_gex/model/gex_settings.h"

namespace kova::tools::realtime_gex {

struct OverlayLaneRow {
  double strike = 0, calls = 0, puts = 0;
};
struct OverlayLaneCard {
  std::string title, subtitle, net_header;
  std::optional<std::string> note;
  bool two_sided = false;  // a row's net is calls - puts, else calls + puts
  std::vector<OverlayLaneRow> rows;
};
struct OverlayFlowRow {
  double strike = 0;
  bool call = false;
  double premium = 0, contracts = 0;
  uint64_t prints = 0;
  std::string side;  // "Ask", "Bid", "Mix" or "Mid"
};
struct OverlayNetDrift {
  double calls = 0, puts = 0;
  std::optional<std::string> session;
};
struct OverlayLayersInput {
  LaneSettings lanes;
  std::string events_setting;  // the pane's `events`; "essential" when empty
  std::vector<OverlayLaneCard> cards;
  std::optional<std::string> big_flow_expiry;
  std::vector<OverlayFlowRow> big_flows;       // largest premium first; five kept
  std::optional<OverlayNetDrift> net_drift;    // the series' last point; none when missing or empty
  size_t marks_drawn = 0;
  std::optional<std::string> next_event;
  std::vector<std::string> followed_labels;
};

// "Net $", "Net", "Delta", "Volume" or "Premium".
std::string_view flow_metric_name(FlowMetric metric);

// The rows ordered by |net| largest first (stable; a NaN net counts as
// largest), the first three kept.
std::vector<OverlayLaneRow> largest_lane_rows(const OverlayLaneCard& card);

// The six-member object; non-finite numbers are null; premium and the net
// drift figures are rounded half away from zero to whole numbers.
boost::json::value gex_overlay_layers_json(const OverlayLayersInput& in);

// The agent read: a JSON object base gets "overlay_layers" set (replaced
// when present); any other base is returned as it is; none stays none.
std::optional<boost::json::value> with_overlay_layers(std::optional<boost::json::value> base,
                                                      const OverlayLayersInput& in);

}  // namespace kova::tools::realtime_gex
