#pragma once
// The drawing vocabulary of canvas programs: a Frame on which a program fills
// and strokes paths, fills rectangles and places text, turned into Geometry
// for the renderer; gradients with up to eight stops; a one-entry geometry
// cache. Coordinates are canvas-local, origin top-left, y down.

#include <functional>
#include <memory>
#include <vector>

#include "toolkit/graphics/renderer.h"

namespace kova::ui {

// A 2-D affine transform: x' = a x + c y + e, y' = b x + d y + f.
struct Affine {
  float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  Point apply(Point p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
  Affine then(const Affine& o) const;  // this, then o
  bool is_identity() const { return a == 1 && b == 0 && c == 0 && d == 1 && e == 0 && f == 0; }
};

using CanvasFill = PathStyle;  // a colour or a linear gradient

struct CanvasStroke {
  PathStyle style = Color{0, 0, 0, 1};
  float width = 1;
  LineCap cap = LineCap::Butt;
  LineJoin join = LineJoin::Miter;
  std::vector<float> dash;  // segment lengths, alternately drawn and skipped
  float dash_offset = 0;
};

struct CanvasText {
  std::string content;
  Point position;
  Color color = kBlack;
  float size = 14;
  LineHeight line_height = LineHeight::relative(1.2f);
  Font font;
  Horizontal horizontal = Horizontal::Left;
  Vertical vertical = Vertical::Top;
  Shaping shaping = Shaping::Basic;
};

// The box a canvas text is laid out and aligned in (its anchor at the box's
// edge or centre) and the clip of texts drawn without one: finite, as an
// infinite box or clip turns the alignment and clip sums into NaN.
inline constexpr float kCanvasTextBox = 1e5f;
inline constexpr Rectangle kNoCanvasClip{-1e9f, -1e9f, 2e9f, 2e9f};

// A queued text item: drawn through the renderer's text pipeline.
struct GeometryText {
  TextRun run;
  Point position;
  Color color;
  Rectangle clip = kNoCanvasClip;
};

struct Geometry {
  std::shared_ptr<const std::vector<Primitive>> primitives;
  std::vector<GeometryText> texts;
  Rectangle clip{-kInfinity / 2, -kInfinity / 2, kInfinity, kInfinity};
  std::vector<Geometry> clipped;  // parts drawn through `with_clip`, each cut to its own rectangle
};

// A linear gradient between two points; stops kept sorted, at most eight.
LinearGradient linear_gradient(Point start, Point end);
// Non-finite offsets or offsets outside [0, 1] are refused; an equal offset
// replaces its stop; a ninth distinct stop is dropped.
LinearGradient& add_stop(LinearGradient& g, float offset, Color color);

class Frame {
 public:
  Frame(const Renderer& renderer, Size size);

  Size size() const { return size_; }
  void fill(const Path& path, const CanvasFill& fill);
  // The same, taking the path's commands without a copy where it can.
  void fill(Path&& path, const CanvasFill& fill);
  void fill_rectangle(Point top_left, Size size, const CanvasFill& fill);
  void stroke(const Path& path, const CanvasStroke& stroke);
  void fill_text(const CanvasText& text);

  void translate(Vector v);
  void rotate(float radians);
  void scale(float s);
  void scale_xy(float sx, float sy);
  const Affine& transformation() const { return transform_; }
  void with_save(const std::function<void(Frame&)>& f);
  // Draws into a fresh frame whose origin is the rectangle's corner, then
  // pastes it here cut to the rectangle.
  void with_clip(const Rectangle& rect, const std::function<void(Frame&)>& f);

  Geometry into_geometry() &&;

  // The collected primitives (tests look at them).
  const std::vector<Primitive>& primitives() const { return primitives_; }
  const std::vector<GeometryText>& texts() const { return texts_; }

 private:
  Path transformed(const Path& p) const;

  const Renderer* renderer_;
  Size size_;
  Affine transform_;
  std::vector<Affine> saved_;
  std::vector<Primitive> primitives_;
  std::vector<GeometryText> texts_;
  std::vector<Geometry> clipped_;
};

// Draws geometry into the renderer's current layer.
void draw_geometry(Renderer& renderer, const Geometry& geometry);

// Keeps one drawn geometry with the size it was drawn for.
class GeometryCache {
 public:
  Geometry draw(const Renderer& renderer, Size size, const std::function<void(Frame&)>& build);
  void clear() { cached_.reset(); }

 private:
  std::optional<std::pair<Size, Geometry>> cached_;
};

}  // namespace kova::ui
