#include "toolkit/controls/button.h"

namespace kova::ui {

LayoutBox padded_layout(const Limits& limits, Length width, Length height, const Padding& padding,
                        const std::function<LayoutBox(const Limits&)>& layout_content) {
  const Limits a = limits.width(width).height(height);
  LayoutBox content = layout_content(a.shrink(padding));
  const Size cs = content.size();
  const float avail_h = std::max(a.max.height - cs.height, 0.0f);
  const float avail_w = std::max(a.max.width - cs.width, 0.0f);
  Padding fitted;
  fitted.top = std::min(padding.top, avail_h);
  fitted.bottom = std::min(padding.bottom, avail_h - fitted.top);
  fitted.left = std::min(padding.left, avail_w);
  fitted.right = std::min(padding.right, avail_w - fitted.left);
  const Size size = a.shrink(fitted).resolve(width, height, cs);
  content.move_to({fitted.left, fitted.top});
  std::vector<LayoutBox> children;
  children.push_back(std::move(content));
  return LayoutBox({size.width + fitted.horizontal(), size.height + fitted.vertical()}, std::move(children));
}

void draw_button_box(Renderer& renderer, const ButtonStyle& style, const Rectangle& bounds) {
  if (style.background || style.border.width > 0 || style.shadow.color.a > 0)
    renderer.fill_quad(Quad{bounds, style.border, style.shadow}, style.background.value_or(Background{kTransparent}));
}

namespace button_detail {

Background fade(const std::optional<Background>& b) {
  if (!b) return kTransparent;
  if (auto* c = std::get_if<Color>(&*b)) return scale_alpha(*c, 0.5f);
  return *b;
}

ButtonStyle pair_style(const ColorPair& base, const ColorPair& hovered, ButtonStatus status) {
  ButtonStyle s;
  s.background = Background{base.color};
  s.text_color = base.text;
  s.border.radius = Radius(2);
  switch (status) {
    case ButtonStatus::Hovered: s.background = Background{hovered.color}; break;
    case ButtonStatus::Disabled:
      s.background = fade(s.background);
      s.text_color = scale_alpha(s.text_color, 0.5f);
      break;
    default: break;
  }
  return s;
}

}  // namespace button_detail

ButtonStyle primary_button_style(const Theme& theme, ButtonStatus status) {
  const auto p = extended_palette(theme);
  return button_detail::pair_style(p.primary.strong, p.primary.base, status);
}
ButtonStyle secondary_button_style(const Theme& theme, ButtonStatus status) {
  const auto p = extended_palette(theme);
  return button_detail::pair_style(p.secondary.base, p.secondary.strong, status);
}
ButtonStyle danger_button_style(const Theme& theme, ButtonStatus status) {
  const auto p = extended_palette(theme);
  return button_detail::pair_style(p.danger.base, p.danger.strong, status);
}
ButtonStyle text_button_style(const Theme& theme, ButtonStatus status) {
  const auto p = extended_palette(theme);
  ButtonStyle s;
  s.text_color = p.background.base.text;
  if (status == ButtonStatus::Hovered) s.text_color = scale_alpha(s.text_color, 0.8f);
  if (status == ButtonStatus::Disabled) s.text_color = scale_alpha(s.text_color, 0.5f);
  return s;
}

}  // namespace kova::ui
