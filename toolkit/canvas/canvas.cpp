#include "toolkit/canvas/canvas.h"

namespace kova::ui {

bool is_canvas_event(const Event& e) {
  return std::visit(
      [](const auto& ev) {
        using T = std::decay_t<decltype(ev)>;
        return std::is_same_v<T, event::KeyPressed> || std::is_same_v<T, event::KeyReleased> ||
               std::is_same_v<T, event::ModifiersChanged> || std::is_same_v<T, event::TextCommitted> ||
               std::is_same_v<T, event::CursorMoved> || std::is_same_v<T, event::CursorEntered> ||
               std::is_same_v<T, event::CursorLeft> || std::is_same_v<T, event::ButtonPressed> ||
               std::is_same_v<T, event::ButtonReleased> || std::is_same_v<T, event::WheelScrolled> ||
               std::is_same_v<T, event::FingerPressed> || std::is_same_v<T, event::FingerMoved> ||
               std::is_same_v<T, event::FingerLifted> || std::is_same_v<T, event::FingerLost>;
      },
      e);
}

}  // namespace kova::ui
