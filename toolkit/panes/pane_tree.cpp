#include "toolkit/panes/pane_tree.h"

#include <cmath>

namespace kova::ui {

std::unique_ptr<PaneNode> PaneNode::leaf(PaneId p) {
  auto n = std::make_unique<PaneNode>();
  n->kind = Kind::Pane;
  n->id = p.value;
  return n;
}
std::unique_ptr<PaneNode> PaneNode::split(SplitId s, SplitAxis a, float ratio, std::unique_ptr<PaneNode> first,
                                          std::unique_ptr<PaneNode> second) {
  auto n = std::make_unique<PaneNode>();
  n->kind = Kind::Split;
  n->id = s.value;
  n->axis = a;
  n->ratio = ratio;
  n->first = std::move(first);
  n->second = std::move(second);
  return n;
}
std::unique_ptr<PaneNode> PaneNode::clone() const {
  auto n = std::make_unique<PaneNode>();
  n->kind = kind, n->id = id, n->axis = axis, n->ratio = ratio;
  if (first) n->first = first->clone();
  if (second) n->second = second->clone();
  return n;
}
PaneId PaneNode::first_pane() const { return kind == Kind::Pane ? PaneId{id} : first->first_pane(); }

PaneTree lone_pane(PaneId p) { return PaneNode::leaf(p); }

std::size_t pane_count(const PaneNode& tree) {
  return tree.kind == PaneNode::Kind::Pane ? 1 : pane_count(*tree.first) + pane_count(*tree.second);
}

float round_away(float v) { return std::round(v); }

std::pair<Rectangle, Rectangle> divide(const Rectangle& r, SplitAxis axis, float ratio, float s) {
  if (axis == SplitAxis::Horizontal) {
    const float t = round_away(r.height * ratio - s / 2);
    return {{r.x, r.y, r.width, t}, {r.x, r.y + t + s, r.width, r.height - t - s}};
  }
  const float t = round_away(r.width * ratio - s / 2);
  return {{r.x, r.y, t, r.height}, {r.x + t + s, r.y, r.width - t - s, r.height}};
}

namespace pane_tree_detail {
void walk(const PaneNode& n, const Rectangle& r, float s, std::map<PaneId, Rectangle>* panes,
          std::map<SplitId, SplitRegion>* splits) {
  if (n.kind == PaneNode::Kind::Pane) {
    if (panes) (*panes)[PaneId{n.id}] = r;
    return;
  }
  if (splits) (*splits)[SplitId{n.id}] = SplitRegion{n.axis, r, n.ratio};
  auto [a, b] = divide(r, n.axis, n.ratio, s);
  walk(*n.first, a, s, panes, splits);
  walk(*n.second, b, s, panes, splits);
}

// The owner slot of the node holding a pane, with its parent slot.
std::unique_ptr<PaneNode>* find_slot(std::unique_ptr<PaneNode>& slot, PaneId pane,
                                     std::unique_ptr<PaneNode>** parent) {
  if (!slot) return nullptr;
  if (slot->is_pane(pane)) return &slot;
  if (slot->kind == PaneNode::Kind::Split) {
    std::unique_ptr<PaneNode>* keep = *parent;
    *parent = &slot;
    if (auto* f = find_slot(slot->first, pane, parent)) return f;
    *parent = &slot;
    if (auto* f = find_slot(slot->second, pane, parent)) return f;
    *parent = keep;
  }
  return nullptr;
}

PaneNode* find_split(PaneNode& n, SplitId s) {
  if (n.kind == PaneNode::Kind::Pane) return nullptr;
  if (n.id == s.value) return &n;
  if (auto* f = find_split(*n.first, s)) return f;
  return find_split(*n.second, s);
}
PaneNode* find_pane(PaneNode& n, PaneId p) {
  if (n.is_pane(p)) return &n;
  if (n.kind == PaneNode::Kind::Pane) return nullptr;
  if (auto* f = find_pane(*n.first, p)) return f;
  return find_pane(*n.second, p);
}
}  // namespace pane_tree_detail

std::map<PaneId, Rectangle> pane_regions(const PaneNode& tree, float spacing, Size size) {
  std::map<PaneId, Rectangle> out;
  pane_tree_detail::walk(tree, Rectangle::from_size(size), spacing, &out, nullptr);
  return out;
}
std::map<SplitId, SplitRegion> split_regions(const PaneNode& tree, float spacing, Size size) {
  std::map<SplitId, SplitRegion> out;
  pane_tree_detail::walk(tree, Rectangle::from_size(size), spacing, nullptr, &out);
  return out;
}

Rectangle split_line_bounds(SplitAxis axis, const Rectangle& r, float ratio, float t) {
  if (axis == SplitAxis::Horizontal) return {r.x, round_away(r.y + r.height * ratio - t / 2), r.width, t};
  return {round_away(r.x + r.width * ratio - t / 2), r.y, t, r.height};
}

std::optional<HoveredSplit> hovered_split(const std::map<SplitId, SplitRegion>& splits, float thickness, Point p) {
  for (const auto& [id, s] : splits) {
    const Rectangle line = split_line_bounds(s.axis, s.rect, s.ratio, thickness);
    if (line.contains(p)) return HoveredSplit{id, s.axis, line};
  }
  return std::nullopt;
}

std::optional<Edge> in_edge(const Rectangle& b, Point p) {
  const float t = std::min(b.width / 25, b.height / 25);
  if (b.x < p.x && p.x < b.x + t) return Edge::Left;
  if (b.x + b.width - t < p.x && p.x < b.x + b.width) return Edge::Right;
  if (b.y < p.y && p.y < b.y + t) return Edge::Top;
  if (b.y + b.height - t < p.y && p.y < b.y + b.height) return Edge::Bottom;
  return std::nullopt;
}

std::optional<Region> layout_region(const Rectangle& P, Point p) {
  if (!P.contains(p)) return std::nullopt;
  if (p.x < P.x + P.width / 3) return Region::at(Edge::Left);
  if (p.x > P.x + 2 * P.width / 3) return Region::at(Edge::Right);
  if (p.y < P.y + P.height / 3) return Region::at(Edge::Top);
  if (p.y > P.y + 2 * P.height / 3) return Region::at(Edge::Bottom);
  return Region::centre();
}

Rectangle layout_region_bounds(const Rectangle& P, Region r) {
  if (r.center) return P;
  switch (r.edge) {
    case Edge::Top: return {P.x, P.y, P.width, P.height / 2};
    case Edge::Left: return {P.x, P.y, P.width / 2, P.height};
    case Edge::Right: return {P.x + P.width / 2, P.y, P.width / 2, P.height};
    case Edge::Bottom: return {P.x, P.y + P.height / 2, P.width, P.height / 2};
  }
  return P;
}

Rectangle edge_bounds(const Rectangle& B, Edge e) {
  const float t = std::min(B.width / 25, B.height / 25);
  switch (e) {
    case Edge::Top: return {B.x, B.y, B.width, t};
    case Edge::Left: return {B.x, B.y, t, B.height};
    case Edge::Right: return {B.x + B.width - t, B.y, t, B.height};
    case Edge::Bottom: return {B.x, B.y + B.height - t, B.width, t};
  }
  return B;
}

bool tree_split(std::unique_ptr<PaneNode>& root, PaneId pane, SplitAxis axis, PaneId new_pane, SplitId new_split,
                bool new_first) {
  std::unique_ptr<PaneNode>* parent = nullptr;
  auto* slot = pane_tree_detail::find_slot(root, pane, &parent);
  if (!slot) return false;
  auto old = std::move(*slot);
  auto fresh = PaneNode::leaf(new_pane);
  *slot = new_first ? PaneNode::split(new_split, axis, 0.5f, std::move(fresh), std::move(old))
                    : PaneNode::split(new_split, axis, 0.5f, std::move(old), std::move(fresh));
  return true;
}

std::optional<PaneId> tree_remove(std::unique_ptr<PaneNode>& root, PaneId pane) {
  std::unique_ptr<PaneNode>* parent = nullptr;
  auto* slot = pane_tree_detail::find_slot(root, pane, &parent);
  if (!slot || !parent) return std::nullopt;  // absent, or the whole tree
  PaneNode& split = **parent;
  auto sibling = (slot == &split.first) ? std::move(split.second) : std::move(split.first);
  const PaneId neighbour = sibling->first_pane();
  *parent = std::move(sibling);
  return neighbour;
}

bool tree_swap(PaneNode& root, PaneId a, PaneId b) {
  PaneNode* na = pane_tree_detail::find_pane(root, a);
  PaneNode* nb = pane_tree_detail::find_pane(root, b);
  if (!na || !nb) return false;
  std::swap(na->id, nb->id);
  return true;
}

bool tree_resize(PaneNode& root, SplitId split, float ratio) {
  PaneNode* n = pane_tree_detail::find_split(root, split);
  if (!n) return false;
  n->ratio = ratio;
  return true;
}

bool tree_contains(const PaneNode& root, PaneId pane) {
  return pane_tree_detail::find_pane(const_cast<PaneNode&>(root), pane) != nullptr;
}

}  // namespace kova::ui
