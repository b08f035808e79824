#include "native/src/tools/realtime_gex/model/gex_settings.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/family/families.h"
#include "core/text/white_space.h"
#include "native/src/charts/chart_view.h"
#include "native/src/shell/pane_view_kit.h"
#include "native/src/shell/text_widgets.h"
#include "toolkit/widget/container.h"
#include "toolkit/widget/row.h"

namespace kova::tools::realtime_gex {

namespace gex_settings_detail {

float lane_size_factor(std::string_view v) {
  if (v.empty()) return 1.0f;
  if (v == "l") return 1.45f;
  if (v == "s") return 0.6f;
  double x = 0;
  const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), x);
  if (ec != std::errc() || end != v.data() + v.size() || !std::isfinite(x)) return 1.0f;
  return static_cast<float>(std::clamp(x, 0.4, 2.5));
}

uint32_t history_depth(std::string_view v) {
  if (!v.empty() && v.front() == '+') v.remove_prefix(1);
  uint32_t n = 0;
  const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  if (v.empty() || ec != std::errc() || end != v.data() + v.size()) return 1;
  return n;
}

}  // namespace gex_settings_detail

std::string_view lane_kind_key(LaneKind kind) {
  const auto code = static_cast<size_t>(kind);
  return code < kLaneKinds.size() ? kLaneKinds[code].key : std::string_view();
}

std::string_view lane_kind_title(LaneKind kind) {
  const auto code = static_cast<size_t>(kind);
  return code < kLaneKinds.size() ? kLaneKinds[code].title : std::string_view();
}

std::vector<LaneKind> parse_lane_list(std::string_view text) {
  text = trim_white_space(text);
  if (text.empty()) return {LaneKind::Gex};
  bool named[kLaneKinds.size()] = {};
  while (true) {
    const size_t comma = text.find(',');
    const std::string_view piece = trim_white_space(text.substr(0, comma));
    for (size_t k = size_t(LaneKind::Gex); k < kLaneKinds.size(); ++k)
      if (piece == kLaneKinds[k].key) named[k] = true;
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  std::vector<LaneKind> out;
  for (size_t k = size_t(LaneKind::Gex); k < kLaneKinds.size(); ++k)
    if (named[k]) out.push_back(kLaneKinds[k].kind);
  return out;
}

LaneSettings gex_lanes_params(const PaneParams& params) {
  using pane_view::param_text;
  LaneSettings s;
  s.lanes = parse_lane_list(param_text(params, "lanes"));
  s.zqf_lane = param_text(params, "zqf") != "off";
  const std::string_view flow = param_text(params, "flow");
  s.flow = flow == "net"     ? FlowMetric::Net
           : flow == "delta" ? FlowMetric::Delta
           : flow == "vol"   ? FlowMetric::Volume
           : flow == "prem"  ? FlowMetric::Premium
                             : FlowMetric::NetDollars;
  s.five_min = param_text(params, "rdata") == "5min";
  const std::string_view style = param_text(params, "pstyle");
  s.style = style == "ladder" ? ProfileStyle::Ladder : style == "slim" ? ProfileStyle::Slim : ProfileStyle::Mirror;
  s.values = param_text(params, "vals") != "off";
  s.size = gex_settings_detail::lane_size_factor(param_text(params, "psize"));
  s.bars_right = param_text(params, "bars") != "l";
  const std::string_view labels = param_text(params, "labels");
  s.labels = labels == "m" ? LabelSide::Middle : labels == "r" ? LabelSide::Right : LabelSide::Left;
  s.greeks_lane = param_text(params, "greeks") != "off";
  const std::string_view greek = param_text(params, "greek");
  s.greek = greek == "gamma"   ? GreekKind::Gamma
            : greek == "vega"  ? GreekKind::Vega
            : greek == "charm" ? GreekKind::Charm
            : greek == "vanna" ? GreekKind::Vanna
                               : GreekKind::Delta;
  s.weight_by_flow = param_text(params, "gweight") != "oi";
  s.iv_lane = param_text(params, "ivlane") == "on";
  const std::string_view metric = param_text(params, "ivmetric");
  s.iv_metric = metric == "gap" ? IvMetric::Gap : metric == "z" ? IvMetric::MoveZ : IvMetric::Ratio;
  const std::string_view pulse = param_text(params, "pulse");
  if (pulse == "low" || pulse == "med" || pulse == "high") s.pulse = std::string(pulse);
  return s;
}

GexChartView gex_chart_view_params(const PaneParams& params, std::string_view symbol) {
  using pane_view::param_text;
  struct Timeframe {
    std::string_view text;
    int64_t secs;
  };
  static constexpr Timeframe kTimeframes[] = {{"1m", 60}, {"5m", 300}, {"15m", 900}, {"1h", 3600}, {"D", 86400}};
  std::string_view tf = param_text(params, "tf");
  if (std::none_of(std::begin(kTimeframes), std::end(kTimeframes), [&](const Timeframe& t) { return t.text == tf; }))
    tf = "5m";
  if (tf == "D" && family_of_ticker(symbol).kind != MemberKind::Options) tf = "1h";
  GexChartView v;
  v.timeframe = std::string(tf);
  for (const Timeframe& t : kTimeframes)
    if (t.text == tf) v.bar_secs = t.secs;
  v.nav = charts::chart_view_params(params);
  v.zolder = gex_settings_detail::history_depth(param_text(params, "zolder"));
  return v;
}

OnOffToggle toggle_on_off_param(const PaneParams& params, std::string_view key, std::string_view fallback) {
  const auto it = params.find(std::string(key));
  const bool on = (it == params.end() ? fallback : std::string_view(it->second)) == "on";
  return {on, PaneMsg{PaneMsg::SetParam{std::string(key), on ? "off" : "on"}}};
}

ToolElement accent_label_row(std::string_view label, std::vector<ToolElement> children) {
  ui::Column<PaneMsg> column;
  column.spacing(6).width(ui::Length::fill());
  column.push(ToolElement(bidi_text<PaneMsg>(label).size(11).color(ui::Color{1.0f, 0.7176f, 0.3020f, 1.0f})));
  for (ToolElement& child : children) column.push(std::move(child));
  return ui::Container<PaneMsg>(std::move(column)).padding(ui::Padding(8)).width(ui::Length::fill());
}

}  // namespace kova::tools::realtime_gex
