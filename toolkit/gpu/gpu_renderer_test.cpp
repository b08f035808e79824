#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <numbers>

#include "toolkit/gpu/gl_context.h"
#include "toolkit/gpu/gpu_renderer.h"
#include "toolkit/soft/png_file.h"
#include "toolkit/soft/surface.h"
#include "toolkit/soft/test_scene.h"
#include "toolkit/theme/theme.h"
#include "toolkit/widget/user_interface.h"

namespace kova::ui {
namespace {

// One context for the whole suite. No context at all is a failure, never a skip:
// these tests run under a virtual display with a software GL driver.
class Gpu : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    auto c = GlContext::offscreen();
    if (!c) {
      error_ = c.error().text;
      return;
    }
    context_ = std::move(*c);
    auto r = GpuRenderer::create(*context_);
    if (!r) {
      error_ = r.error().text;
      return;
    }
    renderer_ = std::move(*r);
  }
  static void TearDownTestSuite() {
    renderer_.reset();
    context_.reset();
  }
  void SetUp() override {
    ASSERT_TRUE(renderer_) << "no OpenGL 3.3 context could be made: " << error_;
    theme_for_look(Look{});
  }

  static PixelBuffer soft_frame(const Renderer& r, Size logical, float scale, Color background) {
    SoftRenderer soft;
    SoftSurface surface(int(logical.width * scale), int(logical.height * scale));
    surface.present(soft, Viewport{{logical.width * scale, logical.height * scale}, scale}, background,
                    r.layers().active_layers());
    return surface.buffer();
  }
  static PixelBuffer gpu_frame(const Renderer& r, Size logical, float scale, Color background) {
    renderer_->draw_frame(int(logical.width * scale), int(logical.height * scale), scale, background,
                          r.layers().active_layers());
    return renderer_->read_pixels();
  }
  // Pixels differing by more than `tolerance` in a channel; both frames go to
  // the temporary folder when there are more than `allowed`.
  static size_t compare(const PixelBuffer& soft, const PixelBuffer& gpu, int tolerance, size_t allowed,
                        const std::string& name) {
    EXPECT_EQ(soft.width, gpu.width);
    EXPECT_EQ(soft.height, gpu.height);
    const size_t n = count_differing_pixels(soft, gpu, tolerance);
    if (n > allowed) {
      const auto dir = std::filesystem::temp_directory_path();
      (void)write_png(dir / (name + "-soft.png"), soft);
      (void)write_png(dir / (name + "-gpu.png"), gpu);
    }
    return n;
  }

  static inline std::unique_ptr<GlContext> context_;
  static inline std::unique_ptr<GpuRenderer> renderer_;
  static inline std::string error_;
};

TEST_F(Gpu, ReferenceSceneMatchesTheSoftwareFrame) {
  for (const float scale : {1.0f, 2.0f}) {
    SCOPED_TRACE(scale);
    Renderer r;
    UserInterface<int> ui(testing::kSceneSize);
    ui.rebuild(testing::scene_view<int>(), r);
    ui.draw(r, current_theme(), InheritedStyle{Color::hex(0xD1D4DC)}, Cursor::unavailable());
    const Color bg = Color::hex(0x131722);
    const PixelBuffer soft = soft_frame(r, testing::kSceneSize, scale, bg);
    const PixelBuffer gpu = gpu_frame(r, testing::kSceneSize, scale, bg);
    const size_t total = size_t(soft.width) * size_t(soft.height);
    // Anti-aliased edges may differ a little; nothing may differ much.
    EXPECT_LE(compare(soft, gpu, 24, total / 200, "scene-" + std::to_string(int(scale))), total / 200);
    EXPECT_EQ(compare(soft, gpu, 96, 0, "scene-strong-" + std::to_string(int(scale))), 0u);
    if (scale == 1.0f) {
      auto reference = read_png(testing::scene_reference_path());
      ASSERT_TRUE(reference) << reference.error().text;
      EXPECT_LE(count_differing_pixels(gpu, *reference, 24), total / 200);
    }
  }
}

// A frame of the awkward cases: nested and missed layer clips, shadows over a
// layer edge, borders wider than their corners, thin fractional quads,
// translucent overlaps, unsorted gradient stops, canvas groups under clips and
// transformations, a shared cached list, and text cut by its clip, in a colour
// the theme substitutes.
void record_awkward_frame(Renderer& r, Color path_color) {
  r.fill_quad(Quad{{6.3f, 4.7f, 120.5f, 0.6f}}, Color::hex(0xFFFFFF));
  r.fill_quad(Quad{{20, 20, 90, 50}, Border{Color::hex(0x42A5F5), 6, Radius(4, 12, 0, 30)}}, Color::hex(0x2A2E39, 0.7f));
  r.fill_quad(Quad{{60, 40, 70, 40}, Border{kWhite, 1.5f, Radius(8)}}, Color::hex(0xEF5350, 0.5f));
  Gradient g;
  g.angle = float(std::numbers::pi / 4);
  g.add_stop(1, Color::hex(0xEF5350)).add_stop(0, Color::hex(0x26A69A)).add_stop(0.3f, Color::hex(0xFFEB3B, 0.5f));
  r.fill_quad(Quad{{150, 10, 100, 60}, Border{kTransparent, 0, Radius(10)}}, g);
  Gradient up;
  up.add_stop(0, kBlack).add_stop(1, kWhite);
  r.fill_quad(Quad{{260, 10, 30, 60}}, up);
  r.fill_quad(Quad{{190, 90, 120, 40}, Border{Color::hex(0xD1D4DC), 30, Radius(6)}}, Color::hex(0x1E222D));

  r.with_layer({10, 90, 160, 80}, [&](Renderer& r) {
    r.fill_quad(Quad{{0, 112, 400, 24}}, Color::hex(0xD1D4DC));
    r.fill_quad(Quad{{140, 140, 60, 30}, Border{Color::hex(0x42A5F5), 1, Radius(6)},
                     Shadow{Color::rgb8(0, 0, 0, 0.8f), {3, 4}, 8}},
                Color::hex(0x1E222D));
    TextRun run;
    run.content = "Clipped text \u0627\u0644\u0633\u0639\u0631 1234";
    run.size = 15;
    run.bounds = {300, 20};
    r.fill_text(run, {14, 120}, Color::hex(0x131722), Rectangle{14, 118, 110, 12});
    r.fill_text(run, {14, 140}, Color::hex(0xD1D4DC, 0.6f), Rectangle{0, 0, 400, 240});
    r.with_layer({500, 500, 10, 10}, [](Renderer& r) { r.fill_quad(Quad{{0, 0, 400, 240}}, kWhite); });
  });

  Path circle;
  circle.circle({40, 200}, 22);
  Path zig;
  zig.move_to({80, 180});
  zig.line_to({110, 225});
  zig.quad_to({130, 170}, {160, 220});
  zig.cubic_to({180, 160}, {200, 240}, {230, 190});
  StrokeSettings dashed;
  dashed.width = 3;
  dashed.join = LineJoin::Round;
  dashed.cap = LineCap::Round;
  dashed.dash = {8, 5};
  LinearGradient lg;
  lg.start = {0, 180}, lg.end = {60, 220};
  lg.stops[0] = ColorStop{0, Color::hex(0x26A69A)};
  lg.stops[1] = ColorStop{1, Color::hex(0x42A5F5)};
  primitive::Mesh tri;
  tri.vertices = {{{240, 170}, Color::hex(0xEF5350)}, {{300, 230}, Color::hex(0x26A69A)}, {{250, 232}, kWhite}};
  tri.indices = {0, 1, 2};
  auto image = std::make_shared<Image>();
  image->width = 2, image->height = 2;
  image->rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 255, 255, 255, 255, 0};
  r.draw_group({primitive::Fill{circle, lg}, primitive::Stroke{zig, path_color, dashed}, tri,
                primitive::DrawImage{image, {310, 175, 40, 40}, 0.8f}},
               Rectangle{0, 175, 400, 50});
  auto shared = std::make_shared<const std::vector<Primitive>>(
      std::vector<Primitive>{primitive::Fill{circle, Color::hex(0xFFEB3B, 0.6f), FillRule::EvenOdd}});
  r.with_translation({320, -20}, [&](Renderer& r) { r.draw_cached(shared, Rectangle{0, 170, 60, 60}); });
}

TEST_F(Gpu, AwkwardCasesMatchTheSoftwareFrame) {
  const Size size{400, 240};
  for (const float scale : {1.0f, 1.5f}) {
    SCOPED_TRACE(scale);
    Renderer r;
    record_awkward_frame(r, Color::hex(0xD1D4DC));
    const Color bg = Color::hex(0x131722);
    const PixelBuffer soft = soft_frame(r, size, scale, bg);
    const PixelBuffer gpu = gpu_frame(r, size, scale, bg);
    const size_t total = size_t(soft.width) * size_t(soft.height);
    const std::string name = "awkward-" + std::to_string(int(scale * 10));
    EXPECT_LE(compare(soft, gpu, 24, total / 200, name), total / 200);
    EXPECT_LE(compare(soft, gpu, 96, 8, name + "-strong"), 8u);
  }
}

TEST_F(Gpu, CanvasRastersAreKeptWhileUnchanged) {
  const Size size{400, 240};
  Renderer r;
  record_awkward_frame(r, kWhite);
  (void)gpu_frame(r, size, 1, kBlack);
  EXPECT_EQ(renderer_->stats().canvas_rasterised, 2u);
  (void)gpu_frame(r, size, 1, kBlack);
  EXPECT_EQ(renderer_->stats().canvas_items, 2u);
  EXPECT_EQ(renderer_->stats().canvas_rasterised, 0u);
  EXPECT_EQ(renderer_->canvas_cache_size(), 2u);

  // A changed path colour redraws that group only; its old raster goes.
  Renderer changed;
  record_awkward_frame(changed, Color::hex(0xEF5350));
  const PixelBuffer gpu = gpu_frame(changed, size, 1, kBlack);
  EXPECT_EQ(renderer_->stats().canvas_rasterised, 1u);
  EXPECT_EQ(renderer_->canvas_cache_size(), 2u);
  EXPECT_LE(count_differing_pixels(soft_frame(changed, size, 1, kBlack), gpu, 24), 480u);

  Renderer empty;
  (void)gpu_frame(empty, size, 1, kBlack);
  EXPECT_EQ(renderer_->canvas_cache_size(), 0u);
}

TEST_F(Gpu, GlyphsComeFromTheAtlasOnceRasterised) {
  TextRun run;
  run.content = "kova qzx";
  run.bounds = {190, 20};
  Renderer one;
  one.fill_text(run, {10, 10}, kWhite, Rectangle{0, 0, 200, 50});
  (void)gpu_frame(one, {200, 50}, 1, kBlack);
  EXPECT_EQ(renderer_->stats().glyphs, 7u);
  EXPECT_GT(renderer_->stats().glyphs_uploaded, 0u);
  // The same glyphs in another colour on another line need nothing new.
  Renderer two;
  two.fill_text(run, {10, 10}, kWhite, Rectangle{0, 0, 200, 50});
  two.fill_text(run, {10, 30}, Color::hex(0xEF5350), Rectangle{0, 0, 200, 50});
  (void)gpu_frame(two, {200, 50}, 1, kBlack);
  EXPECT_EQ(renderer_->stats().glyphs, 14u);
  EXPECT_EQ(renderer_->stats().glyphs_uploaded, 0u);
}

// Big glyphs fill the atlas part-way through a frame: what was queued on the
// old glyphs is drawn before the atlas starts again, so the frame still
// matches the software one.
TEST_F(Gpu, AFullGlyphAtlasStartsAgainWithoutLosingQueuedText) {
  const Size size{2000, 1200};
  Renderer r;
  // Every size is a new set of atlas entries; together they outgrow the atlas.
  for (int k = 0; k < 10; ++k) {
    TextRun run;
    run.content = "ABCDEFGHIJKL MNOPQRSTUVWX YZabcdefghij klmnopqrstuv wxyz0123456789";
    run.size = float(100 + 10 * k);
    run.bounds = size;
    r.fill_text(run, {0, 0}, Color::hex(0xD1D4DC, 0.5f), Rectangle::from_size(size));
  }
  const PixelBuffer gpu = gpu_frame(r, size, 1, kBlack);
  EXPECT_GE(renderer_->stats().atlas_restarts, 1u);
  const PixelBuffer soft = soft_frame(r, size, 1, kBlack);
  const size_t total = size_t(size.width * size.height);
  EXPECT_LE(compare(soft, gpu, 24, total / 1000, "atlas"), total / 1000);
}

// Text and quads recorded in one layer: all quads first, then canvas, then
// text; a later layer covers the earlier one's text.
TEST_F(Gpu, DrawOrderFollowsTheLayers) {
  Renderer r;
  TextRun run;
  run.content = "MMMM";
  run.size = 30;
  run.bounds = {100, 40};
  r.fill_text(run, {0, 0}, kWhite, Rectangle{0, 0, 100, 40});
  r.fill_quad(Quad{{0, 0, 50, 40}}, Color::hex(0x0000FF));
  r.with_layer({50, 0, 50, 40}, [](Renderer& r) { r.fill_quad(Quad{{0, 0, 100, 40}}, Color::hex(0x00FF00)); });
  const PixelBuffer gpu = gpu_frame(r, {100, 40}, 1, kBlack);
  size_t white_left = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 100; ++x) {
      const auto p = gpu.rgba_at(x, y);
      if (x < 50 && p[0] > 200 && p[1] > 200) ++white_left;
      if (x >= 50) ASSERT_EQ((std::array<uint8_t, 4>{0, 255, 0, 255}), p) << x << "," << y;
    }
  EXPECT_GT(white_left, 20u);  // the text lies over the blue quad recorded after it
}

// The theme's substitution reaches quads, gradients, canvas paths, meshes and
// text exactly, not just within the comparison tolerance.
TEST_F(Gpu, ColoursPassTheThemeSubstitution) {
  const Color baseline = Color::hex(0x131722);
  const Color shown = substitute_color(baseline);
  ASSERT_NE(shown, baseline);
  Renderer r;
  r.fill_quad(Quad{{0, 0, 10, 10}}, baseline);
  Gradient g;
  g.add_stop(0, baseline).add_stop(1, baseline);
  r.fill_quad(Quad{{10, 0, 10, 10}}, g);
  Path box;
  box.rectangle({20, 0, 10, 10});
  primitive::Mesh tri;
  tri.vertices = {{{30, 0}, baseline}, {{40, 0}, baseline}, {{30, 10}, baseline}};
  tri.indices = {0, 1, 2};
  r.draw_primitive(primitive::Fill{box, baseline});
  r.draw_primitive(tri);
  TextRun run;
  run.content = "\u2588";  // a full block
  run.size = 40;
  run.bounds = {40, 50};
  r.fill_text(run, {40, 0}, baseline, Rectangle{0, 0, 80, 50});
  const PixelBuffer gpu = gpu_frame(r, {80, 50}, 1, kWhite);
  const std::array<uint8_t, 4> want{uint8_t(std::lround(shown.r * 255)), uint8_t(std::lround(shown.g * 255)),
                                    uint8_t(std::lround(shown.b * 255)), 255};
  for (const int x : {5, 15, 25, 32}) {
    const auto p = gpu.rgba_at(x, 2);
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(p[size_t(c)], want[size_t(c)], 1) << "x " << x << " channel " << c;
  }
  bool text_found = false;
  for (int y = 0; y < 50 && !text_found; ++y)
    for (int x = 40; x < 80 && !text_found; ++x) text_found = gpu.rgba_at(x, y) == want;
  EXPECT_TRUE(text_found);
  EXPECT_EQ(count_differing_pixels(soft_frame(r, {80, 50}, 1, kWhite), gpu, 24), 0u);
}

// Malformed canvas input draws nothing rather than reading past its data: an
// image with fewer pixels than its size says, a mesh index past its vertices.
TEST_F(Gpu, MalformedCanvasInputDrawsNothing) {
  Renderer r;
  auto short_image = std::make_shared<Image>();
  short_image->width = 64, short_image->height = 64;
  short_image->rgba.assign(16, 255);
  r.draw_primitive(primitive::DrawImage{short_image, {0, 0, 40, 40}, 1});
  primitive::Mesh bad;
  bad.vertices = {{{0, 0}, kWhite}, {{40, 0}, kWhite}, {{0, 40}, kWhite}};
  bad.indices = {0, 1, 7};
  r.draw_primitive(bad);
  const PixelBuffer gpu = gpu_frame(r, {40, 40}, 1, kBlack);
  for (int y = 0; y < 40; y += 7)
    for (int x = 0; x < 40; x += 7) EXPECT_EQ(gpu.rgba_at(x, y), (std::array<uint8_t, 4>{0, 0, 0, 255}));
}

// A forced failure names what failed, and the renderer is not made.
class GpuFailure : public Gpu {
 protected:
  void TearDown() override { unsetenv("KOVA_TERMINAL_GPU_FAILURE"); }
};

TEST_F(GpuFailure, ShaderAndContextFailuresAreErrors) {
  setenv("KOVA_TERMINAL_GPU_FAILURE", "shader", 1);
  auto r = GpuRenderer::create(*context_);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().text.find("shader"), std::string::npos) << r.error().text;
  EXPECT_FALSE(r.error().text_ar.empty());
  setenv("KOVA_TERMINAL_GPU_FAILURE", "context", 1);
  auto c = GlContext::offscreen();
  ASSERT_FALSE(c);
  EXPECT_NE(c.error().text.find("KOVA_TERMINAL_GPU_FAILURE"), std::string::npos) << c.error().text;
  context_->make_current();
}

}  // namespace
}  // namespace kova::ui
