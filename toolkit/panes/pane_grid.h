#pragma once
// PaneGrid: a desk window divided between panes by a tree of two-way splits.
// Panes are resized by dragging the lines between them and moved by dragging
// their title bars onto another pane or an edge of the grid. The grid changes
// nothing itself: it reports clicks, drags and resizes as messages. Each
// pane's retained state (scroll offsets, focus, caret) stays with its pane
// id, so closing, maximising or moving another pane never hands it over.

#include <cmath>
#include <map>
#include <variant>

#include "toolkit/panes/pane_content.h"
#include "toolkit/panes/pane_tree.h"
#include "toolkit/widget/overlay_group.h"

namespace kova::ui {

struct DragEvent {
  enum class Kind : uint8_t { Picked, Dropped, Canceled };
  Kind kind = Kind::Picked;
  PaneId pane;
  DropTarget target;  // Dropped only
  friend bool operator==(const DragEvent&, const DragEvent&) = default;
};
struct ResizeEvent {
  SplitId split;
  float ratio = 0.5f;
  friend bool operator==(const ResizeEvent&, const ResizeEvent&) = default;
};

struct PaneHighlight {
  Background background = kTransparent;
  Border border;
};
struct SplitLine {
  Color color;
  float width = 2;
};
struct PaneGridStyle {
  PaneHighlight hovered_region;
  SplitLine picked_split, hovered_split;
};
using PaneGridClass = std::function<PaneGridStyle(const Theme&)>;
PaneGridStyle default_pane_grid_style(const Theme& theme);

// The grid's retained state: what the pointer is doing, and which pane each
// child node belongs to.
struct PaneGridAction {
  struct Idle {};
  struct Dragging {
    PaneId pane;
    Point origin;
  };
  struct Resizing {
    SplitId split;
    SplitAxis axis;
  };
  std::variant<Idle, Dragging, Resizing> action;
  std::vector<PaneId> ids;               // one per child node
  std::map<PaneId, StateTree> hidden;    // panes hidden while one is maximised
};

template <class Msg>
class PaneGrid final : public Widget<Msg> {
 public:
  // Every pane of the tree, in the order the view built them.
  PaneGrid(std::vector<std::pair<PaneId, PaneContent<Msg>>> panes, std::shared_ptr<const PaneNode> tree)
      : panes_(std::move(panes)), tree_(std::move(tree)) {}
  // One pane shown alone over the whole area.
  static PaneGrid maximized(PaneId id, PaneContent<Msg> content) {
    std::vector<std::pair<PaneId, PaneContent<Msg>>> one;
    one.emplace_back(id, std::move(content));
    PaneGrid g(std::move(one), std::shared_ptr<const PaneNode>(PaneNode::leaf(id)));
    g.maximized_ = true;
    return g;
  }

  KOVA_UI_SETTER(PaneGrid, width, Length, width_ = v)
  KOVA_UI_SETTER(PaneGrid, height, Length, height_ = v)
  KOVA_UI_SETTER(PaneGrid, spacing, float, spacing_ = v)
  KOVA_UI_SETTER(PaneGrid, on_click, std::function<Msg(PaneId)>, on_click_ = std::move(v))
  KOVA_UI_SETTER(PaneGrid, on_drag, std::function<Msg(DragEvent)>, on_drag_ = std::move(v))
  KOVA_UI_SETTER(PaneGrid, style, PaneGridClass, class_ = std::move(v))
  PaneGrid& on_resize(float leeway, std::function<Msg(ResizeEvent)> f) & {
    leeway_ = leeway;
    on_resize_ = std::move(f);
    return *this;
  }
  PaneGrid&& on_resize(float leeway, std::function<Msg(ResizeEvent)> f) && {
    on_resize(leeway, std::move(f));
    return std::move(*this);
  }

  bool drag_enabled() const { return !maximized_ && bool(on_drag_); }

  Lengths size() const override { return {width_, height_}; }
  StateTag tag() const override { return tag_of<PaneGridAction>(); }
  StatePtr state() const override {
    PaneGridAction a;
    for (const auto& p : panes_) a.ids.push_back(p.first);
    return make_state(std::move(a));
  }
  std::vector<StateTree> children() const override {
    std::vector<StateTree> out;
    for (const auto& p : panes_) out.push_back(p.second.state());
    return out;
  }
  // Nodes follow their pane id, not their position.
  void diff(StateTree& tree) const override {
    auto& a = tree.state_as<PaneGridAction>();
    std::map<PaneId, StateTree> old = std::move(a.hidden);
    a.hidden.clear();
    for (size_t i = 0; i < a.ids.size() && i < tree.children.size(); ++i)
      old[a.ids[i]] = std::move(tree.children[i]);
    tree.children.clear();
    a.ids.clear();
    for (const auto& [id, content] : panes_) {
      auto it = old.find(id);
      if (it != old.end()) {
        StateTree node = std::move(it->second);
        old.erase(it);
        content.diff(node);
        tree.children.push_back(std::move(node));
      } else {
        tree.children.push_back(content.state());
      }
      a.ids.push_back(id);
    }
    // While one pane is maximised the others keep their state for when it is restored.
    if (maximized_) a.hidden = std::move(old);
  }

  LayoutBox layout(StateTree& tree, Renderer& r, const Limits& limits) override {
    const Size size = limits.resolve(width_, height_, {0, 0});
    const auto regions = pane_regions(*tree_, spacing_, size);
    laid_.clear();
    std::vector<LayoutBox> boxes;
    for (size_t i = 0; i < panes_.size() && i < tree.children.size(); ++i) {
      auto it = regions.find(panes_[i].first);
      if (it == regions.end()) continue;
      const Rectangle& reg = it->second;
      LayoutBox b = panes_[i].second.layout(tree.children[i], r, Limits{reg.size(), reg.size()});
      b.move_to(reg.position());
      boxes.push_back(std::move(b));
      laid_.push_back(i);
    }
    return LayoutBox(size, std::move(boxes));
  }

  void draw(const StateTree& tree, Renderer& r, const Theme& theme, const InheritedStyle& inherited,
            const LayoutBox& layout, const Cursor& cursor, const Rectangle& viewport) const override {
    const auto& a = tree.state_as<PaneGridAction>();
    const Rectangle& g = layout.bounds;
    std::optional<std::pair<PaneId, Point>> picked;
    if (auto* d = std::get_if<PaneGridAction::Dragging>(&a.action))
      if (cursor.available && distance(cursor.position, d->origin) > 10) picked = {d->pane, d->origin};
    std::optional<std::pair<Rectangle, bool>> split_line;  // bounds, picked
    std::optional<SplitAxis> split_axis;
    const auto splits = split_regions(*tree_, spacing_, g.size());
    if (auto* rs = std::get_if<PaneGridAction::Resizing>(&a.action); rs && splits.count(rs->split)) {
      const auto& s = splits.at(rs->split);
      split_line = {split_line_bounds(s.axis, s.rect, s.ratio, spacing_).translated({g.x, g.y}), true};
      split_axis = s.axis;
    } else if (on_resize_ && cursor.available) {
      if (auto h = hovered_split(splits, spacing_ + leeway_, relative(cursor, g))) {
        split_line = {h->line.translated({g.x, g.y}), false};
        split_axis = h->axis;
      }
    }
    const Cursor pane_cursor = picked ? Cursor::unavailable() : cursor;
    std::optional<Edge> edge;
    if (picked && cursor.available) edge = in_edge(g, cursor.position);
    const PaneGridStyle style = class_(theme);
    std::optional<size_t> picked_at;
    for (size_t k = 0; k < laid_.size() && k < layout.children.size(); ++k) {
      const size_t i = laid_[k];
      if (picked && panes_[i].first == picked->first) {
        picked_at = k;
        continue;
      }
      panes_[i].second.draw(tree.children[i], r, theme, inherited, layout.children[k], pane_cursor, viewport);
      if (picked && !edge && cursor.available)
        if (auto reg = layout_region(layout.children[k].bounds, cursor.position))
          r.fill_quad(Quad{layout_region_bounds(layout.children[k].bounds, *reg), style.hovered_region.border, {}},
                      style.hovered_region.background);
    }
    if (edge)
      r.fill_quad(Quad{edge_bounds(g, *edge), style.hovered_region.border, {}}, style.hovered_region.background);
    if (picked && picked_at) {
      const size_t k = *picked_at, i = laid_[k];
      const Vector shift{cursor.position.x - picked->second.x, cursor.position.y - picked->second.y};
      r.with_translation(shift, [&](Renderer& rr) {
        rr.with_layer(layout.children[k].bounds, [&](Renderer& r2) {
          panes_[i].second.draw(tree.children[i], r2, theme, inherited, layout.children[k], Cursor::unavailable(),
                                viewport);
        });
      });
    }
    if (!picked && split_line) {
      const Rectangle& L = split_line->first;
      const float w = split_line->second ? style.picked_split.width : style.hovered_split.width;
      const Color c = split_line->second ? style.picked_split.color : style.hovered_split.color;
      const Rectangle q = *split_axis == SplitAxis::Horizontal
                              ? Rectangle{L.x, round_away(L.y + (L.height - w) / 2), L.width, w}
                              : Rectangle{round_away(L.x + (L.width - w) / 2), L.y, w, L.height};
      r.fill_quad(Quad{q, {}, {}}, c);
    }
  }

  void operate(StateTree& tree, const LayoutBox& layout, Renderer& r, Operation& operation) override {
    operation.container(nullptr, layout.bounds, [&](Operation& op) {
      for (size_t k = 0; k < laid_.size() && k < layout.children.size(); ++k)
        panes_[laid_[k]].second.operate(tree.children[laid_[k]], layout.children[k], r, op);
    });
  }

  EventStatus on_event(StateTree& tree, const Event& e, const LayoutBox& layout, const Cursor& cursor, Renderer& r,
                       Clipboard& cb, WidgetShell<Msg>& shell, const Rectangle& viewport) override {
    auto& a = tree.state_as<PaneGridAction>();
    const Rectangle& g = layout.bounds;
    EventStatus status = EventStatus::Ignored;
    const bool press = is_left_press(e) || std::holds_alternative<event::FingerPressed>(e);
    const auto* rel = std::get_if<event::ButtonReleased>(&e);
    const bool release = (rel && rel->button == MouseButton::Left) ||
                         std::holds_alternative<event::FingerLifted>(e) ||
                         std::holds_alternative<event::FingerLost>(e);
    const bool move = std::holds_alternative<event::CursorMoved>(e) || std::holds_alternative<event::FingerMoved>(e);
    if (press && cursor.is_over(g)) {
      status = EventStatus::Captured;
      std::optional<HoveredSplit> h;
      if (on_resize_) h = hovered_split(split_regions(*tree_, spacing_, g.size()), spacing_ + leeway_, relative(cursor, g));
      if (h) {
        if (!std::holds_alternative<PaneGridAction::Dragging>(a.action))
          a.action = PaneGridAction::Resizing{h->id, h->axis};
      } else {
        click_pane(a, layout, cursor.position, shell);
      }
    } else if (release) {
      if (auto* d = std::get_if<PaneGridAction::Dragging>(&a.action)) {
        status = EventStatus::Captured;
        if (drag_enabled() && cursor.available && distance(cursor.position, d->origin) > 10) {
          if (auto edge = in_edge(g, cursor.position)) {
            shell.publish(on_drag_(DragEvent{DragEvent::Kind::Dropped, d->pane, DropTarget::outer(*edge)}));
          } else {
            std::optional<std::pair<PaneId, Region>> target;
            for (size_t k = 0; k < laid_.size() && k < layout.children.size(); ++k)
              if (layout.children[k].bounds.contains(cursor.position)) {
                target = {panes_[laid_[k]].first, *layout_region(layout.children[k].bounds, cursor.position)};
                break;
              }
            if (target && target->first != d->pane)
              shell.publish(on_drag_(DragEvent{DragEvent::Kind::Dropped, d->pane,
                                               DropTarget::on_pane(target->first, target->second)}));
            else
              shell.publish(on_drag_(DragEvent{DragEvent::Kind::Canceled, d->pane, {}}));
          }
        }
      } else if (std::holds_alternative<PaneGridAction::Resizing>(a.action)) {
        status = EventStatus::Captured;
      }
      a.action = PaneGridAction::Idle{};
    } else if (move && on_resize_) {
      if (auto* rs = std::get_if<PaneGridAction::Resizing>(&a.action)) {
        const auto splits = split_regions(*tree_, spacing_, g.size());
        auto it = splits.find(rs->split);
        if (it != splits.end() && cursor.available) {
          const Rectangle& R = it->second.rect;
          float ratio = rs->axis == SplitAxis::Horizontal ? (cursor.position.y - g.y - R.y) / R.height
                                                     : (cursor.position.x - g.x - R.x) / R.width;
          ratio = std::isnan(ratio) ? 0.1f : std::clamp(ratio, 0.1f, 0.9f);
          shell.publish(on_resize_(ResizeEvent{rs->split, ratio}));
          status = EventStatus::Captured;
        }
      }
    }
    std::optional<PaneId> picked;
    if (auto* d = std::get_if<PaneGridAction::Dragging>(&a.action)) picked = d->pane;
    for (size_t k = 0; k < laid_.size() && k < layout.children.size(); ++k) {
      const size_t i = laid_[k];
      status = merge(status, panes_[i].second.on_event(tree.children[i], e, layout.children[k], cursor, r, cb, shell,
                                                       viewport, picked == panes_[i].first));
    }
    return status;
  }

  Interaction mouse_interaction(const StateTree& tree, const LayoutBox& layout, const Cursor& cursor,
                                const Rectangle& viewport, const Renderer& r) const override {
    const auto& a = tree.state_as<PaneGridAction>();
    if (std::holds_alternative<PaneGridAction::Dragging>(a.action)) return Interaction::Grabbing;
    std::optional<SplitAxis> axis;
    if (auto* rs = std::get_if<PaneGridAction::Resizing>(&a.action))
      axis = rs->axis;
    else if (on_resize_ && cursor.available)
      if (auto h = hovered_split(split_regions(*tree_, spacing_, layout.bounds.size()), spacing_ + leeway_,
                                 relative(cursor, layout.bounds)))
        axis = h->axis;
    if (axis) return *axis == SplitAxis::Horizontal ? Interaction::ResizingVertically : Interaction::ResizingHorizontally;
    Interaction best = Interaction::None;
    for (size_t k = 0; k < laid_.size() && k < layout.children.size(); ++k)
      best = combine(best, panes_[laid_[k]].second.mouse_interaction(tree.children[laid_[k]], layout.children[k],
                                                                     cursor, viewport, r, drag_enabled()));
    return best;
  }

  std::optional<OverlayElement<Msg>> overlay(StateTree& tree, const LayoutBox& layout, Renderer& r,
                                             Vector translation) override {
    std::vector<OverlayElement<Msg>> found;
    for (size_t k = 0; k < laid_.size() && k < layout.children.size(); ++k)
      if (auto o = panes_[laid_[k]].second.overlay(tree.children[laid_[k]], layout.children[k], r, translation))
        found.push_back(std::move(*o));
    if (found.empty()) return std::nullopt;
    return OverlayElement<Msg>(OverlayGroup<Msg>(std::move(found)));
  }

 private:
  static float distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }
  static Point relative(const Cursor& c, const Rectangle& g) { return {c.position.x - g.x, c.position.y - g.y}; }

  void click_pane(PaneGridAction& a, const LayoutBox& layout, Point p, WidgetShell<Msg>& shell) {
    for (size_t k = 0; k < laid_.size() && k < layout.children.size(); ++k) {
      if (!layout.children[k].bounds.contains(p)) continue;
      const auto& [id, content] = panes_[laid_[k]];
      if (on_click_) shell.publish(on_click_(id));
      if (drag_enabled() && content.can_be_dragged_at(layout.children[k], p)) {
        a.action = PaneGridAction::Dragging{id, p};
        shell.publish(on_drag_(DragEvent{DragEvent::Kind::Picked, id, {}}));
      }
      return;
    }
  }

  std::vector<std::pair<PaneId, PaneContent<Msg>>> panes_;
  std::shared_ptr<const PaneNode> tree_;
  bool maximized_ = false;
  Length width_ = Length::fill(), height_ = Length::fill();
  float spacing_ = 0;
  float leeway_ = 0;
  std::function<Msg(PaneId)> on_click_;
  std::function<Msg(DragEvent)> on_drag_;
  std::function<Msg(ResizeEvent)> on_resize_;
  PaneGridClass class_ = default_pane_grid_style;
  std::vector<size_t> laid_;  // contents given a box by the last layout, in order
};

}  // namespace kova::ui
