#include "toolkit/widget/container.h"

#include <algorithm>

namespace kova::ui {

LayoutBox container_layout(const ContainerBox& box, const Limits& received,
                           const std::function<LayoutBox(const Limits&)>& layout_content) {
  const Limits a = received.max_width(box.max_width)
                       .max_height(box.max_height)
                       .width(box.width)
                       .height(box.height);
  LayoutBox content = layout_content(Limits{{0, 0}, a.shrink(box.padding).max});
  const Size cs = content.size();

  const float avail_w = std::max(a.max.width - cs.width, 0.0f);
  const float avail_h = std::max(a.max.height - cs.height, 0.0f);
  const float left = std::min(box.padding.left, avail_w);
  const float right = std::min(box.padding.right, avail_w - left);
  const float top = std::min(box.padding.top, avail_h);
  const float bottom = std::min(box.padding.bottom, avail_h - top);
  const Padding fitted(top, right, bottom, left);

  const Size size = a.shrink(fitted).resolve(box.width, box.height, cs);
  content.move_to({left + align_offset(to_alignment(box.horizontal), size.width, cs.width),
                   top + align_offset(to_alignment(box.vertical), size.height, cs.height)});
  std::vector<LayoutBox> children;
  children.push_back(std::move(content));
  return LayoutBox({size.width + left + right, size.height + top + bottom}, std::move(children));
}

void draw_container_background(Renderer& renderer, const ContainerStyle& style,
                               const Rectangle& bounds) {
  if (!style.background && style.border.width <= 0 && style.shadow.color.a <= 0) return;
  renderer.fill_quad(Quad{bounds, style.border, style.shadow},
                     style.background.value_or(Background{kTransparent}));
}

}  // namespace kova::ui
