#include <gtest/gtest.h>

#include "toolkit/controls/controls_test_support.h"
#include "toolkit/controls/mouse_area.h"
#include "toolkit/controls/tooltip.h"
#include "toolkit/widget/row.h"
#include "toolkit/widget/test_widgets.h"

namespace kova::ui {
namespace {

// A 50 x 40 content that counts and publishes its presses, captures them and
// asks for the pointer, behind 20 px of padding.
Element<std::string> wrapped_probe_view(bool tooltip) {
  auto probe = [] {
    return Element<std::string>(testing::Probe<std::string>(Length::fixed(50), Length::fixed(40))
                                    .id("inner")
                                    .stateful()
                                    .capture(true)
                                    .publish("probe")
                                    .interaction(Interaction::Pointer));
  };
  Element<std::string> wrapper = tooltip ? Element<std::string>(Tooltip<std::string>(
                                               probe(), testing::Probe<std::string>(Length::fixed(10), Length::fixed(10)),
                                               TooltipPosition::Bottom))
                                         : Element<std::string>(MouseArea<std::string>(probe()).on_press("area"));
  return Element<std::string>(Row<std::string>().padding(Padding(20)).push(std::move(wrapper)));
}

TEST(ContentWrapper, LaysOutDrawsAndOperatesAsItsContent) {
  for (const bool tooltip : {false, true}) {
    SCOPED_TRACE(tooltip ? "tooltip" : "mouse area");
    Harness h;
    h.ui.rebuild(wrapped_probe_view(tooltip), h.r);
    FindBounds find("inner");
    h.ui.operate(h.r, find);
    ASSERT_TRUE(find.found());
    EXPECT_EQ(*find.found(), (Rectangle{20, 20, 50, 40}));

    // The content sees the press first and keeps it; its state is child 0.
    h.move(40, 40);
    EXPECT_EQ(h.press(), EventStatus::Captured);
    EXPECT_EQ(h.out, (std::vector<std::string>{"probe"}));
    EXPECT_EQ(h.ui.state().children[0].children[0].state_as<testing::Counter>().value, 1);
    EXPECT_EQ(h.ui.draw(h.r, current_theme(), {}, h.cursor), Interaction::Pointer);
  }
}

}  // namespace
}  // namespace kova::ui
