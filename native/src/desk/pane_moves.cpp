#include "native/src/desk/pane_moves.h"

#include <algorithm>
#include <utility>

#include "native/src/desk/desk_setups.h"
#include "native/src/desk/desk_windows.h"

namespace kova {
bool pane_dragged(DeskWindow& w, const DragEvent& drag) {
  if (drag.kind != DragEvent::Kind::dropped || !w.panes.contains(drag.pane)) return false;
  if (drag.target && *drag.target == drag.pane) return false;
  if (drag.target && !w.panes.contains(*drag.target)) return false;
  if (drag.target && !drag.region) {
    std::swap(w.panes[drag.pane], w.panes[*drag.target]);
    return true;
  }
  if (!drag.region || static_cast<uint8_t>(*drag.region) > 3 || w.panes.size() < 2) return false;
  const ui::Edge edge = *drag.region;
  const Axis axis = edge == ui::Edge::Top || edge == ui::Edge::Bottom ? Axis::Horizontal : Axis::Vertical;
  const bool first = edge == ui::Edge::Top || edge == ui::Edge::Left;
  const ui::PaneId moved{drag.pane};
  const ui::SplitId split{w.layout.next_split};
  const bool done = ui::edit_tree(w.layout.root, [&](std::unique_ptr<ui::PaneNode>& tree) {
    if (!ui::tree_remove(tree, moved)) return false;
    if (drag.target) return ui::tree_split(tree, ui::PaneId{*drag.target}, axis, moved, split, first);
    // Onto the window's edge: the whole rest of the tree on the other side.
    std::unique_ptr<ui::PaneNode> leaf = ui::PaneNode::leaf(moved);
    tree = first ? ui::PaneNode::split(split, axis, 0.5f, std::move(leaf), std::move(tree))
                 : ui::PaneNode::split(split, axis, 0.5f, std::move(tree), std::move(leaf));
    return true;
  });
  if (!done) return false;
  ++w.layout.next_split;
  w.maximized.reset();
  return true;
}

Task pane_pop_out(App& app, WindowId window, PaneId pane) {
  auto it = app.windows.find(window);
  if (it == app.windows.end() || !it->second.panes.contains(pane)) return no_task();
  const PaneSpec spec = spec_from_pane(it->second.panes.at(pane));
  WinSpec out;
  if (it->second.x) out.x = *it->second.x + 60;
  if (it->second.y) out.y = *it->second.y + 60;
  out.w = 820;
  out.h = 620;
  out.tree = pane_tree(spec);
  if (it->second.panes.size() >= 2) close_pane(it->second, pane);
  std::vector<WindowId> before;
  for (const auto& [id, w] : app.windows) before.push_back(id);
  Task t = open_desk_window(app, out);
  for (const auto& [id, w] : app.windows)
    if (std::find(before.begin(), before.end(), id) == before.end()) app.popped_out[id] = window;
  return t;
}

bool merge_popped_window(App& app, WindowId closing) {
  const auto from = app.popped_out.find(closing);
  const auto closed = app.windows.find(closing);
  if (from == app.popped_out.end() || closed == app.windows.end()) return false;
  auto target = app.windows.find(from->second);
  if (target == app.windows.end() || target->first == closing) {
    target = app.windows.begin();
    if (target != app.windows.end() && target->first == closing) ++target;
  }
  if (target == app.windows.end()) return false;
  DeskWindow& into = target->second;
  bool moved = false;
  for (const auto& [id, p] : closed->second.panes) {
    if (into.panes.empty()) break;
    const PaneId beside = into.panes.rbegin()->first;
    if (!ui::tree_contains(*into.layout.root, ui::PaneId{beside})) break;
    PaneId fresh = into.layout.next_pane++;
    while (into.panes.contains(fresh)) fresh = into.layout.next_pane++;
    into.panes[fresh] = pane_from_spec(spec_from_pane(p));
    split_leaf(into.layout, beside, Axis::Vertical, fresh);  // on its right
    moved = true;
  }
  if (moved) into.maximized.reset();
  return moved;
}

}  // namespace kova
