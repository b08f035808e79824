#include "toolkit/graphics/renderer.h"

#include "toolkit/text/paragraph.h"

namespace kova::ui {

void Renderer::fill_quad(const Quad& quad, const Background& background) {
  Quad q = quad;
  q.bounds = stack_.transformation().apply(quad.bounds);
  stack_.current_layer().quads.push_back({q, background});
}

void Renderer::fill_paragraph(const Paragraph& paragraph, Point position, Color color,
                              const Rectangle& clip) {
  text_item::Paragraph item{paragraph.buffer_ref(),
                            paragraph.min_bounds(),
                            paragraph.horizontal_alignment(),
                            paragraph.vertical_alignment(),
                            position,
                            color,
                            clip,
                            stack_.transformation(),
                            paragraph.buffer().font_size};
  stack_.current_layer().text.push_back(LayerItem<TextItem>::live(std::move(item)));
}

void Renderer::fill_text(const TextRun& text, Point position, Color color, const Rectangle& clip) {
  const Transformation& t = stack_.transformation();
  const float s = t.scale_factor();
  text_item::Cached item;
  item.content = text.content;
  item.bounds = t.apply(Rectangle::at(position, text.bounds));
  item.color = color;
  item.size = text.size * s;
  item.line_height = text.line_height.to_absolute(text.size) * s;
  item.font = text.font;
  item.horizontal = text.horizontal;
  item.vertical = text.vertical;
  item.shaping = text.shaping;
  item.clip = t.apply(clip);
  stack_.current_layer().text.push_back(LayerItem<TextItem>::live(std::move(item)));
}

void Renderer::draw_primitive(Primitive p) {
  auto item = LayerItem<Primitive>::live(std::move(p));
  item.transformation = stack_.transformation();
  stack_.current_layer().primitives.push_back(std::move(item));
}

namespace renderer_detail {

// A group or cached list of items drawn under one clip and the current transformation.
template <class T>
LayerItem<T> grouped_item(typename LayerItem<T>::Kind kind, const Rectangle& clip_bounds,
                          const Transformation& transformation) {
  LayerItem<T> item;
  item.kind = kind;
  item.clip_bounds = clip_bounds;
  item.transformation = transformation;
  return item;
}

}  // namespace renderer_detail

void Renderer::draw_group(std::vector<Primitive> primitives, const Rectangle& clip_bounds) {
  auto item = renderer_detail::grouped_item<Primitive>(LayerItem<Primitive>::Kind::Group,
                                                       clip_bounds, stack_.transformation());
  item.group = std::move(primitives);
  stack_.current_layer().primitives.push_back(std::move(item));
}

void Renderer::draw_cached(std::shared_ptr<const std::vector<Primitive>> primitives,
                           const Rectangle& clip_bounds) {
  auto item = renderer_detail::grouped_item<Primitive>(LayerItem<Primitive>::Kind::Cached,
                                                       clip_bounds, stack_.transformation());
  item.cached = std::move(primitives);
  stack_.current_layer().primitives.push_back(std::move(item));
}

void Renderer::draw_text_group(std::vector<TextItem> items, const Rectangle& clip_bounds) {
  auto item = renderer_detail::grouped_item<TextItem>(LayerItem<TextItem>::Kind::Group,
                                                      clip_bounds, stack_.transformation());
  item.group = std::move(items);
  stack_.current_layer().text.push_back(std::move(item));
}

void Renderer::draw_text_cached(std::shared_ptr<const std::vector<TextItem>> items,
                                const Rectangle& clip_bounds) {
  auto item = renderer_detail::grouped_item<TextItem>(LayerItem<TextItem>::Kind::Cached,
                                                      clip_bounds, stack_.transformation());
  item.cached = std::move(items);
  stack_.current_layer().text.push_back(std::move(item));
}

void Renderer::fill_raw(std::weak_ptr<const ShapedBuffer> buffer, Point position, Color color,
                        const Rectangle& clip) {
  text_item::Raw item{std::move(buffer), position, color, clip, stack_.transformation()};
  stack_.current_layer().text.push_back(LayerItem<TextItem>::live(std::move(item)));
}

}  // namespace kova::ui
