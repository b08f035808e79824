#pragma once
// Fixtures of the shell tests and the view benchmark: the default desk, a
// signed-out window, and drawing a view headless into pixels.
#include <array>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "native/src/shell/shell_view.h"
#include "toolkit/soft/png_file.h"
#include "native/src/ui/drawn_texts.h"
#include "toolkit/text/paragraph.h"
#include "toolkit/soft/soft_renderer.h"
#include "toolkit/soft/surface.h"
#include "toolkit/theme/theme.h"
#include "toolkit/widget/user_interface.h"

namespace kova::shell_testing {

// One window of 1360 x 860 holding gamma-levels (SPX), net-drift (SPX),
// market-climate and news-feed in splits of 0.58, 0.5 and 0.34.
inline ShellWindow default_desk_window() {
  ShellWindow w;
  w.width = 1360;
  w.height = 860;
  using N = ui::PaneNode;
  using A = ui::SplitAxis;
  w.layout = N::split(ui::SplitId{1}, A::Vertical, 0.58f,
                      N::split(ui::SplitId{2}, A::Horizontal, 0.5f, N::leaf(ui::PaneId{1}), N::leaf(ui::PaneId{2})),
                      N::split(ui::SplitId{3}, A::Horizontal, 0.34f, N::leaf(ui::PaneId{3}), N::leaf(ui::PaneId{4})));
  const std::pair<const char*, const char*> panes[] = {
      {"gamma-levels", "SPX"}, {"net-drift", "SPX"}, {"market-climate", ""}, {"news-feed", ""}};
  ShellPaneId id = 1;
  for (const auto& [tool, symbol] : panes) {
    ShellPane p;
    p.tool = tool_by_id(tool);
    p.symbol = symbol;
    w.panes[id++] = std::move(p);
  }
  w.focused = 1;
  return w;
}

inline ShellState desk_state(bool arabic) {
  ShellState s;
  s.lang = lang_from_arabic(arabic);
  s.signed_in = true;
  s.notice_accepted = true;
  s.windows[1] = default_desk_window();
  return s;
}

// Lays the view out in a window of `size` and draws it into pixels under
// `look` (the view should be built under the same look).
inline ui::PixelBuffer draw_view(ShellElement view, ui::Size size, const ui::Look& look = {}) {
  ui::theme_for_look(look);
  ui::Renderer r;
  ui::UserInterface<ShellMsg> ui(size);
  ui.rebuild(std::move(view), r);
  ui.draw(r, ui::current_theme(), ui::InheritedStyle{ui::Color::rgb8(209, 212, 220)},
          ui::Cursor::unavailable());
  ui::SoftRenderer soft;
  ui::SoftSurface surface(int(size.width), int(size.height));
  surface.present(soft, ui::Viewport{size, 1}, ui::Color::rgb8(19, 23, 34),
                  r.layers().active_layers());
  return surface.buffer();
}

// Where window tests save their pictures: $KOVA_SCREENSHOTS_DIR, else the
// build folder's screenshots/ (beside the test program's folder).
inline std::filesystem::path screenshots_dir() {
  if (const char* dir = std::getenv("KOVA_SCREENSHOTS_DIR")) return dir;
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::temp_directory_path() / "screenshots"
            : exe.parent_path().parent_path() / "screenshots";
}

// Whether a drawn pixel is the skin's colour for a baseline one.
inline bool near_colour(std::array<uint8_t, 4> px, ui::Color baseline, int tolerance) {
  const ui::Color c = ui::substitute_color(baseline);
  const int want[] = {int(c.r * 255 + 0.5f), int(c.g * 255 + 0.5f), int(c.b * 255 + 0.5f)};
  for (int i = 0; i < 3; ++i)
    if (std::abs(int(px[i]) - want[i]) > tolerance) return false;
  return true;
}

// A copy of the first message of kind T (the list is often a temporary).
template <class T>
std::optional<T> first_msg(const std::vector<ShellMsg>& msgs) {
  for (const ShellMsg& m : msgs)
    if (auto* t = std::get_if<T>(&m)) return *t;
  return std::nullopt;
}

// One text as drawn: its content, colour, font size and box (window coordinates).
using DrawnText = ui::DrawnText;

// Lays a view out in a window of `size`, draws it and feeds it events; what
// the element-tree tests read and press.
struct ViewDriver {
  ui::Renderer r;
  ui::UserInterface<ShellMsg> ui;
  ui::MemoryClipboard clip;
  ViewDriver(ShellElement view, ui::Size size) : ui(size) {
    ui.rebuild(std::move(view), r);
    ui.draw(r, ui::current_theme(), ui::InheritedStyle{ui::Color::rgb8(209, 212, 220)},
            ui::Cursor::unavailable());
  }
  std::vector<DrawnText> texts() const { return ui::recorded_texts(r); }
  // The first drawn text equal to `text`; none when it is not drawn.
  std::optional<DrawnText> text(std::string_view text) const {
    for (DrawnText& t : texts())
      if (t.text == text) return t;
    return std::nullopt;
  }
  std::optional<ui::Rectangle> bounds_of(const std::string& id) {
    ui::FindBounds find(id);
    ui.operate(r, find);
    return find.found();
  }
  std::vector<ShellMsg> send(std::vector<ui::Event> events) {
    std::vector<ShellMsg> out;
    ui.update(events, ui::Cursor::unavailable(), r, clip, out);
    return out;
  }
  std::vector<ShellMsg> click(ui::Point p) {
    return send({ui::event::CursorMoved{p}, ui::event::ButtonPressed{ui::MouseButton::Left},
                 ui::event::ButtonReleased{ui::MouseButton::Left}});
  }
  // Clicks the middle of the first drawn text equal to `text`.
  std::vector<ShellMsg> click_text(std::string_view text) {
    const std::optional<DrawnText> t = this->text(text);
    if (!t) return {};
    return click(t->box.center());
  }
};

}  // namespace kova::shell_testing
