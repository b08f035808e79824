#pragma once
// The pane grid the desk uses until the shared pane grid can be included
// beside the row and column widgets: it places pane contents in the regions
// of a split tree and reports clicks. It follows the toolkit's widget
// contract, so the desk switches to the shared grid without other changes.
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/widget/container.h"
#include "toolkit/widget/text.h"
#include "toolkit/widget/widget.h"

namespace kova {

// Places one element in each given rectangle (relative to the grid's
// origin); a left press inside a region sends that region's click message
// (the press still reaches the region's content).
template <class Msg>
class RegionGrid final : public ui::Widget<Msg> {
 public:
  struct Region {
    ui::Rectangle rect;
    ui::Element<Msg> content;
    std::optional<Msg> on_click;
  };
  explicit RegionGrid(std::vector<Region> regions) : regions_(std::move(regions)) {}

  ui::Lengths size() const override { return {ui::Length::fill(), ui::Length::fill()}; }
  ui::LayoutBox layout(ui::StateTree& tree, ui::Renderer& r, const ui::Limits& limits) override {
    const ui::Size size = limits.resolve(ui::Length::fill(), ui::Length::fill(), {0, 0});
    std::vector<ui::LayoutBox> boxes;
    for (size_t i = 0; i < regions_.size(); ++i) {
      const ui::Rectangle& rc = regions_[i].rect;
      ui::LayoutBox b = regions_[i].content->layout(
          tree.children[i], r, ui::Limits{{rc.width, rc.height}, {rc.width, rc.height}});
      b.move_to({rc.x, rc.y});
      boxes.push_back(std::move(b));
    }
    return ui::LayoutBox(size, std::move(boxes));
  }
  void draw(const ui::StateTree& tree, ui::Renderer& r, const ui::Theme& theme,
            const ui::InheritedStyle& style, const ui::LayoutBox& layout, const ui::Cursor& cursor,
            const ui::Rectangle& viewport) const override {
    for (size_t i = 0; i < regions_.size(); ++i) {
      auto vis = layout.children[i].bounds.intersection(viewport);
      if (!vis) continue;
      regions_[i].content->draw(tree.children[i], r, theme, style, layout.children[i], cursor,
                                *vis);
    }
  }
  std::vector<ui::StateTree> children() const override {
    std::vector<ui::StateTree> out;
    for (const auto& rg : regions_) out.push_back(ui::StateTree::build(rg.content));
    return out;
  }
  void diff(ui::StateTree& tree) const override {
    if (tree.children.size() > regions_.size()) tree.children.resize(regions_.size());
    for (size_t i = 0; i < tree.children.size(); ++i) tree.children[i].diff(regions_[i].content);
    for (size_t i = tree.children.size(); i < regions_.size(); ++i)
      tree.children.push_back(ui::StateTree::build(regions_[i].content));
  }
  void operate(ui::StateTree& tree, const ui::LayoutBox& layout, ui::Renderer& r,
               ui::Operation& op) override {
    op.container(nullptr, layout.bounds, [&](ui::Operation& o) {
      for (size_t i = 0; i < regions_.size(); ++i)
        regions_[i].content->operate(tree.children[i], layout.children[i], r, o);
    });
  }
  ui::EventStatus on_event(ui::StateTree& tree, const ui::Event& event, const ui::LayoutBox& layout,
                           const ui::Cursor& cursor, ui::Renderer& r, ui::Clipboard& clipboard,
                           ui::WidgetShell<Msg>& shell, const ui::Rectangle& viewport) override {
    ui::EventStatus status = ui::EventStatus::Ignored;
    for (size_t i = 0; i < regions_.size(); ++i) {
      if (ui::is_left_press(event) && regions_[i].on_click &&
          cursor.is_over(layout.children[i].bounds))
        shell.publish(*regions_[i].on_click);
      status = ui::merge(
          status, regions_[i].content->on_event(tree.children[i], event, layout.children[i], cursor,
                                                r, clipboard, shell, viewport));
    }
    return status;
  }
  ui::Interaction mouse_interaction(const ui::StateTree& tree, const ui::LayoutBox& layout,
                                    const ui::Cursor& cursor, const ui::Rectangle& viewport,
                                    const ui::Renderer& r) const override {
    ui::Interaction best = ui::Interaction::None;
    for (size_t i = 0; i < regions_.size(); ++i)
      best = ui::combine(best, regions_[i].content->mouse_interaction(
                                   tree.children[i], layout.children[i], cursor, viewport, r));
    return best;
  }

 private:
  std::vector<Region> regions_;
};

}  // namespace kova
