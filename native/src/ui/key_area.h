#pragma once
// KeyArea: publishes a message for each named key it is given (the arrow
// keys of a list behind a search field, say) when the content leaves the key
// press unhandled. Adds nothing to layout or drawing.
#include <functional>
#include <utility>
#include <vector>

#include "toolkit/widget/event.h"
#include "toolkit/widget/widget.h"

namespace kova::ui {

template <class Msg>
class KeyArea final : public Widget<Msg> {
 public:
  explicit KeyArea(Element<Msg> content) : content_(std::move(content)) {}

  // The message a press of `key` publishes (held keys repeat it).
  KeyArea& on_key(NamedKey key, Msg message) & {
    keys_.emplace_back(key, std::move(message));
    return *this;
  }
  KeyArea&& on_key(NamedKey key, Msg message) && {
    keys_.emplace_back(key, std::move(message));
    return std::move(*this);
  }

  Lengths size() const override { return content_->size(); }
  Lengths size_hint() const override { return content_->size(); }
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
    if (content_->on_event(tree.children[0], event, layout, cursor, renderer, clipboard, shell, viewport) ==
        EventStatus::Captured)
      return EventStatus::Captured;
    const auto* k = std::get_if<event::KeyPressed>(&event);
    if (!k) return EventStatus::Ignored;
    for (const auto& [key, message] : keys_)
      if (k->key.named == key) {
        shell.publish(message);
        return EventStatus::Captured;
      }
    return EventStatus::Ignored;
  }
  Interaction mouse_interaction(const StateTree& tree, const LayoutBox& layout, const Cursor& cursor,
                                const Rectangle& viewport, const Renderer& renderer) const override {
    return content_->mouse_interaction(tree.children[0], layout, cursor, viewport, renderer);
  }
  std::optional<OverlayElement<Msg>> overlay(StateTree& tree, const LayoutBox& layout, Renderer& renderer,
                                             Vector translation) override {
    return content_->overlay(tree.children[0], layout, renderer, translation);
  }

 private:
  Element<Msg> content_;
  std::vector<std::pair<NamedKey, Msg>> keys_;
};

}  // namespace kova::ui
