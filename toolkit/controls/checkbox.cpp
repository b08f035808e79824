#include "toolkit/controls/checkbox.h"

namespace kova::ui {

LayoutBox checkbox_layout(PlainParagraph& label, const CheckboxLook& look, Renderer& r, const Limits& limits) {
  const Limits a = limits.width(look.width);
  Limits text_limits = a;
  text_limits.min.width = std::max(a.min.width - look.size - look.spacing, 0.0f);
  text_limits.max.width = std::max(a.max.width - look.size - look.spacing, 0.0f);
  TextLook t = look.text;
  t.width = look.width;
  t.height = Length::shrink();
  LayoutBox text = text_layout(label, t, r, text_limits);
  const float lw = text.bounds.width, lh = text.bounds.height, s = look.size;
  LayoutBox square(Size{s, s});
  square.move_to({0, lh > s ? (lh - s) / 2 : 0});
  text.move_to({s + look.spacing, s > lh ? (s - lh) / 2 : 0});
  return LayoutBox(Size{s + look.spacing + lw, std::max(s, lh)}, {std::move(square), std::move(text)});
}

void checkbox_draw(const PlainParagraph& label, const CheckboxLook& look, const CheckboxStyle& style, bool checked,
                   Renderer& r, const InheritedStyle& inherited, const LayoutBox& layout, const Rectangle& viewport) {
  const Rectangle& sq = layout.children[0].bounds;
  r.fill_quad(Quad{sq, style.border, {}}, style.background);
  if (checked) {
    TextRun run;
    run.content = look.icon;
    run.bounds = sq.size();
    run.size = look.icon_size.value_or(0.7f * sq.height);
    run.font = look.icon_font;
    run.horizontal = Horizontal::Center;
    run.vertical = Vertical::Center;
    r.fill_text(run, sq.center(), style.icon_color, viewport);
  }
  text_draw(label, look.text, r, style.text_color.value_or(inherited.text_color), layout.children[1], viewport);
}

CheckboxStyle default_checkbox_style(const Theme& theme, CheckboxStatus status) {
  const auto p = extended_palette(theme);
  Color accent = p.primary.strong.color, unchecked = p.background.base.color;
  if (status.kind == CheckboxStatus::Kind::Hovered) accent = p.primary.base.color, unchecked = p.background.weak.color;
  if (status.kind == CheckboxStatus::Kind::Disabled)
    accent = p.background.strong.color, unchecked = p.background.weak.color;
  CheckboxStyle s;
  s.background = status.is_checked ? accent : unchecked;
  s.border = Border{accent, 1, Radius(2)};
  s.icon_color = p.primary.strong.text;
  return s;
}

}  // namespace kova::ui
