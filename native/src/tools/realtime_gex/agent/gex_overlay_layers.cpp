#include "native/src/tools/realtime_gex/agent/gex_overlay_layers.h"

#include <algorithm>
#include <cmath>

#include <boost/json/value.hpp>

namespace kova::tools::realtime_gex {

namespace overlay_detail {

boost::json::value number(double v) { return std::isfinite(v) ? boost::json::value(v) : boost::json::value(nullptr); }

boost::json::value whole(double v) {
  if (!std::isfinite(v)) return nullptr;
  const double r = std::round(v);
  if (std::fabs(r) < 9.0e18) return boost::json::value(static_cast<int64_t>(r));
  return boost::json::value(r);
}

boost::json::value text_or_null(const std::optional<std::string>& s) {
  return s ? boost::json::value(*s) : boost::json::value(nullptr);
}

double row_net(const OverlayLaneRow& r, bool two_sided) { return two_sided ? r.calls - r.puts : r.calls + r.puts; }

}  // namespace overlay_detail

std::string_view flow_metric_name(FlowMetric metric) {
  switch (metric) {
    case FlowMetric::NetDollars: return "Net $";
    case FlowMetric::Net: return "Net";
    case FlowMetric::Delta: return "Delta";
    case FlowMetric::Volume: return "Volume";
    case FlowMetric::Premium: return "Premium";
  }
  return "Net $";
}

std::vector<OverlayLaneRow> largest_lane_rows(const OverlayLaneCard& card) {
  std::vector<OverlayLaneRow> rows = card.rows;
  std::stable_sort(rows.begin(), rows.end(), [&](const OverlayLaneRow& a, const OverlayLaneRow& b) {
    const double x = std::fabs(overlay_detail::row_net(a, card.two_sided));
    const double y = std::fabs(overlay_detail::row_net(b, card.two_sided));
    if (std::isnan(x)) return !std::isnan(y);
    if (std::isnan(y)) return false;
    return x > y;
  });
  if (rows.size() > 3) rows.resize(3);
  return rows;
}

boost::json::value gex_overlay_layers_json(const OverlayLayersInput& in) {
  namespace d = overlay_detail;
  boost::json::object out;
  boost::json::object rail;
  boost::json::array profiles;
  for (LaneKind k : in.lanes.lanes) profiles.emplace_back(lane_kind_key(k));
  rail["profiles"] = std::move(profiles);
  rail["zqf"] = in.lanes.zqf_lane;
  rail["flow"] = flow_metric_name(in.lanes.flow);
  rail["data"] = in.lanes.five_min ? "5min" : "accum";
  rail["events"] = in.events_setting.empty() ? "essential" : in.events_setting;
  out["rail"] = std::move(rail);

  boost::json::array lanes;
  for (const OverlayLaneCard& c : in.cards) {
    boost::json::object lane;
    lane["lane"] = c.title;
    lane["subtitle"] = c.subtitle;
    lane["net"] = c.net_header;
    lane["note"] = d::text_or_null(c.note);
    boost::json::array largest;
    for (const OverlayLaneRow& r : largest_lane_rows(c))
      largest.push_back(boost::json::object{{"strike", d::number(r.strike)},
                                            {"calls", d::number(r.calls)},
                                            {"puts", d::number(r.puts)},
                                            {"net", d::number(d::row_net(r, c.two_sided))}});
    lane["largest"] = std::move(largest);
    lanes.push_back(std::move(lane));
  }
  out["lanes"] = std::move(lanes);

  boost::json::object big;
  big["expiry"] = d::text_or_null(in.big_flow_expiry);
  boost::json::array top;
  for (size_t i = 0; i < in.big_flows.size() && i < 5; ++i) {
    const OverlayFlowRow& r = in.big_flows[i];
    top.push_back(boost::json::object{{"strike", d::number(r.strike)},
                                      {"right", r.call ? "C" : "P"},
                                      {"premium", d::whole(r.premium)},
                                      {"contracts", d::number(r.contracts)},
                                      {"prints", r.prints},
                                      {"side", r.side}});
  }
  big["top"] = std::move(top);
  out["big_flow"] = std::move(big);

  if (in.net_drift) {
    out["net_drift"] = boost::json::object{{"calls_net", d::whole(in.net_drift->calls)},
                                           {"puts_net", d::whole(in.net_drift->puts)},
                                           {"net_drift", d::whole(in.net_drift->calls - in.net_drift->puts)},
                                           {"session", d::text_or_null(in.net_drift->session)}};
  } else {
    out["net_drift"] = nullptr;
  }
  out["events"] = boost::json::object{{"marks_drawn", static_cast<uint64_t>(in.marks_drawn)},
                                      {"next", d::text_or_null(in.next_event)}};
  boost::json::array followed;
  for (const std::string& l : in.followed_labels) followed.emplace_back(l);
  out["followed_trades_on_chart"] = std::move(followed);
  return out;
}

std::optional<boost::json::value> with_overlay_layers(std::optional<boost::json::value> base,
                                                      const OverlayLayersInput& in) {
  if (!base) return std::nullopt;
  if (boost::json::object* o = base->if_object()) (*o)["overlay_layers"] = gex_overlay_layers_json(in);
  return base;
}

}  // namespace kova::tools::realtime_gex
