#pragma once
// Joins two message types: an element publishing `Inner` becomes one that
// publishes `Outer` through a mapping function.

#include <functional>

#include "toolkit/widget/widget.h"

namespace kova::ui {

template <class Inner, class Outer>
class MappedElement final : public Widget<Outer> {
 public:
  MappedElement(Element<Inner> inner, std::function<Outer(Inner)> map)
      : inner_(std::move(inner)),
        map_(std::make_shared<std::function<Outer(Inner)>>(std::move(map))) {}

  Lengths size() const override { return inner_->size(); }
  Lengths size_hint() const override { return inner_->size_hint(); }
  LayoutBox layout(StateTree& tree, Renderer& renderer, const Limits& limits) override {
    return inner_->layout(tree, renderer, limits);
  }
  void draw(const StateTree& tree, Renderer& renderer, const Theme& theme,
            const InheritedStyle& style, const LayoutBox& layout, const Cursor& cursor,
            const Rectangle& viewport) const override {
    inner_->draw(tree, renderer, theme, style, layout, cursor, viewport);
  }
  StateTag tag() const override { return inner_->tag(); }
  StatePtr state() const override { return inner_->state(); }
  std::vector<StateTree> children() const override { return inner_->children(); }
  void diff(StateTree& tree) const override { inner_->diff(tree); }
  void operate(StateTree& tree, const LayoutBox& layout, Renderer& renderer,
               Operation& operation) override {
    inner_->operate(tree, layout, renderer, operation);
  }
  EventStatus on_event(StateTree& tree, const Event& event, const LayoutBox& layout,
                       const Cursor& cursor, Renderer& renderer, Clipboard& clipboard,
                       WidgetShell<Outer>& shell, const Rectangle& viewport) override {
    WidgetShell<Inner> local;
    const EventStatus s =
        inner_->on_event(tree, event, layout, cursor, renderer, clipboard, local, viewport);
    forward(local, shell, *map_);
    return s;
  }
  Interaction mouse_interaction(const StateTree& tree, const LayoutBox& layout,
                                const Cursor& cursor, const Rectangle& viewport,
                                const Renderer& renderer) const override {
    return inner_->mouse_interaction(tree, layout, cursor, viewport, renderer);
  }
  std::optional<OverlayElement<Outer>> overlay(StateTree& tree, const LayoutBox& layout,
                                               Renderer& renderer, Vector translation) override {
    auto o = inner_->overlay(tree, layout, renderer, translation);
    if (!o) return std::nullopt;
    return OverlayElement<Outer>(MappedOverlay(std::move(*o), map_));
  }

 private:
  using MapFn = std::shared_ptr<std::function<Outer(Inner)>>;

  static void forward(WidgetShell<Inner>& local, WidgetShell<Outer>& shell,
                      const std::function<Outer(Inner)>& map) {
    for (auto& m : local.messages()) shell.publish(map(std::move(m)));
    shell.merge_redraw(local.redraw_request());
    if (local.is_layout_invalid()) shell.invalidate_layout();
    if (local.are_widgets_invalid()) shell.invalidate_widgets();
  }

  class MappedOverlay final : public Overlay<Outer> {
   public:
    MappedOverlay(OverlayElement<Inner> inner, MapFn map)
        : inner_(std::move(inner)), map_(std::move(map)) {}
    LayoutBox layout(Renderer& r, Size window) override { return inner_->layout(r, window); }
    void draw(Renderer& r, const Theme& t, const InheritedStyle& s, const LayoutBox& l,
              const Cursor& c) const override {
      inner_->draw(r, t, s, l, c);
    }
    void operate(const LayoutBox& l, Renderer& r, Operation& op) override {
      inner_->operate(l, r, op);
    }
    EventStatus on_event(const Event& e, const LayoutBox& l, const Cursor& c, Renderer& r,
                         Clipboard& cb, WidgetShell<Outer>& shell) override {
      WidgetShell<Inner> local;
      const EventStatus s = inner_->on_event(e, l, c, r, cb, local);
      forward(local, shell, *map_);
      return s;
    }
    Interaction mouse_interaction(const LayoutBox& l, const Cursor& c, const Rectangle& v,
                                  const Renderer& r) const override {
      return inner_->mouse_interaction(l, c, v, r);
    }
    bool is_over(const LayoutBox& l, const Renderer& r, Point p) const override {
      return inner_->is_over(l, r, p);
    }
    std::optional<OverlayElement<Outer>> overlay(const LayoutBox& l, Renderer& r) override {
      auto o = inner_->overlay(l, r);
      if (!o) return std::nullopt;
      return OverlayElement<Outer>(MappedOverlay(std::move(*o), map_));
    }

   private:
    OverlayElement<Inner> inner_;
    MapFn map_;
  };

  Element<Inner> inner_;
  MapFn map_;
};

// Wraps an element of one message type into an element of another.
template <class Outer, class Inner>
Element<Outer> map_element(Element<Inner> inner, std::function<Outer(Inner)> map) {
  return Element<Outer>(MappedElement<Inner, Outer>(std::move(inner), std::move(map)));
}

}  // namespace kova::ui
