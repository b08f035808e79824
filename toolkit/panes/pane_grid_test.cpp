#include <gtest/gtest.h>

#include "toolkit/controls/scrollable.h"
#include "toolkit/panes/pane_grid.h"
#include "toolkit/panes/pane_grid_state.h"
#include "toolkit/widget/test_widgets.h"
#include "toolkit/widget/user_interface.h"

namespace kova::ui {
namespace {

using testing::Probe;
using Msg = std::variant<PaneId, DragEvent, ResizeEvent>;

Element<Msg> fixed_box(float w, float h) { return Probe<Msg>(Length::fixed(w), Length::fixed(h)); }

// A 1000 x 600 desk: each pane a title bar (a 100-wide title, 40-wide controls,
// padding 5) over a scrolling body.
struct Desk {
  Renderer r;
  MemoryClipboard cb;
  UserInterface<Msg> ui{{1000, 600}};
  PaneGridState<std::string> state{"a"};
  Cursor cursor = Cursor::unavailable();
  std::vector<Msg> out;
  bool titles = true;

  Desk() { rebuild(); }
  PaneContent<Msg> content() const {
    PaneContent<Msg> c{Element<Msg>(Scrollable<Msg>(fixed_box(100, 5000)).height(Length::fill()))};
    if (titles) c.title_bar(TitleBar<Msg>(fixed_box(100, 20)).controls(fixed_box(40, 20)).padding(Padding(5)));
    return c;
  }
  void rebuild() {
    ui.drop_view();
    if (auto m = state.maximized()) {
      ui.rebuild(PaneGrid<Msg>::maximized(*m, content()).spacing(2).on_drag([](DragEvent d) { return Msg(d); }), r);
      return;
    }
    std::vector<std::pair<PaneId, PaneContent<Msg>>> panes;
    for (const auto& [id, _] : state.panes()) panes.emplace_back(id, content());
    ui.rebuild(PaneGrid<Msg>(std::move(panes), state.tree())
                   .spacing(2)
                   .on_click([](PaneId p) { return Msg(p); })
                   .on_drag([](DragEvent d) { return Msg(d); })
                   .on_resize(6, [](ResizeEvent e) { return Msg(e); }),
               r);
  }
  EventStatus send(const Event& e) {
    if (auto* m = std::get_if<event::CursorMoved>(&e)) cursor = Cursor::at(m->position);
    const Event events[] = {e};
    return ui.update(events, cursor, r, cb, out).statuses.at(0);
  }
  void move(float x, float y) { send(event::CursorMoved{{x, y}}); }
  void press() { send(event::ButtonPressed{MouseButton::Left}); }
  void release() { send(event::ButtonReleased{MouseButton::Left}); }
  // Applies what the grid published, as the message handler does.
  void apply() {
    for (auto& m : out) {
      if (auto* d = std::get_if<DragEvent>(&m); d && d->kind == DragEvent::Kind::Dropped) state.drop(d->pane, d->target);
      if (auto* rs = std::get_if<ResizeEvent>(&m)) state.resize(rs->split, rs->ratio);
    }
    out.clear();
    rebuild();
  }
  // The scroll offset of pane `id`'s body.
  float offset_of(PaneId id) {
    auto& a = ui.state().state_as<PaneGridAction>();
    for (size_t i = 0; i < a.ids.size(); ++i)
      if (a.ids[i] == id) return ui.state().children[i].children[0].state_as<ScrollState>().offset_y.value;
    return -1;
  }
};

TEST(PaneTree, RegionsAndSplitLines) {
  auto tree = PaneNode::split(SplitId{3}, SplitAxis::Vertical, 0.5f, PaneNode::leaf(PaneId{1}), PaneNode::leaf(PaneId{2}));
  const auto panes = pane_regions(*tree, 2, {1000, 600});
  EXPECT_EQ(panes.at(PaneId{1}), (Rectangle{0, 0, 499, 600}));
  EXPECT_EQ(panes.at(PaneId{2}), (Rectangle{501, 0, 499, 600}));
  const auto splits = split_regions(*tree, 2, {1000, 600});
  const auto& s = splits.at(SplitId{3});
  EXPECT_EQ(split_line_bounds(s.axis, s.rect, s.ratio, 8), (Rectangle{496, 0, 8, 600}));
  // The top-left corner third of a pane is Left, not Top.
  EXPECT_EQ(layout_region({0, 0, 300, 300}, {10, 10}), Region::at(Edge::Left));
  EXPECT_EQ(layout_region({0, 0, 300, 300}, {150, 150}), Region::centre());
  EXPECT_EQ(in_edge({0, 0, 1000, 600}, {10, 300}), Edge::Left);
}

TEST(PaneGrid, ResizeClampsTheRatio) {
  Desk d;
  d.state.split(SplitAxis::Vertical, PaneId{1}, "b");
  d.rebuild();
  d.move(500, 300);
  d.press();
  EXPECT_EQ(d.ui.draw(d.r, current_theme(), {}, d.cursor), Interaction::ResizingHorizontally);
  d.move(2, 300);
  d.move(990, 300);
  d.release();
  ASSERT_EQ(d.out.size(), 2u);
  EXPECT_FLOAT_EQ(std::get<ResizeEvent>(d.out[0]).ratio, 0.1f);
  EXPECT_FLOAT_EQ(std::get<ResizeEvent>(d.out[1]).ratio, 0.9f);
  d.apply();
  EXPECT_EQ(d.ui.layout().children[0].bounds.width, 899);
}

TEST(PaneGrid, ClickBeforePickedAndDeadBand) {
  Desk d;
  d.state.split(SplitAxis::Vertical, PaneId{1}, "b");
  d.rebuild();
  d.move(300, 10);  // the gap between title and controls of the left pane
  d.press();
  ASSERT_EQ(d.out.size(), 2u);
  EXPECT_EQ(std::get<PaneId>(d.out[0]), PaneId{1});
  EXPECT_EQ(std::get<DragEvent>(d.out[1]).kind, DragEvent::Kind::Picked);
  EXPECT_EQ(d.ui.draw(d.r, current_theme(), {}, d.cursor), Interaction::Grabbing);
  d.move(305, 12);
  d.release();  // within 10 px: nothing more
  EXPECT_EQ(d.out.size(), 2u);
  // A press on the title content clicks but does not pick.
  d.out.clear();
  d.move(20, 10);
  d.press();
  d.release();
  EXPECT_EQ(d.out.size(), 1u);
}

TEST(PaneGrid, DropOnPanesAndEdges) {
  Desk d;
  const PaneId b = *d.state.split(SplitAxis::Vertical, PaneId{1}, "b");
  d.rebuild();
  // Drag pane 1 onto its own pane: canceled.
  d.move(300, 10);
  d.press();
  d.move(300, 300);
  d.release();
  EXPECT_EQ(std::get<DragEvent>(d.out.back()).kind, DragEvent::Kind::Canceled);
  d.out.clear();
  // Onto the centre of the right pane: the two swap.
  d.move(300, 10);
  d.press();
  d.move(750, 300);
  d.release();
  EXPECT_EQ(std::get<DragEvent>(d.out.back()),
            (DragEvent{DragEvent::Kind::Dropped, PaneId{1}, DropTarget::on_pane(b, Region::centre())}));
  d.apply();
  EXPECT_EQ(pane_regions(*d.state.tree(), 2, {1000, 600}).at(PaneId{1}).x, 501);
  // Pane 1 (now right) to the bottom strip of the grid: a new root split, pane 1 below.
  d.move(800, 10);
  d.press();
  d.move(500, 595);
  d.release();
  EXPECT_EQ(std::get<DragEvent>(d.out.back()).target, DropTarget::outer(Edge::Bottom));
  d.apply();
  const auto regions = pane_regions(*d.state.tree(), 2, {1000, 600});
  EXPECT_EQ(regions.at(PaneId{1}), (Rectangle{0, 301, 1000, 299}));
  EXPECT_EQ(regions.at(b), (Rectangle{0, 0, 1000, 299}));
}

TEST(PaneGrid, RetainedStateFollowsThePaneId) {
  Desk d;
  const PaneId b = *d.state.split(SplitAxis::Vertical, PaneId{1}, "b");
  const PaneId c = *d.state.split(SplitAxis::Horizontal, b, "c");
  d.rebuild();
  // Scroll pane c's body (bottom right).
  d.move(550, 500);
  d.send(event::WheelScrolled{{ScrollDelta::Unit::Lines, 0, -2}});
  EXPECT_EQ(d.offset_of(c), 120);
  EXPECT_EQ(d.offset_of(b), 0);
  // Closing pane b (before c in the contents) keeps c's offset with c.
  ASSERT_TRUE(d.state.close(b));
  d.rebuild();
  EXPECT_EQ(d.offset_of(c), 120);
  EXPECT_EQ(d.offset_of(PaneId{1}), 0);
  // Maximising pane 1 and restoring keeps c's offset too.
  d.state.maximize(PaneId{1});
  d.rebuild();
  EXPECT_EQ(d.ui.layout().children[0].bounds, (Rectangle{0, 0, 1000, 600}));
  d.move(300, 10);
  d.press();
  EXPECT_TRUE(d.out.empty()) << "a maximised grid cannot start a drag";
  d.release();
  d.state.restore();
  d.rebuild();
  EXPECT_EQ(d.offset_of(c), 120);
  // Swapping moves the pane; its state goes with it.
  d.state.swap(PaneId{1}, c);
  d.rebuild();
  EXPECT_EQ(d.offset_of(c), 120);
}

TEST(PaneGridState, CloseAndSplitEdges) {
  PaneGridState<int> s(1);
  EXPECT_FALSE(s.close(PaneId{1})) << "the last pane stays";
  const PaneId b = *s.split(SplitAxis::Horizontal, PaneId{1}, 2);
  const PaneId c = *s.split(SplitAxis::Vertical, b, 3);
  s.maximize(b);
  auto closed = s.close(b);
  ASSERT_TRUE(closed);
  EXPECT_EQ(closed->first, 2);
  EXPECT_EQ(closed->second, c);
  EXPECT_FALSE(s.maximized());
  // Dropping pane 1 on the left region of c: c split with pane 1 first.
  s.drop(PaneId{1}, DropTarget::on_pane(c, Region::at(Edge::Left)));
  const auto r = pane_regions(*s.tree(), 0, {100, 100});
  EXPECT_EQ(r.at(PaneId{1}), (Rectangle{0, 0, 50, 100}));
  EXPECT_EQ(r.at(c), (Rectangle{50, 0, 50, 100}));
}

// A shared tree is never changed in place: an edit leaves the tree a view
// still holds as it was, and one that changes nothing keeps the same tree.
TEST(PaneTree, EditsCopyTheSharedTree) {
  PaneTree tree = lone_pane(PaneId{1});
  const PaneTree held = tree;
  auto split = [](PaneId pane, PaneId added, SplitId id) {
    return [=](std::unique_ptr<PaneNode>& t) { return tree_split(t, pane, SplitAxis::Vertical, added, id); };
  };
  ASSERT_TRUE(edit_tree(tree, split(PaneId{1}, PaneId{2}, SplitId{7})));
  ASSERT_TRUE(edit_tree(tree, split(PaneId{2}, PaneId{3}, SplitId{8})));
  EXPECT_EQ(pane_count(*held), 1u);
  EXPECT_EQ(pane_count(*tree), 3u);
  const PaneTree before = tree;
  EXPECT_FALSE(edit_tree(tree, split(PaneId{9}, PaneId{4}, SplitId{9}))) << "no pane 9";
  EXPECT_FALSE(edit_tree(tree, [](std::unique_ptr<PaneNode>& t) { return tree_resize(*t, SplitId{5}, 0.3f); }));
  EXPECT_EQ(tree, before);
  ASSERT_TRUE(edit_tree(tree, [](std::unique_ptr<PaneNode>& t) { return tree_resize(*t, SplitId{8}, 0.3f); }));
  EXPECT_FLOAT_EQ(before->second->ratio, 0.5f);
  EXPECT_FLOAT_EQ(tree->second->ratio, 0.3f);
}

}  // namespace
}  // namespace kova::ui

namespace kova::ui {
namespace {

// A title of 300 and controls of 200 in a padded width of 500 fit; at 499 the
// compact form shows, or without one the full controls alone.
TEST(TitleBar, ControlsFitOrFold) {
  Renderer r;
  struct Case {
    float padded_width;
    bool compact;
    TitleBar<Msg>::Fit fit;
  } cases[] = {
      {500, true, TitleBar<Msg>::Fit::Fits},
      {499, true, TitleBar<Msg>::Fit::Compact},
      {499, false, TitleBar<Msg>::Fit::FullOnly},
  };
  for (const auto& c : cases) {
    TitleBar<Msg> bar(fixed_box(300, 20));
    bar.controls(fixed_box(200, 20)).padding(Padding(5));
    if (c.compact) bar.compact_controls(fixed_box(50, 20));
    StateTree t = bar.state();
    LayoutBox box = bar.layout(t, r, {c.padded_width + 10, 100});
    make_absolute(box);
    EXPECT_EQ(bar.fit(box), c.fit) << c.padded_width;
    // The padding strip always belongs to the pick area; the title content only when hidden.
    EXPECT_TRUE(bar.in_pick_area(box, {2, 2}));
    EXPECT_EQ(bar.in_pick_area(box, {20, 10}), c.fit == TitleBar<Msg>::Fit::FullOnly);
    if (c.fit == TitleBar<Msg>::Fit::Compact) {
      EXPECT_EQ(box.children[0].children[2].bounds.x, 5 + 499 - 50) << "compact controls right-aligned";
    }
  }
}

TEST(PaneContent, WithoutTitleBarNeverDrags) {
  Renderer r;
  PaneContent<Msg> c{fixed_box(100, 100)};
  StateTree t = c.state();
  LayoutBox box = c.layout(t, r, Limits{{100, 100}, {100, 100}});
  EXPECT_FALSE(c.can_be_dragged_at(box, {10, 10}));
  EXPECT_EQ(c.mouse_interaction(t, box, Cursor::at({10, 10}), {0, 0, 100, 100}, r, true), Interaction::None);
}

}  // namespace
}  // namespace kova::ui
