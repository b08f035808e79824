#include <gtest/gtest.h>

#include <cstdlib>

#include "toolkit/soft/png_file.h"
#include "toolkit/soft/surface.h"
#include "toolkit/soft/test_scene.h"
#include "toolkit/theme/theme.h"
#include "toolkit/widget/user_interface.h"

namespace kova::ui {
namespace {

// Redraws the reference when KOVA_UPDATE_REFERENCE_IMAGES=1; otherwise compares.
TEST(Scene, MatchesTheReferenceImage) {
  theme_for_look(Look{});
  Renderer r;
  UserInterface<int> ui(testing::kSceneSize);
  ui.rebuild(testing::scene_view<int>(), r);
  ui.draw(r, current_theme(), InheritedStyle{Color::hex(0xD1D4DC)}, Cursor::unavailable());
  SoftRenderer soft;
  SoftSurface surface(int(testing::kSceneSize.width), int(testing::kSceneSize.height));
  surface.present(soft, Viewport{testing::kSceneSize, 1}, Color::hex(0x131722),
                  r.layers().active_layers());

  const auto path = testing::scene_reference_path();
  if (const char* u = std::getenv("KOVA_UPDATE_REFERENCE_IMAGES"); u && std::string(u) == "1") {
    ASSERT_TRUE(write_png(path, surface.buffer()));
    GTEST_SKIP() << "reference written to " << path;
  }
  auto reference = read_png(path);
  ASSERT_TRUE(reference) << reference.error().text << " " << path;
  const size_t differing = count_differing_pixels(surface.buffer(), *reference, 8);
  if (differing > 40)
    (void)write_png(std::filesystem::temp_directory_path() / "scene-actual.png", surface.buffer());
  EXPECT_LE(differing, 40u);
}

}  // namespace
}  // namespace kova::ui
