#include <gtest/gtest.h>

#include "native/src/shell/shell_styles.h"
#include "native/src/shell/shell_test_support.h"
#include "native/src/shell/text_widgets.h"
#include "toolkit/panes/pane_grid.h"
#include "toolkit/theme/theme.h"
#include "toolkit/widget/space.h"

namespace kova {
namespace {

using shell_testing::desk_state;

// Drives a window's view like the window loop: lays it out, then feeds a
// click at `at` and collects the messages.
std::vector<ShellMsg> click(const ShellState& s, ShellWindowId window, ui::Point at) {
  ui::theme_for_look(ui::Look{});
  const ShellWindow& w = s.windows.at(window);
  ui::Renderer r;
  ui::UserInterface<ShellMsg> ui({w.width, w.height});
  ui.rebuild(app_view(s, window), r);
  ui::MemoryClipboard clip;
  std::vector<ShellMsg> out;
  const ui::Event events[] = {ui::event::CursorMoved{at},
                              ui::event::ButtonPressed{ui::MouseButton::Left},
                              ui::event::ButtonReleased{ui::MouseButton::Left}};
  ui.update(events, ui::Cursor::unavailable(), r, clip, out);
  return out;
}

template <class T>
const T* find_msg(const std::vector<ShellMsg>& msgs) {
  for (const ShellMsg& m : msgs)
    if (auto* t = std::get_if<T>(&m)) return t;
  return nullptr;
}

TEST(DeskBody, PaneAreaSizeHasAFloorAndOnlyTheListsWindowShrinks) {
  ShellState s = desk_state(false);
  s.windows[2] = s.windows[1];
  s.windows[3].width = 150;
  s.windows[3].height = 150;
  EXPECT_EQ(pane_area_size(s, 1, s.windows[1]), (ui::Size{1308, 790}));
  EXPECT_EQ(pane_area_size(s, 3, s.windows[3]), (ui::Size{120, 120}));
  s.group_list = {1, "GEX"};
  EXPECT_EQ(pane_area_size(s, 1, s.windows[1]), (ui::Size{1048, 790}));
  EXPECT_EQ(pane_area_size(s, 2, s.windows[2]), (ui::Size{1308, 790}));
}

TEST(DeskBody, GroupsAndSelectedGroup) {
  const std::vector<std::string_view> want{
      "Protect",      "Crypto",    "Overview", "Flow",       "Quant",
      "Tools",        "Workspace", "Charts",   "Volatility", "Market Structure",
      "Edge Journey", "News",      "GEX",      "Legacy ZQF", "Trading"};
  EXPECT_EQ(tool_groups(), want);

  ShellState s = desk_state(false);
  s.windows[2] = s.windows[1];
  s.windows[2].focused = 3;  // market-climate
  EXPECT_EQ(selected_group(s, 1, s.windows[1]), "GEX");
  s.group_list = {1, "News"};
  EXPECT_EQ(selected_group(s, 1, s.windows[1]), "News");
  EXPECT_EQ(selected_group(s, 2, s.windows[2]), "Market Structure");
  s.windows[2].focused = 99;
  EXPECT_EQ(selected_group(s, 2, s.windows[2]), std::nullopt);
  s.windows[2].focused = 4;
  s.windows[2].panes[4].tool.reset();
  EXPECT_EQ(selected_group(s, 2, s.windows[2]), std::nullopt);
}

TEST(DeskBody, RegionsTileTheAreaWithTheSpacing) {
  const ShellWindow w = shell_testing::default_desk_window();
  const auto regions = pane_regions(*w.layout, {0, 0, 1308, 790}, 1);
  ASSERT_EQ(regions.size(), 4u);
  EXPECT_EQ(regions[0].rect.width + 1 + regions[2].rect.width, 1308);
  EXPECT_EQ(regions[0].rect.height + 1 + regions[1].rect.height, 790);
  EXPECT_EQ(regions[2].rect.x, regions[0].rect.width + 1);
  EXPECT_EQ(regions[3].rect.y, regions[2].rect.height + 1);
  // One leaf takes the whole area.
  EXPECT_EQ(pane_regions(*ui::lone_pane(ui::PaneId{5}), {0, 0, 600, 400}, 1)[0].rect,
            (ui::Rectangle{0, 0, 600, 400}));
}

TEST(DeskBody, RailButtonsSendTheirMessagesOnTheReadingStartSide) {
  // The GEX button is the 13th of the rail: 44 (top bar) + 8 + 12 x 40 + 18.
  const float gex_y = 44 + 8 + 12 * 40 + 18;
  for (bool ar : {false, true}) {
    SCOPED_TRACE(ar);
    ShellState s = desk_state(ar);
    const float x = ar ? 1360 - 26 : 26;
    auto msgs = click(s, 1, {x, gex_y});
    const auto* toggle = find_msg<shell_msg::ToggleGroupList>(msgs);
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->group, "GEX");
    EXPECT_EQ(toggle->window, 1u);
    EXPECT_EQ(find_msg<shell_msg::ToggleGroupList>(click(s, 1, {ar ? 26.0f : 1334.0f, gex_y})),
              nullptr)
        << "the other edge holds panes, not the rail";

    s.group_list = {1, "GEX"};  // pressing the open group's button closes the list
    toggle = find_msg<shell_msg::ToggleGroupList>(msgs = click(s, 1, {x, gex_y}));
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->group, std::nullopt);

    // The three window buttons at the rail's foot: 860 - 26 (status bar) - 8 - 18.
    const float foot = 860 - 26 - 8 - 18;
    const auto* menu = find_msg<shell_msg::OpenDeskMenu>(click(s, 1, {x, foot}));
    ASSERT_NE(menu, nullptr);
    const auto* links = find_msg<shell_msg::OpenTool>(msgs = click(s, 1, {x, foot - 40}));
    ASSERT_NE(links, nullptr);
    EXPECT_EQ(links->tool, "data-links");
    EXPECT_NE(find_msg<shell_msg::NewWindow>(click(s, 1, {x, foot - 80})), nullptr);
  }
}

// In windows too low for every button the rail scrolls: the first group
// is at its top, and after scrolling down the three window buttons are
// reachable at its foot.
TEST(DeskBody, RailScrollsInSmallWindows) {
  for (const ui::Size size : {ui::Size{1000, 680}, ui::Size{800, 520}}) {
    SCOPED_TRACE(size.height);
    ShellState s = desk_state(false);
    s.windows[1].width = size.width;
    s.windows[1].height = size.height;
    const auto top = click(s, 1, {26, 44 + 8 + 18});
    const auto* first = find_msg<shell_msg::ToggleGroupList>(top);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->group, tool_groups().front());

    ui::theme_for_look(ui::Look{});
    ui::Renderer r;
    ui::UserInterface<ShellMsg> ui(size);
    ui.rebuild(app_view(s, 1), r);
    ui::MemoryClipboard clip;
    std::vector<ShellMsg> out;
    const ui::Event wheel[] = {ui::event::CursorMoved{{26, 300}},
                               ui::event::WheelScrolled{{ui::ScrollDelta::Unit::Lines, 0, -30}}};
    ui.update(wheel, ui::Cursor::unavailable(), r, clip, out);
    auto press = [&](float y) {
      out.clear();
      const ui::Event events[] = {ui::event::CursorMoved{{26, y}},
                                  ui::event::ButtonPressed{ui::MouseButton::Left},
                                  ui::event::ButtonReleased{ui::MouseButton::Left}};
      ui.update(events, ui::Cursor::unavailable(), r, clip, out);
      return out;
    };
    const float foot = size.height - 26 - 8 - 18;
    EXPECT_NE(find_msg<shell_msg::OpenDeskMenu>(press(foot)), nullptr);
    const auto pressed_links = press(foot - 40);
    const auto* links = find_msg<shell_msg::OpenTool>(pressed_links);
    ASSERT_NE(links, nullptr);
    EXPECT_EQ(links->tool, "data-links");
    EXPECT_NE(find_msg<shell_msg::NewWindow>(press(foot - 80)), nullptr);
    const auto pressed_group = press(foot - 80 - 12 - 40);
    const auto* last_group = find_msg<shell_msg::ToggleGroupList>(pressed_group);
    ASSERT_NE(last_group, nullptr);
    EXPECT_EQ(last_group->group, tool_groups().back());
  }
}

// In the rounded skin every pane is a card: a 1 px edge in the rule colour
// between the desk's background and the pane's panel fill.
TEST(DeskBody, RoundedSkinPanesShowTheirEdge) {
  ui::Look aurora;
  aurora.skin = 1;
  ui::theme_for_look(aurora);
  ASSERT_TRUE(ui::current_theme().rounded_chrome);
  const float gap = ui::current_theme().spacing;
  const ShellState s = desk_state(false);
  const ui::PixelBuffer px = shell_testing::draw_view(app_view(s, 1), {1360, 860}, aurora);
  if (const char* dir = std::getenv("KOVA_SHELL_SHOTS")) (void)ui::write_png(std::filesystem::path(dir) / "desk-aurora.png", px);
  auto drawn = [](ui::Color c) {
    const ui::Color d = ui::substitute_color(c);
    return std::array<int, 3>{int(d.r * 255 + 0.5f), int(d.g * 255 + 0.5f), int(d.b * 255 + 0.5f)};
  };
  auto at = [&](int x, int y) {
    const auto c = px.rgba_at(x, y);
    return std::array<int, 3>{c[0], c[1], c[2]};
  };
  const int left = int(kRailWidth + gap), y = int(kTopBarHeight + gap + 200);
  EXPECT_EQ(at(left - 2, y), drawn(shell_colors::kBackdrop)) << "the desk between panes";
  EXPECT_EQ(at(left, y), drawn(shell_colors::kRule)) << "the pane's edge";
  EXPECT_EQ(at(left + 3, y), drawn(shell_colors::kCard)) << "the pane's fill";
  ui::theme_for_look(ui::Look{});
}

TEST(DeskBody, GroupListEntriesAndPaneClicks) {
  ShellState s = desk_state(false);
  s.group_list = {1, "GEX"};
  // First entry of the list: below the 8 px padding and the header.
  auto msgs = click(s, 1, {52 + 100, 44 + 8 + 20 + 2 + 20});
  const auto* open = find_msg<shell_msg::OpenToolFromList>(msgs);
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->tool, "realtime-gex");

  // A click in the lower right pane focuses it.
  msgs = click(s, 1, {1300, 700});
  const auto* pane = find_msg<shell_msg::PaneClicked>(msgs);
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(pane->pane, 4u);
}

TEST(DeskBody, MaximisedPaneIsTheOnlyOneBuilt) {
  struct Counter final : Tool {
    mutable int views = 0;
    mutable float width = 0;
    std::string_view id() const override { return "counter"; }
    std::string_view group() const override { return "Tools"; }
    std::string_view title(Lang) const override { return "Counter"; }
    std::string_view description(Lang) const override { return ""; }
    std::vector<ReadRequest> reads(const ReadParams&) const override { return {}; }
    ToolElement view(const ViewCtx& ctx) const override {
      ++views;
      width = ctx.content_width;
      return ui::Space<PaneMsg>(ui::Length::fill(), ui::Length::fill());
    }
  } counter;
  ShellState s = desk_state(false);
  for (auto& [id, p] : s.windows[1].panes) p.tool = ToolRef{&counter};
  (void)app_view(s, 1);
  EXPECT_EQ(counter.views, 4);
  counter.views = 0;
  s.windows[1].maximised = 2;
  (void)app_view(s, 1);
  EXPECT_EQ(counter.views, 1);
  EXPECT_EQ(counter.width, 1308 - 16);
}

// The desk's grid draws a hovered split in its own grey, not in the theme's
// blue, whatever the skin; the picked split and drop region stay blue.
TEST(DeskBody, GridStyleHoveredSplitIsTheGridGrey) {
  for (uint8_t skin : {uint8_t(0), uint8_t(1), uint8_t(2)}) {
    ui::Look look;
    look.skin = skin;
    ui::theme_for_look(look);
    const ui::PaneGridStyle s = desk_pane_grid_style(ui::current_theme());
    const ui::Color grey = ui::Color::rgb8(54, 58, 69), blue = ui::Color::rgb8(66, 165, 245);
    auto same = [](ui::Color a, ui::Color b) {
      return std::abs(a.r - b.r) < 1e-3f && std::abs(a.g - b.g) < 1e-3f && std::abs(a.b - b.b) < 1e-3f;
    };
    EXPECT_TRUE(same(s.hovered_split.color, grey));
    EXPECT_EQ(s.hovered_split.width, 2.0f);
    EXPECT_TRUE(same(s.picked_split.color, blue));
    EXPECT_EQ(s.hovered_region.border.width, 1.0f);
  }
  ui::theme_for_look(ui::Look{});
}

}  // namespace
}  // namespace kova
