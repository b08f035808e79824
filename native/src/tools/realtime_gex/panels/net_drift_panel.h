#pragma once
// The NET DRIFT panel's content: the symbol's running net call and put
// premium over today's session from the device's tape and its caption. The
// largest flows by strike are the big-flow card's rows (cards/big_flow.h).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "native/src/tool/tool.h"
#include "native/src/tools/realtime_gex/reads/net_drift_reads.h"
#include "toolkit/graphics/geometry.h"

namespace kova {
struct StrikeFlowRow;
}

namespace kova::tools::realtime_gex {

struct GexNetDrift;

// "−$1.2M", "$2.50bn", "$12K", "$999" (the unit is chosen before rounding).
std::string format_signed_dollars(double amount);

// 09:30 and 16:00 New York of a tape day, in UTC ms.
std::pair<int64_t, int64_t> net_drift_session_window(int64_t day);

// The session's running drift from the device's minute bars of the symbol's
// variants; none without a tape day, for a member without options, or while
// any minute-bar answer is not ready.
std::optional<std::vector<DriftPoint>> net_drift_session_series(const Answers& answers, std::string_view symbol,
                                                                std::optional<int64_t> tape_day);

struct SessionCaption {
  std::string status;
  std::string note;
  friend bool operator==(const SessionCaption&, const SessionCaption&) = default;
};
SessionCaption net_drift_session_caption(int64_t open_ms, int64_t close_ms, int64_t now_ms, bool stream_ok, bool arabic);

// What the panel draws. Chart x values are New York wall times in ms (UTC
// ms shifted by the New York offset), so the chart's HH:MM labels read New
// York time whatever the machine's zone.
struct DriftSeries {
  std::string name;
  ui::Color colour;
  std::vector<std::pair<double, double>> points;
};
struct NetDriftPanel {
  std::string title;      // "NET DRIFT"
  std::string subtitle;   // "{symbol} · {status}"
  std::string net_text;
  ui::Color net_colour;
  std::vector<DriftSeries> chart;  // Calls, Puts, Net
  std::string note;
  std::vector<std::pair<std::string, ui::Color>> legend;
  std::optional<DriftSeries> price;    // more than one point
  std::optional<DriftSeries> net_gex;  // more than one point
  std::optional<std::string> net_gex_text;
  std::vector<std::string> moves;
};

// None when there is no session series or no tape day.
std::optional<NetDriftPanel> net_drift_panel_content(const Answers& answers, std::string_view symbol,
                                                     const GexNetDrift* drift, std::optional<int64_t> tape_day,
                                                     int64_t now_ms, bool stream_ok, bool arabic);

// A UTC ms time as a New York wall time in ms.
double ny_chart_x(double utc_ms);

}  // namespace kova::tools::realtime_gex
