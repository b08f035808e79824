#pragma once
// For view tests: the texts an element tree draws when laid out and drawn
// at `size`, in drawing order; the folder screenshots go to.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "toolkit/text/paragraph.h"
#include "toolkit/theme/theme.h"
#include "toolkit/widget/user_interface.h"

namespace kova::ui {

// $KOVA_SCREENSHOTS_DIR, else screenshots/ in the build folder; made when missing.
inline std::filesystem::path test_screenshots_dir() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  const char* env = std::getenv("KOVA_SCREENSHOTS_DIR");
  const std::filesystem::path dir = env ? std::filesystem::path(env) : exe.parent_path().parent_path() / "screenshots";
  std::filesystem::create_directories(dir, ec);
  return dir;
}

template <class Msg>
std::vector<std::string> drawn_texts(Element<Msg> element, Size size) {
  theme_for_look(Look{});
  Renderer r;
  UserInterface<Msg> pane(size);
  pane.rebuild(std::move(element), r);
  pane.draw(r, current_theme(), InheritedStyle{Color::rgb8(209, 212, 220)}, Cursor::unavailable());
  std::vector<std::string> out;
  for (const Layer& layer : r.layers().active_layers())
    for (const auto& entry : layer.text)
      for (const TextItem& item : entry.items())
        if (const auto* p = std::get_if<text_item::Paragraph>(&item))
          if (const auto b = p->buffer.lock(); b && !b->text.empty()) out.push_back(b->text);
  return out;
}

}  // namespace kova::ui
