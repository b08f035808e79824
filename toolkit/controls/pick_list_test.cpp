#include <gtest/gtest.h>

#include "toolkit/controls/pick_list.h"
#include "toolkit/widget/row.h"
#include "toolkit/widget/space.h"
#include "toolkit/widget/user_interface.h"

namespace kova::ui {
namespace {

struct Picker {
  Renderer r;
  MemoryClipboard cb;
  UserInterface<std::string> ui{{300, 400}};
  Cursor cursor = Cursor::unavailable();
  std::vector<std::string> out;
  std::vector<ValueLabel> options;
  std::optional<ValueLabel> selected;
  float top = 0;

  explicit Picker(size_t n, float field_top) : top(field_top) {
    for (size_t i = 0; i < n; ++i) options.push_back({"v" + std::to_string(i), "Option " + std::to_string(i)});
    rebuild();
  }
  void rebuild() {
    auto list = PickList<std::string, ValueLabel>(options, selected, [](ValueLabel o) { return "pick " + o.value; })
                    .on_open("open")
                    .on_close("close")
                    .width(Length::fixed(120))
                    .text_size(12)
                    .padding(Padding(2, 8));
    ui.drop_view();
    ui.rebuild(Column<std::string>()
                   .push(Space<std::string>(Length::fixed(10), Length::fixed(top)))
                   .push(std::move(list)),
               r);
  }
  EventStatus send(const Event& e) {
    if (auto* m = std::get_if<event::CursorMoved>(&e)) cursor = Cursor::at(m->position);
    const Event events[] = {e};
    return ui.update(events, cursor, r, cb, out).statuses.at(0);
  }
  EventStatus press_at(float x, float y) {
    send(event::CursorMoved{{x, y}});
    return send(event::ButtonPressed{MouseButton::Left});
  }
  PickListState& state() { return ui.state().children[1].state_as<PickListState>(); }
};

TEST(PickList, OpensBelowOrAboveAndChoosesARow) {
  // Field 20.4 high (12 x 1.3 + 4); rows 19.6 high.
  Picker low(50, 300);
  EXPECT_EQ(low.press_at(20, 305), EventStatus::Captured);
  ASSERT_TRUE(low.ui.has_overlay());
  const Rectangle menu = low.ui.overlay_layout().children.at(0).bounds;
  EXPECT_FLOAT_EQ(menu.y + menu.height, 300);  // above: more room above
  EXPECT_FLOAT_EQ(menu.height, 300);           // 50 rows = 980, cut to the room above
  EXPECT_EQ(menu.width, 120);

  Picker high(3, 10);
  high.press_at(20, 15);
  const Rectangle below = high.ui.overlay_layout().children.at(0).bounds;
  EXPECT_FLOAT_EQ(below.y, 10 + 19.6f);
  EXPECT_FLOAT_EQ(below.height, 3 * 19.6f);
  // Hover the second row and press it: chosen, closed.
  high.send(event::CursorMoved{{20, below.y + 19.6f * 1.5f}});
  EXPECT_EQ(high.state().hovered_option, 1u);
  EXPECT_EQ(high.send(event::ButtonPressed{MouseButton::Left}), EventStatus::Captured);
  EXPECT_EQ(high.out, (std::vector<std::string>{"open", "pick v1"}));
  EXPECT_FALSE(high.state().is_open);
}

TEST(PickList, EqualRoomOpensUpwardsAndAPressOutsideCloses) {
  const MenuPlacement m = menu_placement({0, 190}, 100, 20, {300, 400});
  EXPECT_FALSE(m.below);
  const MenuPlacement edge = menu_placement({250, 10}, 100, 20, {300, 400});
  EXPECT_EQ(edge.limits.max.width, 50);  // cut at the window's right edge
  Picker p(3, 10);
  p.press_at(20, 15);
  p.press_at(20, 15);  // on the field while open: closes, does not reopen
  EXPECT_FALSE(p.state().is_open);
  EXPECT_EQ(p.out, (std::vector<std::string>{"open", "close"}));
}

TEST(PickList, OpeningHighlightsTheSelectedOption) {
  Picker p(3, 10);
  p.selected = p.options[2];
  p.rebuild();
  p.press_at(20, 15);
  EXPECT_EQ(p.state().hovered_option, 2u);
  p.press_at(200, 380);
  p.selected = ValueLabel{"gone", "Gone"};
  p.rebuild();
  p.press_at(20, 15);
  EXPECT_FALSE(p.state().hovered_option);
}

TEST(PickList, ControlWheelStepsThroughClosedField) {
  Picker p(3, 10);
  p.send(event::CursorMoved{{20, 15}});
  EXPECT_EQ(p.send(event::WheelScrolled{{ScrollDelta::Unit::Lines, 0, -1}}), EventStatus::Ignored);  // no Control
  p.send(event::ModifiersChanged{Modifiers{Modifiers::kControl}});
  EXPECT_EQ(p.send(event::WheelScrolled{{ScrollDelta::Unit::Lines, 0, -1}}), EventStatus::Captured);
  EXPECT_EQ(p.out.back(), "pick v0");
  p.selected = p.options[2];
  p.rebuild();
  p.out.clear();
  EXPECT_EQ(p.send(event::WheelScrolled{{ScrollDelta::Unit::Lines, 0, -1}}), EventStatus::Captured);
  EXPECT_TRUE(p.out.empty());  // at the end: nothing, still captured
  p.send(event::WheelScrolled{{ScrollDelta::Unit::Lines, 0, 1}});
  EXPECT_EQ(p.out.back(), "pick v1");
  p.send(event::ButtonPressed{MouseButton::Left});
  EXPECT_EQ(p.send(event::WheelScrolled{{ScrollDelta::Unit::Lines, 0, -1}}), EventStatus::Ignored);  // open
}

TEST(PickList, DisplayTextsAndShrinkWidth) {
  EXPECT_EQ(option_display_text(ValueLabel{"x", "\u0639\u0631\u0628\u064A"}), "\u200E\u0639\u0631\u0628\u064A");
  EXPECT_EQ(option_display_text(TextNumber{"\u0639", 3}), "\u200E\u0639");
  EXPECT_EQ(option_display_text(std::string("\u0639")), "\u0639");
  Renderer r;
  PickList<std::string, std::string> p({"a", "much longer option"}, std::nullopt, [](std::string s) { return s; });
  p.text_size(12).padding(Padding(2, 8));
  StateTree t = StateTree::build(Element<std::string>(
      PickList<std::string, std::string>({}, std::nullopt, [](std::string s) { return s; })));
  const LayoutBox box = p.layout(t, r, Limits{});
  const float widest = t.state_as<PickListState>().option_paragraphs[1].min_bounds().width;
  EXPECT_FLOAT_EQ(box.bounds.width, widest + 12 + 8 + 16);
}

}  // namespace
}  // namespace kova::ui
