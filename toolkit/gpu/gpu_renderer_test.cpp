#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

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

}  // namespace
}  // namespace kova::ui
