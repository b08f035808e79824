#pragma once
// ContentWrapper: the base of a widget that wraps one content and takes its
// place in layout and drawing. The content is child 0 of the state tree;
// every step the wrapper does not override goes straight to it, so a
// derived widget (MouseArea, Tooltip, KeyArea) writes only what it adds.

#include <span>
#include <utility>
#include <vector>

#include "toolkit/widget/widget.h"

namespace kova::ui {

template <class Msg>
class ContentWrapper : public Widget<Msg> {
 public:
  explicit ContentWrapper(Element<Msg> content) : content_(std::move(content)) {}

  Lengths size() const override { return content_->size(); }
  Lengths size_hint() const override { return content_->size_hint(); }
  LayoutBox layout(StateTree& tree, Renderer& renderer, const Limits& limits) override {
    return content_->layout(tree.children[0], renderer, limits);
  }
  void draw(const StateTree& tree, Renderer& renderer, const Theme& theme, const InheritedStyle& style,
            const LayoutBox& layout, const Cursor& cursor, const Rectangle& viewport) const override {
    content_->draw(tree.children[0], renderer, theme, style, layout, cursor, viewport);
  }
  std::vector<StateTree> children() const override { return build_children(std::span(&content_, 1)); }
  void diff(StateTree& tree) const override { tree.diff_children(std::span(&content_, 1)); }
  void operate(StateTree& tree, const LayoutBox& layout, Renderer& renderer, Operation& operation) override {
    content_->operate(tree.children[0], layout, renderer, operation);
  }
  EventStatus on_event(StateTree& tree, const Event& event, const LayoutBox& layout, const Cursor& cursor,
                       Renderer& renderer, Clipboard& clipboard, WidgetShell<Msg>& shell,
                       const Rectangle& viewport) override {
    return content_->on_event(tree.children[0], event, layout, cursor, renderer, clipboard, shell, viewport);
  }
  Interaction mouse_interaction(const StateTree& tree, const LayoutBox& layout, const Cursor& cursor,
                                const Rectangle& viewport, const Renderer& renderer) const override {
    return content_->mouse_interaction(tree.children[0], layout, cursor, viewport, renderer);
  }
  std::optional<OverlayElement<Msg>> overlay(StateTree& tree, const LayoutBox& layout, Renderer& renderer,
                                             Vector translation) override {
    return content_->overlay(tree.children[0], layout, renderer, translation);
  }

 protected:
  Element<Msg> content_;
};

}  // namespace kova::ui
