#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "toolkit/graphics/renderer.h"
#include "toolkit/soft/soft_internal.h"
#include "toolkit/soft/soft_renderer.h"
#include "toolkit/text/font_system.h"
#include "toolkit/theme/theme.h"

namespace kova::ui {
namespace {

using Rgba = std::array<uint8_t, 4>;

struct Scene {
  Renderer recorder;
  SoftRenderer soft;
  PixelBuffer pixels;
  Scene(int w, int h) { pixels.resize(w, h); }
  void draw(std::vector<Rectangle> damage = {}, Color bg = kBlack, float scale = 1) {
    if (damage.empty()) damage.push_back({0, 0, pixels.width / scale, pixels.height / scale});
    soft.draw_frame(pixels.view(), scale, damage, bg, recorder.layers().active_layers());
  }
  Rgba at(int x, int y) const { return pixels.rgba_at(x, y); }
};

Quad quad(Rectangle b, float radius = 0, float border = 0, Color border_color = kTransparent) {
  return Quad{b, Border{border_color, border, Radius(radius)}, Shadow{}};
}

TEST(SoftRenderer, ColoursLandAsAskedAndDamageReplacesTheBackground) {
  Scene s(40, 20);
  s.recorder.fill_quad(quad({0, 0, 40, 20}), Color::rgb8(200, 30, 10));
  s.draw();
  EXPECT_EQ(s.at(5, 5), (Rgba{200, 30, 10, 255}));
  // Redraw only the left half with no layers: the background replaces the quad there.
  s.recorder.clear();
  s.draw({{0, 0, 20, 20}}, Color::rgb8(0, 0, 255));
  EXPECT_EQ(s.at(5, 5), (Rgba{0, 0, 255, 255}));
  EXPECT_EQ(s.at(30, 5), (Rgba{200, 30, 10, 255}));
  // A half-transparent background still replaces rather than blends.
  s.draw({{0, 0, 20, 20}}, Color::rgb8(0, 255, 0, 0.5f));
  EXPECT_EQ(s.at(5, 5)[3], 128);
}

// A plain opaque quad over the whole damage stands in for the background;
// any other first quad (translucent, rounded, short of an edge) leaves the
// background stored first. Old pixels never show through either way.
TEST(SoftRenderer, AnOpaqueQuadOverTheDamageReplacesTheBackground) {
  const struct {
    const char* name;
    Quad cover;
    Color colour;
  } cases[] = {
      {"opaque", quad({-2, 0, 44, 20}), Color::rgb8(30, 40, 50)},
      {"translucent", quad({0, 0, 40, 20}), Color::rgb8(30, 40, 50, 0.5f)},
      {"rounded", quad({0, 0, 40, 20}, 4), Color::rgb8(30, 40, 50)},
      {"short of the right edge", quad({0, 0, 39.5f, 20}), Color::rgb8(30, 40, 50)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scene fresh(40, 20), stale(40, 20);
    std::fill(stale.pixels.pixels.begin(), stale.pixels.pixels.end(), 0xFFEE9911u);  // an earlier frame's pixels
    for (Scene* s : {&fresh, &stale}) {
      s->recorder.fill_quad(c.cover, c.colour);
      s->recorder.fill_quad(quad({5.5f, 3.25f, 10, 7}), Color::rgb8(250, 200, 0, 0.6f));
      s->draw({}, Color::rgb8(9, 8, 7));
    }
    EXPECT_EQ(fresh.pixels.pixels, stale.pixels.pixels);
  }
}

TEST(SoftRenderer, RoundedCornersCirclesAndOversizedRadii) {
  Scene s(100, 50);
  s.recorder.fill_quad(quad({0, 0, 40, 40}, 20), kWhite);
  s.recorder.fill_quad(quad({50, 0, 40, 40}, 500), kWhite);
  s.draw();
  for (int x0 : {0, 50}) {
    EXPECT_EQ(s.at(x0 + 1, 1), (Rgba{0, 0, 0, 255})) << x0;  // outside the circle
    EXPECT_EQ(s.at(x0 + 20, 20), (Rgba{255, 255, 255, 255})) << x0;
    EXPECT_EQ(s.at(x0 + 20, 1)[0], 255) << x0;  // top centre lies inside
  }
}

TEST(SoftRenderer, GradientDirectionFollowsTheAngle) {
  struct Case {
    float angle;
    Point from, to;  // where the first and the last stop show
  } cases[] = {{0, {20, 38}, {20, 1}}, {float(std::numbers::pi / 2), {1, 20}, {38, 20}}};
  for (const auto& c : cases) {
    Scene s(40, 40);
    Gradient g;
    g.angle = c.angle;
    g.add_stop(0, Color::rgb8(255, 0, 0)).add_stop(1, Color::rgb8(0, 0, 255));
    s.recorder.fill_quad(quad({0, 0, 40, 40}), g);
    s.draw();
    EXPECT_GT(s.at(int(c.from.x), int(c.from.y))[0], 230) << c.angle;
    EXPECT_GT(s.at(int(c.to.x), int(c.to.y))[2], 230) << c.angle;
  }
}

TEST(SoftRenderer, SubstitutionAppliesToEveryColourDrawn) {
  set_color_substitutions({{0x0A141E, Color::rgb8(200, 100, 50, 0.5f)}});
  Scene s(20, 20);
  s.recorder.fill_quad(quad({0, 0, 10, 20}), Color{10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 1});
  s.recorder.fill_quad(quad({10, 0, 10, 20}), Color{10.4f / 255.0f, 20 / 255.0f, 30 / 255.0f, 1});
  s.draw({}, kTransparent);
  theme_for_look(Look{});
  for (int x : {5, 15}) {
    const Rgba p = s.at(x, 5);
    EXPECT_EQ(p[3], 128);
    EXPECT_NEAR(p[0], 200, 2);
    EXPECT_NEAR(p[1], 100, 2);
    EXPECT_NEAR(p[2], 50, 2);
  }
}

TEST(SoftRenderer, BordersTakeTheSimpleOrTheMaskedPath) {
  for (float radius : {1.0f, 10.0f}) {
    Scene s(60, 60);
    s.recorder.fill_quad(quad({10, 10, 40, 40}, radius, 4, Color::rgb8(255, 0, 0)),
                         Color::rgb8(0, 255, 0));
    s.draw();
    EXPECT_EQ(s.at(30, 11), (Rgba{255, 0, 0, 255})) << radius;  // top border
    EXPECT_EQ(s.at(30, 30), (Rgba{0, 255, 0, 255})) << radius;  // fill
    EXPECT_EQ(s.at(9, 30), (Rgba{0, 0, 0, 255})) << radius;     // outside
  }
}

TEST(SoftRenderer, ShadowsSpillOutOfTheLayerButNotOutOfTheDamage) {
  Scene s(100, 100);
  s.recorder.with_layer({20, 20, 60, 60}, [](Renderer& r) {
    Quad q = quad({30, 30, 40, 40}, 4);
    q.shadow = Shadow{Color::rgb8(255, 255, 255, 0.8f), {0, 0}, 12};
    r.fill_quad(q, Color::rgb8(0, 0, 255));
  });
  s.draw();
  EXPECT_GT(s.at(25, 50)[0], 0);  // shadow inside the layer, beside the quad
  EXPECT_GT(s.at(19, 50)[0], 0);  // and beyond the layer's clip
  EXPECT_EQ(s.soft.stats().shadows_rendered, 1u);

  // Redrawing a small rectangle many times leaves the shadow outside it as it was.
  const Rgba outside = s.at(19, 50);
  for (int i = 0; i < 5; ++i) s.draw({{60, 0, 40, 100}});
  EXPECT_EQ(s.at(19, 50), outside);
  EXPECT_EQ(s.soft.stats().shadows_rendered, 0u);  // cached by shape
  EXPECT_EQ(s.soft.stats().shadows_reused, 1u);

  Scene none(60, 60);
  Quad q = quad({20, 20, 20, 20});
  q.shadow = Shadow{kTransparent, {2, 2}, 8};
  none.recorder.fill_quad(q, kWhite);
  none.draw();
  EXPECT_EQ(none.at(18, 30), (Rgba{0, 0, 0, 255}));
  EXPECT_EQ(none.soft.stats().shadows_rendered, 0u);
}

TEST(SoftRenderer, PrimitiveGroupsAreClippedToTheirCanvas) {
  Scene s(60, 60);
  Path p;
  p.rectangle({0, 0, 60, 60});
  s.recorder.draw_group({primitive::Fill{p, Color::rgb8(255, 255, 0), FillRule::NonZero}},
                        {10, 10, 20, 20});
  s.draw();
  EXPECT_EQ(s.at(15, 15), (Rgba{255, 255, 0, 255}));
  EXPECT_EQ(s.at(35, 35), (Rgba{0, 0, 0, 255}));
  // A group whose clip misses the damage draws nothing there.
  s.draw({{40, 40, 20, 20}});
  EXPECT_EQ(s.soft.stats().primitives, 0u);
}

TEST(SoftRenderer, AnUnusableDashStrokesSolidAndTheFrameGoesOn) {
  const std::vector<float> dashes[] = {{-1, 2}, {0, 0}, {std::nanf(""), 3}};
  for (const auto& dash : dashes) {
    Scene s(60, 60);
    Path p;
    p.rectangle({5, 5, 20, 20});
    StrokeSettings settings;
    settings.width = 2;
    settings.dash = dash;
    s.recorder.draw_group({primitive::Stroke{p, Color::rgb8(255, 0, 0), settings}},
                          {0, 0, 30, 30});
    s.recorder.with_layer({0, 0, 60, 60},
                          [](Renderer& r) { r.fill_quad(quad({40, 40, 10, 10}), kWhite); });
    s.draw();
    EXPECT_EQ(s.at(10, 5), (Rgba{255, 0, 0, 255})) << dash[0];
    EXPECT_EQ(s.at(45, 45), (Rgba{255, 255, 255, 255})) << dash[0];
  }
}

TEST(SoftRenderer, MalformedImagesAndMeshesDrawNothingAndDoNotThrow) {
  Scene s(40, 40);
  auto short_image = std::make_shared<Image>();
  short_image->width = 8;
  short_image->height = 8;
  short_image->rgba.assign(8 * 4, 255);  // one row of pixels for an 8 x 8 image
  primitive::Mesh mesh;
  mesh.vertices = {{{0, 0}, Color::rgb8(255, 0, 0)}, {{40, 0}, Color::rgb8(255, 0, 0)}};
  mesh.indices = {0, 1, 7};  // names a vertex the mesh lacks
  s.recorder.draw_group({primitive::DrawImage{short_image, {0, 0, 40, 40}, 1},
                         primitive::Mesh{mesh}},
                        {0, 0, 40, 40});
  EXPECT_NO_THROW(s.draw());
  EXPECT_EQ(s.at(20, 5), (Rgba{0, 0, 0, 255}));
}

TEST(SoftRenderer, ShadowsAndImagesTooLargeForAnImageAreSkipped) {
  Scene s(50, 50);
  Quad q = quad({0, 0, 40000, 10});
  q.shadow = Shadow{Color::rgb8(255, 255, 255, 0.5f), {0, 0}, 4};
  s.recorder.fill_quad(q, Color::rgb8(0, 0, 255));
  auto wide = std::make_shared<Image>();
  wide->width = 40000;
  wide->height = 1;
  wide->rgba.assign(size_t(40000) * 4, 255);
  s.recorder.draw_group({primitive::DrawImage{wide, {0, 20, 50, 10}, 1}}, {0, 0, 50, 50});
  s.draw();
  EXPECT_EQ(s.at(5, 5), (Rgba{0, 0, 255, 255}));   // the quad itself still draws
  EXPECT_EQ(s.at(5, 25), (Rgba{0, 0, 0, 255}));    // the image does not
  EXPECT_EQ(s.at(5, 12), (Rgba{0, 0, 0, 255}));    // nor the shadow
  EXPECT_EQ(s.soft.stats().shadows_rendered, 0u);
}

TEST(SoftRenderer, ScaleFactorScalesEverything) {
  Scene s(40, 40);
  s.recorder.fill_quad(quad({5, 5, 10, 10}), kWhite);
  s.draw({}, kBlack, 2);
  EXPECT_EQ(s.at(11, 11)[0], 255);
  EXPECT_EQ(s.at(29, 29)[0], 255);
  EXPECT_EQ(s.at(31, 31)[0], 0);
}

TextRun run_of(std::string text, float size = 16) {
  TextRun r;
  r.content = std::move(text);
  r.size = size;
  r.bounds = {200, 40};
  return r;
}

int lit_columns(const Scene& s, int from, int to, int y0, int y1) {
  int lit = 0;
  for (int x = from; x < to; ++x)
    for (int y = y0; y < y1; ++y)
      if (s.at(x, y)[0] > 60) {
        ++lit;
        break;
      }
  return lit;
}

TEST(SoftText, GlyphsAreCachedPerColour) {
  Scene s(200, 40);
  s.recorder.fill_text(run_of("H"), {0, 0}, Color::rgb8(255, 0, 0), {0, 0, 200, 40});
  s.recorder.fill_text(run_of("H"), {50, 0}, Color::rgb8(0, 0, 255), {0, 0, 200, 40});
  s.draw();
  EXPECT_EQ(s.soft.glyph_cache_size(), 2u);
  s.recorder.clear();
  s.recorder.fill_text(run_of("H"), {100, 0}, Color::rgb8(255, 0, 0), {0, 0, 200, 40});
  s.draw();
  EXPECT_EQ(s.soft.stats().glyph_rasterised, 0u);
  EXPECT_GT(lit_columns(s, 100, 120, 0, 40), 3);
}

TEST(SoftText, GlyphBlendSumsMatchTheChannelByChannelOnes) {
  const auto channels = [](uint32_t p, auto f) {
    uint32_t out = 0;
    for (int sh = 0; sh < 32; sh += 8) out |= f((p >> sh) & 0xFF, sh) << sh;
    return out;
  };
  // Four channels of different values, so a spill between lanes shows.
  const auto pixel = [](uint32_t a, uint32_t b) { return a << 24 | b << 16 | (255 - a) << 8 | (a ^ b); };
  for (uint32_t k = 0; k < 256; ++k)
    for (uint32_t c = 0; c < 256; ++c) {
      const uint32_t s = pixel(c, 255 - c);
      ASSERT_EQ(glyph_scaled(s, k), channels(s, [&](uint32_t v, int) { return v * k / 255; })) << c << " " << k;
      for (uint32_t d = 0; d < 256; d += 3) {
        const uint32_t dst = pixel(d, c);
        const uint32_t want = channels(s, [&](uint32_t v, int sh) {
          return std::min<uint32_t>(v + (((dst >> sh) & 0xFF) * k + 127) / 255, 255);
        });
        ASSERT_EQ(glyph_over(s, dst, k), want) << c << " " << d << " " << k;
      }
    }
}

// Glyph runs blend four pixels at a time: transparent, opaque and
// translucent glyph pixels, at full and partial opacity, and runs not a
// multiple of four, all as the single pixel's sums.
TEST(SoftText, GlyphRunsBlendAsSinglePixels) {
  uint32_t seed = 31;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  auto premultiplied = [&](uint32_t a) {
    const uint32_t v = next();
    return a << 24 | ((v & 0xFF) * a / 255) << 16 | ((v >> 8 & 0xFF) * a / 255) << 8 | (v >> 16 & 0xFF) * a / 255;
  };
  for (int k = 0; k < 300; ++k) {
    const size_t n = size_t(k % 14);
    const uint32_t opacity = k % 3 ? 255 : next() >> 24;
    std::vector<uint32_t> src(n), dst(n);
    for (size_t i = 0; i < n; ++i) {
      const uint32_t kind = next() % 4;
      src[i] = kind == 0 ? 0 : premultiplied(kind == 1 ? 255 : next() >> 24);
      dst[i] = premultiplied(next() >> 24);
    }
    std::vector<uint32_t> want = dst;
    for (size_t i = 0; i < n; ++i) {
      uint32_t s = src[i];
      if (s == 0) continue;
      if (opacity != 255) s = glyph_scaled(s, opacity);
      want[i] = s >> 24 == 255 ? s : glyph_over(s, want[i], 255 - (s >> 24));
    }
    blend_glyph_run(dst.data(), src.data(), n, opacity);
    ASSERT_EQ(dst, want) << "run " << k;
  }
}

TEST(SoftText, UnusedGlyphsLeaveAfterTwoTrimPeriods) {
  GlyphCache cache;
  SoftStats stats;
  auto& fs = FontSystem::instance();
  std::unique_lock lk(fs.lock());
  const size_t face = fs.resolve_face(Font::with_name("Inter"));
  const GlyphKey once{uint16_t(face), 0, 36, 0x41800000u /* 16.0f */, 0xFFFFFF};
  const GlyphKey always{uint16_t(face), 0, 37, 0x41800000u, 0xFFFFFF};
  cache.get(once, 16, kWhite, stats);
  for (int frame = 0; frame < 604; ++frame) {
    cache.get(always, 16, kWhite, stats);
    cache.trim();
  }
  EXPECT_EQ(cache.size(), 1u);
}

TEST(SoftText, RightAlignedParagraphEndsAtItsPositionAndItsClipCutsIt) {
  TextSpec spec;
  spec.content = "WWWW";
  spec.size = 20;
  spec.horizontal = Horizontal::Right;
  Paragraph p = Paragraph::with_text(spec);
  const float w = p.min_bounds().width;
  Scene s(200, 40);
  s.recorder.fill_paragraph(p, {150, 5}, kWhite, {0, 0, 200, 40});
  s.draw();
  EXPECT_GT(lit_columns(s, int(150 - w), 150, 0, 40), int(w * 0.7f));
  EXPECT_EQ(lit_columns(s, 152, 200, 0, 40), 0);
  EXPECT_EQ(lit_columns(s, 0, int(150 - w) - 2, 0, 40), 0);

  // Its own clip ends half way: only the right half shows.
  Scene half(200, 40);
  half.recorder.fill_paragraph(p, {150, 5}, kWhite, {150 - w / 2, 0, 200, 40});
  half.draw();
  EXPECT_EQ(lit_columns(half, 0, int(150 - w / 2), 0, 40), 0);
  EXPECT_GT(lit_columns(half, int(150 - w / 2), 150, 0, 40), int(w * 0.3f));
}

TEST(SoftText, ArabicAndMixedTextDraw) {
  Scene s(300, 40);
  s.recorder.fill_text(run_of("\u0645\u0631\u062D\u0628\u0627 123"), {0, 0}, kWhite,
                       {0, 0, 300, 40});
  s.draw();
  EXPECT_GT(lit_columns(s, 0, 300, 0, 40), 20);
  EXPECT_GT(s.soft.stats().glyphs, 5u);
}

}  // namespace
}  // namespace kova::ui

namespace kova::ui {
namespace {

TEST(SoftText, CanvasLabelsStayInsideTheirCanvas) {
  text_item::Cached label;
  label.content = "WWWWWWWW";
  label.bounds = {0, 0, 200, 30};
  label.color = kWhite;
  label.size = 20;
  label.line_height = 26;
  label.font = Font::with_name("Inter");
  label.clip = {0, 0, 200, 40};
  Renderer r;
  r.draw_text_group({label}, {0, 0, 40, 40});
  SoftRenderer soft;
  PixelBuffer px;
  px.resize(200, 40);
  const Rectangle all{0, 0, 200, 40};
  soft.draw_frame(px.view(), 1, std::span(&all, 1), kBlack, r.layers().active_layers());
  int lit_inside = 0, lit_outside = 0;
  for (int x = 0; x < 200; ++x)
    for (int y = 0; y < 40; ++y)
      if (px.rgba_at(x, y)[0] > 60) (x < 40 ? lit_inside : lit_outside)++;
  EXPECT_GT(lit_inside, 20);
  EXPECT_EQ(lit_outside, 0);
}

}  // namespace
}  // namespace kova::ui
