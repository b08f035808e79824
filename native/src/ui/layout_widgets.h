#pragma once
// Small layout widgets of the terminal: Clip (a child cut to its own bounds),
// SplitByWidth (side by side when there is room, stacked otherwise),
// ResponsiveSwitch (a wide or a narrow variant by the width offered), and the
// meter bar gauge drawn on a canvas.

#include <optional>

#include "toolkit/canvas/canvas.h"
#include "toolkit/widget/widget.h"

namespace kova::ui {

// The clip's size on one axis from the child's length.
float clip_axis(Length l, float child, float lo, float hi);

template <class Msg>
class Clip final : public Widget<Msg> {
 public:
  explicit Clip(Element<Msg> child) : child_(std::move(child)) {}

  Lengths size() const override { return child_->size(); }
  Lengths size_hint() const override { return child_->size_hint(); }
  LayoutBox layout(StateTree& tree, Renderer& r, const Limits& limits) override {
    LayoutBox c = child_->layout(tree, r, limits);
    const Lengths l = child_->size();
    const Size s{clip_axis(l.width, c.bounds.width, limits.min.width, limits.max.width),
                 clip_axis(l.height, c.bounds.height, limits.min.height, limits.max.height)};
    c.move_to({0, 0});
    return LayoutBox(s, {std::move(c)});
  }
  void draw(const StateTree& tree, Renderer& r, const Theme& theme, const InheritedStyle& style,
            const LayoutBox& layout, const Cursor& cursor, const Rectangle& viewport) const override {
    auto visible = layout.bounds.intersection(viewport);
    if (!visible) return;
    const Cursor c = cursor.is_over(*visible) ? cursor : Cursor::unavailable();
    r.with_layer(*visible, [&](Renderer& rr) { child_->draw(tree, rr, theme, style, layout.children[0], c, *visible); });
  }
  StateTag tag() const override { return child_->tag(); }
  StatePtr state() const override { return child_->state(); }
  std::vector<StateTree> children() const override { return child_->children(); }
  void diff(StateTree& tree) const override { child_->diff(tree); }
  void operate(StateTree& tree, const LayoutBox& layout, Renderer& r, Operation& op) override {
    child_->operate(tree, layout.children[0], r, op);
  }
  EventStatus on_event(StateTree& tree, const Event& e, const LayoutBox& layout, const Cursor& cursor, Renderer& r,
                       Clipboard& cb, WidgetShell<Msg>& shell, const Rectangle& viewport) override {
    auto visible = layout.bounds.intersection(viewport);
    const bool inside = visible && cursor.is_over(*visible);
    if (!inside) {
      const bool blocked = is_wheel(e) || std::holds_alternative<event::ButtonPressed>(e) ||
                           std::holds_alternative<event::FingerPressed>(e) ||
                           std::holds_alternative<event::FingerMoved>(e) ||
                           std::holds_alternative<event::FingerLifted>(e) || std::holds_alternative<event::FingerLost>(e);
      if (blocked) return EventStatus::Ignored;
      return child_->on_event(tree, e, layout.children[0], Cursor::unavailable(), r, cb, shell, viewport);
    }
    return child_->on_event(tree, e, layout.children[0], cursor, r, cb, shell, viewport);
  }
  Interaction mouse_interaction(const StateTree& tree, const LayoutBox& layout, const Cursor& cursor,
                                const Rectangle& viewport, const Renderer& r) const override {
    auto visible = layout.bounds.intersection(viewport);
    if (!visible || !cursor.is_over(*visible)) return Interaction::None;
    return child_->mouse_interaction(tree, layout.children[0], cursor, *visible, r);
  }
  std::optional<OverlayElement<Msg>> overlay(StateTree& tree, const LayoutBox& layout, Renderer& r,
                                             Vector translation) override {
    return child_->overlay(tree, layout.children[0], r, translation);
  }

 private:
  Element<Msg> child_;
};

struct SplitBoxes {
  Size size;
  Rectangle first, second;
};
SplitBoxes split_by_width_boxes(const Limits& limits, float threshold, float ratio, float gap);

template <class Msg>
class SplitByWidth final : public Widget<Msg> {
 public:
  SplitByWidth(Element<Msg> first, Element<Msg> second, float threshold, float ratio, float gap)
      : threshold_(threshold), ratio_(ratio), gap_(gap) {
    children_.push_back(std::move(first));
    children_.push_back(std::move(second));
  }
  Lengths size() const override { return {Length::fill(), Length::fill()}; }
  LayoutBox layout(StateTree& tree, Renderer& r, const Limits& limits) override {
    const SplitBoxes s = split_by_width_boxes(limits, threshold_, ratio_, gap_);
    std::vector<LayoutBox> boxes;
    const Rectangle* rects[] = {&s.first, &s.second};
    for (size_t i = 0; i < 2; ++i) {
      LayoutBox b = children_[i]->layout(tree.children[i], r, Limits{{0, 0}, rects[i]->size()});
      b.move_to(rects[i]->position());
      boxes.push_back(std::move(b));
    }
    return LayoutBox(s.size, std::move(boxes));
  }
  void draw(const StateTree& tree, Renderer& r, const Theme& theme, const InheritedStyle& style,
            const LayoutBox& layout, const Cursor& cursor, const Rectangle& viewport) const override {
    for (size_t i = 0; i < 2; ++i)
      children_[i]->draw(tree.children[i], r, theme, style, layout.children[i], cursor, viewport);
  }
  std::vector<StateTree> children() const override { return build_children<Msg>(children_); }
  void diff(StateTree& tree) const override { tree.diff_children<Msg>(children_); }
  void operate(StateTree& tree, const LayoutBox& layout, Renderer& r, Operation& op) override {
    for (size_t i = 0; i < 2; ++i) children_[i]->operate(tree.children[i], layout.children[i], r, op);
  }
  EventStatus on_event(StateTree& tree, const Event& e, const LayoutBox& layout, const Cursor& cursor, Renderer& r,
                       Clipboard& cb, WidgetShell<Msg>& shell, const Rectangle& viewport) override {
    EventStatus s = EventStatus::Ignored;
    for (size_t i = 0; i < 2; ++i)
      s = merge(s, children_[i]->on_event(tree.children[i], e, layout.children[i], cursor, r, cb, shell, viewport));
    return s;
  }
  Interaction mouse_interaction(const StateTree& tree, const LayoutBox& layout, const Cursor& cursor,
                                const Rectangle& viewport, const Renderer& r) const override {
    return combine(children_[0]->mouse_interaction(tree.children[0], layout.children[0], cursor, viewport, r),
                   children_[1]->mouse_interaction(tree.children[1], layout.children[1], cursor, viewport, r));
  }

 private:
  std::vector<Element<Msg>> children_;
  float threshold_, ratio_, gap_;
};

struct SwitchIndex {
  size_t shown = 0;  // 0 wide, 1 narrow
};

template <class Msg>
class ResponsiveSwitch final : public Widget<Msg> {
 public:
  ResponsiveSwitch(Element<Msg> wide, Element<Msg> narrow, float threshold) : threshold_(threshold) {
    children_.push_back(std::move(wide));
    children_.push_back(std::move(narrow));
  }
  Lengths size() const override { return {Length::fill(), Length::fill()}; }
  LayoutBox layout(StateTree& tree, Renderer& r, const Limits& limits) override {
    auto& idx = tree.state_as<SwitchIndex>().shown;
    idx = limits.max.width >= threshold_ ? 0 : 1;
    if (idx >= children_.size()) return LayoutBox(limits.max);
    return children_[idx]->layout(tree.children[idx], r, limits);
  }
  void draw(const StateTree& tree, Renderer& r, const Theme& theme, const InheritedStyle& style,
            const LayoutBox& layout, const Cursor& cursor, const Rectangle& viewport) const override {
    const size_t i = tree.state_as<SwitchIndex>().shown;
    if (i < children_.size()) children_[i]->draw(tree.children[i], r, theme, style, layout, cursor, viewport);
  }
  StateTag tag() const override { return tag_of<SwitchIndex>(); }
  StatePtr state() const override { return make_state(SwitchIndex{}); }
  std::vector<StateTree> children() const override { return build_children<Msg>(children_); }
  void diff(StateTree& tree) const override { tree.diff_children<Msg>(children_); }
  void operate(StateTree& tree, const LayoutBox& layout, Renderer& r, Operation& op) override {
    const size_t i = tree.state_as<SwitchIndex>().shown;
    if (i < children_.size()) children_[i]->operate(tree.children[i], layout, r, op);
  }
  EventStatus on_event(StateTree& tree, const Event& e, const LayoutBox& layout, const Cursor& cursor, Renderer& r,
                       Clipboard& cb, WidgetShell<Msg>& shell, const Rectangle& viewport) override {
    const size_t i = tree.state_as<SwitchIndex>().shown;
    if (i >= children_.size()) return EventStatus::Ignored;
    return children_[i]->on_event(tree.children[i], e, layout, cursor, r, cb, shell, viewport);
  }
  Interaction mouse_interaction(const StateTree& tree, const LayoutBox& layout, const Cursor& cursor,
                                const Rectangle& viewport, const Renderer& r) const override {
    const size_t i = tree.state_as<SwitchIndex>().shown;
    if (i >= children_.size()) return Interaction::None;
    return children_[i]->mouse_interaction(tree.children[i], layout, cursor, viewport, r);
  }
  std::optional<OverlayElement<Msg>> overlay(StateTree& tree, const LayoutBox& layout, Renderer& r,
                                             Vector translation) override {
    const size_t i = tree.state_as<SwitchIndex>().shown;
    if (i >= children_.size()) return std::nullopt;
    return children_[i]->overlay(tree.children[i], layout, r, translation);
  }

 private:
  std::vector<Element<Msg>> children_;
  float threshold_;
};

// The meter bar: the whole bar, the filled fraction and an optional marker.
void draw_meter_bar(Frame& frame, std::optional<std::pair<float, float>> value);

template <class Msg>
struct MeterBar : CanvasProgram<Msg> {
  std::optional<std::pair<float, float>> value;  // (fill fraction, marker fraction)
  std::vector<Geometry> draw(const std::monostate&, Renderer& r, const Theme&, const Rectangle& b, const Cursor&) const {
    Frame f(r, b.size());
    draw_meter_bar(f, value);
    std::vector<Geometry> out;
    out.push_back(std::move(f).into_geometry());
    return out;
  }
};

template <class Msg>
Element<Msg> meter_bar(std::optional<std::pair<float, float>> value, float height) {
  MeterBar<Msg> p;
  p.value = value;
  return Canvas<Msg, MeterBar<Msg>>(p).width(Length::fill()).height(Length::fixed(height));
}

// The activity sparkline: one bar per value, the newest at the right end.
void draw_activity_bars(Frame& frame, const std::vector<float>& values);

template <class Msg>
struct ActivitySparkline : CanvasProgram<Msg> {
  std::vector<float> values;  // oldest first
  std::vector<Geometry> draw(const std::monostate&, Renderer& r, const Theme&, const Rectangle& b, const Cursor&) const {
    Frame f(r, b.size());
    draw_activity_bars(f, values);
    std::vector<Geometry> out;
    out.push_back(std::move(f).into_geometry());
    return out;
  }
};

template <class Msg>
Element<Msg> activity_sparkline(std::vector<float> values, Length width, Length height) {
  ActivitySparkline<Msg> p;
  p.values = std::move(values);
  return Canvas<Msg, ActivitySparkline<Msg>>(std::move(p)).width(width).height(height);
}

}  // namespace kova::ui
