#pragma once
// For the controls' tests: one user interface driven by scripted events.

#include <string>
#include <variant>
#include <vector>

#include "toolkit/widget/user_interface.h"
#include "toolkit/widget/widget.h"

namespace kova::ui {

struct Harness {
  Renderer r;
  MemoryClipboard cb;
  UserInterface<std::string> ui{{400, 300}};
  Cursor cursor = Cursor::unavailable();
  std::vector<std::string> out;

  EventStatus send(const Event& e) {
    if (auto* m = std::get_if<event::CursorMoved>(&e)) cursor = Cursor::at(m->position);
    const Event events[] = {e};
    return ui.update(events, cursor, r, cb, out).statuses.at(0);
  }
  EventStatus move(float x, float y) { return send(event::CursorMoved{{x, y}}); }
  EventStatus press() { return send(event::ButtonPressed{MouseButton::Left}); }
  EventStatus release() { return send(event::ButtonReleased{MouseButton::Left}); }
};

}  // namespace kova::ui
