// A software start never goes through the OpenGL driver: the window keeps its
// plain surface (no texture behind it, no window re-created for GL) and no GL
// library is mapped into the process. It needs a process of its own: any GL
// test before it in the same process would have loaded the driver already.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "toolkit/window/window_system.h"

namespace kova::ui {
namespace {

// The GL libraries and drivers mapped into this process, by file name.
std::vector<std::string> mapped_gl_libraries() {
  std::ifstream maps("/proc/self/maps");
  std::vector<std::string> found;
  for (std::string line; std::getline(maps, line);) {
    const size_t slash = line.rfind('/');
    if (slash == std::string::npos) continue;
    const std::string file = line.substr(slash + 1);
    const bool gl = file.starts_with("libGL") || file.starts_with("libEGL") ||
                    file.starts_with("libOpenGL") || file.starts_with("libgallium") ||
                    file.find("_dri.so") != std::string::npos;
    if (gl && (found.empty() || found.back() != file)) found.push_back(file);
  }
  return found;
}

TEST(SoftwareStartIsolated, ShowsFramesWithoutTheGlDriver) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  ASSERT_EQ(mapped_gl_libraries(), std::vector<std::string>{}) << "loaded before the start";
  auto system = WindowSystem::create();
  ASSERT_TRUE(system) << system.error().text;
  auto id = (*system)->open_window(WindowSettings{"software start", {320, 200}});
  ASSERT_TRUE(id) << id.error().text;
  PixelBuffer frame;
  frame.resize(320, 200);
  for (int i = 0; i < 3; ++i) {
    std::fill(frame.pixels.begin(), frame.pixels.end(), 0xFF204060u + uint32_t(i));
    (*system)->present(*id, frame);
    (void)(*system)->poll_events();
  }
  // The window was never turned into a GL window behind our back.
  SDL_Window* w = SDL_GetWindowFromID(*id);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(SDL_GetWindowFlags(w) & SDL_WINDOW_OPENGL, 0u);
  const auto shown = (*system)->capture(*id);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->pixels[0] | 0xFF000000u, 0xFF204062u);
  EXPECT_EQ(mapped_gl_libraries(), std::vector<std::string>{});
}

}  // namespace
}  // namespace kova::ui
