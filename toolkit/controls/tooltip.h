#pragma once
// Tooltip: a floating hint next to an element while the pointer is over it.
// It shows at once and never takes the pointer or a click away from what lies
// beneath it.

#include "toolkit/controls/content_wrapper.h"
#include "toolkit/widget/container.h"
#include "toolkit/widget/overlay_group.h"

namespace kova::ui {

enum class TooltipPosition : uint8_t { Top = 0, Bottom = 1, Left = 2, Right = 3, FollowCursor = 4 };

struct TooltipState {
  std::optional<Point> hovered;  // the cursor last seen over the content
};

struct TooltipPlacement {
  Rectangle content;  // the tooltip's bounds, in window coordinates
  Point cursor;
  TooltipPosition position = TooltipPosition::Bottom;
  float gap = 0, padding = 5;
  bool snap = true;
  Vector translation;  // of the overlay, added to the cursor for FollowCursor
};
// The hint's box for a hint of size (tw, th) in a window.
Rectangle tooltip_box(const TooltipPlacement& p, Size hint, Size window);

template <class Msg>
class TooltipHint final : public Overlay<Msg> {
 public:
  TooltipHint(Element<Msg>* hint, StateTree* node, TooltipPlacement placement,
              std::function<ContainerStyle(const Theme&)> cls)
      : hint_(hint), node_(node), p_(placement), class_(std::move(cls)) {}

  LayoutBox layout(Renderer& r, Size window) override {
    Size max = p_.snap ? window : Size{kInfinity, kInfinity};
    max.width = std::max(max.width - 2 * p_.padding, 0.0f);
    max.height = std::max(max.height - 2 * p_.padding, 0.0f);
    LayoutBox inner = (*hint_)->layout(*node_, r, Limits{{0, 0}, max});
    const Rectangle box = tooltip_box(p_, inner.size(), window);
    inner.move_to({p_.padding, p_.padding});
    LayoutBox out(box.size(), {std::move(inner)});
    out.move_to(box.position());
    make_absolute(out);
    return out;
  }
  void draw(Renderer& r, const Theme& theme, const InheritedStyle& inherited, const LayoutBox& layout,
            const Cursor& cursor) const override {
    const ContainerStyle style = class_ ? class_(theme) : ContainerStyle{};
    draw_container_background(r, style, layout.bounds);
    InheritedStyle s = inherited;
    if (style.text_color) s.text_color = *style.text_color;
    // The hint box is the viewport: a text clipped to an unbounded rectangle
    // would not be drawn at all.
    (*hint_)->draw(*node_, r, theme, s, layout.children[0], cursor, layout.bounds);
  }
  bool is_over(const LayoutBox&, const Renderer&, Point) const override { return false; }

 private:
  Element<Msg>* hint_;
  StateTree* node_;
  TooltipPlacement p_;
  std::function<ContainerStyle(const Theme&)> class_;
};

template <class Msg>
class Tooltip final : public ContentWrapper<Msg> {
 public:
  Tooltip(Element<Msg> content, Element<Msg> hint, TooltipPosition position)
      : ContentWrapper<Msg>(std::move(content)), hint_(std::move(hint)), position_(position) {}

  KOVA_UI_SETTER(Tooltip, gap, float, gap_ = v)
  KOVA_UI_SETTER(Tooltip, padding, float, padding_ = v)
  KOVA_UI_SETTER(Tooltip, snap_within_viewport, bool, snap_ = v)
  KOVA_UI_SETTER(Tooltip, style, std::function<ContainerStyle(const Theme&)>, class_ = std::move(v))

  StateTag tag() const override { return tag_of<TooltipState>(); }
  StatePtr state() const override { return make_state(TooltipState{}); }
  std::vector<StateTree> children() const override {
    std::vector<StateTree> out;
    out.push_back(StateTree::build(content_));
    out.push_back(StateTree::build(hint_));
    return out;
  }
  void diff(StateTree& tree) const override {
    const Element<Msg>* both[] = {&content_, &hint_};
    if (tree.children.size() > 2) tree.children.resize(2);
    for (size_t i = 0; i < 2; ++i) {
      if (i < tree.children.size())
        tree.children[i].diff(*both[i]);
      else
        tree.children.push_back(StateTree::build(*both[i]));
    }
  }
  EventStatus on_event(StateTree& tree, const Event& e, const LayoutBox& layout, const Cursor& cursor, Renderer& r,
                       Clipboard& cb, WidgetShell<Msg>& shell, const Rectangle& viewport) override {
    auto& st = tree.state_as<TooltipState>();
    const bool was_idle = !st.hovered;
    st.hovered = cursor.is_over(layout.bounds) ? std::optional<Point>(cursor.position) : std::nullopt;
    if (was_idle != !st.hovered) shell.invalidate_layout();
    return ContentWrapper<Msg>::on_event(tree, e, layout, cursor, r, cb, shell, viewport);
  }
  std::optional<OverlayElement<Msg>> overlay(StateTree& tree, const LayoutBox& layout, Renderer& r,
                                             Vector translation) override {
    auto inner = ContentWrapper<Msg>::overlay(tree, layout, r, translation);
    const auto& st = tree.state_as<TooltipState>();
    std::optional<OverlayElement<Msg>> hint;
    if (st.hovered) {
      TooltipPlacement p{layout.bounds.translated(translation), *st.hovered, position_, gap_, padding_, snap_, translation};
      hint = OverlayElement<Msg>(TooltipHint<Msg>(&hint_, &tree.children[1], p, class_));
    }
    if (!inner && !hint) return std::nullopt;
    std::vector<OverlayElement<Msg>> group;
    if (inner) group.push_back(std::move(*inner));
    if (hint) group.push_back(std::move(*hint));
    return OverlayElement<Msg>(OverlayGroup<Msg>(std::move(group)));
  }

 private:
  using ContentWrapper<Msg>::content_;
  Element<Msg> hint_;
  TooltipPosition position_;
  float gap_ = 0, padding_ = 5;
  bool snap_ = true;
  std::function<ContainerStyle(const Theme&)> class_;
};

}  // namespace kova::ui
