#include "native/src/tools/realtime_gex/view/gex_side_panels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "native/src/shell/text_widgets.h"
#include "toolkit/controls/button.h"
#include "toolkit/theme/theme.h"
#include "toolkit/widget/container.h"
#include "toolkit/widget/row.h"
#include "toolkit/widget/space.h"
#include "toolkit/widget/text.h"

namespace kova::tools::realtime_gex {

namespace side_panels_detail {

constexpr ui::Color kText = ui::Color::rgb8(209, 212, 220);
constexpr ui::Color kGrey = ui::Color::rgb8(149, 152, 161);
constexpr ui::Color kTitle = ui::Color::rgb8(178, 181, 190);
constexpr ui::Color kTeal = ui::Color::rgb8(77, 208, 196);
constexpr ui::Color kSalmon = ui::Color::rgb8(255, 138, 133);
constexpr ui::Color kBlue = ui::Color::rgb8(66, 165, 245);

std::string fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

ToolElement label(std::string_view text, float size, ui::Color colour) {
  return bidi_text<PaneMsg>(text).size(size).color(colour);
}

ToolElement row_button(ToolElement row, OpenPaneRequest open) {
  return ui::Button<PaneMsg>(std::move(row))
      .padding(ui::Padding(0))
      .width(ui::Length::fill())
      .style([](const ui::Theme&, ui::ButtonStatus s) {
        ui::ButtonStyle b;
        if (s == ui::ButtonStatus::Hovered) b.background = ui::Background(ui::Color::rgb8(30, 34, 45));
        b.text_color = kText;
        return b;
      })
      .on_press(PaneMsg{PaneMsg::Open{std::move(open)}});
}

bool has_tag(const std::vector<std::string>& tags, std::string_view tag) {
  return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

ToolElement sized(ToolElement e, float width) {
  return ui::Container<PaneMsg>(std::move(e)).width(ui::Length::fixed(width));
}

}  // namespace side_panels_detail

std::string_view en_dash_text() { return "–"; }

std::string format_opt_number(std::optional<double> value, int decimals) {
  if (!value || !std::isfinite(*value)) return std::string(en_dash_text());
  return side_panels_detail::fixed(*value, decimals);
}

std::string format_signed_bn(double billions) {
  return std::string(billions >= 0 ? "+" : "−") + side_panels_detail::fixed(std::fabs(billions), 2) + "bn";
}

ToolElement titled_panel_card(std::string_view title, std::string_view subtitle, ToolElement content) {
  namespace d = side_panels_detail;
  ui::Row<PaneMsg> header;
  header.push(d::label(title, 11, d::kTitle)).push(ui::Space<PaneMsg>::with_width(ui::Length::fill()));
  header.push(d::label(subtitle, 11, d::kGrey));
  ui::Column<PaneMsg> col;
  col.spacing(6).push(std::move(header)).push(std::move(content));
  return ui::Container<PaneMsg>(std::move(col))
      .padding(ui::Padding(8))
      .width(ui::Length::fill())
      .style([](const ui::Theme& t) {
        ui::ContainerStyle s;
        s.text_color = d::kText;
        s.background = ui::Background(ui::Color::rgb8(22, 26, 37));
        s.border = ui::Border{ui::Color::rgb8(42, 46, 57), 1, ui::Radius(t.radius_small)};
        return s;
      });
}

ToolElement key_value_row(std::string_view label, std::string value, ui::Color colour) {
  namespace d = side_panels_detail;
  ui::Row<PaneMsg> row;
  row.push(ui::Container<PaneMsg>(d::label(label, 12, d::kGrey)).width(ui::Length::fill()));
  row.push(d::label(value, 12, colour));
  return row;
}

std::string_view level_line_right(const std::vector<std::string>& tags) {
  const bool cw = side_panels_detail::has_tag(tags, "CW"), pw = side_panels_detail::has_tag(tags, "PW");
  if (cw && !pw) return "C";
  if (pw && !cw) return "P";
  return "";
}

OpenPaneRequest level_line_contract(std::string_view symbol, const SideLevelLine& line) {
  return contract_link_ref(symbol, line.strike, line.expiry, level_line_right(line.tags));
}

std::vector<std::pair<std::string, std::string>> regime_iv_rows(const RegimeIvFigures& iv, bool ar) {
  const auto one = [](std::optional<double> v) { return format_opt_number(v, 1); };
  std::string spike(en_dash_text());
  if (iv.spike_probability && std::isfinite(*iv.spike_probability))
    spike = side_panels_detail::fixed(*iv.spike_probability * 100, 0) + "%";
  return {
      {ar ? "التقلب" : "VOLATILITY", iv.iv && iv.hv20 && *iv.hv20 > *iv.iv ? "CALM" : "NORMAL"},
      {ar ? "ترتيب IV" : "IV rank", format_opt_number(iv.iv_rank, 0)},
      {"IV − HV20", one(iv.iv_hv20_gap)},
      {"P(spike) 1d", spike},
      {ar ? "المحقق" : "Realized", "HV10 " + one(iv.hv10) + "  HV20 " + one(iv.hv20) + "  HV30 " + one(iv.hv30)},
      {ar ? "التوقع" : "Forecast",
       "1d " + one(iv.forecast_1d) + "  5d " + one(iv.forecast_5d) + "  22d " + one(iv.forecast_22d)},
      {"ATM IV", format_opt_number(iv.iv, 2) + "%   RV " + one(iv.rv)},
  };
}

ToolElement regime_iv_card(const RegimeCardInput& in, bool ar) {
  namespace d = side_panels_detail;
  ui::Column<PaneMsg> col;
  col.spacing(4);
  const bool pos = in.regime == "positive", neg = in.regime == "negative";
  const ui::Color colour = pos ? d::kTeal : neg ? ui::Color::rgb8(255, 183, 77) : d::kGrey;
  if (in.iv && (pos || neg)) {
    col.push(ui::Container<PaneMsg>(d::label(pos ? "+γ POSITIVE GAMMA" : "−γ NEGATIVE GAMMA", 12, colour))
                 .padding(ui::Padding(2, 6, 2, 6))
                 .style([](const ui::Theme& t) {
                   ui::ContainerStyle s;
                   s.background = ui::Background(ui::Color::rgb8(30, 34, 45));
                   s.text_color = d::kText;
                   s.border = ui::Border{ui::kTransparent, 0, ui::Radius(t.radius_small)};
                   return s;
                 }));
    col.push(key_value_row("GEX", in.net_gex_text, colour));
    if (in.dex_total && std::isfinite(*in.dex_total) && *in.dex_total != 0)
      col.push(key_value_row("DEX", format_signed_bn(*in.dex_total / 1e9), d::kText));
    col.push(d::label(pos ? (ar ? "صنّاع السوق مشترون لجاما: الحركة تهدأ. توقّع التثبيت قرب الجدران."
                                : "Dealers long gamma: moves get damped. Fade extremes toward the walls; expect pinning.")
                          : (ar ? "صنّاع السوق بائعون لجاما: الحركة تمتد. احترم الاختراقات ووسّع الوقف."
                                : "Dealers short gamma: moves extend. Respect breakouts; widen stops."),
                      11, d::kGrey));
  } else {
    col.push(d::label(ar ? "الحالة غير متاحة." : "Regime unavailable.", 11, d::kGrey));
  }
  if (in.iv) {
    bool first = true;
    for (auto& [k, v] : regime_iv_rows(*in.iv, ar)) {
      col.push(key_value_row(k, std::move(v), first ? d::kBlue : d::kText));
      first = false;
    }
  }
  return titled_panel_card(ar ? "الحالة والتقلب" : "REGIME & IV", in.symbol, std::move(col));
}

ToolElement levels_card(std::string_view symbol, std::string_view dte_text, const std::vector<SideLevelLine>& lines,
                        bool ar) {
  namespace d = side_panels_detail;
  ui::Column<PaneMsg> col;
  col.spacing(3);
  for (const SideLevelLine& l : lines) {
    ui::Row<PaneMsg> row;
    row.push(d::sized(d::label(l.dashed ? "┄┄" : "━━", 12, l.colour), 34));
    row.push(ui::Container<PaneMsg>(d::label(l.label, 12, d::kText)).width(ui::Length::fill()));
    row.push(d::label(d::fixed(l.strike, 2), 12, l.colour));
    col.push(d::row_button(std::move(row), level_line_contract(symbol, l)));
  }
  return titled_panel_card(ar ? "المستويات" : "LEVELS", dte_text, std::move(col));
}

std::string flow_card_title(const std::vector<SideFlowPrint>& prints, bool ar) {
  const bool all_zero = std::all_of(prints.begin(), prints.end(), [](const SideFlowPrint& p) { return p.days == 0.0; });
  return std::string(ar ? "التدفق" : "FLOW") + " · " + (all_zero ? "0DTE" : "ALL EXP");
}

std::string flow_expiry_text(std::optional<double> days) {
  if (!days || !std::isfinite(*days)) return std::string(en_dash_text());
  if (*days == 0) return "0DTE";
  return side_panels_detail::fixed(*days, 0) + "d";
}

ToolElement flow_card(std::string_view symbol, const std::vector<SideFlowPrint>& prints, bool ar) {
  namespace d = side_panels_detail;
  ui::Column<PaneMsg> col;
  col.spacing(3);
  for (size_t i = 0; i < prints.size() && i < 9; ++i) {
    const SideFlowPrint& p = prints[i];
    ui::Row<PaneMsg> row;
    row.push(d::sized(d::label(p.side, 12, p.side == "BUY" ? d::kTeal : p.side == "SELL" ? d::kSalmon : d::kGrey), 38));
    row.push(d::sized(d::label(p.call ? "C" : "P", 12, p.call ? d::kTeal : d::kSalmon), 14));
    row.push(d::sized(d::label(d::fixed(p.strike, 0), 12, d::kText), 46));
    row.push(ui::Container<PaneMsg>(d::label(flow_expiry_text(p.days) + " · " + d::fixed(p.volume, 0) + "x", 11, d::kGrey))
                 .width(ui::Length::fill()));
    row.push(d::label("$" + d::fixed(p.premium / 1000, 0) + "K", 12, d::kText));
    col.push(d::row_button(std::move(row), contract_link_ref(symbol, p.strike, p.expiry, p.call ? "C" : "P")));
  }
  const std::string subtitle = std::to_string(std::min<size_t>(prints.size(), 9)) + " " +
                               (ar ? "أكبر الصفقات" : "largest prints");
  return titled_panel_card(flow_card_title(prints, ar), subtitle, std::move(col));
}

ToolElement gex_side_panels(SidePanelsInput in) {
  static const PaneParams kNone;
  const PaneParams& p = in.params ? *in.params : kNone;
  const auto off = [&p](const char* key) {
    const auto it = p.find(key);
    return it != p.end() && it->second == "off";
  };
  ui::Column<PaneMsg> col;
  col.spacing(8).width(ui::Length::fill());
  if (!in.lines.empty()) col.push(levels_card(in.symbol, in.dte_text, in.lines, in.arabic));
  col.push(regime_iv_card(in.regime, in.arabic));
  bool big_flow_shown = false;
  if (!off("bigflow") && in.big_flow) {
    col.push(std::move(*in.big_flow));
    big_flow_shown = true;
  }
  if (!off("drift") && in.net_drift) col.push(std::move(*in.net_drift));
  if (in.followed) col.push(std::move(*in.followed));
  if (!big_flow_shown && !in.prints.empty()) col.push(flow_card(in.symbol, in.prints, in.arabic));
  return col;
}

}  // namespace kova::tools::realtime_gex
