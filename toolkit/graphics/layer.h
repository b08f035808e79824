#pragma once
// The recorded frame: a stack of layers of quads, primitives and text, with
// clip and transformation stacks. Widgets record; back-ends consume
// `active_layers()` (software, and later the GPU renderer).

#include <memory>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "toolkit/graphics/primitive.h"
#include "toolkit/text/font.h"
#include "toolkit/widget/layout.h"

namespace kova::ui {

struct ShapedBuffer;  // toolkit/text/paragraph.h

// A list item: one live value, an owned group or a shared cached list. Groups
// and cached lists carry the clip bounds of the canvas they came from and the
// transformation current when recorded.
template <class T>
struct LayerItem {
  enum class Kind : uint8_t { Live, Group, Cached };
  Kind kind = Kind::Live;
  std::vector<T> group;                          // Live (one entry) and Group
  std::shared_ptr<const std::vector<T>> cached;  // Cached
  Rectangle clip_bounds{-kInfinity / 2, -kInfinity / 2, kInfinity, kInfinity};
  Transformation transformation;

  static LayerItem live(T v) {
    LayerItem i;
    i.group.push_back(std::move(v));
    return i;
  }
  const std::vector<T>& items() const { return kind == Kind::Cached ? *cached : group; }
};

namespace text_item {
// A shaped paragraph, not kept alive by the layer.
struct Paragraph {
  std::weak_ptr<const ShapedBuffer> buffer;
  Size min_bounds;
  Horizontal horizontal = Horizontal::Left;
  Vertical vertical = Vertical::Top;
  Point position;
  Color color;
  Rectangle clip;  // as the widget passed it
  Transformation transformation;
  float size = 0;  // the font size: how far its glyphs may reach past the box
};
// A run shaped at draw time through the text cache. Bounds and clip are
// transformed; size and line height are physical.
struct Cached {
  std::string content;
  Rectangle bounds;
  Color color;
  float size = 0;
  float line_height = 0;
  Font font;
  Horizontal horizontal = Horizontal::Left;
  Vertical vertical = Vertical::Top;
  Shaping shaping = Shaping::Basic;
  Rectangle clip;
};
// Any shaped buffer drawn at a position.
struct Raw {
  std::weak_ptr<const ShapedBuffer> buffer;
  Point position;
  Color color;
  Rectangle clip;
  Transformation transformation;
};
}  // namespace text_item

using TextItem = std::variant<text_item::Paragraph, text_item::Cached, text_item::Raw>;

// Equal in every field; references compare by identity.
bool text_equal(const TextItem& a, const TextItem& b);
// Where a text item can show pixels before its item's transformation (its box
// grown by half its font size, as glyphs reach past their line box, cut to its
// clip); none when it cannot.
std::optional<Rectangle> text_visible_bounds(const TextItem& t);

struct QuadEntry {
  Quad quad;
  Background background;
  friend bool operator==(const QuadEntry&, const QuadEntry&) = default;
};

struct Layer {
  Rectangle bounds{0, 0, kInfinity, kInfinity};
  std::vector<QuadEntry> quads;
  std::vector<LayerItem<Primitive>> primitives;
  std::vector<LayerItem<TextItem>> text;

  void reset();
};

class LayerStack {
 public:
  LayerStack();

  void start_layer(const Rectangle& bounds);
  void end_layer();
  void start_transformation(const Transformation& t);
  void end_transformation();
  // Empties every active layer and returns to the base layer; run at the start of a frame.
  void clear_layers();

  Layer& current_layer() { return layers_[current_]; }
  const Transformation& transformation() const { return transformations_.back(); }
  // The layers of this frame, base first.
  const std::vector<Layer>& all_layers() const { return layers_; }
  size_t active_count() const { return active_count_; }
  // The layers in use this frame, base first: what a back-end draws.
  std::span<const Layer> active_layers() const { return {layers_.data(), active_count_}; }
  size_t layer_capacity() const { return layers_.size(); }
  size_t current_index() const { return current_; }

 private:
  std::vector<Layer> layers_;
  std::vector<Transformation> transformations_;
  std::vector<size_t> previous_;
  std::vector<Rectangle> clips_;
  size_t current_ = 0;
  size_t active_count_ = 1;
};

}  // namespace kova::ui
