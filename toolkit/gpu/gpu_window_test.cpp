#include <gtest/gtest.h>

#include <cstdlib>

#include "toolkit/gpu/gpu_window.h"
#include "toolkit/soft/png_file.h"
#include "toolkit/soft/test_scene.h"
#include "toolkit/window/runner.h"

namespace kova::ui {
namespace {

struct SceneApp final : Application<int> {
  Element<int> view(WindowId) override { return testing::scene_view<int>(); }
  void update(std::vector<int>&) override {}
};

// Windows on the virtual display. A GL window that cannot be made fails the
// test: it is never skipped.
struct GpuWindowTest : ::testing::Test {
  static void SetUpTestSuite() {
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    auto s = WindowSystem::create();
    if (s) shared = std::move(*s);
  }
  static void TearDownTestSuite() { shared.reset(); }
  void SetUp() override {
    ASSERT_TRUE(shared) << "the window system did not start";
    system = shared.get();
    (void)system->poll_events();
    unsetenv("KOVA_TERMINAL_GPU_FAILURE");
    theme_for_look(Look{});
  }
  void TearDown() override {
    unsetenv("KOVA_TERMINAL_GPU_FAILURE");
    unsetenv("KOVA_TERMINAL_RENDERER");
  }
  static WindowSettings scene_settings(std::string title) {
    return WindowSettings{std::move(title), testing::kSceneSize, {}, {100, 100}, false, true};
  }
  static size_t scene_pixels() { return size_t(testing::kSceneSize.width * testing::kSceneSize.height); }

  static inline std::unique_ptr<WindowSystem> shared;
  WindowSystem* system = nullptr;
};

TEST_F(GpuWindowTest, TheReferenceSceneLooksTheSameThroughBothBackEnds) {
  SceneApp scene;
  Runner<int> gpu(*system, scene, Backend::Gpu);
  auto gid = gpu.open(scene_settings("scene on the graphics card"));
  ASSERT_TRUE(gid) << "no GL window: " << gid.error().text;
  Runner<int> soft(*system, scene, Backend::Software);
  auto sid = soft.open(scene_settings("scene in software"));
  ASSERT_TRUE(sid) << sid.error().text;
  gpu.run_once(Instant{});
  soft.run_once(Instant{});
  EXPECT_EQ(gpu.stats(*gid).presents, 1u);

  const PixelBuffer drawn = gpu.capture(*gid);
  auto shown_soft = system->capture(*sid);
  ASSERT_TRUE(shown_soft);
  ASSERT_EQ(drawn.width, shown_soft->width);
  ASSERT_EQ(drawn.height, shown_soft->height);
  const size_t differing = count_differing_pixels(drawn, *shown_soft, 24);
  if (differing > scene_pixels() / 200) {
    (void)write_png(std::filesystem::temp_directory_path() / "window-scene-gpu.png", drawn);
    (void)write_png(std::filesystem::temp_directory_path() / "window-scene-soft.png", *shown_soft);
  }
  EXPECT_LE(differing, scene_pixels() / 200);
  EXPECT_EQ(count_differing_pixels(drawn, *shown_soft, 96), 0u);

  auto reference = read_png(testing::scene_reference_path());
  ASSERT_TRUE(reference) << reference.error().text;
  EXPECT_LE(count_differing_pixels(drawn, *reference, 24), scene_pixels() / 200);
}

// A context or shader that does not come up fails the window's start with an
// error and leaves no window behind; the start-up's answer, a start with the
// renderer choice set to software, then draws the scene in software.
TEST_F(GpuWindowTest, AFailedGpuStartFallsBackToSoftwareDrawing) {
  struct Case {
    const char* failure;
    const char* named;
  };
  for (const Case c : {Case{"context", "KOVA_TERMINAL_GPU_FAILURE"}, Case{"shader", "shader"}}) {
    SCOPED_TRACE(c.failure);
    setenv("KOVA_TERMINAL_GPU_FAILURE", c.failure, 1);
    unsetenv("KOVA_TERMINAL_RENDERER");
    SceneApp scene;
    const size_t windows_before = system->windows().size();
    {
      Runner<int> r(*system, scene);
      EXPECT_EQ(r.backend(), Backend::Gpu);
      auto id = r.open(scene_settings("failing"));
      ASSERT_FALSE(id);
      EXPECT_NE(id.error().text.find(c.named), std::string::npos) << id.error().text;
      EXPECT_FALSE(r.has_windows());
      EXPECT_EQ(system->windows().size(), windows_before);
    }
    setenv("KOVA_TERMINAL_RENDERER", "software", 1);
    Runner<int> r(*system, scene);
    EXPECT_EQ(r.backend(), Backend::Software);
    auto id = r.open(scene_settings("software after the failure"));
    ASSERT_TRUE(id) << id.error().text;
    r.run_once(Instant{});
    EXPECT_EQ(r.stats(*id).presents, 1u);
    auto shown = system->capture(*id);
    ASSERT_TRUE(shown);
    auto reference = read_png(testing::scene_reference_path());
    ASSERT_TRUE(reference) << reference.error().text;
    EXPECT_LE(count_differing_pixels(*shown, *reference, 8), 40u);
  }
}

// A window shows a frame only when it changed: layers, background or size.
TEST_F(GpuWindowTest, OnlyChangedFramesAreShown) {
  WindowSettings s = scene_settings("shown");
  s.gpu = true;
  auto id = system->open_window(s);
  ASSERT_TRUE(id) << id.error().text;
  {
    auto gpu = GpuWindow::open(*id);
    ASSERT_TRUE(gpu) << gpu.error().text;
    Renderer r;
    UserInterface<int> ui(testing::kSceneSize);
    ui.rebuild(testing::scene_view<int>(), r);
    ui.draw(r, current_theme(), InheritedStyle{Color::hex(0xD1D4DC)}, Cursor::unavailable());
    const Viewport viewport{system->pixel_size(*id), 1};
    ASSERT_TRUE((*gpu)->present(viewport, Color::hex(0x131722), r.layers().active_layers()));
    EXPECT_FALSE((*gpu)->present(viewport, Color::hex(0x131722), r.layers().active_layers()));
    EXPECT_TRUE((*gpu)->present(viewport, Color::hex(0x1E222D), r.layers().active_layers()));
    const Color bg = substitute_color(Color::hex(0x1E222D));
    EXPECT_EQ((*gpu)->capture().rgba_at(2, 2), (std::array<uint8_t, 4>{uint8_t(std::lround(bg.r * 255)),
                                                                       uint8_t(std::lround(bg.g * 255)),
                                                                       uint8_t(std::lround(bg.b * 255)), 255}));
    EXPECT_TRUE((*gpu)->present(Viewport{{200, 100}, 1}, Color::hex(0x1E222D), r.layers().active_layers()));
    EXPECT_EQ((*gpu)->capture().width, 200);
    (*gpu)->invalidate();
    EXPECT_TRUE((*gpu)->present(Viewport{{200, 100}, 1}, Color::hex(0x1E222D), r.layers().active_layers()));
  }
  system->close_window(*id);
}

TEST_F(GpuWindowTest, AContextFactoryErrorReachesTheCaller) {
  WindowSettings s = scene_settings("factory");
  s.gpu = true;
  auto id = system->open_window(s);
  ASSERT_TRUE(id) << id.error().text;
  auto gpu = GpuWindow::open(*id, [](WindowId) -> Result<std::unique_ptr<GlContext>> {
    return fail("no context today", "لا سياق اليوم", ErrorKind::generic);
  });
  ASSERT_FALSE(gpu);
  EXPECT_EQ(gpu.error().text, "no context today");
  // A window not opened for GL gets no context either.
  auto plain = system->open_window(scene_settings("plain"));
  ASSERT_TRUE(plain);
  auto ctx = GlContext::for_window(*plain);
  ASSERT_FALSE(ctx);
  EXPECT_NE(ctx.error().text.find("not opened for OpenGL"), std::string::npos);
  system->close_window(*plain);
  system->close_window(*id);
}

TEST(RendererChoice, OnlySoftwareSelectsTheSoftwareRenderer) {
  struct Case {
    const char* value;  // null: not set
    Backend expected;
  };
  for (const Case c : {Case{nullptr, Backend::Gpu}, Case{"software", Backend::Software}, Case{"gpu", Backend::Gpu},
                       Case{"", Backend::Gpu}, Case{"Software ", Backend::Gpu}}) {
    if (c.value)
      setenv("KOVA_TERMINAL_RENDERER", c.value, 1);
    else
      unsetenv("KOVA_TERMINAL_RENDERER");
    EXPECT_EQ(backend_from_environment(), c.expected) << (c.value ? c.value : "(unset)");
  }
  unsetenv("KOVA_TERMINAL_RENDERER");
}

}  // namespace
}  // namespace kova::ui
