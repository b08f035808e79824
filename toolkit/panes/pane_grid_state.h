#pragma once
// The application's side of a pane grid: the split tree, the record of each
// pane, the identifier counter and the maximised pane. The grid reports
// clicks, drags and resizes; the message handler applies them here and the
// next view hands the grid the changed tree.

#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "toolkit/panes/pane_tree.h"

namespace kova::ui {

template <class T>
class PaneGridState {
 public:
  // One pane holding `first`.
  explicit PaneGridState(T first) {
    const PaneId id{next_++};
    tree_ = PaneNode::leaf(id);
    panes_.emplace(id, std::move(first));
  }

  // The tree as it stands; views keep this snapshot while they live.
  std::shared_ptr<const PaneNode> tree() const { return snapshot(); }
  const std::map<PaneId, T>& panes() const { return panes_; }
  T* get(PaneId id) {
    auto it = panes_.find(id);
    return it == panes_.end() ? nullptr : &it->second;
  }
  std::optional<PaneId> maximized() const { return maximized_; }
  size_t len() const { return panes_.size(); }

  // The old pane first, the new one second, ratio 0.5; clears the maximised pane.
  std::optional<PaneId> split(SplitAxis axis, PaneId pane, T record) {
    if (!panes_.count(pane)) return std::nullopt;
    const PaneId id{next_++};
    const SplitId sid{next_++};
    auto t = tree_->clone();
    if (!tree_split(t, pane, axis, id, sid)) return std::nullopt;
    set_tree(std::move(t));
    panes_.emplace(id, std::move(record));
    maximized_.reset();
    return id;
  }

  // Applies a drop reported by the grid.
  void drop(PaneId pane, const DropTarget& target) {
    if (!panes_.count(pane)) return;
    if (target.grid_edge) {
      auto t = tree_->clone();
      if (!tree_remove(t, pane)) return;
      const bool first = target.edge == Edge::Top || target.edge == Edge::Left;
      const SplitAxis axis = (target.edge == Edge::Top || target.edge == Edge::Bottom) ? SplitAxis::Horizontal : SplitAxis::Vertical;
      auto leaf = PaneNode::leaf(pane);
      const SplitId sid{next_++};
      set_tree(first ? PaneNode::split(sid, axis, 0.5f, std::move(leaf), std::move(t))
                     : PaneNode::split(sid, axis, 0.5f, std::move(t), std::move(leaf)));
      return;
    }
    if (target.pane == pane || !panes_.count(target.pane)) return;
    auto t = tree_->clone();
    if (target.region.center) {
      tree_swap(*t, pane, target.pane);
      set_tree(std::move(t));
      return;
    }
    if (!tree_remove(t, pane)) return;
    const Edge e = target.region.edge;
    const SplitAxis axis = (e == Edge::Top || e == Edge::Bottom) ? SplitAxis::Horizontal : SplitAxis::Vertical;
    if (!tree_split(t, target.pane, axis, pane, SplitId{next_++}, e == Edge::Top || e == Edge::Left)) return;
    set_tree(std::move(t));
  }

  void swap(PaneId a, PaneId b) {
    auto t = tree_->clone();
    if (tree_swap(*t, a, b)) set_tree(std::move(t));
  }

  void resize(SplitId split, float ratio) {
    auto t = tree_->clone();
    if (tree_resize(*t, split, ratio)) set_tree(std::move(t));
  }

  // The closed pane's record and the neighbour that took its place; none for
  // the last pane or an unknown one.
  std::optional<std::pair<T, PaneId>> close(PaneId pane) {
    if (maximized_ == pane) maximized_.reset();
    auto t = tree_->clone();
    auto neighbour = tree_remove(t, pane);
    if (!neighbour) return std::nullopt;
    set_tree(std::move(t));
    auto it = panes_.find(pane);
    std::pair<T, PaneId> out{std::move(it->second), *neighbour};
    panes_.erase(it);
    return out;
  }

  void maximize(PaneId pane) {
    if (panes_.count(pane)) maximized_ = pane;
  }
  void restore() { maximized_.reset(); }

 private:
  std::shared_ptr<const PaneNode> snapshot() const {
    if (!shared_) shared_ = std::shared_ptr<const PaneNode>(tree_->clone());
    return shared_;
  }
  void set_tree(std::unique_ptr<PaneNode> t) {
    tree_ = std::move(t);
    shared_.reset();
  }

  std::unique_ptr<PaneNode> tree_;
  std::map<PaneId, T> panes_;
  uint64_t next_ = 1;
  std::optional<PaneId> maximized_;
  mutable std::shared_ptr<const PaneNode> shared_;
};

}  // namespace kova::ui
