#pragma once
// For view tests and benchmarks: lays a view out, draws it into the
// recorded layers and lists every text drawn, with its colour, size and box.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/text/paragraph.h"
#include "toolkit/theme/theme.h"
#include "toolkit/widget/user_interface.h"

namespace kova::ui {

struct DrawnText {
  std::string text;
  Color color;
  float size = 0;
  Rectangle box;
};

inline std::vector<DrawnText> recorded_texts(const Renderer& r) {
  std::vector<DrawnText> out;
  for (const Layer& layer : r.layers().active_layers())
    for (const auto& entry : layer.text)
      for (const TextItem& item : entry.items()) {
        if (const auto* p = std::get_if<text_item::Paragraph>(&item)) {
          const auto buffer = p->buffer.lock();
          if (!buffer || buffer->text.empty()) continue;
          const float w = p->min_bounds.width, h = p->min_bounds.height;
          const float left = p->position.x - (p->horizontal == Horizontal::Center ? w / 2
                                              : p->horizontal == Horizontal::Right ? w
                                                                                   : 0);
          const float top = p->position.y - (p->vertical == Vertical::Center ? h / 2
                                             : p->vertical == Vertical::Bottom ? h
                                                                               : 0);
          out.push_back({buffer->text, p->color, p->size, {left, top, w, h}});
        } else if (const auto* c = std::get_if<text_item::Cached>(&item)) {
          out.push_back({c->content, c->color, c->size, c->bounds});
        }
      }
  return out;
}

// The texts as lines, top to bottom: texts whose tops lie within 3 pixels
// form one line, left to right, joined by " | ".
inline std::vector<std::string> text_lines(std::vector<DrawnText> texts) {
  std::stable_sort(texts.begin(), texts.end(), [](const DrawnText& a, const DrawnText& b) { return a.box.y < b.box.y; });
  std::vector<std::vector<const DrawnText*>> rows;
  float top = -1e9f;
  for (const DrawnText& d : texts) {
    if (rows.empty() || d.box.y - top > 3) {
      rows.emplace_back();
      top = d.box.y;
    }
    rows.back().push_back(&d);
  }
  std::vector<std::string> out;
  for (std::vector<const DrawnText*>& row : rows) {
    std::stable_sort(row.begin(), row.end(), [](const DrawnText* a, const DrawnText* b) { return a->box.x < b->box.x; });
    std::string line;
    for (const DrawnText* d : row) line += (line.empty() ? "" : " | ") + d->text;
    out.push_back(std::move(line));
  }
  return out;
}

// A view drawn once in a window of `size` under the current theme.
template <class Msg>
struct DrawnView {
  Renderer r;
  UserInterface<Msg> ui;
  DrawnView(Element<Msg> view, Size size) : ui(size) {
    ui.rebuild(std::move(view), r);
    ui.draw(r, current_theme(), InheritedStyle{Color::rgb8(209, 212, 220)}, Cursor::unavailable());
  }
  std::vector<DrawnText> texts() const { return recorded_texts(r); }
  // The messages of a left click at `p`.
  std::vector<Msg> click(Point p) {
    MemoryClipboard clipboard;
    std::vector<Msg> out;
    const Event events[] = {event::CursorMoved{p}, event::ButtonPressed{MouseButton::Left},
                            event::ButtonReleased{MouseButton::Left}};
    ui.update(events, Cursor::at(p), r, clipboard, out);
    return out;
  }
  std::vector<std::string> lines() const { return text_lines(texts()); }
  // Moves the pointer to `p` and draws again (hover states and tooltips).
  void hover(Point p) {
    MemoryClipboard clipboard;
    std::vector<Msg> out;
    const Event events[] = {event::CursorMoved{p}};
    ui.update(events, Cursor::at(p), r, clipboard, out);
    ui.draw(r, current_theme(), InheritedStyle{Color::rgb8(209, 212, 220)}, Cursor::at(p));
  }
  // The first drawn text equal to `text`.
  std::optional<DrawnText> text(std::string_view text) const {
    for (DrawnText& t : texts())
      if (t.text == text) return t;
    return std::nullopt;
  }
};

}  // namespace kova::ui
