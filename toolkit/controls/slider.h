#pragma once
// Slider: a horizontal value slider set by dragging, Control-click to the
// default, Control-wheel and arrow keys. Generic over the value type (64-bit
// float, unsigned 8 and 16 bits).

#include <cmath>
#include <concepts>
#include <functional>
#include <limits>

#include "toolkit/controls/palette.h"
#include "toolkit/widget/widget.h"

namespace kova::ui {

enum class SliderStatus : uint8_t { Active, Hovered, Dragged };
struct SliderStyle {
  Color rail_before, rail_after;
  float rail_width = 4;
  Border rail_border;
  bool handle_circle = true;
  float handle_radius = 7;      // circle
  float handle_width = 8;       // rectangle
  float handle_corner = 0;      // rectangle
  Color handle_background;
  float handle_border_width = 0;
  Color handle_border_color = kTransparent;
};
using SliderClass = std::function<SliderStyle(const Theme&, SliderStatus)>;
SliderStyle default_slider_style(const Theme& theme, SliderStatus status);

struct SliderState {
  bool is_dragging = false;
  Modifiers modifiers;
};

struct SliderRange {
  double start = 0, end = 1;
  double step = 1;
  std::optional<double> shift_step;
};
// The value under a pointer x.
double slider_locate(const SliderRange& range, bool shift, const Rectangle& bounds, float x);
double slider_step_up(const SliderRange& range, bool shift, double v);
double slider_step_down(const SliderRange& range, bool shift, double v);
void slider_draw(Renderer& r, const SliderStyle& style, const Rectangle& bounds, const SliderRange& range, double v);

// A value from a double: integers truncate and refuse what their type cannot hold.
template <class T>
std::optional<T> slider_value_from(double d) {
  if constexpr (std::is_floating_point_v<T>) {
    return T(d);
  } else {
    if (!(d > -1.0) || !(d < double(std::numeric_limits<T>::max()) + 1.0)) return std::nullopt;
    return T(std::trunc(d));
  }
}

template <class Msg, class T>
class Slider final : public Widget<Msg> {
 public:
  Slider(T start, T end, T value, std::function<Msg(T)> on_change)
      : value_(value), on_change_(std::move(on_change)) {
    range_.start = double(start), range_.end = double(end);
  }

  KOVA_UI_SETTER(Slider, step, T, range_.step = double(v))
  KOVA_UI_SETTER(Slider, shift_step, T, range_.shift_step = double(v))
  KOVA_UI_SETTER(Slider, default_value, T, default_ = v)
  KOVA_UI_SETTER(Slider, on_release, Msg, on_release_ = std::move(v))
  KOVA_UI_SETTER(Slider, width, Length, width_ = v)
  KOVA_UI_SETTER(Slider, height, float, height_ = v)
  KOVA_UI_SETTER(Slider, style, SliderClass, class_ = std::move(v))

  Lengths size() const override { return {width_, Length::shrink()}; }
  LayoutBox layout(StateTree&, Renderer&, const Limits& limits) override {
    const Size s = limits.resolve(width_, Length::fixed(height_), {0, 0});
    return LayoutBox(s);
  }
  void draw(const StateTree& tree, Renderer& r, const Theme& theme, const InheritedStyle&, const LayoutBox& layout,
            const Cursor& cursor, const Rectangle&) const override {
    const auto& st = tree.state_as<SliderState>();
    const SliderStatus status = st.is_dragging ? SliderStatus::Dragged
                                : cursor.is_over(layout.bounds) ? SliderStatus::Hovered
                                                                : SliderStatus::Active;
    slider_draw(r, class_(theme, status), layout.bounds, range_, double(value_));
  }
  StateTag tag() const override { return tag_of<SliderState>(); }
  StatePtr state() const override { return make_state(SliderState{}); }
  EventStatus on_event(StateTree& tree, const Event& e, const LayoutBox& layout, const Cursor& cursor, Renderer&,
                       Clipboard&, WidgetShell<Msg>& shell, const Rectangle&) override {
    auto& st = tree.state_as<SliderState>();
    const Rectangle& b = layout.bounds;
    const bool shift = st.modifiers.shift();
    auto change = [&](double d) {
      auto v = slider_value_from<T>(d);
      if (!v) return;
      if constexpr (std::is_floating_point_v<T>) {
        if (std::fabs(double(*v) - double(value_)) <= std::ldexp(1.0, -52)) return;
      } else {
        if (*v == value_) return;
      }
      value_ = *v;
      shell.publish(on_change_(*v));
    };
    if (is_left_press(e) || std::holds_alternative<event::FingerPressed>(e)) {
      if (!cursor.is_over(b)) return EventStatus::Ignored;
      if (st.modifiers.control()) {
        if (default_) change(double(*default_));
      } else {
        change(slider_locate(range_, shift, b, cursor.position.x));
        st.is_dragging = true;
      }
      return EventStatus::Captured;
    }
    const auto* rel = std::get_if<event::ButtonReleased>(&e);
    if ((rel && rel->button == MouseButton::Left) || std::holds_alternative<event::FingerLifted>(e) ||
        std::holds_alternative<event::FingerLost>(e)) {
      if (!st.is_dragging) return EventStatus::Ignored;
      if (on_release_) shell.publish(*on_release_);
      st.is_dragging = false;
      return EventStatus::Captured;
    }
    if (std::holds_alternative<event::CursorMoved>(e) || std::holds_alternative<event::FingerMoved>(e)) {
      if (!st.is_dragging) return EventStatus::Ignored;
      if (cursor.available) change(slider_locate(range_, shift, b, cursor.position.x));
      return EventStatus::Captured;
    }
    if (auto* w = std::get_if<event::WheelScrolled>(&e)) {
      if (!st.modifiers.control() || !cursor.is_over(b)) return EventStatus::Ignored;
      const double v = double(value_);
      change(w->delta.y < 0 ? slider_step_down(range_, shift, v) : slider_step_up(range_, shift, v));
      return EventStatus::Captured;
    }
    if (auto* k = std::get_if<event::KeyPressed>(&e)) {
      st.modifiers = k->modifiers;
      if (!cursor.is_over(b)) return EventStatus::Ignored;
      if (k->key.named == NamedKey::ArrowUp) change(slider_step_up(range_, k->modifiers.shift(), double(value_)));
      if (k->key.named == NamedKey::ArrowDown) change(slider_step_down(range_, k->modifiers.shift(), double(value_)));
      return EventStatus::Captured;
    }
    if (auto* k = std::get_if<event::KeyReleased>(&e)) st.modifiers = k->modifiers;
    if (auto* m = std::get_if<event::ModifiersChanged>(&e)) st.modifiers = m->modifiers;
    return EventStatus::Ignored;
  }
  Interaction mouse_interaction(const StateTree& tree, const LayoutBox& layout, const Cursor& cursor,
                                const Rectangle&, const Renderer&) const override {
    if (tree.state_as<SliderState>().is_dragging) return Interaction::Grabbing;
    return cursor.is_over(layout.bounds) ? Interaction::Grab : Interaction::None;
  }

 private:
  SliderRange range_;
  T value_;
  std::optional<T> default_;
  std::function<Msg(T)> on_change_;
  std::optional<Msg> on_release_;
  Length width_ = Length::fill();
  float height_ = 16;
  SliderClass class_ = default_slider_style;
};

}  // namespace kova::ui
