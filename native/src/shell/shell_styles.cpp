#include "native/src/shell/shell_styles.h"

#include "toolkit/panes/pane_grid.h"

#include <charconv>
#include <cmath>

namespace kova {

namespace shell_styles_detail {

bool hovered(ui::ButtonStatus s) { return s == ui::ButtonStatus::Hovered; }
bool hovered_or_pressed(ui::ButtonStatus s) {
  return s == ui::ButtonStatus::Hovered || s == ui::ButtonStatus::Pressed;
}

ui::Border border(ui::Color c, float width, ui::Radius r) { return ui::Border{c, width, r}; }
ui::Border radius_only(ui::Radius r) { return ui::Border{ui::kTransparent, 0, r}; }

ui::ButtonStyle button(std::optional<ui::Color> bg, ui::Color text, ui::Border b) {
  ui::ButtonStyle s;
  if (bg) s.background = ui::Background{*bg};
  s.text_color = text;
  s.border = b;
  return s;
}

ui::ContainerStyle box(std::optional<ui::Color> bg, std::optional<ui::Color> text, ui::Border b) {
  ui::ContainerStyle s;
  if (bg) s.background = ui::Background{*bg};
  s.text_color = text;
  s.border = b;
  return s;
}

std::optional<double> parse_number(std::string_view s) {
  double v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

}  // namespace shell_styles_detail

namespace ssd = shell_styles_detail;

ui::ButtonStyle sized_button_style(const ui::Theme& t, ui::ButtonStatus s, bool selected) {
  const ui::Radius r = std::min(t.radius_small, 6.0f);
  if (selected)
    return ssd::button(shell_colors::kRule, shell_colors::kWhiteText, ssd::radius_only(r));
  if (ssd::hovered_or_pressed(s))
    return ssd::button(shell_colors::kHover, shell_colors::kWhiteText, ssd::radius_only(r));
  return ssd::button(std::nullopt, shell_colors::kMuted, ssd::radius_only(r));
}

ui::ButtonStyle selectable_chip_style(const ui::Theme&, ui::ButtonStatus s, bool selected) {
  if (selected)
    return ssd::button(shell_colors::kRule, shell_colors::kLight, ssd::radius_only(999));
  return ssd::button(ssd::hovered(s) ? std::optional(shell_colors::kHover) : std::nullopt,
                     shell_colors::kLight, ssd::border(shell_colors::kRule, 1, 999));
}

ui::ButtonStyle outlined_chip_style(const ui::Theme&, ui::ButtonStatus s) {
  return ssd::button(ssd::hovered_or_pressed(s) ? shell_colors::kDimBorder : shell_colors::kRule,
                     shell_colors::kWhiteText, ssd::border(shell_colors::kDimBorder, 1, 4));
}

ui::ButtonStyle link_swatch_button_style(const ui::Theme&, ui::ButtonStatus s) {
  return ssd::button(ssd::hovered(s) ? std::optional(shell_colors::kHover) : std::nullopt,
                     shell_colors::kLight, ssd::radius_only(4));
}

ui::ButtonStyle palette_row_style(const ui::Theme&, ui::ButtonStatus s, bool highlighted) {
  return ssd::button(
      highlighted || ssd::hovered(s) ? std::optional(shell_colors::kRule) : std::nullopt,
      shell_colors::kLight, ssd::radius_only(4));
}

ui::ButtonStyle title_chip_style(const ui::Theme&, ui::ButtonStatus s,
                                 std::optional<ui::Color> border, bool selected) {
  return ssd::button(ssd::hovered(s) || selected ? shell_colors::kDimBorder : shell_colors::kHover,
                     shell_colors::kLight,
                     ssd::border(border.value_or(shell_colors::kDimBorder), 1, 4));
}

ui::ButtonStyle title_outline_toggle_style(const ui::Theme&, ui::ButtonStatus s, bool on) {
  return ssd::button(ssd::hovered(s) ? std::optional(shell_colors::kHover) : std::nullopt,
                     shell_colors::kLight,
                     ssd::border(on ? shell_colors::kBlue : shell_colors::kDimBorder, 1, 3));
}

ui::ButtonStyle row_button_style(const ui::Theme&, ui::ButtonStatus s) {
  return ssd::button(ssd::hovered(s) ? std::optional(shell_colors::kHover) : std::nullopt,
                     shell_colors::kLight, ssd::radius_only(0));
}

ui::ButtonStyle chip_button_style(const ui::Theme&, ui::ButtonStatus) {
  return ssd::button(shell_colors::kHover, shell_colors::kLight,
                     ssd::border(shell_colors::kRule, 1, 4));
}

ui::ButtonStyle plain_button_style(const ui::Theme&, ui::ButtonStatus) {
  return ssd::button(std::nullopt, shell_colors::kLight, ssd::radius_only(0));
}

ui::ButtonStyle swatch_button_style(const ui::Theme&, ui::ButtonStatus s, ui::Color fill,
                                    ui::Color border) {
  return ssd::button(ssd::hovered(s) ? shell_colors::kHover : fill, shell_colors::kLight,
                     ssd::border(border, 1, 4));
}

ui::ButtonStyle pill_toggle_style(const ui::Theme&, ui::ButtonStatus, bool selected) {
  if (selected)
    return ssd::button(shell_colors::kRule, shell_colors::kLight, ssd::radius_only(999));
  return ssd::button(std::nullopt, shell_colors::kLight, ssd::border(shell_colors::kRule, 1, 999));
}

ui::ButtonStyle choice_pill_style(const ui::Theme&, ui::ButtonStatus, bool selected, float radius) {
  if (selected)
    return ssd::button(shell_colors::kRule, shell_colors::kLight, ssd::radius_only(radius));
  return ssd::button(std::nullopt, shell_colors::kLight,
                     ssd::border(shell_colors::kRule, 1, radius));
}

ui::ButtonStyle list_entry_style(const ui::Theme&, ui::ButtonStatus s) {
  return ssd::button(
      ssd::hovered_or_pressed(s) ? std::optional(shell_colors::kHover) : std::nullopt,
      shell_colors::kLight, ssd::radius_only(4));
}

ui::ContainerStyle tooltip_box_style(const ui::Theme& t) {
  return ssd::box(shell_colors::kHover, shell_colors::kLight,
                  ssd::border(shell_colors::kDimBorder, 1, std::min(t.radius_small, 6.0f)));
}

ui::ContainerStyle link_swatch_style(const ui::Theme&, ui::Color colour, uint8_t link,
                                     bool selected) {
  // Link 0 is "no link": only its outline, muted unless selected.
  const ui::Color edge = link == 0 && !selected ? shell_colors::kMuted : colour;
  return ssd::box(link == 0 ? std::nullopt : std::optional(colour), std::nullopt,
                  selected ? ssd::border(shell_colors::kWhiteText, 2, 6) : ssd::border(edge, 1, 6));
}

ui::ContainerStyle chooser_card_style(const ui::Theme&) {
  auto s = ssd::box(shell_colors::kCard, std::nullopt, ssd::border(shell_colors::kDimBorder, 1, 6));
  s.shadow = ui::Shadow{ui::kBlack.with_alpha(0.5f), {0, 6}, 18};
  return s;
}

ui::ContainerStyle overlay_card_style(const ui::Theme& t) {
  return ssd::box(shell_colors::kCard, std::nullopt,
                  ssd::border(shell_colors::kDimBorder, 1, std::min(t.radius_large, 12.0f)));
}

ui::ContainerStyle palette_backdrop_style(const ui::Theme&) {
  return ssd::box(shell_colors::kBackdrop.with_alpha(0.55f), std::nullopt, {});
}

ui::ContainerStyle appearance_card_style(const ui::Theme&, float radius) {
  return ssd::box(shell_colors::kCard, shell_colors::kLight,
                  ssd::border(shell_colors::kDimBorder, 1, radius));
}

ui::ContainerStyle appearance_backdrop_style(const ui::Theme&) {
  return ssd::box(shell_colors::kBackdrop.with_alpha(0.7f), std::nullopt, {});
}

ui::ContainerStyle title_bar_container_style(const ui::Theme&, float radius, bool a, bool b) {
  return ssd::box(a || b ? shell_colors::kCard : shell_colors::kBackdrop, shell_colors::kLight,
                  ssd::radius_only(ui::Radius(radius, radius, 0, 0)));
}

ui::ContainerStyle tinted_chip_style(const ui::Theme&, std::optional<ui::Color> colour) {
  std::optional<ui::Color> bg;
  if (colour) bg = colour->with_alpha(0.28f * colour->a);
  return ssd::box(bg, std::nullopt, ssd::radius_only(3));
}

ui::ContainerStyle status_badge_style(const ui::Theme&, ui::Color colour, bool strong) {
  return ssd::box(colour.with_alpha(strong ? 0.14f : 0.1f), std::nullopt,
                  ssd::border(colour.with_alpha(0.6f), 1, 3));
}

ui::ContainerStyle blue_tint_box_style(const ui::Theme& t) {
  return ssd::box(
      shell_colors::kBlue.with_alpha(0.1f), std::nullopt,
      ssd::border(shell_colors::kBlue.with_alpha(0.28f), 1, std::min(t.radius_small, 7.0f)));
}

ui::ContainerStyle outline_box_style(const ui::Theme&) {
  return ssd::box(std::nullopt, std::nullopt, ssd::border(shell_colors::kDimBorder, 1, 2));
}

ui::ContainerStyle light_pill_style(const ui::Theme&) {
  return ssd::box(shell_colors::kLight, std::nullopt, ssd::radius_only(8));
}

ui::PaneGridStyle desk_pane_grid_style(const ui::Theme&) {
  const ui::Color blue = ui::Color::rgb8(66, 165, 245);
  ui::PaneGridStyle s;
  s.hovered_region.background = ui::Background{ui::Color{blue.r, blue.g, blue.b, 0.12f}};
  s.hovered_region.border = ui::Border{blue, 1, ui::Radius(0)};
  s.picked_split = ui::SplitLine{blue, 2};
  s.hovered_split = ui::SplitLine{ui::Color::rgb8(54, 58, 69), 2};
  return s;
}

ui::ContainerStyle card_container_style(const ui::Theme& t) {
  return ssd::box(shell_colors::kCard, shell_colors::kLight,
                  ssd::border(shell_colors::kRule, 1, t.radius_small));
}

ui::ContainerStyle raised_box_style(const ui::Theme&) {
  return ssd::box(shell_colors::kHover, shell_colors::kLight,
                  ssd::border(shell_colors::kRule, 1, 6));
}

ui::ContainerStyle violet_pill_outline_style(const ui::Theme&) {
  return ssd::box(std::nullopt, std::nullopt,
                  ssd::border(shell_colors::kViolet.with_alpha(0.6f), 1, 999));
}

ContainerStyleFn fill_style(ui::Color fill, std::optional<ui::Color> border, float radius) {
  return [fill, border, radius](const ui::Theme&) {
    return ssd::box(fill, std::nullopt,
                    border ? ssd::border(*border, 1, radius) : ssd::radius_only(radius));
  };
}

std::string shortest_decimal(double x) {
  if (!std::isfinite(x)) return "0";
  if (x == 0) return "0";
  char buf[64];
  // Shortest round-trip digits, then written out without an exponent.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general);
  std::string s(buf, ec == std::errc() ? end : buf);
  if (s.find_first_of("eE") == std::string::npos) return s;
  auto [end2, ec2] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
  return std::string(buf, ec2 == std::errc() ? end2 : buf);
}

ControlValue control_number_message(std::string_view key, double x) {
  return {std::string(key), shortest_decimal(x)};
}

ControlValue control_text_message(std::string_view key, std::string_view text) {
  return {std::string(key), std::string(text)};
}

ControlValue control_range_low_message(std::string_view key, std::string_view high, double x) {
  const auto hi = ssd::parse_number(high);
  const double low = hi && x > *hi ? *hi : x;
  return {std::string(key),
          shortest_decimal(low) + ":" + (hi ? shortest_decimal(*hi) : std::string(high))};
}

ControlValue control_range_high_message(std::string_view key, std::string_view low, double x) {
  const auto lo = ssd::parse_number(low);
  const double high = lo && x < *lo ? *lo : x;
  return {std::string(key),
          (lo ? shortest_decimal(*lo) : std::string(low)) + ":" + shortest_decimal(high)};
}

WorkshopAction tool_icon_message(std::string_view member_tool_id, std::string_view icon) {
  return {"icon", std::string(member_tool_id) + "\n" + std::string(icon)};
}

}  // namespace kova
