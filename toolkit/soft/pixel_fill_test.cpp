#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstring>

#include "toolkit/graphics/renderer.h"
#include "toolkit/soft/cairo_primitive.h"
#include "toolkit/soft/pixel_fill.h"
#include "toolkit/soft/soft_renderer.h"
#include "toolkit/theme/theme.h"

namespace kova::ui {
namespace {

constexpr int kFillW = 48, kFillH = 32;
constexpr Color kFillBackground = Color::rgb8(19, 23, 34);

// A ramp under everything, so translucent fills blend over many different
// (and themselves translucent) pixels.
Primitive ramp() {
  Path p;
  p.rectangle({0, 0, float(kFillW), float(kFillH)});
  LinearGradient g{{0, 0}, {float(kFillW), float(kFillH)}, {}};
  g.stops[0] = ColorStop{0, Color::rgb8(250, 20, 120, 0.3f)};
  g.stops[1] = ColorStop{1, Color::rgb8(10, 240, 60, 0.9f)};
  return primitive::Fill{p, g, FillRule::NonZero};
}

// The same drawing made by Cairo alone: the background, then each fill under
// its physical clip and the scale.
PixelBuffer cairo_only(float scale, const Rectangle& clip, const std::vector<Primitive>& prims,
                       const std::optional<Quad>& quad, Color quad_colour) {
  PixelBuffer out;
  out.resize(kFillW, kFillH);
  cairo_surface_t* s = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(out.pixels.data()),
                                                           CAIRO_FORMAT_ARGB32, kFillW, kFillH, kFillW * 4);
  cairo_t* cr = cairo_create(s);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  set_color(cr, kFillBackground);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  for (const Primitive& p : prims) {
    cairo_save(cr);
    cairo_rectangle(cr, clip.x, clip.y, clip.width, clip.height);
    cairo_clip(cr);
    cairo_scale(cr, scale, scale);
    cairo_draw_primitive(cr, p, [](const primitive::DrawImage&) { return nullptr; });
    cairo_restore(cr);
  }
  if (quad) {
    cairo_save(cr);
    cairo_scale(cr, scale, scale);
    rounded_rectangle_path(cr, quad->bounds, {0, 0, 0, 0});
    set_color(cr, quad_colour);
    cairo_fill(cr);
    cairo_restore(cr);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  return out;
}

// The recorded frame drawn whole by the software renderer.
PixelBuffer soft_drawn(SoftRenderer& soft, const Renderer& r, float scale) {
  PixelBuffer drawn;
  drawn.resize(kFillW, kFillH);
  soft.draw_frame(drawn.view(), scale, std::vector<Rectangle>{{0, 0, kFillW / scale, kFillH / scale}}, kFillBackground,
                  r.layers().active_layers());
  return drawn;
}

size_t bytes_differing(const PixelBuffer& a, const PixelBuffer& b) {
  size_t n = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) n += a.pixels[i] != b.pixels[i];
  return n;
}

// Every rectangle fill must come out byte for byte as Cairo draws it, whether
// it took the direct path (whole pixels) or stayed with Cairo (a fractional
// edge, or a canvas clip off the pixel grid).
TEST(PixelFill, RectanglesMatchCairoByteForByte) {
  struct Case {
    const char* name;
    Rectangle rect;
    float scale;
    Rectangle group_clip;  // logical
    bool direct;
  } cases[] = {
      {"whole pixels", {2, 3, 10, 5}, 1, {0, 0, 48, 32}, true},
      {"fractional edges", {2.5f, 3.3f, 10.1f, 5.7f}, 1, {0, 0, 48, 32}, true},
      {"narrower and shorter than a pixel", {7.2f, 9.6f, 0.5f, 0.3f}, 1, {0, 0, 48, 32}, true},
      {"within Cairo's rounding of a pixel", {2.001f, 3, 9.999f, 5}, 1, {0, 0, 48, 32}, true},
      {"fractional after scaling", {1, 1, 7, 3}, 1.5f, {0, 0, 32, 20}, true},
      {"whole after scaling", {2, 2, 6, 4}, 1.5f, {0, 0, 32, 20}, true},
      {"past every edge", {-5, -5, 60, 40}, 1, {0, 0, 48, 32}, true},
      {"negative size", {20, 20, -6, -4}, 1, {0, 0, 48, 32}, true},
      {"zero width draws nothing", {20, 5, 0, 9}, 1, {0, 0, 48, 32}, false},
      {"cut by a whole-pixel canvas", {0, 0, 48, 32}, 1, {4, 6, 20, 10}, true},
      {"cut by a fractional canvas", {0, 0, 48, 32}, 1, {4.5f, 6, 20, 10}, false},
      {"inside a fractional canvas", {8.5f, 9, 10, 5.25f}, 1, {4.5f, 6.65f, 20, 10}, true},
      {"touching a fractional canvas's edge pixel", {8.5f, 6.9f, 10, 5.25f}, 1, {4.5f, 6.65f, 20, 10}, false},
  };
  const Color colours[] = {Color::rgb8(255, 183, 77), Color::rgb8(66, 165, 245, 0.5f),
                           Color::rgb8(200, 10, 90, 0.013f), Color::rgb8(0, 0, 0, 0), Color{0.3f, 1.4f, -1, 0.7f}};
  for (const Case& c : cases)
    for (const Color& colour : colours) {
      SCOPED_TRACE(std::string(c.name) + " alpha " + std::to_string(colour.a));
      Path p;
      p.rectangle(c.rect);
      const std::vector<Primitive> prims{ramp(), primitive::Fill{p, colour, FillRule::NonZero}};
      Renderer r;
      r.draw_group(prims, c.group_clip);
      SoftRenderer soft;
      const PixelBuffer drawn = soft_drawn(soft, r, c.scale);
      EXPECT_EQ(soft.stats().direct_fills, c.direct ? 1u : 0u);
      const Rectangle clip = c.group_clip.scaled(c.scale).intersection({0, 0, kFillW, kFillH}).value();
      EXPECT_EQ(bytes_differing(drawn, cairo_only(c.scale, clip, prims, std::nullopt, {})), 0u);
    }
}

TEST(PixelFill, PlainQuadsMatchCairoAndOthersStayWithIt) {
  struct Case {
    Rectangle bounds;
    float scale;
    bool direct;
  } cases[] = {{{3, 4, 20, 9}, 1, true}, {{3.25f, 4.6f, 20, 9}, 1, true}, {{2, 2, 10, 6}, 1.5f, true},
               {{-10, 30, 100, 10}, 1, true}};
  for (const Case& c : cases)
    for (const Color& colour : {Color::rgb8(255, 255, 255), Color::rgb8(41, 98, 255, 0.35f)}) {
      SCOPED_TRACE(std::to_string(c.bounds.x) + " at " + std::to_string(c.scale));
      const Quad q{c.bounds, Border{}, Shadow{}};
      Renderer r;
      r.draw_group({ramp()}, {0, 0, 48, 32});
      // Quads draw before a layer's primitives: the quad takes a layer above the ramp.
      r.with_layer({0, 0, 48, 32}, [&](Renderer& above) { above.fill_quad(q, colour); });
      SoftRenderer soft;
      const PixelBuffer drawn = soft_drawn(soft, r, c.scale);
      EXPECT_EQ(soft.stats().direct_fills, c.direct ? 1u : 0u);
      EXPECT_EQ(bytes_differing(drawn, cairo_only(c.scale, {0, 0, kFillW, kFillH}, {ramp()}, q, colour)), 0u);
    }
}

// Many rectangles at random places, sizes and colours, under random clips on
// and off the pixel grid, against Cairo.
TEST(PixelFill, RandomRectanglesMatchCairo) {
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return float(seed >> 8) / float(1u << 24);
  };
  size_t direct = 0;
  for (int k = 0; k < 400; ++k) {
    SCOPED_TRACE("rectangle " + std::to_string(k));
    const Rectangle rect{next() * 60 - 6, next() * 44 - 6, next() * (k % 4 ? 30.0f : 1.5f), next() * (k % 5 ? 20.0f : 1.5f)};
    const Rectangle clip = k % 2 ? Rectangle{std::floor(next() * 8), std::floor(next() * 8), 38, 22}
                                 : Rectangle{next() * 8, next() * 8, 30 + next() * 8, 16 + next() * 8};
    const Color colour{next(), next(), next(), k % 3 ? next() : 1.0f};
    Path p;
    p.rectangle(rect);
    const std::vector<Primitive> prims{ramp(), primitive::Fill{p, colour, FillRule::NonZero}};
    Renderer r;
    r.draw_group(prims, clip);
    SoftRenderer soft;
    const PixelBuffer drawn = soft_drawn(soft, r, 1);
    direct += soft.stats().direct_fills;
    ASSERT_EQ(bytes_differing(drawn, cairo_only(1, clip, prims, std::nullopt, {})), 0u);
  }
  EXPECT_GT(direct, 80u) << "the direct path is exercised, not only Cairo";
}

// A bar drawn as segments on one band of rows (translucent, overlapping a
// little, fractional edges) comes out as Cairo draws it: on the first frame,
// the same frame again (the kept run) and over other pixels beneath (where
// the kept run no longer fits).
TEST(PixelFill, RectangleRunsMatchCairo) {
  uint32_t seed = 777;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return float(seed >> 8) / float(1u << 24);
  };
  const Rectangle clip{0, 0, float(kFillW), float(kFillH)};
  for (int k = 0; k < 60; ++k) {
    SCOPED_TRACE("run " + std::to_string(k));
    const float x = 1 + next() * 10, y = 1 + next() * 20, seg = 0.4f + next() * 1.3f, t = 0.6f + next() * 9;
    const int n = 4 + k % 21;
    std::vector<Primitive> prims{ramp()};
    for (int i = 0; i < n; ++i) {
      Path p;
      p.rectangle({x + float(i) * seg, y, seg + 0.3f, t});
      const float alpha = k % 7 ? 0.22f + 0.78f * (float(i) + 0.5f) / float(n) : 1.0f;
      prims.push_back(primitive::Fill{p, Color::rgb8(38, 166, 154, alpha), FillRule::NonZero});
    }
    SoftRenderer soft;
    Renderer r;
    r.draw_group(prims, clip);
    const PixelBuffer want = cairo_only(1, clip, prims, std::nullopt, {});
    ASSERT_EQ(bytes_differing(soft_drawn(soft, r, 1), want), 0u);
    ASSERT_EQ(bytes_differing(soft_drawn(soft, r, 1), want), 0u) << "the kept run";
    Path under;
    under.rectangle({0, y + t / 2, float(kFillW), 2.5f});
    prims.insert(prims.begin() + 1, primitive::Fill{under, Color::rgb8(200, 60, 20, 0.7f), FillRule::NonZero});
    Renderer moved;
    moved.draw_group(prims, clip);
    ASSERT_EQ(bytes_differing(soft_drawn(soft, moved, 1), cairo_only(1, clip, prims, std::nullopt, {})), 0u)
        << "other pixels beneath";
  }
}

// Solid fills (a polyline drawn as a band of quads, overlapping at the
// joints, some with a circle of cubic arcs) blend through a coverage mask kept between frames: the first
// frame, the same frame again, and the shape moved by whole pixels must all
// come out as Cairo draws them.
TEST(PixelFill, KeptCoverageMasksMatchCairo) {
  uint32_t seed = 777;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return float(seed >> 8) / float(1u << 24);
  };
  SoftRenderer soft;  // one renderer throughout: later frames reuse its masks
  size_t kept = 0;
  for (int k = 0; k < 120; ++k) {
    Path band;
    float x = 4 + next() * 6, y = 8 + next() * 16;
    const float half = 0.5f + next();
    for (int i = 0, n = 2 + int(next() * 30); i < n; ++i) {
      const float nx = x + next() * 2.5f, ny = std::clamp(y + (next() - 0.5f) * 6, 2.0f, 30.0f);
      const float len = std::max(std::hypot(nx - x, ny - y), 0.001f);
      const float ox = -(ny - y) / len * half, oy = (nx - x) / len * half;
      band.move_to({x + ox, y + oy});
      band.line_to({nx + ox, ny + oy});
      band.line_to({nx - ox, ny - oy});
      band.line_to({x - ox, y - oy});
      band.close();
      x = nx, y = ny;
    }
    if (k % 6 == 5) band.circle({20 + next() * 8, 12 + next() * 8}, 1 + next() * 6);  // cubic arcs
    const Color colour{next(), next(), next(), k % 2 ? next() : 1.0f};
    const Rectangle clip = k % 3 ? Rectangle{0, 0, 48, 32} : Rectangle{0.5f, 0.25f, 47, 31};
    const float scale = k % 4 == 3 ? 1.5f : 1;
    for (const Vector shift : {Vector{0, 0}, Vector{0, 0}, Vector{3, -1}}) {
      SCOPED_TRACE("band " + std::to_string(k) + " moved " + std::to_string(shift.x));
      Path moved = band;
      for (auto& c : moved.commands)
        for (Point& pt : c.points) pt = {pt.x + shift.x, pt.y + shift.y};
      const std::vector<Primitive> prims{ramp(), primitive::Fill{moved, colour, k % 5 ? FillRule::NonZero : FillRule::EvenOdd}};
      Renderer r;
      r.draw_group(prims, clip);
      const PixelBuffer drawn = soft_drawn(soft, r, scale);
      kept += soft.stats().coverage_fills;
      const Rectangle phys = clip.scaled(scale).intersection({0, 0, kFillW, kFillH}).value();
      ASSERT_EQ(bytes_differing(drawn, cairo_only(scale, phys, prims, std::nullopt, {})), 0u);
    }
  }
  EXPECT_GT(kept, 150u) << "the kept masks are exercised, not only Cairo";
}

// One mask holding shapes far apart on the same rows, and a gap of a few
// pixels: the blend walks only the covered stretches of each row.
TEST(PixelFill, KeptMaskWithGapsMatchesCairo) {
  Path shapes;
  for (const float x0 : {2.3f, 9.7f, 36.1f}) {
    shapes.move_to({x0, 4.2f});
    shapes.line_to({x0 + 3.6f, 14.5f});
    shapes.line_to({x0 + 0.4f, 27.9f});
    shapes.close();
  }
  SoftRenderer soft;
  for (const Color colour : {Color{0.9f, 0.2f, 0.4f, 1}, Color{0.1f, 0.8f, 0.6f, 0.45f}}) {
    const std::vector<Primitive> prims{ramp(), primitive::Fill{shapes, colour}};
    const Rectangle clip{0, 0, 48, 32};
    for (int frame = 0; frame < 2; ++frame) {
      Renderer r;
      r.draw_group(prims, clip);
      const PixelBuffer drawn = soft_drawn(soft, r, 1);
      if (frame == 1) {
        EXPECT_EQ(soft.stats().coverage_fills, 1u);
      }
      ASSERT_EQ(bytes_differing(drawn, cairo_only(1, clip, prims, std::nullopt, {})), 0u) << frame;
    }
  }
}

// Solid strokes keep their mask at the place they were drawn: the first
// frame, the kept mask and a moved copy all match Cairo, and a stroke that
// reaches past the clip or the buffer stays with Cairo.
TEST(PixelFill, KeptStrokeMasksMatchCairo) {
  struct Case {
    const char* name;
    Path path;
    StrokeSettings settings;
    Color colour;
    Rectangle clip;
    float scale;
    bool kept;
  };
  Path circle;
  circle.circle({20.3f, 15.6f}, 7.2f);
  Path zigzag;
  zigzag.move_to({8.2f, 22.5f});
  for (int i = 1; i < 9; ++i) zigzag.line_to({8.2f + i * 3.8f, i % 2 ? 8.3f : 22.5f});
  Path curve;
  curve.move_to({4, 14});
  curve.quad_to({11, 5}, {20.5f, 12.25f});
  curve.cubic_to({22, 16}, {24, 6}, {26, 9});
  Path edge;
  edge.move_to({1, 3});
  edge.line_to({46.5f, 3});
  auto settings = [](float width, LineCap cap, LineJoin join, std::vector<float> dash = {}) {
    StrokeSettings s;
    s.width = width, s.cap = cap, s.join = join, s.dash = std::move(dash), s.dash_offset = 1.5f;
    return s;
  };
  const Rectangle whole{0, 0, 48, 32}, fractional{0.5f, 0.25f, 47, 31};
  const std::vector<Case> cases = {
      {"circle", circle, settings(1, LineCap::Butt, LineJoin::Miter), Color{0.2f, 0.8f, 0.6f, 1}, whole, 1, true},
      {"translucent circle", circle, settings(1.5f, LineCap::Butt, LineJoin::Miter), Color{0.9f, 0.3f, 0.3f, 0.5f},
       fractional, 1, true},
      {"zigzag miter", zigzag, settings(2, LineCap::Butt, LineJoin::Miter), Color{1, 0.7f, 0.3f, 1}, whole, 1, true},
      {"zigzag round", zigzag, settings(2.5f, LineCap::Round, LineJoin::Round), Color{0.3f, 0.5f, 1, 0.7f}, whole,
       1, true},
      {"dashed square caps", zigzag, settings(1, LineCap::Square, LineJoin::Bevel, {3, 2}),
       Color{0.8f, 0.8f, 0.8f, 1}, whole, 1, true},
      {"curves at 1.5", curve, settings(1.2f, LineCap::Butt, LineJoin::Miter), Color{0.5f, 0.9f, 0.4f, 0.8f}, whole,
       1.5f, true},
      {"reaches the buffer's edge", edge, settings(2, LineCap::Square, LineJoin::Miter), Color{1, 1, 1, 1}, whole, 1,
       false},
  };
  SoftRenderer soft;
  for (const Case& c : cases) {
    for (const Vector shift : {Vector{0, 0}, Vector{0, 0}, Vector{0.75f, -0.5f}}) {
      SCOPED_TRACE(std::string(c.name) + " moved " + std::to_string(shift.x));
      Path moved = c.path;
      for (auto& cmd : moved.commands)
        for (Point& pt : cmd.points) pt = {pt.x + shift.x, pt.y + shift.y};
      const std::vector<Primitive> prims{ramp(), primitive::Stroke{moved, c.colour, c.settings}};
      Renderer r;
      r.draw_group(prims, c.clip);
      const PixelBuffer drawn = soft_drawn(soft, r, c.scale);
      EXPECT_EQ(soft.stats().coverage_fills, c.kept ? 1u : 0u);
      const Rectangle phys = c.clip.scaled(c.scale).intersection({0, 0, kFillW, kFillH}).value();
      ASSERT_EQ(bytes_differing(drawn, cairo_only(c.scale, phys, prims, std::nullopt, {})), 0u);
    }
  }
}

// A dashed or dotted line recorded as one fill of many rectangles, each
// clear of the pixels of the one before, is written box by box: it must come
// out as Cairo draws the whole path and as the kept coverage mask blends it
// (the same boxes in reverse order take the mask), cut to a canvas on whole
// pixels. Paths whose boxes share a pixel, or reach a pixel the clip covers
// in part, are left to the others.
TEST(PixelFill, RectanglePathsMatchCairoAndTheKeptMask) {
  struct Case {
    const char* name;
    Point start;
    Vector step, size;
    int count;
    float scale;
    Rectangle clip;
    bool direct;
    bool masked = true;  // the reversed boxes take a kept mask (else Cairo)
  } cases[] = {
      {"dotted column", {11, 2}, {0, 5}, {1, 2}, 6, 1, {0, 0, 48, 32}, true},
      {"dashed column, fractional", {7.3f, 1.6f}, {0, 6.5f}, {1.2f, 3.7f}, 4, 1, {0, 0, 48, 32}, true},
      {"dashed row, fractional", {1.25f, 9.4f}, {7.5f, 0}, {5.1f, 1.3f}, 6, 1, {0, 0, 48, 32}, true},
      {"dashes under a hundredth of a pixel apart", {2, 4.5f}, {0, 2.01f}, {2, 1.01f}, 12, 1, {0, 0, 48, 32}, true},
      {"dotted row at 1.5", {2, 6}, {5, 0}, {2, 1}, 6, 1.5f, {0, 0, 32, 20}, true},
      {"inside a fractional canvas", {10, 7}, {0, 4}, {1, 2}, 5, 1, {4.5f, 6.65f, 20, 20}, true},
      {"sharing a pixel at the seam", {5, 3.5f}, {0, 3}, {1, 2.75f}, 8, 1, {0, 0, 48, 32}, false},
      {"overlapping", {5, 3}, {0, 2}, {1, 3}, 8, 1, {0, 0, 48, 32}, false},
      {"touching a fractional canvas's edge pixel", {10, 6.8f}, {0, 4}, {1, 2}, 5, 1, {4.5f, 6.65f, 20, 20}, false},
      {"a step along both axes", {3, 3}, {4, 4}, {2, 2}, 6, 1, {0, 0, 48, 32}, true},
      {"dotted column cut by a canvas and the buffer", {11, 2}, {0, 5}, {1, 2}, 8, 1, {0, 0, 30, 18}, true, false},
      {"fractional dash straddling a canvas's bottom", {7.3f, 1.6f}, {0, 6.5f}, {1.2f, 3.7f}, 6, 1, {0, 0, 30, 17}, true, false},
      {"dashed row starting and ending outside a canvas", {1.25f, 9.4f}, {7.5f, 0}, {5.1f, 1.3f}, 6, 1, {4, 0, 30, 32}, true, false},
      {"dotted row cut by a canvas at 1.5", {2, 6}, {5, 0}, {2, 1}, 6, 1.5f, {4, 0, 16, 20}, true, false},
  };
  const Color colours[] = {Color::rgb8(255, 152, 0, 0.9f), Color::rgb8(255, 255, 255), Color::rgb8(41, 98, 255, 0.35f)};
  for (const Case& c : cases)
    for (const Color& colour : colours) {
      SCOPED_TRACE(std::string(c.name) + " alpha " + std::to_string(colour.a));
      Path forward, backward;
      for (int i = 0; i < c.count; ++i) {
        const float k = float(i), back = float(c.count - 1 - i);
        forward.rectangle({c.start.x + k * c.step.x, c.start.y + k * c.step.y, c.size.x, c.size.y});
        backward.rectangle({c.start.x + back * c.step.x, c.start.y + back * c.step.y, c.size.x, c.size.y});
      }
      const std::vector<Primitive> prims{ramp(), primitive::Fill{forward, colour, FillRule::NonZero}};
      const Rectangle phys = c.clip.scaled(c.scale).intersection({0, 0, kFillW, kFillH}).value();
      SoftRenderer soft;
      Renderer r;
      r.draw_group(prims, c.clip);
      const PixelBuffer drawn = soft_drawn(soft, r, c.scale);
      EXPECT_EQ(soft.stats().direct_fills, c.direct ? 1u : 0u);
      ASSERT_EQ(bytes_differing(drawn, cairo_only(c.scale, phys, prims, std::nullopt, {})), 0u);
      if (!c.direct) continue;
      Renderer masked;
      masked.draw_group({ramp(), primitive::Fill{backward, colour, FillRule::NonZero}}, c.clip);
      const PixelBuffer through_mask = soft_drawn(soft, masked, c.scale);
      EXPECT_EQ(soft.stats().coverage_fills, c.masked ? 1u : 0u);
      ASSERT_EQ(bytes_differing(drawn, through_mask), 0u);
    }
}

// A mask's short stretches (a line's two or three pixels a row) blend four
// pixels at a time where the row has room, the pixels past them untouched,
// and one by one at the buffer's right edge: all as single pixels blend.
TEST(PixelFill, ShortMaskStretchesBlendAsSinglePixels) {
  uint32_t seed = 99;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  constexpr int kW = 23, kH = 40;
  for (const uint32_t s : {0xFF2080C0u, 0x80402010u, 0x10101010u}) {
    SCOPED_TRACE(s);
    std::vector<uint8_t> coverage(size_t(kW) * kH);
    std::vector<std::pair<int, int>> stretches;
    std::vector<uint32_t> first;
    for (int y = 0; y < kH; ++y) {
      first.push_back(uint32_t(stretches.size()));
      const int begin = int(next() % kW), end = std::min(kW, begin + 1 + int(next() % 7));
      for (int x = begin; x < end; ++x) coverage[size_t(y) * kW + size_t(x)] = uint8_t(next() >> 24);
      stretches.emplace_back(begin, y % 9 == 0 ? kW : end);  // some reach the buffer's edge
    }
    first.push_back(uint32_t(stretches.size()));
    std::vector<uint32_t> pixels(size_t(kW + 5) * kH), expected;
    for (uint32_t& p : pixels) p = next() | 0xFF000000u;
    expected = pixels;
    // The mask's corner at column 5 of a buffer 28 wide: it ends at the buffer's right edge.
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        if (const uint8_t a = coverage[size_t(y) * kW + size_t(x)]) {
          uint32_t& p = expected[size_t(y) * (kW + 5) + 5 + size_t(x)];
          p = blend_at_coverage(s, a, p);
        }
    const PixelView px{reinterpret_cast<uint8_t*>(pixels.data()), kW + 5, kH, (kW + 5) * 4};
    blend_mask_stretches(px, 5, 0, {coverage.data(), kW, kH, stretches.data(), first.data()}, s);
    ASSERT_EQ(pixels, expected);
  }
}

// Runs blend four pixels at a time: every coverage, opaque and translucent
// sources, and runs not a multiple of four agree with the single pixel's
// blend, for kept masks and for partly covered rows of a box.
TEST(PixelFill, CoverageRunsBlendAsSinglePixels) {
  uint32_t seed = 7;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  std::vector<uint8_t> coverage(256 + 3);
  for (size_t i = 0; i < coverage.size(); ++i) coverage[i] = uint8_t(i >= 256 ? 255 : i % 5 == 2 ? 0 : i);
  for (int k = 0; k < 400; ++k) {
    const uint32_t alpha = k % 2 ? 255 : next() >> 24;
    auto premultiplied = [&](uint32_t v) {
      const uint32_t r = (v & 0xFF) * alpha / 255, g = (v >> 8 & 0xFF) * alpha / 255, b = (v >> 16 & 0xFF) * alpha / 255;
      return alpha << 24 | r << 16 | g << 8 | b;
    };
    const uint32_t s = premultiplied(next());
    std::vector<uint32_t> row(coverage.size()), expected(coverage.size());
    for (size_t i = 0; i < row.size(); ++i) {
      const uint32_t da = next() >> 24, v = next();
      row[i] = da << 24 | ((v & 0xFF) * da / 255) << 16 | ((v >> 8 & 0xFF) * da / 255) << 8 | (v >> 16 & 0xFF) * da / 255;
      expected[i] = coverage[i] ? blend_at_coverage(s, coverage[i], row[i]) : row[i];
    }
    std::vector<uint32_t> run = row;
    blend_coverage_run(run.data(), coverage.data(), run.size(), s);
    ASSERT_EQ(run, expected) << "source " << s;
    // A box one row tall covering a/256 of it: every pixel of the row at coverage a.
    const uint32_t a = 1 + k % 255;
    for (size_t i = 0; i < row.size(); ++i) expected[i] = blend_at_coverage(s, a, row[i]);
    const PixelView px{reinterpret_cast<uint8_t*>(row.data()), int(row.size()), 1, int(row.size() * 4)};
    // Narrow boxes (one to three pixels) first, then the whole row.
    const int64_t narrow = 1 + k % 3;
    std::vector<uint32_t> narrow_row = row, narrow_expected = row;
    for (int64_t i = 0; i < narrow; ++i) narrow_expected[size_t(i)] = expected[size_t(i)];
    const PixelView narrow_px{reinterpret_cast<uint8_t*>(narrow_row.data()), int(row.size()), 1, int(row.size() * 4)};
    ASSERT_TRUE(fill_fixed_box(narrow_px, FixedBox{0, 0, narrow * 256, int64_t(a)}, FixedBox{0, 0, narrow * 256, 256}, s));
    ASSERT_EQ(narrow_row, narrow_expected) << "source " << s << " at " << a << ", " << narrow << " wide";
    const FixedBox box{0, 0, int64_t(row.size()) * 256, int64_t(a)};
    ASSERT_TRUE(fill_fixed_box(px, box, FixedBox{0, 0, box.x1, 256}, s));
    ASSERT_EQ(row, expected) << "source " << s << " at " << a;
  }
}

TEST(PixelFill, FixedPointRoundsAsCairoDoes) {
  EXPECT_EQ(device_fixed(7.0), 7 * 256);
  EXPECT_EQ(device_fixed(-3.0), -3 * 256);
  EXPECT_EQ(device_fixed(7.0019), 7 * 256) << "nearest 1/256";
  EXPECT_EQ(device_fixed(7.5 / 256), 8) << "ties to even";
  EXPECT_EQ(device_fixed(0.5 / 256), 0) << "ties to even";
  EXPECT_EQ(device_fixed(-0.5 / 256), 0) << "ties to even below zero";
  EXPECT_EQ(device_fixed(-1.5 / 256), -2);
  EXPECT_EQ(device_fixed(-2.5 / 256), -2);
  // Across the whole range, as the library's rounding to nearest does.
  uint64_t seed = 5;
  for (int i = 0; i < 100'000; ++i) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    const double v = (double(seed >> 11) / double(1ull << 53) - 0.5) * (i % 2 ? 7'999'999.0 : 8.0);
    const double halves = std::round(v * 512) / 512;  // many ties
    for (const double x : {v, halves})
      ASSERT_EQ(device_fixed(x), int64_t(std::nearbyint(x * 256))) << x;
  }
  EXPECT_EQ(device_fixed(std::nan("")), std::nullopt);
  EXPECT_EQ(device_fixed(1e12), std::nullopt);
  EXPECT_EQ(fixed_rect(1.3, 0, 2.3, 1), (FixedBox{333, 0, 333 + 589, 256})) << "the size is rounded on its own";
  EXPECT_EQ(fixed_box(5, 4, 1, 2), (FixedBox{256, 512, 1280, 1024})) << "corners in either order";
}

}  // namespace
}  // namespace kova::ui
