#include <gtest/gtest.h>

#include "toolkit/widget/container.h"
#include "toolkit/widget/mapped.h"
#include "toolkit/widget/row.h"
#include "toolkit/widget/stack.h"
#include "toolkit/widget/test_widgets.h"
#include "toolkit/widget/user_interface.h"

namespace kova::ui {
namespace {

using testing::Counter;
using testing::Probe;
using testing::ProbeLog;

enum class ToolMsg { SetParam };
struct AppMsg {
  std::string from;
};

using testing::fixed;

template <class Msg>
Point center_of(UserInterface<Msg>& ui, Renderer& r, const std::string& id) {
  FindBounds find(id);
  ui.operate(r, find);
  EXPECT_TRUE(find.found()) << id;
  return find.found() ? find.found()->center() : Point{};
}

template <class Msg>
std::vector<Msg> click(UserInterface<Msg>& ui, Renderer& r, Point at) {
  MemoryClipboard cb;
  std::vector<Msg> out;
  const Event events[] = {event::CursorMoved{at}, event::ButtonPressed{MouseButton::Left}};
  ui.update(events, Cursor::at(at), r, cb, out);
  return out;
}

TEST(StateTree, KeepsStateWhileTheTypeStaysAndDropsItWhenItChanges) {
  Renderer r;
  UserInterface<int> ui({400, 300});
  auto view = [](bool stateful_first) {
    Row<int> row;
    if (stateful_first)
      row.push(Probe<int>(fixed(50), fixed(50)).stateful().id("a"));
    else
      row.push(Probe<int>(fixed(50), fixed(50)).id("a"));
    row.push(Probe<int>(fixed(50), fixed(50)).stateful().id("b"));
    return Element<int>(std::move(row));
  };
  ui.rebuild(view(true), r);
  click(ui, r, center_of(ui, r, "a"));
  click(ui, r, center_of(ui, r, "b"));
  click(ui, r, center_of(ui, r, "b"));
  ui.drop_view();
  ui.rebuild(view(true), r);
  EXPECT_EQ(ui.state().children[0].state_as<Counter>().value, 1);
  EXPECT_EQ(ui.state().children[1].state_as<Counter>().value, 2);
  // The first place changes type: its state goes, the second keeps its own.
  ui.rebuild(view(false), r);
  EXPECT_EQ(ui.state().children[0].tag, stateless_tag());
  ui.rebuild(view(true), r);
  EXPECT_EQ(ui.state().children[0].state_as<Counter>().value, 0);
  EXPECT_EQ(ui.state().children[1].state_as<Counter>().value, 2);
}

TEST(StateTree, ContainerSharesItsContentsNode) {
  Renderer r;
  UserInterface<int> ui({400, 300});
  ui.rebuild(Element<int>(Probe<int>(fixed(50), fixed(50)).stateful().id("p")), r);
  click(ui, r, {10, 10});
  ui.rebuild(
      Element<int>(
          Container<int>(Probe<int>(fixed(50), fixed(50)).stateful().id("p")).padding(Padding(5))),
      r);
  EXPECT_EQ(ui.state().state_as<Counter>().value, 1);
}

TEST(Row, EveryChildSeesTheEventEvenAfterACapture) {
  Renderer r;
  ProbeLog first, second;
  UserInterface<int> ui({400, 300});
  ui.rebuild(
      Element<int>(
          Row<int>()
              .push(Probe<int>(fixed(50), fixed(50)).capture(true).publish(1).log(&first).id("a"))
              .push(Probe<int>(fixed(50), fixed(50)).publish(2).log(&second))),
      r);
  MemoryClipboard cb;
  std::vector<int> out;
  const Event press[] = {event::ButtonPressed{MouseButton::Left}};
  auto outcome = ui.update(press, Cursor::at({10, 10}), r, cb, out);
  EXPECT_EQ(outcome.statuses, std::vector<EventStatus>{EventStatus::Captured});
  EXPECT_EQ(second.events, 1);
  EXPECT_EQ(out, std::vector<int>{1});
}

TEST(MappedElement, ToolMessagesArriveConvertedWithTheirInvalidation) {
  struct Invalidating final : Widget<ToolMsg> {
    Lengths size() const override { return {Length::fixed(10), Length::fixed(10)}; }
    LayoutBox layout(StateTree&, Renderer&, const Limits& l) override {
      return LayoutBox(l.resolve(size().width, size().height, {}));
    }
    void draw(const StateTree&, Renderer&, const Theme&, const InheritedStyle&, const LayoutBox&,
              const Cursor&, const Rectangle&) const override {}
    EventStatus on_event(StateTree&, const Event&, const LayoutBox&, const Cursor&, Renderer&,
                         Clipboard&, WidgetShell<ToolMsg>& shell, const Rectangle&) override {
      shell.publish(ToolMsg::SetParam);
      shell.invalidate_layout();
      shell.request_redraw_at(Instant{} + std::chrono::seconds(5));
      return EventStatus::Captured;
    }
  };
  Renderer r;
  UserInterface<AppMsg> ui({100, 100});
  ui.rebuild(map_element<AppMsg, ToolMsg>(Element<ToolMsg>(Invalidating{}),
                                          [](ToolMsg) { return AppMsg{"pane"}; }),
             r);
  MemoryClipboard cb;
  std::vector<AppMsg> out;
  const Event e[] = {event::WindowFocused{}};
  auto outcome = ui.update(e, Cursor::unavailable(), r, cb, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].from, "pane");
  EXPECT_TRUE(outcome.layout_invalid);
  ASSERT_TRUE(outcome.redraw);
  EXPECT_FALSE(outcome.redraw->next_frame);
}

TEST(Stack, TopLayerGetsThePressFirstAndHidesTheWheel) {
  Renderer r;
  ProbeLog base, top;
  UserInterface<int> ui({200, 200});
  auto view = [&](bool capture) {
    return Element<int>(Stack<int>()
                            .push(Probe<int>(fixed(100), fixed(100)).publish(1).log(&base))
                            .push(Probe<int>(fixed(100), fixed(100))
                                      .publish(2)
                                      .capture(capture)
                                      .interaction(Interaction::Pointer)
                                      .log(&top)));
  };
  ui.rebuild(view(true), r);
  EXPECT_EQ(click(ui, r, {50, 50}), std::vector<int>{2});
  EXPECT_EQ(base.events, 1);  // the cursor move reached it; the press did not

  ui.rebuild(view(false), r);
  EXPECT_EQ(click(ui, r, {50, 50}), (std::vector<int>{2, 1}));

  // A wheel over a top layer that wants the pointer: the base sees no cursor for it.
  MemoryClipboard cb;
  std::vector<int> out;
  const Event wheel[] = {event::WheelScrolled{ScrollDelta{ScrollDelta::Unit::Lines, 0, -1}}};
  ui.update(wheel, Cursor::at({50, 50}), r, cb, out);
  EXPECT_TRUE(top.event_cursors.back().available);
  EXPECT_FALSE(base.event_cursors.back().available);

  // Drawing while the pointer is over the top layer: the base sees no cursor.
  ui.draw(r, current_theme(), {}, Cursor::at({50, 50}));
  ASSERT_FALSE(base.cursors.empty());
  EXPECT_FALSE(base.cursors.back().available);
  EXPECT_TRUE(top.cursors.back().available);
  EXPECT_EQ(r.layers().active_count(), 2u);  // the upper layer lies in a layer of its own
}

// An overlay over a fixed rectangle that captures presses over it.
struct Popup final : Overlay<int> {
  Rectangle at;
  ProbeLog* log;
  LayoutBox layout(Renderer&, Size) override {
    LayoutBox b(at.size());
    b.move_to(at.position());
    return b;
  }
  void draw(Renderer& r, const Theme&, const InheritedStyle&, const LayoutBox& l,
            const Cursor& c) const override {
    log->cursors.push_back(c);
    r.fill_quad(Quad{l.bounds, {}, {}}, kWhite);
  }
  EventStatus on_event(const Event& e, const LayoutBox& l, const Cursor& c, Renderer&, Clipboard&,
                       WidgetShell<int>& shell) override {
    if (is_left_press(e) && c.is_over(l.bounds)) {
      shell.publish(99);
      return EventStatus::Captured;
    }
    return EventStatus::Ignored;
  }
};

struct WithPopup final : Widget<int> {
  ProbeLog* log;
  explicit WithPopup(ProbeLog* l) : log(l) {}
  Lengths size() const override { return {Length::fill(), Length::fill()}; }
  LayoutBox layout(StateTree&, Renderer&, const Limits& l) override { return LayoutBox(l.max); }
  void draw(const StateTree&, Renderer&, const Theme&, const InheritedStyle&, const LayoutBox&,
            const Cursor& c, const Rectangle&) const override {
    log->cursors.push_back(c);
  }
  EventStatus on_event(StateTree&, const Event& e, const LayoutBox&, const Cursor& c, Renderer&,
                       Clipboard&, WidgetShell<int>& shell, const Rectangle&) override {
    if (is_left_press(e) && c.available) shell.publish(1);
    return EventStatus::Ignored;
  }
  std::optional<OverlayElement<int>> overlay(StateTree&, const LayoutBox&, Renderer&,
                                             Vector) override {
    Popup p;
    p.at = {100, 100, 50, 50};
    p.log = log;
    return OverlayElement<int>(std::move(p));
  }
};

TEST(Overlay, EventsReachTheOverlayFirstAndItHidesTheCursor) {
  Renderer r;
  ProbeLog log;
  UserInterface<int> ui({300, 300});
  ui.rebuild(Element<int>(Row<int>().push(WithPopup(&log)).push(WithPopup(&log))), r);
  ASSERT_TRUE(ui.has_overlay());
  // Both popups sit in one group and each gets the press; the tree below never does.
  EXPECT_EQ(click(ui, r, {120, 120}), (std::vector<int>{99, 99}));
  EXPECT_EQ(click(ui, r, {10, 10}), (std::vector<int>{1, 1}));
  log.cursors.clear();
  r.clear();
  ui.draw(r, current_theme(), {}, Cursor::at({120, 120}));
  ASSERT_GE(log.cursors.size(), 2u);
  EXPECT_FALSE(log.cursors[0].available);  // the tree under the overlay
  EXPECT_TRUE(log.cursors.back().available);
  EXPECT_EQ(r.layers().active_count(), 2u);
  EXPECT_EQ(r.layers().active_layers()[1].bounds, (Rectangle{0, 0, 300, 300}));
}

}  // namespace
}  // namespace kova::ui
