#pragma once
// MouseArea: turns what the pointer does over one content into messages
// (presses, releases, wheel, enter, move, exit) and can set the cursor shape.
// Adds nothing to layout or drawing.

#include <functional>

#include "toolkit/controls/content_wrapper.h"

namespace kova::ui {

struct MouseAreaState {
  bool is_hovered = false;
  Rectangle bounds;
  std::optional<Point> cursor_position;
};

template <class Msg>
class MouseArea final : public ContentWrapper<Msg> {
 public:
  explicit MouseArea(Element<Msg> content) : ContentWrapper<Msg>(std::move(content)) {}

  KOVA_UI_SETTER(MouseArea, on_press, Msg, on_press_ = std::move(v))
  KOVA_UI_SETTER(MouseArea, on_release, Msg, on_release_ = std::move(v))
  KOVA_UI_SETTER(MouseArea, on_right_press, Msg, on_right_press_ = std::move(v))
  KOVA_UI_SETTER(MouseArea, on_right_release, Msg, on_right_release_ = std::move(v))
  KOVA_UI_SETTER(MouseArea, on_middle_press, Msg, on_middle_press_ = std::move(v))
  KOVA_UI_SETTER(MouseArea, on_middle_release, Msg, on_middle_release_ = std::move(v))
  KOVA_UI_SETTER(MouseArea, on_enter, Msg, on_enter_ = std::move(v))
  KOVA_UI_SETTER(MouseArea, on_exit, Msg, on_exit_ = std::move(v))
  KOVA_UI_SETTER(MouseArea, on_scroll, std::function<Msg(ScrollDelta)>, on_scroll_ = std::move(v))
  KOVA_UI_SETTER(MouseArea, on_move, std::function<Msg(Point)>, on_move_ = std::move(v))
  KOVA_UI_SETTER(MouseArea, interaction, Interaction, interaction_ = v)

  StateTag tag() const override { return tag_of<MouseAreaState>(); }
  StatePtr state() const override { return make_state(MouseAreaState{}); }
  EventStatus on_event(StateTree& tree, const Event& event, const LayoutBox& layout, const Cursor& cursor,
                       Renderer& renderer, Clipboard& clipboard, WidgetShell<Msg>& shell,
                       const Rectangle& viewport) override {
    if (ContentWrapper<Msg>::on_event(tree, event, layout, cursor, renderer, clipboard, shell, viewport) ==
        EventStatus::Captured)
      return EventStatus::Captured;
    auto& st = tree.state_as<MouseAreaState>();
    const Rectangle& b = layout.bounds;
    std::optional<Point> position;
    if (cursor.available) position = cursor.position;
    if (position != st.cursor_position || !(b == st.bounds)) {
      const bool was = st.is_hovered;
      st.is_hovered = cursor.is_over(b);
      st.cursor_position = position;
      st.bounds = b;
      if (on_enter_ && st.is_hovered && !was)
        shell.publish(*on_enter_);
      else if (on_move_ && st.is_hovered)
        shell.publish(on_move_(Point{cursor.position.x - b.x, cursor.position.y - b.y}));
      else if (on_exit_ && !st.is_hovered && was)
        shell.publish(*on_exit_);
    }
    if (!cursor.is_over(b)) return EventStatus::Ignored;
    auto fire = [&](const std::optional<Msg>& m) {
      shell.publish(*m);
      return EventStatus::Captured;
    };
    const bool finger_press = std::holds_alternative<event::FingerPressed>(event);
    const bool finger_lift = std::holds_alternative<event::FingerLifted>(event);
    const auto* p = std::get_if<event::ButtonPressed>(&event);
    const auto* r = std::get_if<event::ButtonReleased>(&event);
    if (on_press_ && ((p && p->button == MouseButton::Left) || finger_press)) return fire(on_press_);
    if (on_release_ && ((r && r->button == MouseButton::Left) || finger_lift)) return fire(on_release_);
    if (on_right_press_ && p && p->button == MouseButton::Right) return fire(on_right_press_);
    if (on_right_release_ && r && r->button == MouseButton::Right) return fire(on_right_release_);
    if (on_middle_press_ && p && p->button == MouseButton::Middle) return fire(on_middle_press_);
    if (on_middle_release_ && r && r->button == MouseButton::Middle) return fire(on_middle_release_);
    if (on_scroll_)
      if (auto* w = std::get_if<event::WheelScrolled>(&event)) {
        shell.publish(on_scroll_(w->delta));
        return EventStatus::Captured;
      }
    return EventStatus::Ignored;
  }
  Interaction mouse_interaction(const StateTree& tree, const LayoutBox& layout, const Cursor& cursor,
                                const Rectangle& viewport, const Renderer& renderer) const override {
    const Interaction inner = ContentWrapper<Msg>::mouse_interaction(tree, layout, cursor, viewport, renderer);
    if (inner == Interaction::None && interaction_ && cursor.is_over(layout.bounds)) return *interaction_;
    return inner;
  }

 private:
  std::optional<Msg> on_press_, on_release_, on_right_press_, on_right_release_, on_middle_press_,
      on_middle_release_, on_enter_, on_exit_;
  std::function<Msg(ScrollDelta)> on_scroll_;
  std::function<Msg(Point)> on_move_;
  std::optional<Interaction> interaction_;
};

template <class Msg>
MouseArea<Msg> mouse_area(Element<Msg> content) {
  return MouseArea<Msg>(std::move(content));
}

}  // namespace kova::ui
