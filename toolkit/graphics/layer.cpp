#include "toolkit/graphics/layer.h"

#include <cmath>

#include <cassert>

namespace kova::ui {

namespace layer_detail {
bool same_ref(const std::weak_ptr<const ShapedBuffer>& a,
              const std::weak_ptr<const ShapedBuffer>& b) {
  return !a.owner_before(b) && !b.owner_before(a);
}

Rectangle moved_by_alignment(Rectangle r, Horizontal h, Vertical v) {
  if (h == Horizontal::Center) r.x -= r.width / 2;
  if (h == Horizontal::Right) r.x -= r.width;
  if (v == Vertical::Center) r.y -= r.height / 2;
  if (v == Vertical::Bottom) r.y -= r.height;
  return r;
}
}  // namespace layer_detail

bool text_equal(const TextItem& a, const TextItem& b) {
  if (a.index() != b.index()) return false;
  if (auto* p = std::get_if<text_item::Paragraph>(&a)) {
    auto& q = std::get<text_item::Paragraph>(b);
    return layer_detail::same_ref(p->buffer, q.buffer) && p->min_bounds == q.min_bounds &&
           p->horizontal == q.horizontal && p->vertical == q.vertical &&
           p->position == q.position && p->color == q.color && p->clip == q.clip &&
           p->transformation == q.transformation;
  }
  if (auto* p = std::get_if<text_item::Cached>(&a)) {
    auto& q = std::get<text_item::Cached>(b);
    return p->content == q.content && p->bounds == q.bounds && p->color == q.color &&
           p->size == q.size && p->line_height == q.line_height && p->font == q.font &&
           p->horizontal == q.horizontal && p->vertical == q.vertical && p->shaping == q.shaping &&
           p->clip == q.clip;
  }
  auto& p = std::get<text_item::Raw>(a);
  auto& q = std::get<text_item::Raw>(b);
  return layer_detail::same_ref(p.buffer, q.buffer) && p.position == q.position &&
         p.color == q.color && p.clip == q.clip && p.transformation == q.transformation;
}

namespace layer_detail {

// Glyphs are drawn whole within the clip, not cut to their line box: marks
// above Arabic letters, descenders of a fallback face and side bearings reach
// past it, and a redraw of the box alone would leave them behind.
Rectangle ink_reach(const Rectangle& box, float size) {
  const float m = std::isfinite(size) && size > 0 ? std::ceil(size / 2) : 0.0f;
  return box.expand(m);
}

}  // namespace layer_detail

std::optional<Rectangle> text_visible_bounds(const TextItem& t) {
  if (auto* p = std::get_if<text_item::Paragraph>(&t)) {
    // The box is placed by alignment first, so the clip cuts the pixels where they land.
    const Rectangle box = layer_detail::moved_by_alignment(
        Rectangle::at(p->position, p->min_bounds), p->horizontal, p->vertical);
    auto v = layer_detail::ink_reach(box, p->size).intersection(p->clip);
    if (!v) return std::nullopt;
    return p->transformation.apply(*v);
  }
  if (auto* c = std::get_if<text_item::Cached>(&t)) {
    const Rectangle box = layer_detail::moved_by_alignment(c->bounds, c->horizontal, c->vertical);
    return layer_detail::ink_reach(box, c->size).intersection(c->clip);
  }
  return std::get<text_item::Raw>(t).clip;
}

void Layer::reset() {
  bounds = {0, 0, kInfinity, kInfinity};
  quads.clear();
  primitives.clear();
  text.clear();
}

LayerStack::LayerStack() {
  layers_.emplace_back();
  transformations_.push_back(Transformation::identity());
}

void LayerStack::start_layer(const Rectangle& bounds) {
  previous_.push_back(current_);
  current_ = active_count_;
  ++active_count_;
  Rectangle b = transformation().apply(bounds);
  if (!clips_.empty()) {
    if (auto cut = b.intersection(clips_.back()))
      b = *cut;
    else
      b = {b.x, b.y, 0, 0};
  }
  clips_.push_back(b);
  if (current_ == layers_.size()) {
    layers_.emplace_back();
    layers_.back().bounds = b;
  } else {
    layers_[current_].bounds = b;
  }
}

void LayerStack::end_layer() {
  assert(!previous_.empty());
  current_ = previous_.back();
  previous_.pop_back();
  if (!clips_.empty()) clips_.pop_back();
}

void LayerStack::start_transformation(const Transformation& t) {
  transformations_.push_back(transformations_.back() * t);
}

void LayerStack::end_transformation() {
  assert(transformations_.size() > 1);
  transformations_.pop_back();
}

void LayerStack::clear_layers() {
  for (size_t i = 0; i < active_count_; ++i) layers_[i].reset();
  active_count_ = 1;
  current_ = 0;
  previous_.clear();
  clips_.clear();
}

}  // namespace kova::ui
