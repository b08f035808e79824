#include "native/src/desk/pane_moves.h"

#include <gtest/gtest.h>

#include "native/src/desk/desk_setups.h"
#include "native/src/desk/desk_windows.h"

namespace kova {
namespace {

// Leaves of a window's tree in order, as "symbol" texts joined by blanks,
// with "|" for side-by-side splits and "/" for stacked ones.
std::string shape(const DeskWindow& w, const ui::PaneNode& n) {
  if (n.kind == ui::PaneNode::Kind::Pane) return w.panes.at(n.id).symbol;
  return "(" + shape(w, *n.first) + (n.axis == Axis::Vertical ? " | " : " / ") + shape(w, *n.second) + ")";
}

// Three panes A | (B / C).
DeskWindow three_panes() {
  DeskWindow w;
  w.layout.root = ui::lone_pane(ui::PaneId{1});
  w.layout.next_pane = 2;
  w.panes[1].symbol = "A";
  const PaneId b = *split_pane(w, 1, Axis::Vertical);
  w.panes[b].symbol = "B";
  const PaneId c = *split_pane(w, b, Axis::Horizontal);
  w.panes[c].symbol = "C";
  return w;
}

TEST(PaneMoves, DropsSwapMoveBesideOrToTheWindowEdge) {
  using K = DragEvent::Kind;
  struct Case {
    DragEvent drag;
    bool changed;
    std::string after;
  };
  const Case cases[] = {
      {{K::dropped, 1, PaneId{3}, std::nullopt}, true, "(C | (B / A))"},     // the centre: swapped
      {{K::dropped, 1, PaneId{2}, ui::Edge::Top}, true, "((A / B) / C)"},    // above B
      {{K::dropped, 3, PaneId{1}, ui::Edge::Left}, true, "((C | A) | B)"},   // left of A
      {{K::dropped, 1, PaneId{2}, ui::Edge::Right}, true, "((B | A) / C)"},  // right of B
      {{K::dropped, 2, std::nullopt, ui::Edge::Bottom},
       true,
       "((A | C) / B)"},  // the window's bottom edge
      {{K::dropped, 3, std::nullopt, ui::Edge::Left},
       true,
       "(C | (A | B))"},  // the window's left edge
      {{K::picked, 1, PaneId{3}, std::nullopt}, false, "(A | (B / C))"},
      {{K::cancelled, 1, PaneId{3}, std::nullopt}, false, "(A | (B / C))"},
      {{K::dropped, 1, PaneId{1}, std::nullopt}, false, "(A | (B / C))"},     // onto itself
      {{K::dropped, 1, PaneId{9}, ui::Edge::Right}, false, "(A | (B / C))"},  // a pane not there
  };
  for (const Case& c : cases) {
    DeskWindow w = three_panes();
    EXPECT_EQ(pane_dragged(w, c.drag), c.changed) << c.after;
    EXPECT_EQ(shape(w, *w.layout.root), c.after);
    EXPECT_EQ(w.panes.size(), 3u);
  }
}

TEST(PaneMoves, PopOutMovesOrCopiesAndClosingBringsThePanesBack) {
  App app;
  app.windows[1] = three_panes();
  app.windows[1].x = 100;
  Task t = pane_pop_out(app, 1, 2);
  ASSERT_EQ(t.items.size(), 1u);
  const auto& open = std::get<task::OpenWindow>(t.items[0]);
  EXPECT_EQ(open.settings.width, 820);
  EXPECT_EQ(open.settings.height, 620);
  EXPECT_EQ(app.windows[open.id].x, 160.0f);  // the old place plus 60; no y known
  EXPECT_FALSE(app.windows[open.id].y);
  ASSERT_EQ(app.windows.size(), 2u);
  EXPECT_EQ(app.popped_out.at(open.id), 1u);
  EXPECT_EQ(app.windows[1].panes.size(), 2u);
  EXPECT_EQ(app.windows[open.id].panes.begin()->second.symbol, "B");

  // The popped-out window's only pane is copied, not moved.
  Task again = pane_pop_out(app, open.id, app.windows[open.id].panes.begin()->first);
  ASSERT_EQ(again.items.size(), 1u);
  const WindowId copy = std::get<task::OpenWindow>(again.items[0]).id;
  EXPECT_EQ(app.windows[open.id].panes.size(), 1u);
  EXPECT_EQ(app.popped_out.at(copy), open.id);

  // Closing it: its pane goes back beside a pane of window 1.
  app.windows[1].maximized = 1;
  EXPECT_TRUE(merge_popped_window(app, open.id));
  EXPECT_EQ(app.windows[1].panes.size(), 3u);
  EXPECT_FALSE(app.windows[1].maximized);
  EXPECT_FALSE(merge_popped_window(app, 1));  // not a popped-out window
  EXPECT_TRUE(pane_pop_out(app, 1, 99).empty());
}

}  // namespace
}  // namespace kova
