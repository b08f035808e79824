#pragma once
// Stack: children drawn on top of each other in one box; the topmost layer
// that wants the pointer hides it from the layers below.

#include "toolkit/widget/overlay_group.h"

namespace kova::ui {

template <class Msg>
class Stack final : public Widget<Msg> {
 public:
  Stack() = default;
  explicit Stack(std::vector<Element<Msg>> layers) {
    for (auto& l : layers) push(std::move(l));
  }
  Stack& push(Element<Msg> layer) & {
    if (layers_.empty()) {  // only the base layer shapes the stack's lengths
      const Lengths hint = layer->size_hint();
      width_ = width_.enclose(hint.width);
      height_ = height_.enclose(hint.height);
    }
    layers_.push_back(std::move(layer));
    return *this;
  }
  Stack&& push(Element<Msg> layer) && { return std::move(push(std::move(layer))); }
  KOVA_UI_SETTER(Stack, width, Length, width_ = v)
  KOVA_UI_SETTER(Stack, height, Length, height_ = v)

  Lengths size() const override { return {width_, height_}; }
  LayoutBox layout(StateTree& tree, Renderer& renderer, const Limits& limits) override {
    const Limits a = limits.width(width_).height(height_);
    if (layers_.empty()) return LayoutBox(a.resolve(width_, height_, {0, 0}));
    std::vector<LayoutBox> boxes;
    boxes.push_back(layers_[0]->layout(tree.children[0], renderer, a));
    const Size size = a.resolve(width_, height_, boxes[0].size());
    const size_t n = std::min(layers_.size(), tree.children.size());
    for (size_t i = 1; i < n; ++i)
      boxes.push_back(layers_[i]->layout(tree.children[i], renderer, Limits{{0, 0}, size}));
    return LayoutBox(size, std::move(boxes));
  }
  void draw(const StateTree& tree, Renderer& renderer, const Theme& theme,
            const InheritedStyle& style, const LayoutBox& layout, const Cursor& cursor,
            const Rectangle& viewport) const override {
    auto clipped = layout.bounds.intersection(viewport);
    if (!clipped) return;
    const size_t n = count(tree, layout);
    size_t split = 0;  // layers below `split` see no cursor
    if (cursor.is_over(layout.bounds))
      for (size_t k = n; k-- > 0;)
        if (layers_[k]->mouse_interaction(tree.children[k], layout.children[k], cursor, viewport,
                                          renderer) != Interaction::None) {
          split = k;
          break;
        }
    for (size_t i = 0; i < n; ++i) {
      const Cursor c = i < split ? Cursor::unavailable() : cursor;
      if (i == 0) {
        layers_[0]->draw(tree.children[0], renderer, theme, style, layout.children[0], c, *clipped);
      } else {
        renderer.with_layer(*clipped, [&](Renderer& r) {
          layers_[i]->draw(tree.children[i], r, theme, style, layout.children[i], c, *clipped);
        });
      }
    }
  }
  std::vector<StateTree> children() const override { return build_children<Msg>(layers_); }
  void diff(StateTree& tree) const override { tree.diff_children<Msg>(layers_); }
  void operate(StateTree& tree, const LayoutBox& layout, Renderer& renderer,
               Operation& operation) override {
    operation.container(nullptr, layout.bounds, [&](Operation& op) {
      for (size_t i = 0; i < count(tree, layout); ++i)
        layers_[i]->operate(tree.children[i], layout.children[i], renderer, op);
    });
  }
  EventStatus on_event(StateTree& tree, const Event& event, const LayoutBox& layout,
                       const Cursor& cursor, Renderer& renderer, Clipboard& clipboard,
                       WidgetShell<Msg>& shell, const Rectangle& viewport) override {
    const bool wheel_over = is_wheel(event) && cursor.is_over(layout.bounds);
    Cursor c = cursor;
    for (size_t k = count(tree, layout); k-- > 0;) {
      const EventStatus s = layers_[k]->on_event(tree.children[k], event, layout.children[k], c,
                                                 renderer, clipboard, shell, viewport);
      if (s == EventStatus::Captured) return s;
      if (wheel_over && c.available &&
          layers_[k]->mouse_interaction(tree.children[k], layout.children[k], c, viewport,
                                        renderer) != Interaction::None)
        c = Cursor::unavailable();
    }
    return EventStatus::Ignored;
  }
  Interaction mouse_interaction(const StateTree& tree, const LayoutBox& layout,
                                const Cursor& cursor, const Rectangle& viewport,
                                const Renderer& renderer) const override {
    for (size_t k = count(tree, layout); k-- > 0;) {
      const Interaction i = layers_[k]->mouse_interaction(tree.children[k], layout.children[k],
                                                          cursor, viewport, renderer);
      if (i != Interaction::None) return i;
    }
    return Interaction::None;
  }
  std::optional<OverlayElement<Msg>> overlay(StateTree& tree, const LayoutBox& layout,
                                             Renderer& renderer, Vector translation) override {
    return gather_overlays<Msg>(layers_, tree.children, layout, renderer, translation);
  }

 private:
  size_t count(const StateTree& tree, const LayoutBox& layout) const {
    return std::min({layers_.size(), tree.children.size(), layout.children.size()});
  }
  std::vector<Element<Msg>> layers_;
  Length width_ = Length::shrink(), height_ = Length::shrink();
};

}  // namespace kova::ui
