#include "native/src/tools/realtime_gex/body/gex_layout.h"

#include <gtest/gtest.h>

#include <limits>

#include "native/src/tools/realtime_gex/cards/pane_driver_for_tests.h"
#include "toolkit/widget/container.h"
#include "toolkit/widget/text.h"

namespace kova::tools::realtime_gex {
namespace {

using testing_support::PaneDriver;

ToolElement marker(std::string_view text) {
  return ui::Container<PaneMsg>(ui::Text<PaneMsg>(std::string(text)).size(12))
      .width(ui::Length::fill())
      .height(ui::Length::shrink());
}

GexLayoutParts parts_of(const PaneParams& params, GexPaneSize size) {
  GexLayoutParts p;
  p.params = &params;
  p.symbol = "SPX";
  p.size = size;
  p.chart = ui::Container<PaneMsg>(ui::Text<PaneMsg>("CHART").size(12))
                .width(ui::Length::fill())
                .height(ui::Length::fill());
  p.gex_toolbar = [] { return marker("GEX-TOOLBAR"); };
  p.chart_toolbar = [] { return marker("CHART-TOOLBAR"); };
  p.settings_panel = [] { return marker("SETTINGS-PANEL"); };
  p.side_column = [] { return std::optional<ToolElement>(marker("SIDE-CARDS")); };
  p.level_message = "Reading the levels…";
  p.bars_caption = "Candles: 5-minute bars, today's session";
  p.has_candles = true;
  p.alerts = marker("ALERT");
  p.top_cards = marker("TOP-CARDS");
  return p;
}

TEST(GexLayout, SizeClassesStatusWidthsAndSideWidths) {
  const float unknown = std::numeric_limits<float>::infinity();
  EXPECT_EQ(gex_pane_size(unknown, 700).width, 1600);
  EXPECT_EQ(gex_pane_size(std::nanf(""), 700).height, 1000);
  struct Case {
    GexPaneSize size;
    bool compact, narrow, room;
  };
  const Case cases[] = {{{1000, 700}, false, true, true},  {{800, 1000}, true, true, false},
                        {{1600, 1000}, false, false, true}, {{900, 420}, true, true, true},
                        {{899, 800}, false, false, false},  {{820, 780}, false, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size.width << "x" << c.size.height);
    const GexSizeClasses k = gex_size_classes(c.size);
    EXPECT_EQ(k.compact, c.compact);
    EXPECT_EQ(k.narrow, c.narrow);
    EXPECT_EQ(k.panel_room, c.room);
  }
  const std::pair<float, float> widths[] = {{500, 476}, {700, 400}, {300, 276}, {130, 120}, {640, 340}, {unknown, 1200}};
  for (const auto& [w, want] : widths) EXPECT_EQ(gex_status_width(w), want) << w;
  const std::pair<const char*, float> sides[] = {{"999", 520}, {"abc", 270}, {"150", 200}, {"", 270}, {"300.5", 300.5}};
  for (const auto& [text, want] : sides) EXPECT_EQ(side_width_setting({{"sidew", text}}), want) << text;
  EXPECT_EQ(side_width_setting({}), 270);
}

TEST(GexLayout, FiveArrangements) {
  struct Case {
    const char* name;
    PaneParams params;
    GexPaneSize size;
    GexArrangement arrangement;
    std::vector<std::string_view> shown, hidden;
  };
  const Case cases[] = {
      {"1000x700: side cards, no lane rail", {}, {1000, 700}, GexArrangement::WideSideCards,
       {"Profile on", "CHART-TOOLBAR", "SIDE-CARDS", "Reading the levels…", "ALERT", "CHART", "TOP-CARDS"},
       {"GEX-TOOLBAR", "Profiles"}},
      {"800x1000 compact", {}, {800, 1000}, GexArrangement::Compact,
       {"GEX-TOOLBAR", "Reading the levels…", "ALERT", "CHART", "TOP-CARDS"},
       {"Profile on", "SIDE-CARDS", "Candles: 5-minute bars, today's session"}},
      {"unknown size: the lane rail", {}, {1600, 1000}, GexArrangement::WideSideCards,
       {"Profiles", "SIDE-CARDS", "✕ KOVA"}, {"GEX-TOOLBAR"}},
      {"rail off", {{"rail", "off"}}, {1600, 1000}, GexArrangement::WideSideCards, {"▸ KOVA"}, {"Profiles"}},
      {"chart only in a small pane", {{"chartonly", "on"}}, {600, 400}, GexArrangement::ChartOnly,
       {"Profile on", "CHART"}, {"GEX-TOOLBAR", "ALERT", "TOP-CARDS", "SIDE-CARDS", "Reading the levels…", "Profiles"}},
      {"settings in a compact pane", {{"settings", "on"}}, {800, 500}, GexArrangement::CompactSettings,
       {"GEX-TOOLBAR", "SETTINGS-PANEL"}, {"CHART", "ALERT"}},
      {"settings in a wide pane", {{"settings", "on"}}, {1400, 900}, GexArrangement::WideSettings,
       {"SETTINGS-PANEL", "CHART", "Profiles"}, {"SIDE-CARDS"}},
      {"settings with panels off changes nothing", {{"settings", "on"}, {"panels", "off"}}, {1400, 900},
       GexArrangement::Wide, {"CHART"}, {"SETTINGS-PANEL", "SIDE-CARDS"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(gex_arrangement(c.params, c.size), c.arrangement);
    PaneDriver d(gex_workspace_layout(parts_of(c.params, c.size)), {c.size.width, c.size.height});
    for (std::string_view t : c.shown) EXPECT_TRUE(d.text(t)) << t;
    for (std::string_view t : c.hidden) EXPECT_FALSE(d.text(t)) << t;
  }
  // Without candles the caption turns amber and shows in the compact column too.
  const PaneParams none;
  GexLayoutParts p = parts_of(none, {800, 1000});
  p.has_candles = false;
  PaneDriver compact(gex_workspace_layout(std::move(p)), {800, 1000});
  ASSERT_TRUE(compact.text("Candles: 5-minute bars, today's session"));
  EXPECT_EQ(compact.text("Candles: 5-minute bars, today's session")->color, ui::Color::rgb8(255, 183, 77));
}

TEST(GexLayout, SideColumnWidthAndDragHandle) {
  const PaneParams params{{"sidew", "999"}};
  PaneDriver d(gex_workspace_layout(parts_of(params, {1600, 1000})), {1600, 1000});
  const std::optional<ui::Rectangle> side = d.bounds_of("gex-side-cards");
  ASSERT_TRUE(side);
  EXPECT_EQ(side->width, 520);
  // The handle sits right of the column (after the 2 px gap): drag it 60 px left.
  const float x = side->x + side->width + 2 + 4, y = side->y + 200;
  std::vector<PaneMsg> sent;
  const std::vector<ui::Event> drag = {ui::event::CursorMoved{{x, y}}, ui::event::ButtonPressed{ui::MouseButton::Left},
                                       ui::event::CursorMoved{{x - 60, y}},
                                       ui::event::ButtonReleased{ui::MouseButton::Left}};
  d.ui.update(drag, ui::Cursor::unavailable(), d.r, d.clip, sent);
  ASSERT_EQ(sent.size(), 1u);
  const auto& set = std::get<PaneMsg::SetParam>(sent[0].kind);
  EXPECT_EQ(set.key, "sidew");
  EXPECT_EQ(set.value, "460");
}

}  // namespace
}  // namespace kova::tools::realtime_gex
