#include "native/src/desk/pane_moves.h"

#include <algorithm>
#include <utility>

#include "native/src/desk/desk_setups.h"
#include "native/src/desk/desk_windows.h"

namespace kova {
namespace {

// The leaf of `pane` taken out of the tree (its sibling takes the parent's
// place); false when it is the root or missing.
bool detach_leaf(PaneNode& node, PaneId pane) {
  if (node.is_leaf()) return false;
  for (size_t i = 0; i < node.parts.size(); ++i) {
    if (node.parts[i].is_leaf() && node.parts[i].pane == pane) {
      PaneNode sibling = std::move(node.parts[1 - i]);
      node = std::move(sibling);
      return true;
    }
    if (detach_leaf(node.parts[i], pane)) return true;
  }
  return false;
}

// `node` becomes a split of itself and the leaf `pane`, the leaf on `region`'s
// side (0 top, 1 right, 2 bottom, 3 left).
void place_beside(PaneNode& node, PaneId pane, uint8_t region) {
  PaneNode leaf;
  leaf.pane = pane;
  PaneNode old = std::move(node);
  node = PaneNode{};
  node.axis = region == 0 || region == 2 ? Axis::horizontal : Axis::vertical;
  node.ratio = 0.5f;
  const bool first = region == 0 || region == 3;
  node.parts.push_back(first ? std::move(leaf) : std::move(old));
  node.parts.push_back(first ? std::move(old) : std::move(leaf));
}

}  // namespace

bool pane_dragged(DeskWindow& w, const DragEvent& drag) {
  if (drag.kind != DragEvent::Kind::dropped || !w.panes.contains(drag.pane)) return false;
  if (drag.target && *drag.target == drag.pane) return false;
  if (drag.target && !w.panes.contains(*drag.target)) return false;
  if (drag.target && !drag.region) {
    std::swap(w.panes[drag.pane], w.panes[*drag.target]);
    return true;
  }
  if (!drag.region || *drag.region > 3 || w.panes.size() < 2) return false;
  if (!detach_leaf(w.layout.root, drag.pane)) return false;
  PaneNode* at = drag.target ? pane_leaf(w.layout.root, *drag.target) : &w.layout.root;
  if (!at) return false;
  place_beside(*at, drag.pane, *drag.region);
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
    PaneNode* leaf = pane_leaf(into.layout.root, beside);
    if (!leaf) break;
    PaneId fresh = into.layout.next_pane++;
    while (into.panes.contains(fresh)) fresh = into.layout.next_pane++;
    into.panes[fresh] = pane_from_spec(spec_from_pane(p));
    place_beside(*leaf, fresh, 1);
    moved = true;
  }
  if (moved) into.maximized.reset();
  return moved;
}

}  // namespace kova
