#pragma once
// Tests of the workspace's cards: lays a pane element out, draws it into the
// recording renderer and reads back the drawn texts, or presses one.
#include <optional>
#include <string>
#include <vector>

#include "native/src/tool/tool.h"
#include "toolkit/text/paragraph.h"
#include "toolkit/theme/theme.h"
#include "toolkit/widget/user_interface.h"

namespace kova::tools::realtime_gex::testing_support {

struct DrawnPaneText {
  std::string text;
  ui::Color color;
  float size = 0;
  ui::Rectangle box;
};

struct PaneDriver {
  ui::Renderer r;
  ui::UserInterface<PaneMsg> ui;
  ui::MemoryClipboard clip;
  PaneDriver(ToolElement view, ui::Size size) : ui(size) {
    ui.rebuild(std::move(view), r);
    ui.draw(r, ui::current_theme(), ui::InheritedStyle{ui::Color::rgb8(209, 212, 220)}, ui::Cursor::unavailable());
  }
  std::vector<DrawnPaneText> texts() const {
    std::vector<DrawnPaneText> out;
    for (const ui::Layer& layer : r.layers().active_layers())
      for (const auto& entry : layer.text)
        for (const ui::TextItem& item : entry.items()) {
          if (const auto* p = std::get_if<ui::text_item::Paragraph>(&item)) {
            const auto buffer = p->buffer.lock();
            if (!buffer || buffer->text.empty()) continue;
            const float w = p->min_bounds.width, h = p->min_bounds.height;
            const float left = p->position.x - (p->horizontal == ui::Horizontal::Center ? w / 2
                                                : p->horizontal == ui::Horizontal::Right ? w : 0);
            const float top = p->position.y - (p->vertical == ui::Vertical::Center ? h / 2
                                               : p->vertical == ui::Vertical::Bottom ? h : 0);
            out.push_back({buffer->text, p->color, p->size, {left, top, w, h}});
          } else if (const auto* c = std::get_if<ui::text_item::Cached>(&item)) {
            out.push_back({c->content, c->color, c->size, c->bounds});
          }
        }
    return out;
  }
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
