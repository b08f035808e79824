#include "native/src/ui/view_styles.h"

#include <cmath>
#include <cstdio>

#include "core/time/market_calendar.h"
#include "core/text/utf8.h"

namespace kova::ui {
namespace view_styles_detail {

constexpr Color kPanel = Color::rgb8(22, 26, 37);
constexpr Color kSurface = Color::rgb8(30, 34, 45);
constexpr Color kLine = Color::rgb8(42, 46, 57);
constexpr Color kText = Color::rgb8(209, 212, 220);
constexpr Color kMuted = Color::rgb8(149, 152, 161);
constexpr Color kViolet = Color::rgb8(179, 136, 255);

ContainerStyle box(std::optional<Color> background, Border border) {
  ContainerStyle s;
  if (background) s.background = Background{*background};
  s.border = border;
  return s;
}
Border none(float radius) { return Border{kTransparent, 0, Radius(radius)}; }

}  // namespace view_styles_detail

ContainerStyle panel_card_style(const Theme& theme) {
  ContainerStyle s = view_styles_detail::box(view_styles_detail::kPanel,
                                             Border{view_styles_detail::kLine, 1, Radius(theme.radius_small)});
  s.text_color = view_styles_detail::kText;
  return s;
}

std::string first_chars(std::string_view text, size_t n) { return std::string(utf8_first_chars(text, n)); }


ContainerStyle agent_badge_style(const Theme&) {
  return view_styles_detail::box(std::nullopt, Border{view_styles_detail::kViolet, 1, Radius(3)});
}
ContainerStyle surface_box_style(const Theme&) {
  return view_styles_detail::box(view_styles_detail::kSurface, view_styles_detail::none(0));
}
ButtonStyle favourite_star_style(const Theme&, ButtonStatus status) {
  ButtonStyle s;
  if (status == ButtonStatus::Hovered) s.background = Background{view_styles_detail::kSurface};
  s.text_color = view_styles_detail::kText;
  s.border = view_styles_detail::none(3);
  return s;
}
ButtonStyle ghost_button_style(const Theme&, ButtonStatus status) {
  ButtonStyle s;
  if (status == ButtonStatus::Hovered || status == ButtonStatus::Pressed)
    s.background = Background{view_styles_detail::kLine};
  s.text_color = status == ButtonStatus::Disabled ? view_styles_detail::kMuted : view_styles_detail::kText;
  s.border = view_styles_detail::none(4);
  return s;
}

ContainerStyle StatusDotStyle::operator()(const Theme&) const {
  return view_styles_detail::box(color, view_styles_detail::none(4));
}
ContainerStyle RegimeBandStyle::operator()(const Theme&) const {
  return view_styles_detail::box(Color{r, g, b, 0.14f}, view_styles_detail::none(0));
}
ContainerStyle AccentSwatchStyle::operator()(const Theme&) const {
  return view_styles_detail::box(color, view_styles_detail::none(10));
}
ButtonStyle AccentRingStyle::operator()(const Theme&, ButtonStatus) const {
  ButtonStyle s;
  s.text_color = kBlack;
  s.border = Border{selected ? view_styles_detail::kText : kTransparent, 2, Radius(14)};
  return s;
}
ContainerStyle NewsCardStyle::operator()(const Theme&) const {
  return view_styles_detail::box(view_styles_detail::kPanel, Border{color, 1, Radius(6)});
}
ContainerStyle StatementCardStyle::operator()(const Theme&) const {
  const bool highlighted = has_reading && level != 0;
  const Color border = highlighted ? Color{r, g, b, 0.6f} : view_styles_detail::kLine;
  const Color background = has_reading && level == 2 ? view_styles_detail::kSurface : view_styles_detail::kPanel;
  return view_styles_detail::box(background, Border{border, 1, Radius(6)});
}
ButtonStyle OpportunityCardStyle::operator()(const Theme&, ButtonStatus status) const {
  ButtonStyle s;
  if (status == ButtonStatus::Hovered || status == ButtonStatus::Pressed) s.background = Background{Color{r, g, b, 0.12f}};
  s.text_color = view_styles_detail::kText;
  s.border = view_styles_detail::none(6);
  return s;
}

Color news_impact_color(std::string_view impact) {
  if (impact == "high") return Color::rgb8(255, 138, 133, 0.6f);
  if (impact == "medium") return Color::rgb8(255, 183, 77, 0.5f);
  return view_styles_detail::kLine;
}

std::optional<OpenPaneRequest> SurfacePick::operator()(uint64_t expiry_index, double probe) const {
  if (strikes.empty() || expiry_index >= expiry_days.size()) return std::nullopt;
  size_t best = 0;
  for (size_t i = 1; i < strikes.size(); ++i)
    if (std::fabs(strikes[i] - probe) < std::fabs(strikes[best] - probe)) best = i;
  const CivilDate d = civil_from_days(expiry_days[expiry_index]);
  char date[32];
  std::snprintf(date, sizeof date, "%04lld-%02d-%02d", static_cast<long long>(d.year), d.month, d.day);
  return contract_link_ref(ticker, strikes[best], date, right);
}

}  // namespace kova::ui
