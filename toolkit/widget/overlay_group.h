#pragma once
// Several overlays acting as one, and the gathering of children's overlays.

#include "toolkit/widget/widget.h"

namespace kova::ui {

template <class Msg>
class OverlayGroup final : public Overlay<Msg> {
 public:
  OverlayGroup() = default;
  explicit OverlayGroup(std::vector<OverlayElement<Msg>> members) : members_(std::move(members)) {}
  void push(OverlayElement<Msg> o) { members_.push_back(std::move(o)); }
  size_t size() const { return members_.size(); }

  LayoutBox layout(Renderer& renderer, Size window) override {
    std::vector<LayoutBox> boxes;
    boxes.reserve(members_.size());
    for (auto& m : members_) boxes.push_back(m->layout(renderer, window));
    return LayoutBox(window, std::move(boxes));
  }
  void draw(Renderer& renderer, const Theme& theme, const InheritedStyle& style,
            const LayoutBox& layout, const Cursor& cursor) const override {
    for (size_t i = 0; i < members_.size() && i < layout.children.size(); ++i)
      members_[i]->draw(renderer, theme, style, layout.children[i], cursor);
  }
  void operate(const LayoutBox& layout, Renderer& renderer, Operation& operation) override {
    operation.container(nullptr, layout.bounds, [&](Operation& op) {
      for (size_t i = 0; i < members_.size() && i < layout.children.size(); ++i)
        members_[i]->operate(layout.children[i], renderer, op);
    });
  }
  EventStatus on_event(const Event& event, const LayoutBox& layout, const Cursor& cursor,
                       Renderer& renderer, Clipboard& clipboard, WidgetShell<Msg>& shell) override {
    EventStatus status = EventStatus::Ignored;
    for (size_t i = 0; i < members_.size() && i < layout.children.size(); ++i)
      status = merge(status, members_[i]->on_event(event, layout.children[i], cursor, renderer,
                                                   clipboard, shell));
    return status;
  }
  Interaction mouse_interaction(const LayoutBox& layout, const Cursor& cursor,
                                const Rectangle& viewport,
                                const Renderer& renderer) const override {
    Interaction best = Interaction::None;
    for (size_t i = 0; i < members_.size() && i < layout.children.size(); ++i)
      best = combine(
          best, members_[i]->mouse_interaction(layout.children[i], cursor, viewport, renderer));
    return best;
  }
  bool is_over(const LayoutBox& layout, const Renderer& renderer, Point cursor) const override {
    for (size_t i = 0; i < members_.size() && i < layout.children.size(); ++i)
      if (members_[i]->is_over(layout.children[i], renderer, cursor)) return true;
    return false;
  }
  std::optional<OverlayElement<Msg>> overlay(const LayoutBox& layout, Renderer& renderer) override {
    std::vector<OverlayElement<Msg>> nested;
    for (size_t i = 0; i < members_.size() && i < layout.children.size(); ++i)
      if (auto o = members_[i]->overlay(layout.children[i], renderer))
        nested.push_back(std::move(*o));
    if (nested.empty()) return std::nullopt;
    return OverlayElement<Msg>(OverlayGroup(std::move(nested)));
  }

 private:
  std::vector<OverlayElement<Msg>> members_;
};

// The overlays of several children, walked with their nodes and boxes together;
// none when no child answers, else one group in child order.
template <class Msg>
std::optional<OverlayElement<Msg>> gather_overlays(std::span<Element<Msg>> children,
                                                   std::vector<StateTree>& nodes,
                                                   const LayoutBox& layout, Renderer& renderer,
                                                   Vector translation) {
  std::vector<OverlayElement<Msg>> found;
  const size_t n = std::min({children.size(), nodes.size(), layout.children.size()});
  for (size_t i = 0; i < n; ++i)
    if (auto o = children[i]->overlay(nodes[i], layout.children[i], renderer, translation))
      found.push_back(std::move(*o));
  if (found.empty()) return std::nullopt;
  return OverlayElement<Msg>(OverlayGroup<Msg>(std::move(found)));
}

}  // namespace kova::ui
