#pragma once
// Row, Column and WrappingRow: children one after another along an axis.

#include "toolkit/widget/flex.h"
#include "toolkit/widget/overlay_group.h"

namespace kova::ui {

template <class Msg, Axis A>
class Flex final : public Widget<Msg> {
 public:
  Flex() = default;
  explicit Flex(std::vector<Element<Msg>> children) {
    for (auto& c : children) push(std::move(c));
  }

  // Appends a child and encloses this widget's lengths with the child's hint.
  Flex& push(Element<Msg> child) & {
    const Lengths hint = child->size_hint();
    settings_.width = settings_.width.enclose(hint.width);
    settings_.height = settings_.height.enclose(hint.height);
    children_.push_back(std::move(child));
    return *this;
  }
  Flex&& push(Element<Msg> child) && { return std::move(push(std::move(child))); }
  KOVA_UI_SETTER(Flex, width, Length, settings_.width = v)
  KOVA_UI_SETTER(Flex, height, Length, settings_.height = v)
  KOVA_UI_SETTER(Flex, padding, Padding, settings_.padding = v)
  KOVA_UI_SETTER(Flex, spacing, float, settings_.spacing = v)
  KOVA_UI_SETTER(Flex, align, Alignment, settings_.align = v)
  KOVA_UI_SETTER(Flex, clip, bool, clip_ = v)
  KOVA_UI_SETTER(Flex, max_width, float, max_width_ = v)

  const FlexSettings& settings() const { return settings_; }
  std::vector<Element<Msg>>& elements() { return children_; }
  bool clips() const { return clip_; }

  Lengths size() const override { return {settings_.width, settings_.height}; }
  LayoutBox layout(StateTree& tree, Renderer& renderer, const Limits& limits) override {
    Limits l = A == Axis::Vertical ? limits.max_width(max_width_) : limits;
    return axis_layout(A, l, settings_, callbacks(tree, renderer));
  }
  // Shared with WrappingRow.
  FlexChildren callbacks(StateTree& tree, Renderer& renderer) {
    return FlexChildren{children_.size(), [this](size_t i) { return children_[i]->size(); },
                        [this, &tree, &renderer](size_t i, const Limits& l) {
                          return children_[i]->layout(tree.children[i], renderer, l);
                        }};
  }
  void draw(const StateTree& tree, Renderer& renderer, const Theme& theme,
            const InheritedStyle& style, const LayoutBox& layout, const Cursor& cursor,
            const Rectangle& viewport) const override {
    auto visible = layout.bounds.intersection(viewport);
    if (!visible) return;
    const Rectangle& vp = clip_ ? *visible : viewport;
    const size_t n = std::min({children_.size(), tree.children.size(), layout.children.size()});
    for (size_t i = 0; i < n; ++i)
      children_[i]->draw(tree.children[i], renderer, theme, style, layout.children[i], cursor, vp);
  }
  std::vector<StateTree> children() const override { return build_children<Msg>(children_); }
  void diff(StateTree& tree) const override { tree.diff_children<Msg>(children_); }
  void operate(StateTree& tree, const LayoutBox& layout, Renderer& renderer,
               Operation& operation) override {
    operation.container(nullptr, layout.bounds, [&](Operation& op) {
      const size_t n = std::min({children_.size(), tree.children.size(), layout.children.size()});
      for (size_t i = 0; i < n; ++i)
        children_[i]->operate(tree.children[i], layout.children[i], renderer, op);
    });
  }
  EventStatus on_event(StateTree& tree, const Event& event, const LayoutBox& layout,
                       const Cursor& cursor, Renderer& renderer, Clipboard& clipboard,
                       WidgetShell<Msg>& shell, const Rectangle& viewport) override {
    EventStatus status = EventStatus::Ignored;
    const size_t n = std::min({children_.size(), tree.children.size(), layout.children.size()});
    for (size_t i = 0; i < n; ++i)
      status = merge(status, children_[i]->on_event(tree.children[i], event, layout.children[i],
                                                    cursor, renderer, clipboard, shell, viewport));
    return status;
  }
  Interaction mouse_interaction(const StateTree& tree, const LayoutBox& layout,
                                const Cursor& cursor, const Rectangle& viewport,
                                const Renderer& renderer) const override {
    Interaction best = Interaction::None;
    const size_t n = std::min({children_.size(), tree.children.size(), layout.children.size()});
    for (size_t i = 0; i < n; ++i)
      best = combine(best, children_[i]->mouse_interaction(tree.children[i], layout.children[i],
                                                           cursor, viewport, renderer));
    return best;
  }
  std::optional<OverlayElement<Msg>> overlay(StateTree& tree, const LayoutBox& layout,
                                             Renderer& renderer, Vector translation) override {
    return gather_overlays<Msg>(children_, tree.children, layout, renderer, translation);
  }

 private:
  std::vector<Element<Msg>> children_;
  FlexSettings settings_;
  bool clip_ = false;
  float max_width_ = kInfinity;
};

template <class Msg>
using Row = Flex<Msg, Axis::Horizontal>;
template <class Msg>
using Column = Flex<Msg, Axis::Vertical>;

// A Row that breaks its children into lines.
template <class Msg>
class WrappingRow final : public Widget<Msg> {
 public:
  explicit WrappingRow(Row<Msg> row) : row_(std::move(row)) {}

  Lengths size() const override { return row_.size(); }
  LayoutBox layout(StateTree& tree, Renderer& renderer, const Limits& limits) override {
    return wrapping_layout(limits, row_.settings(), row_.callbacks(tree, renderer));
  }
  void draw(const StateTree& tree, Renderer& renderer, const Theme& theme,
            const InheritedStyle& style, const LayoutBox& layout, const Cursor& cursor,
            const Rectangle& viewport) const override {
    row_.draw(tree, renderer, theme, style, layout, cursor, viewport);
  }
  std::vector<StateTree> children() const override { return row_.children(); }
  void diff(StateTree& tree) const override { row_.diff(tree); }
  void operate(StateTree& tree, const LayoutBox& layout, Renderer& renderer,
               Operation& operation) override {
    row_.operate(tree, layout, renderer, operation);
  }
  EventStatus on_event(StateTree& tree, const Event& event, const LayoutBox& layout,
                       const Cursor& cursor, Renderer& renderer, Clipboard& clipboard,
                       WidgetShell<Msg>& shell, const Rectangle& viewport) override {
    return row_.on_event(tree, event, layout, cursor, renderer, clipboard, shell, viewport);
  }
  Interaction mouse_interaction(const StateTree& tree, const LayoutBox& layout,
                                const Cursor& cursor, const Rectangle& viewport,
                                const Renderer& renderer) const override {
    return row_.mouse_interaction(tree, layout, cursor, viewport, renderer);
  }
  std::optional<OverlayElement<Msg>> overlay(StateTree& tree, const LayoutBox& layout,
                                             Renderer& renderer, Vector translation) override {
    return row_.overlay(tree, layout, renderer, translation);
  }

 private:
  Row<Msg> row_;
};

// Builders. Every one starts from an empty Row or Column and pushes in order.
template <class Msg>
Row<Msg> row_from_vec(std::vector<Element<Msg>> children) {
  return Row<Msg>(std::move(children));
}
template <class Msg>
Column<Msg> column_from_vec(std::vector<Element<Msg>> children) {
  return Column<Msg>(std::move(children));
}
template <class Msg, class... E>
Row<Msg> row_of(E&&... children) {
  Row<Msg> r;
  (r.push(Element<Msg>(std::forward<E>(children))), ...);
  return r;
}
template <class Msg, class... E>
Column<Msg> column_of(E&&... children) {
  Column<Msg> c;
  (c.push(Element<Msg>(std::forward<E>(children))), ...);
  return c;
}
template <class Msg>
Row<Msg> row_of_2(Element<Msg> a, Element<Msg> b) {
  return row_of<Msg>(std::move(a), std::move(b));
}
template <class Msg>
Row<Msg> row_of_3(Element<Msg> a, Element<Msg> b, Element<Msg> c) {
  return row_of<Msg>(std::move(a), std::move(b), std::move(c));
}
template <class Msg>
Column<Msg> column_of_2(Element<Msg> a, Element<Msg> b) {
  return column_of<Msg>(std::move(a), std::move(b));
}
template <class Msg>
Column<Msg> column_of_3(Element<Msg> a, Element<Msg> b, Element<Msg> c) {
  return column_of<Msg>(std::move(a), std::move(b), std::move(c));
}
template <class Msg>
Row<Msg> row_push_element(Row<Msg> row, Element<Msg> e) {
  return std::move(row).push(std::move(e));
}
template <class Msg>
Column<Msg> column_push_element(Column<Msg> column, Element<Msg> e) {
  return std::move(column).push(std::move(e));
}

}  // namespace kova::ui
