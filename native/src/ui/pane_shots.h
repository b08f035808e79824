#pragma once
// For screenshot tests: draws a view headless into a PNG under the build
// folder's screenshots/ (or $KOVA_SCREENSHOTS_DIR), for looking at by eye.
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "toolkit/soft/png_file.h"
#include "toolkit/soft/soft_renderer.h"
#include "toolkit/soft/surface.h"
#include "toolkit/theme/theme.h"
#include "toolkit/widget/user_interface.h"

namespace kova::ui {

inline std::filesystem::path screenshots_dir() {
  if (const char* dir = std::getenv("KOVA_SCREENSHOTS_DIR")) return dir;
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::temp_directory_path() / "screenshots" : exe.parent_path().parent_path() / "screenshots";
}

// Lays `view` out at `size` under the current theme, draws it on the app's
// background and writes screenshots_dir()/name; false when it cannot.
template <class Msg>
bool write_view_shot(Element<Msg> view, Size size, std::string_view name) {
  const std::filesystem::path dir = screenshots_dir();
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  Renderer r;
  UserInterface<Msg> pane(size);
  pane.rebuild(std::move(view), r);
  pane.draw(r, current_theme(), InheritedStyle{Color::rgb8(209, 212, 220)}, Cursor::unavailable());
  SoftRenderer soft;
  SoftSurface surface(int(size.width), int(size.height));
  surface.present(soft, Viewport{size, 1}, Color::rgb8(19, 23, 34), r.layers().active_layers());
  return write_png(dir / std::string(name), surface.buffer()).has_value();
}

}  // namespace kova::ui
