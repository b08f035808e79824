#include "native/src/tools/realtime_gex/view/gex_view_parts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/time/date_text.h"
#include "core/time/market_calendar.h"
#include "native/src/shell/pane_view_kit.h"
#include "native/src/shell/text_widgets.h"
#include "native/src/tools/realtime_gex/view/gex_side_panels.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/tooltip.h"
#include "toolkit/theme/theme.h"
#include "toolkit/widget/container.h"
#include "toolkit/widget/row.h"
#include "toolkit/widget/text.h"

namespace kova::tools::realtime_gex {

namespace gex_view_detail {

using namespace pane_view;

std::string fill(std::string_view tmpl, std::initializer_list<std::string_view> values) {
  std::string out;
  auto v = values.begin();
  for (size_t i = 0; i < tmpl.size(); ++i) {
    if (tmpl[i] == '{' && i + 1 < tmpl.size() && tmpl[i + 1] == '}' && v != values.end()) {
      out += *v++;
      ++i;
    } else {
      out.push_back(tmpl[i]);
    }
  }
  return out;
}

PaneMsg set_pairs(std::vector<std::pair<std::string, std::string>> pairs) {
  return PaneMsg{PaneMsg::SetParams{std::move(pairs)}};
}

}  // namespace gex_view_detail

std::vector<int64_t> explicit_expiries(const PaneParams& params) {
  std::vector<int64_t> out;
  std::string_view rest = gex_view_detail::param_text(params, "dtes");
  while (!rest.empty()) {
    const size_t comma = rest.find(',');
    if (const std::optional<int64_t> day = parse_date_epoch_day(rest.substr(0, comma))) out.push_back(*day);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::vector<int64_t> upcoming_expiries(std::span<const ChainRowNumbers> rows, int64_t today) {
  std::vector<int64_t> out;
  for (const ChainRowNumbers& r : rows)
    if (r.expiry && *r.expiry >= today) out.push_back(*r.expiry);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

bool gex_weekly_mode(const PaneParams& params) { return gex_view_detail::param_text(params, "range") == "week"; }

std::optional<std::string_view> active_range_chip(const PaneParams& params, bool has_explicit) {
  if (has_explicit) return std::nullopt;
  if (!gex_weekly_mode(params)) return "0D";
  const std::string_view x = gex_view_detail::param_text(params, "xrange");
  if (x == "3m") return "3M";
  if (x == "6m") return "6M";
  if (x == "1y") return "1Y";
  if (x == "month") return "Mo";
  return "Wk";
}

std::string expiry_chip_label(int64_t day, int64_t today) {
  return day == today ? "0DTE" : std::to_string(day - today) + "D";
}

std::string toggle_explicit_expiry(const std::vector<int64_t>& listed, int64_t day) {
  std::vector<int64_t> next;
  bool was = false;
  for (int64_t d : listed) {
    if (d == day) was = true;
    else next.push_back(d);
  }
  if (!was) next.push_back(day);
  std::string out;
  for (int64_t d : next) {
    if (!out.empty()) out += ",";
    out += day_text(d);
  }
  return out;
}

double thin_chain_contracts(std::span<const ChainRowNumbers> rows, const std::vector<int64_t>& explicit_days,
                            bool weekly, std::optional<int64_t> set_expiry) {
  double sum = 0;
  for (const ChainRowNumbers& r : rows) {
    bool in = false;
    if (!explicit_days.empty()) in = r.expiry && std::binary_search(explicit_days.begin(), explicit_days.end(), *r.expiry);
    else if (weekly) in = true;
    else if (set_expiry) in = r.expiry == set_expiry;
    else in = !r.expiry;
    if (in) sum += r.open_interest + r.volume;
  }
  return sum;
}

std::optional<ColouredText> iv_pulse_text(size_t near_strikes, std::span<const double> scores, std::string_view pulse) {
  if (near_strikes < 3) return std::nullopt;
  const double threshold = pulse == "high" ? 2.0 : pulse == "low" ? 3.0 : 2.5;
  const size_t count = static_cast<size_t>(
      std::count_if(scores.begin(), scores.end(), [threshold](double s) { return std::fabs(s) >= threshold; }));
  std::string_view label = "LOW";
  ui::Color colour = gex_view_detail::kMuted;
  if (count >= 5) label = "UNSTABLE", colour = ui::Color::rgb8(255, 87, 34);
  else if (count >= 3) label = "HIGH", colour = ui::Color::rgb8(255, 152, 0);
  else if (count >= 1) label = "MEDIUM", colour = gex_view_detail::kAmber;
  return ColouredText{"IV pulse · " + std::string(label) + " · " + std::to_string(count) + "/" +
                          std::to_string(scores.size()) + " off smile",
                      colour};
}

std::string net_gex_text(std::optional<double> billions) {
  if (!billions || !std::isfinite(*billions)) return std::string(en_dash_text());
  return format_signed_bn(*billions);
}

ui::Color regime_colour(std::string_view regime) {
  if (regime == "positive") return gex_view_detail::kTeal;
  if (regime == "negative") return gex_view_detail::kAmber;
  return gex_view_detail::kMuted;
}

std::string regime_badge(std::string_view regime, std::optional<double> billions) {
  if (regime == "positive") return "+γ PINNED  Dealers long gamma · GEX " + net_gex_text(billions);
  if (regime == "negative") return "−γ TRENDING  Dealers short gamma · GEX " + net_gex_text(billions);
  return {};
}

std::string no_expiry_today_note(std::string_view symbol, int64_t days_ahead, bool arabic) {
  namespace d = gex_view_detail;
  const std::string n = std::to_string(days_ahead);
  if (arabic)
    return d::fill("{} {} ({} {})", {"لا استحقاق اليوم لـ", symbol, "يعرض 0DTE الأقرب:", d::fill("بعد {} يوم", {n})});
  return d::fill("{} {} ({} {})", {"No expiry today for", symbol, "0DTE shows the closest one:",
                                   d::fill("{} day{} out", {n, days_ahead == 1 ? "" : "s"})});
}

std::optional<ColouredText> volume_level_source_note(uint8_t source, bool zqf_live, bool arabic) {
  namespace d = gex_view_detail;
  if (source == 0) {
    if (zqf_live) return std::nullopt;
    return ColouredText{arabic ? "VGF / VMAX / VMIN من ZQF 2 (احتياطي، يُقرأ كل 30 ث: بث ZQF لم يجب بعد)"
                               : "VGF / VMAX / VMIN from ZQF 2 (backup, read every 30 s: the ZQF stream has not answered)",
                        d::kMuted};
  }
  if (source == 1)
    return ColouredText{arabic ? "VGF / VMAX / VMIN من حجم جلسة السلسلة (لا شيء في تغذية ZQF الآن)"
                               : "VGF / VMAX / VMIN from the chain's session volume (the ZQF feed has none now)",
                        d::kMuted};
  return ColouredText{arabic ? "VGF / VMAX / VMIN: لا حجم بعد (تظهر مع حجم الجلسة)"
                             : "VGF / VMAX / VMIN: no traded volume yet (they appear with the session's volume)",
                      d::kAmber};
}

std::string withheld_levels_note(std::string_view reason, bool arabic) {
  return gex_view_detail::fill(
      "{} ({}).", {arabic ? "المستويات محجوبة: سعر سلسلة العقود قديم" : "Levels withheld: the option chain's price is stale",
                   reason});
}

std::string_view no_expiry_within_five_days_note(bool arabic) {
  return arabic ? "لا يوجد استحقاق خلال خمسة أيام: لا مستويات لـ 0DTE. جرّب الأسبوع."
                : "No expiry within five days on this chain: no levels for 0DTE. Try Week.";
}

std::string gex_dte_text(std::optional<int64_t> days) { return days ? std::to_string(*days) + "DTE" : "weekly"; }
std::string gex_dte_label(std::optional<int64_t> days) { return days ? std::to_string(*days) + "D" : "ALL"; }

GexViewLayout gex_view_layout(const PaneParams& params, float width, float height) {
  namespace d = gex_view_detail;
  const float w = std::isfinite(width) ? width : 1600, h = std::isfinite(height) ? height : 1000;
  GexViewLayout l;
  l.chart_only = d::param_text(params, "chartonly") == "on";
  const bool settings = d::param_text(params, "settings") == "on";
  l.compact = (h < 600 || w < 820) && !l.chart_only;
  l.lanes = d::param_text(params, "profile").empty() || d::param_text(params, "profile") == "on";
  l.lanes = l.lanes && w >= 560;
  if (l.compact) {
    l.settings_compact = settings;
    return l;
  }
  l.rail = d::param_text(params, "rail") != "off" && !l.chart_only && w >= 820 && h >= 780;
  if (l.chart_only) return l;
  l.notes = h >= 520;
  const bool panels = d::param_text(params, "panels").empty() || d::param_text(params, "panels") == "on";
  if (panels && w >= 900 && h >= 420) {
    l.settings_beside = settings;
    l.side_panels = !settings;
  }
  return l;
}

ToolElement param_pill_chip(std::string text, bool active, std::vector<std::pair<std::string, std::string>> pairs) {
  namespace d = gex_view_detail;
  ui::Button<PaneMsg> b{ToolElement(
      ui::Text<PaneMsg>(std::move(text)).size(11).color(active ? ui::Color::rgb8(255, 255, 255) : d::kMuted))};
  b.padding(ui::Padding(2, 8, 2, 8))
      .style([active](const ui::Theme&, ui::ButtonStatus) {
        ui::ButtonStyle s;
        if (active) s.background = ui::Background(d::kRule);
        s.text_color = active ? ui::Color::rgb8(255, 255, 255) : d::kMuted;
        s.border = ui::Border{active ? d::kAmber : d::kRule, 1, ui::Radius(999)};
        return s;
      })
      .on_press(d::set_pairs(std::move(pairs)));
  return b;
}

ToolElement rail_toggle_button(const PaneParams& params) {
  const bool shown = gex_view_detail::param_text(params, "rail") != "off";
  return param_pill_chip(shown ? "✕ KOVA" : "▸ KOVA", shown, {{"rail", shown ? "off" : "on"}});
}

ToolElement gex_expiry_chips(const ExpiryChipsInput& in) {
  namespace d = gex_view_detail;
  const PaneParams& p = d::params_or_empty(in.params);
  const std::vector<int64_t> listed = explicit_expiries(p);
  const bool weekly = gex_weekly_mode(p);
  const std::optional<std::string_view> active = active_range_chip(p, !listed.empty());
  ui::Row<PaneMsg> row;
  row.spacing(4).align(ui::Alignment::Center);
  row.push(bidi_text<PaneMsg>(in.arabic ? "KOVA مدة الانتهاء" : "KOVA DTE").size(10).color(d::kMuted));
  static constexpr std::pair<std::string_view, std::pair<std::string_view, std::string_view>> kRanges[] = {
      {"0D", {"0dte", "week"}}, {"Wk", {"week", "week"}}, {"Mo", {"week", "month"}},
      {"3M", {"week", "3m"}},   {"6M", {"week", "6m"}},   {"1Y", {"week", "1y"}}};
  for (const auto& [label, values] : kRanges)
    row.push(param_pill_chip(std::string(label), active == label,
                             {{"range", std::string(values.first)}, {"xrange", std::string(values.second)}, {"dtes", ""}}));
  row.push(ui::Text<PaneMsg>("·").size(11).color(d::kMuted));
  row.push(param_pill_chip(in.arabic ? "الكل" : "All", weekly && listed.empty(), {{"range", "week"}, {"dtes", ""}}));
  for (size_t i = 0; i < in.upcoming.size() && i < 8; ++i) {
    const int64_t day = in.upcoming[i];
    const bool on = std::binary_search(listed.begin(), listed.end(), day);
    row.push(param_pill_chip(expiry_chip_label(day, in.today), on, {{"dtes", toggle_explicit_expiry(listed, day)}}));
  }
  if (!weekly && listed.empty()) {
    ui::Container<PaneMsg> badge(
        bidi_text<PaneMsg>(in.arabic ? "0DTE فقط" : "0DTE ONLY").size(10).color(ui::Color::rgb8(26, 20, 6)));
    badge.padding(ui::Padding(1, 6, 1, 6)).style([](const ui::Theme& t) {
      ui::ContainerStyle s;
      s.background = ui::Background(d::kAmber);
      s.border = ui::Border{ui::kTransparent, 0, ui::Radius(t.radius_small)};
      return s;
    });
    row.push(std::move(badge));
  }
  if (in.thin_contracts) {
    char n[32];
    std::snprintf(n, sizeof n, "%.0f", *in.thin_contracts);
    const std::string tip = d::fill(
        in.arabic ? "سلسلة خيارات ضعيفة السيولة: هذه المستويات مبنية على {} عقداً وقد تتغير مع كل صفقة."
                  : "Thin option chain: these levels rest on {} contracts and can move with every print.",
        {n});
    ui::Container<PaneMsg> badge(bidi_text<PaneMsg>(in.arabic ? "سيولة ضعيفة" : "THIN").size(10).color(d::kAmber));
    badge.padding(ui::Padding(1, 6, 1, 6)).style([](const ui::Theme& t) {
      ui::ContainerStyle s;
      s.background = ui::Background(ui::Color::rgb8(58, 42, 16));
      s.border = ui::Border{ui::kTransparent, 0, ui::Radius(t.radius_small)};
      return s;
    });
    ui::Container<PaneMsg> hint(bidi_text<PaneMsg>(tip).size(11).color(ui::Color::rgb8(209, 212, 220)));
    hint.padding(ui::Padding(6)).style([](const ui::Theme& t) {
      ui::ContainerStyle s;
      s.background = ui::Background(ui::Color::rgb8(30, 34, 45));
      s.border = ui::Border{d::kRule, 1, ui::Radius(t.radius_small)};
      return s;
    });
    row.push(ui::Tooltip<PaneMsg>(std::move(badge), std::move(hint), ui::TooltipPosition::Bottom));
  }
  return row;
}

}  // namespace kova::tools::realtime_gex
