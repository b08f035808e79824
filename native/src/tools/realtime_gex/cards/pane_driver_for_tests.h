#pragma once
// Tests of the workspace's cards: lays a pane element out, draws it into the
// recording renderer and reads back the drawn texts, or presses one.
#include <optional>
#include <string>
#include <vector>

#include "native/src/tool/tool.h"
#include "native/src/ui/drawn_texts.h"
#include "toolkit/text/paragraph.h"
#include "toolkit/theme/theme.h"
#include "toolkit/widget/user_interface.h"

namespace kova::tools::realtime_gex::testing_support {

using DrawnPaneText = ui::DrawnText;

struct PaneDriver {
  ui::Renderer r;
  ui::UserInterface<PaneMsg> ui;
  ui::MemoryClipboard clip;
  PaneDriver(ToolElement view, ui::Size size) : ui(size) {
    ui.rebuild(std::move(view), r);
    ui.draw(r, ui::current_theme(), ui::InheritedStyle{ui::Color::rgb8(209, 212, 220)}, ui::Cursor::unavailable());
  }
  std::vector<DrawnPaneText> texts() const { return ui::recorded_texts(r); }
  std::vector<std::string> strings() const {
    std::vector<std::string> out;
    for (const auto& t : texts()) out.push_back(t.text);
    return out;
  }
  std::optional<DrawnPaneText> text(std::string_view text) const {
    for (DrawnPaneText& t : texts())
      if (t.text == text) return t;
    return std::nullopt;
  }
  std::optional<ui::Rectangle> bounds_of(const std::string& id) {
    ui::FindBounds find(id);
    ui.operate(r, find);
    return find.found();
  }
  std::vector<PaneMsg> click(ui::Point p) {
    std::vector<PaneMsg> out;
    const std::vector<ui::Event> events = {ui::event::CursorMoved{p}, ui::event::ButtonPressed{ui::MouseButton::Left},
                                           ui::event::ButtonReleased{ui::MouseButton::Left}};
    ui.update(events, ui::Cursor::unavailable(), r, clip, out);
    return out;
  }
  std::vector<PaneMsg> click_text(std::string_view text) {
    const std::optional<DrawnPaneText> t = this->text(text);
    if (!t) return {};
    return click(t->box.center());
  }
};

}  // namespace kova::tools::realtime_gex::testing_support
