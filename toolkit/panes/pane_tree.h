#pragma once
// The split tree of a pane grid: panes and two-way splits, the regions they
// give a rectangle, the split lines and the drop regions, and the edits the
// application applies to it (split, drop, swap, resize, close).

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "toolkit/graphics/geometry.h"

namespace kova::ui {

struct PaneId {
  uint64_t value = 0;
  auto operator<=>(const PaneId&) const = default;
};
struct SplitId {
  uint64_t value = 0;
  auto operator<=>(const SplitId&) const = default;
};

// Horizontal: the dividing line is horizontal (first above). Vertical: first left.
enum class SplitAxis : uint8_t { Horizontal = 0, Vertical = 1 };
enum class Edge : uint8_t { Top = 0, Left = 1, Right = 2, Bottom = 3 };

struct Region {
  bool center = true;
  Edge edge = Edge::Top;  // when not the centre
  static Region centre() { return {true, Edge::Top}; }
  static Region at(Edge e) { return {false, e}; }
  friend bool operator==(const Region&, const Region&) = default;
};

struct DropTarget {
  bool grid_edge = true;
  Edge edge = Edge::Top;  // the grid's edge
  PaneId pane;            // otherwise: a region of this pane
  Region region;
  static DropTarget outer(Edge e) { return {true, e, {}, {}}; }
  static DropTarget on_pane(PaneId p, Region r) { return {false, Edge::Top, p, r}; }
  friend bool operator==(const DropTarget&, const DropTarget&) = default;
};

struct PaneNode {
  enum class Kind : uint8_t { Pane, Split };
  Kind kind = Kind::Pane;
  uint64_t id = 0;  // the pane's or the split's
  SplitAxis axis = SplitAxis::Horizontal;
  float ratio = 0.5f;
  std::unique_ptr<PaneNode> first, second;

  static std::unique_ptr<PaneNode> leaf(PaneId p);
  static std::unique_ptr<PaneNode> split(SplitId s, SplitAxis a, float ratio, std::unique_ptr<PaneNode> first,
                                         std::unique_ptr<PaneNode> second);
  std::unique_ptr<PaneNode> clone() const;
  bool is_pane(PaneId p) const { return kind == Kind::Pane && id == p.value; }
  // The first pane found by going down first parts.
  PaneId first_pane() const;
};

// The tree as an application holds it: shared and never changed in place, so
// a view hands the same tree to the grid without copying it. Edits build a
// changed copy (`edit_tree`).
using PaneTree = std::shared_ptr<const PaneNode>;
PaneTree lone_pane(PaneId p);
// Runs `edit` (taking `std::unique_ptr<PaneNode>&`, answering whether it
// changed anything) on a copy of `tree`, which takes the copy when it did.
template <class Edit>
bool edit_tree(PaneTree& tree, Edit&& edit) {
  std::unique_ptr<PaneNode> copy = tree->clone();
  if (!edit(copy)) return false;
  tree = std::move(copy);
  return true;
}
// The number of panes (leaves).
std::size_t pane_count(const PaneNode& tree);

struct SplitRegion {
  SplitAxis axis;
  Rectangle rect;  // what the split divides
  float ratio;
};

// Halves round away from zero.
float round_away(float v);
std::pair<Rectangle, Rectangle> divide(const Rectangle& r, SplitAxis axis, float ratio, float spacing);
std::map<PaneId, Rectangle> pane_regions(const PaneNode& tree, float spacing, Size size);
std::map<SplitId, SplitRegion> split_regions(const PaneNode& tree, float spacing, Size size);
Rectangle split_line_bounds(SplitAxis axis, const Rectangle& r, float ratio, float thickness);
struct HoveredSplit {
  SplitId id;
  SplitAxis axis;
  Rectangle line;
};
std::optional<HoveredSplit> hovered_split(const std::map<SplitId, SplitRegion>& splits, float thickness, Point p);
std::optional<Edge> in_edge(const Rectangle& grid, Point p);
std::optional<Region> layout_region(const Rectangle& pane, Point p);
Rectangle layout_region_bounds(const Rectangle& pane, Region region);
Rectangle edge_bounds(const Rectangle& grid, Edge edge);

// Tree edits; each answers false (changing nothing) when its pane or split is not there.
bool tree_split(std::unique_ptr<PaneNode>& root, PaneId pane, SplitAxis axis, PaneId new_pane, SplitId new_split,
                bool new_first = false);
// Removes a pane's leaf; its split is replaced by the sibling. Answers the
// neighbour that took its place; a single-leaf tree is left alone.
std::optional<PaneId> tree_remove(std::unique_ptr<PaneNode>& root, PaneId pane);
bool tree_swap(PaneNode& root, PaneId a, PaneId b);
bool tree_resize(PaneNode& root, SplitId split, float ratio);
bool tree_contains(const PaneNode& root, PaneId pane);

}  // namespace kova::ui
