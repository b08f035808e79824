#pragma once
// Canvas: a leaf widget that owns one program, lets it draw geometry inside
// its bounds and react to mouse, touch and keyboard input. The program's
// State lives in the retained tree between frames.

#include <optional>
#include <utility>

#include "toolkit/canvas/frame.h"
#include "toolkit/widget/widget.h"

namespace kova::ui {

// Mouse, touch and keyboard events reach programs; window events never do.
bool is_canvas_event(const Event& e);

// A program's defaults: ignore every event, keep the default pointer.
// Programs derive from it and define `draw` (and `update`,
// `mouse_interaction` when they need them).
template <class Msg, class S = std::monostate>
struct CanvasProgram {
  using State = S;
  std::pair<EventStatus, std::optional<Msg>> update(State&, const Event&, const Rectangle&, const Cursor&) const {
    return {EventStatus::Ignored, std::nullopt};
  }
  Interaction mouse_interaction(const State&, const Rectangle&, const Cursor&) const { return Interaction::None; }
};

// The retained wrapper of a program's state, tagged per program type.
template <class P>
struct CanvasStateOf {
  typename P::State value{};
};

template <class Msg, class P>
class Canvas final : public Widget<Msg> {
 public:
  explicit Canvas(P program) : program_(std::move(program)) {}

  KOVA_UI_SETTER(Canvas, width, Length, width_ = v)
  KOVA_UI_SETTER(Canvas, height, Length, height_ = v)

  Lengths size() const override { return {width_, height_}; }
  LayoutBox layout(StateTree&, Renderer&, const Limits& limits) override {
    return LayoutBox(limits.resolve(width_, height_, {0, 0}));
  }
  void draw(const StateTree& tree, Renderer& r, const Theme& theme, const InheritedStyle&, const LayoutBox& layout,
            const Cursor& cursor, const Rectangle&) const override {
    const Rectangle& b = layout.bounds;
    if (b.width < 1 || b.height < 1) return;
    r.with_translation({b.x, b.y}, [&](Renderer& rr) {
      for (const Geometry& g : program_.draw(tree.state_as<CanvasStateOf<P>>().value, rr, theme, b, cursor))
        draw_geometry(rr, g);
    });
  }
  StateTag tag() const override { return tag_of<CanvasStateOf<P>>(); }
  StatePtr state() const override { return make_state(CanvasStateOf<P>{}); }
  EventStatus on_event(StateTree& tree, const Event& e, const LayoutBox& layout, const Cursor& cursor, Renderer&,
                       Clipboard&, WidgetShell<Msg>& shell, const Rectangle&) override {
    if (!is_canvas_event(e)) return EventStatus::Ignored;
    auto [status, message] = program_.update(tree.state_as<CanvasStateOf<P>>().value, e, layout.bounds, cursor);
    if (message) shell.publish(std::move(*message));
    return status;
  }
  Interaction mouse_interaction(const StateTree& tree, const LayoutBox& layout, const Cursor& cursor,
                                const Rectangle&, const Renderer&) const override {
    return program_.mouse_interaction(tree.state_as<CanvasStateOf<P>>().value, layout.bounds, cursor);
  }

  const P& program() const { return program_; }

 private:
  P program_;
  Length width_ = Length::fixed(100), height_ = Length::fixed(100);
};

template <class Msg, class P>
Canvas<Msg, P> canvas(P program) {
  return Canvas<Msg, P>(std::move(program));
}

}  // namespace kova::ui
