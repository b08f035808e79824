#pragma once
// Container: one element in a padded, aligned, optionally clipped box with a
// background, border and shadow from its style.

#include <functional>

#include "toolkit/widget/widget.h"

namespace kova::ui {

struct ContainerStyle {
  std::optional<Color> text_color;
  std::optional<Background> background;
  Border border;
  Shadow shadow;
};

// Fully transparent: paints nothing.
inline ContainerStyle default_container_style(const Theme&) { return {}; }

// Layout of the box around a content; shared by every message type.
struct ContainerBox {
  Length width, height;
  float max_width = kInfinity, max_height = kInfinity;
  Padding padding;
  Horizontal horizontal = Horizontal::Left;
  Vertical vertical = Vertical::Top;
};
LayoutBox container_layout(const ContainerBox& box, const Limits& limits,
                           const std::function<LayoutBox(const Limits&)>& layout_content);
// Paints the style's quad over `bounds` when it has anything to paint.
void draw_container_background(Renderer& renderer, const ContainerStyle& style,
                               const Rectangle& bounds);

template <class Msg>
class Container final : public Widget<Msg> {
 public:
  explicit Container(Element<Msg> content) : content_(std::move(content)) {
    const Lengths hint = content_->size_hint();
    box_.width = hint.width.fluid();
    box_.height = hint.height.fluid();
  }

  KOVA_UI_SETTER(Container, id, std::string, id_ = WidgetId{std::move(v)})
  KOVA_UI_SETTER(Container, width, Length, box_.width = v)
  KOVA_UI_SETTER(Container, height, Length, box_.height = v)
  KOVA_UI_SETTER(Container, max_width, float, box_.max_width = v)
  KOVA_UI_SETTER(Container, max_height, float, box_.max_height = v)
  KOVA_UI_SETTER(Container, padding, Padding, box_.padding = v)
  KOVA_UI_SETTER(Container, align_x, Horizontal, box_.horizontal = v)
  KOVA_UI_SETTER(Container, align_y, Vertical, box_.vertical = v)
  KOVA_UI_SETTER(Container, clip, bool, clip_ = v)
  KOVA_UI_SETTER(Container, style, std::function<ContainerStyle(const Theme&)>,
                 class_ = std::move(v))
  Container&& center() && {
    box_.horizontal = Horizontal::Center;
    box_.vertical = Vertical::Center;
    return std::move(*this);
  }

  Lengths size() const override { return {box_.width, box_.height}; }
  LayoutBox layout(StateTree& tree, Renderer& renderer, const Limits& limits) override {
    return container_layout(box_, limits,
                            [&](const Limits& l) { return content_->layout(tree, renderer, l); });
  }
  void draw(const StateTree& tree, Renderer& renderer, const Theme& theme,
            const InheritedStyle& inherited, const LayoutBox& layout, const Cursor& cursor,
            const Rectangle& viewport) const override {
    auto visible = layout.bounds.intersection(viewport);
    if (!visible) return;
    const ContainerStyle style = class_ ? class_(theme) : ContainerStyle{};
    draw_container_background(renderer, style, layout.bounds);
    InheritedStyle child_style = inherited;
    if (style.text_color) child_style.text_color = *style.text_color;
    content_->draw(tree, renderer, theme, child_style, layout.children[0], cursor,
                   clip_ ? *visible : viewport);
  }
  StateTag tag() const override { return content_->tag(); }
  StatePtr state() const override { return content_->state(); }
  std::vector<StateTree> children() const override { return content_->children(); }
  void diff(StateTree& tree) const override { content_->diff(tree); }
  void operate(StateTree& tree, const LayoutBox& layout, Renderer& renderer,
               Operation& operation) override {
    operation.container(id_ ? &*id_ : nullptr, layout.bounds, [&](Operation& op) {
      content_->operate(tree, layout.children[0], renderer, op);
    });
  }
  EventStatus on_event(StateTree& tree, const Event& event, const LayoutBox& layout,
                       const Cursor& cursor, Renderer& renderer, Clipboard& clipboard,
                       WidgetShell<Msg>& shell, const Rectangle& viewport) override {
    return content_->on_event(tree, event, layout.children[0], cursor, renderer, clipboard, shell,
                              viewport);
  }
  Interaction mouse_interaction(const StateTree& tree, const LayoutBox& layout,
                                const Cursor& cursor, const Rectangle& viewport,
                                const Renderer& renderer) const override {
    return content_->mouse_interaction(tree, layout.children[0], cursor, viewport, renderer);
  }
  std::optional<OverlayElement<Msg>> overlay(StateTree& tree, const LayoutBox& layout,
                                             Renderer& renderer, Vector translation) override {
    return content_->overlay(tree, layout.children[0], renderer, translation);
  }

 private:
  Element<Msg> content_;
  ContainerBox box_;
  bool clip_ = false;
  std::optional<WidgetId> id_;
  std::function<ContainerStyle(const Theme&)> class_;
};

}  // namespace kova::ui
