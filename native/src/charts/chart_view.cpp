#include "native/src/charts/chart_view.h"

#include <charconv>
#include <cmath>

#include "core/text/setting_text.h"
#include "native/src/shell/pane_view_kit.h"
#include "native/src/shell/text_widgets.h"
#include "toolkit/controls/button.h"

namespace kova::charts {

namespace chart_view_detail {

std::optional<double> finite_float(std::string_view s) {
  return setting_number(s, -HUGE_VAL, HUGE_VAL, LeadingPlus::Allowed);
}

PaneMsg view_message(const ChartView& v) {
  return PaneMsg{PaneMsg::SetParams{chartnav::chartnav_to_params(v)}};
}

}  // namespace chart_view_detail

ChartView chart_view_params(const PaneParams& params) {
  namespace d = chart_view_detail;
  ChartView v;
  if (const std::optional<double> z = d::finite_float(pane_view::param_text(params, "zspan")))
    v.zspan = static_cast<float>(std::clamp(*z, 8.0, 3000.0));
  std::string_view zto = pane_view::param_text(params, "zto");
  if (!zto.empty() && zto.front() == '+') zto.remove_prefix(1);
  int64_t t = 0;
  if (const auto [end, ec] = std::from_chars(zto.data(), zto.data() + zto.size(), t);
      !zto.empty() && ec == std::errc() && end == zto.data() + zto.size() && t >= 1)
    v.zto = t;
  const std::string_view ps = pane_view::param_text(params, "pscale");
  if (const size_t colon = ps.find(':'); colon != std::string_view::npos) {
    const std::optional<double> lo = d::finite_float(ps.substr(0, colon)), hi = d::finite_float(ps.substr(colon + 1));
    if (lo && hi && *lo < *hi) v.pscale = std::pair{*lo, *hi};
  }
  v.pfit = pane_view::param_text(params, "pfit") == "levels";
  return v;
}

ToolElement toggle_chip(std::string_view label, std::optional<PaneMsg> on_press, bool on) {
  const ui::Color amber = ui::Color::rgb8(255, 183, 77);
  const ui::Color pale = ui::Color::rgb8(209, 212, 220);
  ui::Button<PaneMsg> b{ToolElement(bidi_text<PaneMsg>(label).size(11).color(on ? amber : pale))};
  b.padding(ui::Padding(3, 10)).style([on, amber](const ui::Theme&, ui::ButtonStatus status) {
    ui::ButtonStyle s;
    if (status == ui::ButtonStatus::Hovered) s.background = ui::Background(ui::Color::rgb8(30, 34, 45));
    s.border.color = on ? amber : ui::Color::rgb8(42, 46, 57);
    s.border.width = 1;
    s.border.radius = ui::Radius(4);
    return s;
  });
  if (on_press) b.on_press(std::move(*on_press));
  return b;
}

std::vector<ToolElement> chart_live_reset_buttons(const PaneParams& params, bool arabic) {
  const ChartView v = chart_view_params(params);
  std::vector<ToolElement> out;
  std::optional<PaneMsg> live;
  if (v.zto) {
    ChartView back = v;
    back.zto.reset();
    live = chart_view_detail::view_message(back);
  }
  const bool parked = v.zto.has_value();
  out.push_back(toggle_chip(arabic ? "⇥ مباشر" : "⇥ Live", std::move(live), parked));
  ChartView reset;
  reset.pfit = v.pfit;
  out.push_back(toggle_chip(arabic ? "إعادة العرض" : "Reset view", chart_view_detail::view_message(reset), false));
  return out;
}

}  // namespace kova::charts
