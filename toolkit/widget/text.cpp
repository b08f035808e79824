#include "toolkit/widget/text.h"

namespace kova::ui {

LayoutBox text_layout(PlainParagraph& paragraph, const TextLook& look, Renderer& renderer,
                      const Limits& limits) {
  const Limits a = limits.width(look.width).height(look.height);
  TextSpec spec;
  spec.content = look.content;
  spec.bounds = a.max;
  spec.size = look.size.value_or(renderer.default_size());
  spec.line_height = look.line_height;
  spec.font = look.font.value_or(renderer.default_font());
  spec.horizontal = look.horizontal;
  spec.vertical = look.vertical;
  spec.shaping = look.shaping;
  spec.wrapping = look.wrapping;
  paragraph.update(spec);
  return LayoutBox(a.resolve(look.width, look.height, paragraph.min_bounds()));
}

void text_draw(const PlainParagraph& paragraph, const TextLook& look, Renderer& renderer,
               Color color, const LayoutBox& layout, const Rectangle& viewport) {
  Point p = layout.bounds.position();
  if (look.horizontal == Horizontal::Center) p.x += layout.bounds.width / 2;
  if (look.horizontal == Horizontal::Right) p.x += layout.bounds.width;
  if (look.vertical == Vertical::Center) p.y += layout.bounds.height / 2;
  if (look.vertical == Vertical::Bottom) p.y += layout.bounds.height;
  renderer.fill_paragraph(paragraph.paragraph(), p, color, viewport);
}

}  // namespace kova::ui
