#pragma once
// Charts drawn in layers and kept between frames. A chart splits its drawing
// into N layers, bottom to top; the "price" layers are the only ones that
// read the live price (the last bar, the price tag). Two prints describe a
// drawing: `fixed` over everything else (the program, the drag, the hovered
// pixel) and `price` over the live price. While `fixed`, the size and the
// price scale hold, a price tick records only the price layers again; when
// nothing moved the kept layers are handed back as they are.
//
// Splitting keeps the pixels: the renderer draws a layer's primitives in
// order and its texts above them, so layers handed over in order give the
// same primitives and texts in the same order as one frame would.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/base/hash.h"
#include "native/src/chartnav/chartnav.h"
#include "toolkit/canvas/frame.h"

namespace kova::charts {

struct ChartPrints {
  uint64_t fixed = 0, price = 0;
};

// SipHash-1-3 (keys 0) over a chart's fields; numbers by bit pattern.
struct ChartPrintFeed {
  SipHasher13 h;
  void num(double v) { h.write_f64_bits(v); }
  void num(float v) { h.write_f64_bits(static_cast<double>(v)); }
  void num(int64_t v) { h.write_u64(static_cast<uint64_t>(v)); }
  void num(uint64_t v) { h.write_u64(v); }
  void flag(bool v) { h.write_u8(v ? 1 : 0); }
  void text(std::string_view s) {
    h.write_u64(s.size());
    h.write(s);
  }
  void colour(const ui::Color& c) { num(c.r), num(c.g), num(c.b), num(c.a); }
  template <class T>
  void opt(const std::optional<T>& v) {
    flag(v.has_value());
    if (v) num(*v);
  }
  void opt_text(const std::optional<std::string>& v) {
    flag(v.has_value());
    if (v) text(*v);
  }
  // Records without padding, as their bytes (the fields' bit patterns).
  template <class T>
  void bytes(const T* items, size_t count) {
    static_assert(std::is_trivially_copyable_v<T>);
    h.write(std::string_view(reinterpret_cast<const char*>(items), count * sizeof(T)));
  }
  void plot(const chartnav::PlotFrame& s) {
    num(s.lo), num(s.hi), num(s.top), num(s.height), num(s.left), num(s.first), num(s.last), num(s.bar_px),
        flag(s.pin_price);
  }
  void drag(const chartnav::ChartNavDrag& d) {
    flag(d.mode.has_value()), num(static_cast<uint64_t>(d.mode ? static_cast<uint8_t>(*d.mode) : 255));
    num(d.drag_start.x), num(d.drag_start.y), num(d.drag_current.x), num(d.drag_current.y);
  }
  uint64_t finish() const { return h.finish(); }
};

// One frame per layer to record, or none for a layer kept as it is.
template <size_t N>
class LayerFrames {
 public:
  LayerFrames(const ui::Renderer& renderer, ui::Size size, bool price_only, const std::array<bool, N>& price) {
    for (size_t k = 0; k < N; ++k)
      if (!price_only || price[k]) frames_[k].emplace(renderer, size);
  }
  ui::Frame* operator[](size_t k) { return frames_[k] ? &*frames_[k] : nullptr; }
  void into(std::array<ui::Geometry, N>& layers) && {
    for (size_t k = 0; k < N; ++k)
      if (frames_[k]) layers[k] = std::move(*frames_[k]).into_geometry();
  }

 private:
  std::array<std::optional<ui::Frame>, N> frames_;
};

// A thread's kept charts, by key (where and what the chart is). At most 25
// entries: a new key while more than 24 are held empties the cache.
template <size_t N, class Key>
class ChartLayerCache {
 public:
  // `scale_print()` prints what places the bars and prices (asked only when
  // just the price print moved); `draw(layers, price_only)` records layers.
  // When `keep()`, asked after drawing, is false the next call draws afresh
  // (an animation runs).
  template <class ScalePrint, class Draw, class Keep>
  std::vector<ui::Geometry> draw(const Key& key, ui::Size size, ChartPrints prints, ScalePrint&& scale_print,
                                 Draw&& draw_layers, Keep&& keep) {
    if (entries_.size() > 24 && !entries_.contains(key)) entries_.clear();
    Entry& e = entries_[key];
    bool held = e.held && e.size == size && e.prints.fixed == prints.fixed;
    if (held && e.prints.price != prints.price) {
      if (scale_print() == e.scale) {
        draw_layers(e.layers, true);
        ++price_draws_;
      } else {
        held = false;
      }
    }
    if (!held) {
      e.layers = {};
      draw_layers(e.layers, false);
      e.scale = scale_print();
      e.size = size;
      ++fresh_draws_;
    }
    e.prints = prints;
    e.held = keep();
    return std::vector<ui::Geometry>(e.layers.begin(), e.layers.end());
  }
  size_t entries() const { return entries_.size(); }
  uint64_t fresh_draws() const { return fresh_draws_; }
  uint64_t price_draws() const { return price_draws_; }

 private:
  struct Entry {
    ChartPrints prints;
    bool held = false;
    ui::Size size;
    uint64_t scale = 0;
    std::array<ui::Geometry, N> layers;
  };
  std::map<Key, Entry> entries_;
  uint64_t fresh_draws_ = 0, price_draws_ = 0;
};

}  // namespace kova::charts
