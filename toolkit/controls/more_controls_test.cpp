#include <gtest/gtest.h>

#include "toolkit/controls/checkbox.h"
#include "toolkit/controls/controls_test_support.h"
#include "toolkit/controls/slider.h"
#include "toolkit/controls/tooltip.h"
#include "toolkit/widget/row.h"
#include "toolkit/soft/surface.h"
#include "toolkit/widget/text.h"
#include "toolkit/widget/test_widgets.h"
#include "toolkit/widget/user_interface.h"

namespace kova::ui {
namespace {

using testing::Probe;

TEST(Tooltip, HintBoxPlacement) {
  TooltipPlacement p{{100, 280, 50, 20}, {}, TooltipPosition::Bottom, 0, 5, true};
  // Below a content at the bottom edge: moved up to end at the window's bottom.
  EXPECT_EQ(tooltip_box(p, {40, 10}, {400, 300}), (Rectangle{100, 280, 50, 20}));
  p.content = {100, 100, 50, 20};
  EXPECT_EQ(tooltip_box(p, {40, 10}, {400, 300}), (Rectangle{100, 120, 50, 20}));
  p.position = TooltipPosition::Top;
  p.gap = 6;
  EXPECT_EQ(tooltip_box(p, {40, 10}, {400, 300}), (Rectangle{100, 74, 50, 20}));
}

TEST(Tooltip, ShowsWhileHoveredAndNeverTakesThePointer) {
  Harness t;
  t.ui.rebuild(Row<std::string>().padding(Padding(50)).push(
                   Tooltip<std::string>(Probe<std::string>(Length::fixed(40), Length::fixed(20)).publish("pressed").capture(true),
                                        Probe<std::string>(Length::fixed(60), Length::fixed(10)),
                                        TooltipPosition::Bottom)),
               t.r);
  EXPECT_FALSE(t.ui.has_overlay());
  t.send(event::CursorMoved{{60, 60}});
  ASSERT_TRUE(t.ui.has_overlay());
  // The hint lies at (50 + (40 - 60) / 2 - 5, 50 + 20 + 5 - 5): the click still reaches the content.
  t.send(event::ButtonPressed{MouseButton::Left});
  EXPECT_EQ(t.out, std::vector<std::string>{"pressed"});
  t.send(event::CursorMoved{{300, 250}});
  EXPECT_FALSE(t.ui.has_overlay());
}

TEST(Checkbox, LayoutAndToggle) {
  Harness t;
  Checkbox<std::string> box("Accept", false);
  box.size(15).spacing(8).text_size(8.5f).on_toggle([](bool v) { return std::string(v ? "on" : "off"); });
  t.ui.rebuild(std::move(box), t.r);
  const LayoutBox& l = t.ui.layout();
  const float lh = l.children[1].bounds.height;  // 8.5 x 1.3 = 11.05
  EXPECT_NEAR(l.children[1].bounds.y, (15 - lh) / 2, 1e-4);
  EXPECT_EQ(l.bounds.height, 15);
  t.send(event::CursorMoved{{30, 5}});  // on the label
  EXPECT_EQ(t.send(event::ButtonPressed{MouseButton::Left}), EventStatus::Captured);
  EXPECT_EQ(t.send(event::ButtonReleased{MouseButton::Left}), EventStatus::Ignored);
  EXPECT_EQ(t.out, std::vector<std::string>{"on"});
  t.ui.rebuild(Checkbox<std::string>("Off", true), t.r);
  EXPECT_EQ(t.send(event::ButtonPressed{MouseButton::Left}), EventStatus::Ignored);
}

TEST(Slider, LocateAndStep) {
  const SliderRange r{90, 125, 1, std::nullopt};
  const Rectangle b{0, 0, 70, 16};
  EXPECT_EQ(slider_locate(r, false, b, 0), 90);
  EXPECT_EQ(slider_locate(r, false, b, 70), 125);
  EXPECT_EQ(slider_locate(r, false, b, 35), 108);
  const SliderRange sevens{0, 100, 7, std::nullopt};
  EXPECT_EQ(slider_step_up(sevens, false, 98), 100);
  EXPECT_EQ(slider_step_down(sevens, false, 3), 0);
  // A step that cannot divide the range never gives NaN: the slider is
  // continuous and stepping leaves the value as it is.
  for (double bad : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(bad);
    for (const SliderRange& z : {SliderRange{90, 125, bad, std::nullopt}, SliderRange{90, 125, 1, bad}}) {
      const bool shift = z.shift_step.has_value();
      EXPECT_DOUBLE_EQ(slider_locate(z, shift, b, 35), 107.5);
      EXPECT_EQ(slider_step_up(z, shift, 100), 100);
      EXPECT_EQ(slider_step_down(z, shift, 100), 100);
    }
  }
  EXPECT_FALSE(slider_value_from<uint8_t>(256));
  EXPECT_FALSE(slider_value_from<uint8_t>(-1));
  EXPECT_EQ(slider_value_from<uint8_t>(255.9), 255);
}

TEST(Slider, DragControlClickAndRightClick) {
  Harness t;
  auto view = [] {
    return Element<std::string>(Slider<std::string, uint16_t>(90, 125, 100, [](uint16_t v) {
                                  return std::to_string(v);
                                })
                                    .width(Length::fixed(70))
                                    .on_release("released"));
  };
  t.ui.rebuild(view(), t.r);
  t.send(event::CursorMoved{{35, 8}});
  EXPECT_EQ(t.send(event::ButtonPressed{MouseButton::Right}), EventStatus::Ignored);
  t.send(event::ButtonPressed{MouseButton::Left});
  t.send(event::CursorMoved{{500, 8}});
  t.send(event::ButtonReleased{MouseButton::Left});
  EXPECT_EQ(t.out, (std::vector<std::string>{"108", "125", "released"}));
  t.out.clear();
  t.send(event::ModifiersChanged{Modifiers{Modifiers::kControl}});
  t.send(event::CursorMoved{{35, 8}});
  EXPECT_EQ(t.send(event::ButtonPressed{MouseButton::Left}), EventStatus::Captured);  // no default: nothing
  t.send(event::CursorMoved{{10, 8}});
  EXPECT_TRUE(t.out.empty()) << "a control-click does not start a drag";
}

}  // namespace
}  // namespace kova::ui

namespace kova::ui {
namespace {

// The hint's own text is drawn inside its box, not only the box.
TEST(Tooltip, HintDrawsItsText) {
  Renderer r;
  MemoryClipboard cb;
  UserInterface<std::string> ui{{400, 300}};
  ui.rebuild(Row<std::string>().padding(Padding(50)).push(
                 Tooltip<std::string>(Probe<std::string>(Length::fixed(40), Length::fixed(20)),
                                      Text<std::string>("Open the chain"), TooltipPosition::Bottom)),
             r);
  std::vector<std::string> out;
  const Cursor cursor = Cursor::at({60, 60});
  const Event moved[] = {event::CursorMoved{{60, 60}}};
  ui.update(moved, cursor, r, cb, out);
  ASSERT_TRUE(ui.has_overlay());
  r.clear();
  ui.draw(r, current_theme(), InheritedStyle{Color::hex(0xD1D4DC)}, cursor);
  // Rendered: the hint's box (below the content) holds light text pixels.
  SoftRenderer soft;
  SoftSurface surface(400, 300);
  surface.present(soft, Viewport{{400, 300}, 1}, kBlack, r.layers().active_layers());
  size_t light = 0;
  const PixelBuffer& px = surface.buffer();
  for (int y = 72; y < 100; ++y)
    for (int x = 0; x < 120; ++x) {
      const uint32_t c = px.pixels[size_t(y) * px.width + x];
      if (((c >> 16) & 0xFF) > 0x80 && ((c >> 8) & 0xFF) > 0x80) ++light;
    }
  EXPECT_GE(light, 20u);
}

}  // namespace
}  // namespace kova::ui
