#pragma once
// Scrollable: shows a larger content through a moving window, with scrollbars
// on the axes where it overflows. The offsets live in the retained state.

#include "toolkit/controls/scroll_core.h"

namespace kova::ui {

template <class Msg>
class Scrollable final : public Widget<Msg> {
 public:
  explicit Scrollable(Element<Msg> content, ScrollDirection direction = ScrollDirection::vertical_bar())
      : content_(std::move(content)) {
    set_direction(direction);
  }

  KOVA_UI_SETTER(Scrollable, id, std::string, id_ = WidgetId{std::move(v)})
  KOVA_UI_SETTER(Scrollable, width, Length, width_ = v)
  KOVA_UI_SETTER(Scrollable, height, Length, height_ = v)
  KOVA_UI_SETTER(Scrollable, direction, ScrollDirection, set_direction(v))
  KOVA_UI_SETTER(Scrollable, style, ScrollableClass, class_ = std::move(v))
  KOVA_UI_SETTER(Scrollable, on_scroll, std::function<Msg(ScrollViewport)>, on_scroll_ = std::move(v))

  Lengths size() const override { return {width_, height_}; }
  LayoutBox layout(StateTree& tree, Renderer& renderer, const Limits& limits) override {
    return scrollable_layout(direction_, width_, height_, limits,
                             [&](const Limits& l) { return content_->layout(tree.children[0], renderer, l); });
  }
  void draw(const StateTree& tree, Renderer& renderer, const Theme& theme, const InheritedStyle& style,
            const LayoutBox& layout, const Cursor& cursor, const Rectangle& viewport) const override {
    const auto& st = tree.state_as<ScrollState>();
    const LayoutBox& cb = layout.children[0];
    scrollable_draw(st, direction_, class_, renderer, theme, layout.bounds, cb.bounds, cursor, viewport,
                    [&](Renderer& r, const Cursor& c, const Rectangle& v) {
                      content_->draw(tree.children[0], r, theme, style, cb, c, v);
                    });
  }
  StateTag tag() const override { return tag_of<ScrollState>(); }
  StatePtr state() const override { return make_state(ScrollState{}); }
  std::vector<StateTree> children() const override { return build_children(std::span(&content_, 1)); }
  void diff(StateTree& tree) const override { tree.diff_children(std::span(&content_, 1)); }
  void operate(StateTree& tree, const LayoutBox& layout, Renderer& renderer, Operation& operation) override {
    const WidgetId* id = id_ ? &*id_ : nullptr;
    operation.scrollable(&tree.state_as<ScrollState>(), id, layout.bounds);
    operation.container(id, layout.bounds, [&](Operation& op) {
      content_->operate(tree.children[0], layout.children[0], renderer, op);
    });
  }
  EventStatus on_event(StateTree& tree, const Event& event, const LayoutBox& layout, const Cursor& cursor,
                       Renderer& renderer, Clipboard& clipboard, WidgetShell<Msg>& shell,
                       const Rectangle&) override {
    auto& st = tree.state_as<ScrollState>();
    const LayoutBox& cb = layout.children[0];
    return scrollable_event(
        st, ScrollConfig{direction_, bool(on_scroll_)}, event, layout.bounds, cb.bounds, cursor,
        [&](const Cursor& c, const Rectangle& v) {
          return content_->on_event(tree.children[0], event, cb, c, renderer, clipboard, shell, v);
        },
        [&](const ScrollViewport& v) { shell.publish(on_scroll_(v)); });
  }
  Interaction mouse_interaction(const StateTree& tree, const LayoutBox& layout, const Cursor& cursor,
                                const Rectangle&, const Renderer& renderer) const override {
    const LayoutBox& cb = layout.children[0];
    return scrollable_interaction(tree.state_as<ScrollState>(), direction_, layout.bounds, cb.bounds, cursor,
                                  [&](const Cursor& c, const Rectangle& v) {
                                    return content_->mouse_interaction(tree.children[0], cb, c, v, renderer);
                                  });
  }
  std::optional<OverlayElement<Msg>> overlay(StateTree& tree, const LayoutBox& layout, Renderer& renderer,
                                             Vector translation) override {
    const Vector t = tree.state_as<ScrollState>().translation(direction_, layout.bounds, layout.children[0].bounds);
    return content_->overlay(tree.children[0], layout.children[0], renderer,
                             Vector{translation.x - t.x, translation.y - t.y});
  }

 private:
  void set_direction(const ScrollDirection& d) {
    direction_ = d;
    const Lengths hint = content_->size_hint();
    width_ = Length::shrink();
    height_ = Length::shrink();
    if (!d.horizontal) width_ = width_.enclose(hint.width);
    if (!d.vertical) height_ = height_.enclose(hint.height);
  }

  Element<Msg> content_;
  std::optional<WidgetId> id_;
  Length width_, height_;
  ScrollDirection direction_;
  ScrollableClass class_ = default_scrollable_style;
  std::function<Msg(ScrollViewport)> on_scroll_;
};

template <class Msg>
Scrollable<Msg> scrollable(Element<Msg> content) {
  return Scrollable<Msg>(std::move(content));
}

}  // namespace kova::ui
