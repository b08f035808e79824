#pragma once
// The drawing front every widget records into. It owns the frame's layer
// stack; a back-end turns `layers().active_layers()` into pixels.

#include <functional>
#include <string>

#include "toolkit/graphics/layer.h"
#include "toolkit/text/text_request.h"

namespace kova::ui {

class Paragraph;  // toolkit/text/paragraph.h

// One run of text for `fill_text`, shaped while drawing through the text cache.
using TextRun = TextSpec;

class Renderer {
 public:
  Renderer() = default;
  Renderer(Font default_font, float default_size)
      : default_font_(std::move(default_font)), default_size_(default_size) {}

  const Font& default_font() const { return default_font_; }
  float default_size() const { return default_size_; }
  void set_defaults(Font font, float size) {
    default_font_ = std::move(font), default_size_ = size;
  }

  void fill_quad(const Quad& quad, const Background& background);
  void fill_quad(const Quad& quad, Color color) { fill_quad(quad, Background{color}); }
  void fill_paragraph(const Paragraph& paragraph, Point position, Color color,
                      const Rectangle& clip);
  void fill_text(const TextRun& text, Point position, Color color, const Rectangle& clip);
  // One primitive drawn as recorded (no clip of its own).
  void draw_primitive(Primitive p);
  // A canvas's primitives as one group under its clip bounds.
  void draw_group(std::vector<Primitive> primitives, const Rectangle& clip_bounds);
  // A cached canvas list, shared rather than copied.
  void draw_cached(std::shared_ptr<const std::vector<Primitive>> primitives,
                   const Rectangle& clip_bounds);

  // A canvas's text items as one group, or as a shared cached list.
  void draw_text_group(std::vector<TextItem> items, const Rectangle& clip_bounds);
  void draw_text_cached(std::shared_ptr<const std::vector<TextItem>> items,
                        const Rectangle& clip_bounds);
  // Any shaped buffer at a position; not kept alive by the layer.
  void fill_raw(std::weak_ptr<const ShapedBuffer> buffer, Point position, Color color,
                const Rectangle& clip);

  void start_layer(const Rectangle& bounds) { stack_.start_layer(bounds); }
  void end_layer() { stack_.end_layer(); }
  void start_transformation(const Transformation& t) { stack_.start_transformation(t); }
  void end_transformation() { stack_.end_transformation(); }
  template <class F>
  void with_layer(const Rectangle& bounds, F&& draw) {
    start_layer(bounds);
    draw(*this);
    end_layer();
  }
  template <class F>
  void with_translation(Vector v, F&& draw) {
    start_transformation(Transformation::translate(v.x, v.y));
    draw(*this);
    end_transformation();
  }

  void clear() { stack_.clear_layers(); }
  LayerStack& layers() { return stack_; }
  const LayerStack& layers() const { return stack_; }

 private:
  LayerStack stack_;
  Font default_font_ = Font::with_name("Inter");
  float default_size_ = 14;
};

}  // namespace kova::ui
