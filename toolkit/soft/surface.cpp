#include "toolkit/soft/surface.h"

#include <algorithm>
#include <cmath>

#include "toolkit/theme/theme.h"

namespace kova::ui {

namespace surface_detail {

// What a quad may touch, grown by a pixel for the antialiased edges: its
// bounds within the layer, and its shadow (moved by the offset and spread by
// the blur on every side), which is not cut to the layer.
void push_extent(std::vector<Rectangle>& out, const Quad& q, const Rectangle& within) {
  if (auto cut = q.bounds.expand(1).intersection(within)) out.push_back(*cut);
  if (q.shadow.color.a > 0) {
    const float blur = std::isfinite(q.shadow.blur_radius) ? std::max(q.shadow.blur_radius, 0.0f) : 0.0f;
    out.push_back(q.bounds.translated(q.shadow.offset).expand(blur + 1));
  }
}

std::vector<Rectangle> primitive_extents(const LayerItem<Primitive>& item) {
  std::vector<Rectangle> out;
  const Transformation& t = item.transformation;
  switch (item.kind) {
    case LayerItem<Primitive>::Kind::Live:
      for (const auto& p : item.group) out.push_back(t.apply(visible_bounds(p)));
      break;
    case LayerItem<Primitive>::Kind::Group: {
      const Rectangle clip = t.apply(item.clip_bounds);
      for (const auto& p : item.group)
        if (auto v = t.apply(visible_bounds(p)).intersection(clip)) out.push_back(*v);
      break;
    }
    case LayerItem<Primitive>::Kind::Cached:
      out.push_back(t.apply(item.clip_bounds));
      break;
  }
  return out;
}

bool same_primitive_item(const LayerItem<Primitive>& a, const LayerItem<Primitive>& b) {
  return a.kind == LayerItem<Primitive>::Kind::Cached && b.kind == a.kind && a.cached == b.cached &&
         a.clip_bounds == b.clip_bounds && a.transformation == b.transformation;
}

void push_text(std::vector<Rectangle>& out, const TextItem& t, const Transformation& tr) {
  if (auto v = text_visible_bounds(t)) out.push_back(tr.apply(*v));
}

// Copies a layer for the history; cached lists are shared, not copied.
Layer copy_layer(const Layer& l) { return l; }

}  // namespace surface_detail

std::vector<Rectangle> layer_damage(const Layer& p, const Layer& c) {
  using namespace surface_detail;  // NOLINT: local
  if (!(p.bounds == c.bounds)) return {p.bounds, c.bounds};
  std::vector<Rectangle> out;
  const size_t nq = std::min(p.quads.size(), c.quads.size());
  for (size_t i = 0; i < nq; ++i)
    if (!(p.quads[i] == c.quads[i])) {
      push_extent(out, p.quads[i].quad, c.bounds);
      push_extent(out, c.quads[i].quad, c.bounds);
    }
  for (size_t i = nq; i < p.quads.size(); ++i) push_extent(out, p.quads[i].quad, c.bounds);
  for (size_t i = nq; i < c.quads.size(); ++i) push_extent(out, c.quads[i].quad, c.bounds);

  // Text, compared with the transformation: a scrolled canvas moves its labels
  // without changing them, and must still count as changed.
  const size_t nt = std::min(p.text.size(), c.text.size());
  for (size_t i = 0; i < nt; ++i) {
    const auto& a = p.text[i];
    const auto& b = c.text[i];
    const auto& la = a.items();
    const auto& lb = b.items();
    const bool moved = !(a.transformation == b.transformation) || !(a.clip_bounds == b.clip_bounds);
    const size_t n = std::min(la.size(), lb.size());
    for (size_t k = 0; k < n; ++k)
      if (moved || !text_equal(la[k], lb[k])) {
        push_text(out, la[k], a.transformation);
        push_text(out, lb[k], b.transformation);
      }
    for (size_t k = n; k < la.size(); ++k) push_text(out, la[k], a.transformation);
    for (size_t k = n; k < lb.size(); ++k) push_text(out, lb[k], b.transformation);
  }
  for (size_t i = nt; i < p.text.size(); ++i)
    for (const auto& t : p.text[i].items()) push_text(out, t, p.text[i].transformation);
  for (size_t i = nt; i < c.text.size(); ++i)
    for (const auto& t : c.text[i].items()) push_text(out, t, c.text[i].transformation);

  const size_t np = std::min(p.primitives.size(), c.primitives.size());
  auto add_all = [&](const LayerItem<Primitive>& item) {
    for (const Rectangle& r : primitive_extents(item)) out.push_back(r);
  };
  for (size_t i = 0; i < np; ++i)
    if (!same_primitive_item(p.primitives[i], c.primitives[i])) {
      add_all(p.primitives[i]);
      add_all(c.primitives[i]);
    }
  for (size_t i = np; i < p.primitives.size(); ++i) add_all(p.primitives[i]);
  for (size_t i = np; i < c.primitives.size(); ++i) add_all(c.primitives[i]);
  return out;
}

std::vector<Rectangle> frame_damage(std::span<const Layer> previous,
                                    std::span<const Layer> current) {
  std::vector<Rectangle> out;
  const size_t n = std::min(previous.size(), current.size());
  for (size_t i = 0; i < n; ++i) {
    auto d = layer_damage(previous[i], current[i]);
    out.insert(out.end(), d.begin(), d.end());
  }
  for (size_t i = n; i < previous.size(); ++i) out.push_back(previous[i].bounds);
  for (size_t i = n; i < current.size(); ++i) out.push_back(current[i].bounds);
  return out;
}

std::vector<Rectangle> group_damage(std::vector<Rectangle> rects, Size logical) {
  auto dist = [](const Rectangle& r) {
    const Point c = r.center();
    return std::sqrt(double(c.x) * c.x + double(c.y) * c.y);
  };
  std::stable_sort(rects.begin(), rects.end(), [&](const Rectangle& a, const Rectangle& b) {
    const double da = dist(a), db = dist(b);
    // Total order: NaN sorts last.
    if (std::isnan(da) || std::isnan(db)) return !std::isnan(da) && std::isnan(db);
    return da < db;
  });
  const Rectangle window = Rectangle::from_size(logical);
  std::vector<Rectangle> kept;
  for (const Rectangle& r : rects) {
    auto cut = r.intersection(window);
    if (cut && cut->width >= 1 && cut->height >= 1) kept.push_back(*cut);
  }
  std::vector<Rectangle> out;
  if (kept.empty()) return out;
  Rectangle current = kept[0];
  for (size_t i = 1; i < kept.size(); ++i) {
    const Rectangle u = current.union_with(kept[i]);
    if (u.area() - current.area() - kept[i].area() <= 20'000.0f) {
      current = u;
    } else {
      out.push_back(current);
      current = kept[i];
    }
  }
  out.push_back(current);
  return out;
}

SoftSurface::SoftSurface(int width, int height) { configure(width, height); }

void SoftSurface::configure(int width, int height) {
  if (buffer_.width != width || buffer_.height != height) buffer_.resize(width, height);
  age_ = 0;
  history_.clear();
}

std::vector<Rectangle> SoftSurface::present(SoftRenderer& renderer, const Viewport& viewport,
                                            Color background, std::span<const Layer> layers) {
  const uint8_t age = age_;
  max_age_ = std::max(max_age_, age);
  while (history_.size() > max_age_) history_.pop_back();
  const std::vector<Layer>* previous =
      age > 0 && history_.size() >= age ? &history_[age - 1] : nullptr;
  const Size logical = viewport.logical();
  std::vector<Rectangle> damage;
  if (previous && background == background_ && generation_ == look_generation())
    damage = frame_damage(*previous, layers);
  else
    damage = {Rectangle::from_size(logical)};
  if (damage.empty()) return {};
  history_.emplace_front(layers.begin(), layers.end());
  background_ = background;
  generation_ = look_generation();
  damage = group_damage(std::move(damage), logical);
  renderer.draw_frame(buffer_.view(), viewport.scale, damage, background, layers);
  age_ = 1;  // the buffer now holds the presented frame
  return damage;
}

}  // namespace kova::ui
