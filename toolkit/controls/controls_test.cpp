#include <gtest/gtest.h>

#include "toolkit/controls/button.h"
#include "toolkit/controls/controls_test_support.h"
#include "toolkit/controls/mouse_area.h"
#include "toolkit/controls/scrollable.h"
#include "toolkit/widget/row.h"
#include "toolkit/widget/test_widgets.h"
#include "toolkit/widget/user_interface.h"

namespace kova::ui {
namespace {

using testing::Probe;

struct Clock {
  Instant now{};
  Clock() {
    set_ui_clock([this] { return now; });
  }
  ~Clock() { set_ui_clock(nullptr); }
  void advance(int ms) { now += std::chrono::milliseconds(ms); }
};


Element<std::string> box(float w, float h) { return Probe<std::string>(Length::fixed(w), Length::fixed(h)); }

TEST(Button, PublishesOnlyWhenPressAndReleaseAreBothOnIt) {
  Harness h;
  h.ui.rebuild(Button<std::string>(box(80, 20)).on_press("go"), h.r);  // box at 0,0 size 100x30
  struct Case {
    Point press, release;
    bool published;
    EventStatus release_status;
  } cases[] = {
      {{10, 10}, {20, 10}, true, EventStatus::Captured},
      {{10, 10}, {200, 10}, false, EventStatus::Captured},  // moved off: nothing, still captured
      {{200, 10}, {10, 10}, false, EventStatus::Ignored},   // pressed outside
  };
  for (const auto& c : cases) {
    h.out.clear();
    h.move(c.press.x, c.press.y);
    h.press();
    h.move(c.release.x, c.release.y);
    EXPECT_EQ(h.release(), c.release_status);
    EXPECT_EQ(h.out.size(), c.published ? 1u : 0u);
    EXPECT_FALSE(h.ui.state().state_as<ButtonState>().is_pressed);
  }
  EXPECT_EQ(h.ui.layout().bounds.width, 100);
  EXPECT_EQ(h.ui.layout().bounds.height, 30);
}

TEST(Button, DisabledIgnoresAndInnerButtonKeepsItsPress) {
  Harness h;
  h.ui.rebuild(Button<std::string>(box(80, 20)), h.r);
  h.move(10, 10);
  EXPECT_EQ(h.press(), EventStatus::Ignored);
  EXPECT_EQ(h.ui.draw(h.r, current_theme(), {}, h.cursor), Interaction::None);

  h.ui.rebuild(Button<std::string>(Element<std::string>(Button<std::string>(box(40, 20)).on_press("inner"))).on_press("outer"), h.r);
  h.move(15, 10);
  h.press();
  EXPECT_FALSE(h.ui.state().state_as<ButtonState>().is_pressed);
  EXPECT_TRUE(h.ui.state().children[0].state_as<ButtonState>().is_pressed);
  h.release();
  EXPECT_EQ(h.out, std::vector<std::string>{"inner"});
}

TEST(Button, PaddingLargerThanTheLimitsKeepsTopAndLeft) {
  Renderer r;
  Button<std::string> b(box(10, 10));
  b.padding(Padding(8, 8, 8, 8));
  StateTree t = StateTree::build(Element<std::string>(Button<std::string>(box(10, 10)).padding(Padding(8))));
  LayoutBox l = b.layout(t, r, Limits{{0, 0}, {20, 20}});
  EXPECT_EQ(l.bounds.width, 20);
  EXPECT_EQ(l.children[0].bounds.x, 8);
  EXPECT_EQ(l.children[0].bounds.y, 8);
}

TEST(MouseArea, EnterMoveExitAndButtons) {
  Harness h;
  auto view = [] {
    return Element<std::string>(Row<std::string>().padding(Padding(50)).push(
        MouseArea<std::string>(box(100, 100))
            .on_enter("enter")
            .on_exit("exit")
            .on_move([](Point p) { return "move " + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)); })
            .on_right_press("right")
            .on_scroll([](ScrollDelta d) { return "wheel " + std::to_string(int(d.y)); })));
  };
  h.ui.rebuild(view(), h.r);
  h.move(60, 60);
  h.move(70, 80);
  EXPECT_EQ(h.press(), EventStatus::Ignored);  // no on_press
  EXPECT_EQ(h.send(event::ButtonPressed{MouseButton::Right}), EventStatus::Captured);
  EXPECT_EQ(h.send(event::WheelScrolled{{ScrollDelta::Unit::Lines, 0, -2}}), EventStatus::Captured);
  h.ui.drop_view();
  h.ui.rebuild(view(), h.r);  // state kept: no second enter
  h.move(71, 80);
  h.move(300, 280);
  EXPECT_EQ(h.out, (std::vector<std::string>{"enter", "move 20,30", "right", "wheel -2", "move 21,30", "exit"}));
}

// A 100-wide, 100-high vertical list of 1000-high content.
Element<std::string> list_view(std::optional<Scrollbar> bar = {}) {
  Scrollable<std::string> s(box(80, 1000), ScrollDirection::vertical_bar(bar.value_or(Scrollbar{})));
  return Element<std::string>(std::move(s).width(Length::fixed(100)).height(Length::fixed(100)).on_scroll(
      [](ScrollViewport v) { return "y " + std::to_string(int(v.absolute_offset().y)); }));
}

TEST(Scrollable, WheelLinesPixelsAndClamping) {
  Clock clock;
  Harness h;
  h.ui.rebuild(list_view(), h.r);
  h.move(50, 50);
  EXPECT_EQ(h.send(event::WheelScrolled{{ScrollDelta::Unit::Lines, 0, -1}}), EventStatus::Captured);
  EXPECT_EQ(h.send(event::WheelScrolled{{ScrollDelta::Unit::Pixels, 0, -12}}), EventStatus::Captured);
  EXPECT_EQ(h.out, (std::vector<std::string>{"y 60", "y 72"}));
  h.out.clear();
  clock.advance(2000);
  // Scrolling far down clamps at 900; a second push at the end notifies nothing and passes on.
  h.send(event::WheelScrolled{{ScrollDelta::Unit::Lines, 0, -100}});
  clock.advance(2000);
  EXPECT_EQ(h.send(event::WheelScrolled{{ScrollDelta::Unit::Lines, 0, -1}}), EventStatus::Ignored);
  EXPECT_EQ(h.out, (std::vector<std::string>{"y 900"}));
}

TEST(Scrollable, FittingContentHasNoBarAndPassesTheWheelOn) {
  Harness h;
  h.ui.rebuild(Scrollable<std::string>(box(80, 50)).height(Length::fixed(100)).on_scroll([](ScrollViewport) {
    return std::string("scrolled");
  }),
               h.r);
  h.move(10, 10);
  EXPECT_EQ(h.send(event::WheelScrolled{{ScrollDelta::Unit::Lines, 0, -1}}), EventStatus::Ignored);
  EXPECT_TRUE(h.out.empty());
}

TEST(Scrollable, RailPressCentresScrollerAndDragFollows) {
  Clock clock;
  Harness h;
  h.ui.rebuild(list_view(), h.r);
  // Scroller is 10 long (100 x 0.1); rail from y 0 to 100 at x 90..100.
  h.move(95, 50);
  EXPECT_EQ(h.press(), EventStatus::Captured);
  // Grab point 0.5: p = (50 - 0 - 5) / 90 = 0.5 -> 450.
  EXPECT_EQ(h.out.back(), "y 450");
  h.move(300, 95);  // far outside, still dragging: p = 1
  EXPECT_EQ(h.out.back(), "y 900");
  h.release();
  h.move(95, 5);
  EXPECT_EQ(h.out.back(), "y 900");  // no longer dragging
}

TEST(Scrollable, EndAnchorStartsAtTheEndAndWheelMovesTheSameWayOnScreen) {
  Harness h;
  Scrollbar end;
  end.anchor = ScrollAnchor::End;
  h.ui.rebuild(list_view(end), h.r);
  auto& st = h.ui.state().state_as<ScrollState>();
  const Rectangle b = h.ui.layout().bounds, c = h.ui.layout().children[0].bounds;
  EXPECT_EQ(st.translation(ScrollDirection::vertical_bar(end), b, c).y, 900);
  h.move(50, 50);
  h.send(event::WheelScrolled{{ScrollDelta::Unit::Lines, 0, 1}});  // wheel up: content moves down on screen
  EXPECT_EQ(st.translation(ScrollDirection::vertical_bar(end), b, c).y, 840);
}

TEST(Scrollable, OpenTransactionKeepsTheWheelFromTheContent) {
  Clock clock;
  Harness h;
  Scrollable<std::string> inner(box(80, 1000));
  Scrollable<std::string> outer(Element<std::string>(
      Column<std::string>().push(box(80, 200)).push(std::move(inner).height(Length::fixed(100))).push(box(80, 500))));
  h.ui.rebuild(std::move(outer).height(Length::fixed(200)), h.r);
  h.move(40, 150);
  h.send(event::WheelScrolled{{ScrollDelta::Unit::Lines, 0, -1}});  // outer scrolls 60: inner now under cursor
  EXPECT_EQ(h.ui.state().state_as<ScrollState>().offset_y.value, 60);
  clock.advance(50);
  h.send(event::WheelScrolled{{ScrollDelta::Unit::Lines, 0, -1}});
  EXPECT_EQ(h.ui.state().state_as<ScrollState>().offset_y.value, 120);
  EXPECT_EQ(h.ui.state().children[0].children[1].state_as<ScrollState>().offset_y.value, 0);
  clock.advance(1600);  // transaction over: the inner list takes the wheel
  h.send(event::WheelScrolled{{ScrollDelta::Unit::Lines, 0, -1}});
  EXPECT_EQ(h.ui.state().children[0].children[1].state_as<ScrollState>().offset_y.value, 60);
}

TEST(Scrollable, ScrollerNeverShorterThanTwoPixels) {
  ScrollState s;
  auto g = scrollbar_geometry(s, ScrollDirection::vertical_bar(), {0, 0, 100, 100}, {0, 0, 100, 1e6f});
  ASSERT_TRUE(g.vertical && g.vertical->scroller);
  EXPECT_EQ(g.vertical->scroller->height, 2);
  auto both = scrollbar_geometry(s, ScrollDirection::both(), {0, 0, 100, 100}, {0, 0, 500, 500});
  EXPECT_EQ(both.vertical->total_bounds.height, 90);
  EXPECT_EQ(both.horizontal->total_bounds.width, 90);
}

}  // namespace
}  // namespace kova::ui

namespace kova::ui {
namespace {

TEST(MouseArea, CursorOverAnOverlayCountsAsLeaving) {
  Harness h;
  h.ui.rebuild(MouseArea<std::string>(box(100, 100)).on_enter("enter").on_exit("exit"), h.r);
  h.move(10, 10);
  h.cursor = Cursor::unavailable();
  h.send(event::WindowRedrawRequested{});
  EXPECT_EQ(h.out, (std::vector<std::string>{"enter", "exit"}));
}

TEST(Scrollable, ShiftWheelScrollsSidewaysOnlyWhenBothAxesScroll) {
  Clock clock;
  for (bool both : {true, false}) {
    Harness h;
    Scrollable<std::string> s(box(1000, 1000), both ? ScrollDirection::both() : ScrollDirection::vertical_bar());
    h.ui.rebuild(std::move(s).width(Length::fixed(100)).height(Length::fixed(100)), h.r);
    h.move(50, 50);
    h.send(event::ModifiersChanged{Modifiers{Modifiers::kShift}});
    h.send(event::WheelScrolled{{ScrollDelta::Unit::Lines, 0, -1}});
    const auto& st = h.ui.state().state_as<ScrollState>();
    EXPECT_EQ(st.offset_x.value, both ? 60 : 0);
    EXPECT_EQ(st.offset_y.value, both ? 0 : 60);
  }
}

}  // namespace
}  // namespace kova::ui
