#include "native/src/main/shell_styles.h"

namespace kova::shell_style {

namespace shell_styles_detail {

ContainerStyle box(std::optional<Color> text, std::optional<Color> background, Color border_colour = ui::kTransparent,
                   float border_width = 0, float radius = 0) {
  ContainerStyle s;
  s.text_color = text;
  if (background) s.background = ui::Background{*background};
  s.border.color = border_colour;
  s.border.width = border_width;
  s.border.radius = ui::Radius(radius);
  return s;
}

ButtonStyle button(std::optional<Color> background, Color text, Color border_colour = ui::kTransparent,
                   float border_width = 0, float radius = 0) {
  ButtonStyle s;
  s.background = background;
  s.text_color = text;
  s.border.color = border_colour;
  s.border.width = border_width;
  s.border.radius = ui::Radius(radius);
  return s;
}

bool hovered(ButtonStatus s) { return s == ButtonStatus::hovered; }

}  // namespace shell_styles_detail

namespace d = shell_styles_detail;

ContainerStyle panel_fill(bool base) { return d::box(std::nullopt, base ? kBase : kLine); }
ContainerStyle accent_card() { return d::box(kTextMain, kRaised, kViolet, 1, 6); }
ContainerStyle base_fill() { return d::box(std::nullopt, kBase); }
ContainerStyle raised_panel() { return d::box(kTextMain, kLine); }
ContainerStyle sunken_panel() { return d::box(std::nullopt, kSunken, kLine, 1); }
ContainerStyle bordered_base() { return d::box(std::nullopt, kBase, kLine, 1, 4); }
ContainerStyle warning_badge() { return d::box(std::nullopt, kOrange.with_alpha(0.14f), kOrange.with_alpha(0.60f), 1, 3); }

ContainerStyle pill(Color colour, float pulse, bool pulsing) {
  return d::box(std::nullopt, colour.with_alpha(pulsing ? 0.75f + pulse * 0.25f : 1.0f), ui::kTransparent, 0, 999);
}

ContainerStyle pill_fill(Color colour) { return d::box(std::nullopt, colour, ui::kTransparent, 0, 999); }

ContainerStyle swatch(Color colour, Color border, float radius) {
  return d::box(std::nullopt, colour, border, 1, radius);
}

ButtonStyle flat_button(ButtonStatus s) {
  const bool lit = s == ButtonStatus::hovered || s == ButtonStatus::pressed;
  return d::button(lit ? std::optional(kRaised) : std::nullopt, kTextMain, ui::kTransparent, 0, 4);
}

ButtonStyle tab_button(ButtonStatus s, bool selected) {
  if (selected) return d::button(kLine, kWhite, ui::kTransparent, 0, 2);
  return d::button(d::hovered(s) ? std::optional(kRaised) : std::nullopt, kTextMuted, ui::kTransparent, 0, 2);
}

ButtonStyle outline_button(ButtonStatus s) {
  const bool h = d::hovered(s);
  return d::button(kBase, h ? kTextMain : kTextMuted, h ? kLineStrong : kLine, 1, 4);
}

ButtonStyle ghost_button(ButtonStatus s) {
  return d::button(d::hovered(s) ? std::optional(kRaised) : std::nullopt, kTextSoft, kLine, 1, 4);
}

ButtonStyle chip_button(ButtonStatus s) { return d::button(d::hovered(s) ? kLineStrong : kLine, kTextMain, ui::kTransparent, 0, 14); }

ButtonStyle choice_chip_button(ButtonStatus s, bool a, bool b) {
  const bool chosen = a && b;
  const bool lit = s == ButtonStatus::hovered || s == ButtonStatus::pressed;
  const Color bg = lit ? (chosen ? kWhite : kLineStrong) : (chosen ? kViolet : kRaised);
  return d::button(bg, kTextMain, ui::kTransparent, 0, 5);
}

ScrollableLook bare_scrollable() { return {}; }

}  // namespace kova::shell_style
