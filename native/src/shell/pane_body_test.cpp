#include <gtest/gtest.h>

#include <cmath>

#include "native/src/shell/shell_test_support.h"
#include "native/src/shell/text_widgets.h"
#include "native/src/tool/chart_sources.h"
#include "toolkit/controls/button.h"
#include "toolkit/widget/space.h"
#include "toolkit/widget/user_interface.h"

namespace kova {
namespace {

struct Model {
  int n = 0;
};

// Records the current-pane values its view sees.
struct ProbeTool final : Tool {
  bool edge = false;
  mutable float seen_width = 0, seen_height = 0;
  mutable bool seen_bar = false;
  mutable int64_t seen_wall_s = 0, seen_read_wall_s = 0;
  mutable const ChartSources* seen_sources = nullptr;
  mutable const ChartSources* seen_read_sources = nullptr;
  std::string_view id() const override { return "probe"; }
  std::string_view group() const override { return "Tools"; }
  std::string_view title(Lang) const override { return "Probe"; }
  std::string_view description(Lang) const override { return ""; }
  bool edge_to_edge(const ReadParams& params) const override {
    seen_read_wall_s = params.wall_s();
    seen_read_sources = params.chart_sources;
    return edge;
  }
  std::vector<ReadRequest> reads(const ReadParams&) const override {
    return {{"/api/a", 5}, {"/api/b", 5}};
  }
  ToolElement view(const ViewCtx& ctx) const override {
    seen_width = ctx.content_width;
    seen_height = ctx.content_height;
    seen_bar = ctx.toolbar_unfolded;
    seen_wall_s = ctx.wall_s();
    seen_sources = ctx.chart_sources;
    return ui::Space<PaneMsg>(ui::Length::fill(), ui::Length::fill());
  }
};

TEST(PaneBody, ViewAndReadContextsReadTheStatesWallClockAndChartSources) {
  ManualClock clock(1'700'000'000'000'000);
  const ChartSources sources{};
  ShellState state;
  state.wall_clock = &clock;
  state.chart_sources = &sources;
  ProbeTool probe;
  ShellPane pane;
  pane.tool = ToolRef{&probe};
  PaneBodyCtx ctx;
  ctx.state = &state;
  (void)pane_body(ctx, 7, pane, false);
  EXPECT_EQ(probe.seen_wall_s, 1'700'000'000);
  EXPECT_EQ(probe.seen_read_wall_s, 1'700'000'000);
  EXPECT_EQ(probe.seen_sources, &sources);
  EXPECT_EQ(probe.seen_read_sources, &sources);
}

TEST(PaneBody, ViewContextCarriesTheContentSizeByTheMarginRule) {
  struct Case {
    bool edge;
    std::optional<float> width, height;
    float want_w, want_h;
  };
  const float inf = kUnknownPaneSize;
  const Case cases[] = {
      {true, 600, 400, 600, 366},
      {false, 600, 400, 584, 350},
      {false, std::nullopt, std::nullopt, inf, inf},
      {true, std::nullopt, 300, inf, 266},
  };
  for (const Case& c : cases) {
    ProbeTool probe;
    probe.edge = c.edge;
    const PaneParams params{{"_bar", c.edge ? "1" : ""}};
    ShellPane pane;
    pane.tool = ToolRef{&probe};
    pane.params = &params;
    PaneBodyCtx ctx;
    if (c.width) ctx.widths[7] = *c.width;
    if (c.height) ctx.heights[7] = *c.height;
    (void)pane_body(ctx, 7, pane, false);
    EXPECT_EQ(probe.seen_width, c.want_w);
    EXPECT_EQ(probe.seen_height, c.want_h);
    EXPECT_EQ(probe.seen_bar, c.edge);
  }
}

TEST(PaneBody, RefreshErrorLineComesFromTheFirstReadWhoseRefreshFailed) {
  ProbeTool probe;
  ResponseCache cache;
  const PaneParams params;
  const ReadParams rp{"", &params, Lang::en};
  const Answers answers{"probe", &cache};
  const auto now = MonoTime{};
  for (const char* path : {"/api/a", "/api/b"}) cache_begin_read(cache, {"probe", path});
  cache_store_result(cache, {"probe", "/api/a"}, read_error("Warming up, one moment."), now);
  EXPECT_FALSE(pane_refresh_error(probe, rp, answers))
      << "a read that never succeeded is the view's own business";

  cache_store_result(cache, {"probe", "/api/b"}, PaneModel::make(Model{1}), now);
  cache_begin_read(cache, {"probe", "/api/b"});
  cache_store_result(cache, {"probe", "/api/b"}, read_error("No connection to the platform."),
                     now);
  EXPECT_EQ(pane_refresh_error(probe, rp, answers), "No connection to the platform.");

  cache_begin_read(cache, {"probe", "/api/b"});
  cache_store_result(cache, {"probe", "/api/b"}, PaneModel::make(Model{2}), now);
  EXPECT_FALSE(pane_refresh_error(probe, rp, answers));
}

// A tool whose view is one button that sets a pane parameter.
struct ButtonTool final : Tool {
  std::string_view id() const override { return "button-tool"; }
  std::string_view group() const override { return "Tools"; }
  std::string_view title(Lang) const override { return "Button"; }
  std::string_view description(Lang) const override { return ""; }
  std::vector<ReadRequest> reads(const ReadParams&) const override { return {}; }
  ToolElement view(const ViewCtx&) const override {
    return ui::Button<PaneMsg>(ui::Space<PaneMsg>(ui::Length::fill(), ui::Length::fill()))
        .width(ui::Length::fill())
        .height(ui::Length::fill())
        .on_press(PaneMsg{PaneMsg::SetParam{"range", "5d"}});
  }
};

TEST(PaneBody, ToolMessagesArriveWrappedWithTheirWindowAndPane) {
  ButtonTool tool;
  ShellState s = shell_testing::desk_state(false);
  s.windows[1].panes[4].tool = ToolRef{&tool};
  ui::theme_for_look(ui::Look{});
  ui::Renderer r;
  ui::UserInterface<ShellMsg> ui({1360, 860});
  ui.rebuild(app_view(s, 1), r);
  ui::MemoryClipboard clip;
  std::vector<ShellMsg> out;
  const ui::Event click[] = {ui::event::CursorMoved{{1200, 700}},
                             ui::event::ButtonPressed{ui::MouseButton::Left},
                             ui::event::ButtonReleased{ui::MouseButton::Left}};
  ui.update(click, ui::Cursor::unavailable(), r, clip, out);
  const shell_msg::Pane* got = nullptr;
  for (const ShellMsg& m : out)
    if (auto* p = std::get_if<shell_msg::Pane>(&m)) got = p;
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->window, 1u);
  EXPECT_EQ(got->pane, 4u);
  const auto* set = std::get_if<PaneMsg::SetParam>(&got->message.kind);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->value, "5d");
}

TEST(ToolPicker, QueryMatchesTitlesInBothLanguagesAndGroupNames) {
  auto ids = [](const std::vector<PickerLine>& lines) {
    std::vector<std::string> out;
    for (const PickerLine& l : lines)
      out.push_back(l.header ? "#" + std::string(l.group) : std::string(l.tool.id()));
    return out;
  };
  EXPECT_EQ(ids(picker_lines(normalised_picker_query("  GEX "))),
            (std::vector<std::string>{"#GEX", "realtime-gex", "gamma-levels", "volume-oi-spotgamma",
                                      "vertical-spotgamma-oi", "gamma-shift", "net-drift"}));
  // Only Arabic titles hold this word; the tools show under their group.
  EXPECT_EQ(ids(picker_lines(normalised_picker_query("جاما"))),
            (std::vector<std::string>{"#GEX", "realtime-gex", "gamma-levels", "volume-oi-spotgamma",
                                      "vertical-spotgamma-oi", "gamma-shift"}));
  EXPECT_EQ(ids(picker_lines(normalised_picker_query("Market STRUCTURE"))),
            (std::vector<std::string>{"#Market Structure", "market-climate", "market-drive",
                                      "hedge-monitor"}));
  EXPECT_TRUE(picker_lines(normalised_picker_query("gamma-levels")).empty())
      << "ids are not searched";

  // The empty query lists all 65, with a header at every change of group.
  const auto all = picker_lines("");
  size_t tools = 0;
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i].header) {
      ASSERT_LT(i + 1, all.size());
      EXPECT_EQ(all[i + 1].group, all[i].group);
      if (i > 0) {
        EXPECT_NE(all[i - 1].group, all[i].group);
      }
    } else {
      ++tools;
    }
  }
  EXPECT_EQ(tools, 65u);
}

TEST(ToolPicker, MemberToolsFilterOnTheirTitles) {
  const std::vector<MemberToolItem> mine{{"m1", "Skew Watch", "eye"}, {"m2", "Flow Board", "flow"}};
  EXPECT_EQ(picker_member_tools(mine, "").size(), 2u);
  const auto hit = picker_member_tools(mine, normalised_picker_query(" skew "));
  ASSERT_EQ(hit.size(), 1u);
  EXPECT_EQ(hit[0]->id, "m1");
  EXPECT_TRUE(picker_member_tools(mine, "zzz").empty());
}

}  // namespace
}  // namespace kova
