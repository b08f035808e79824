#include "native/src/update/quick_controls.h"

#include <gtest/gtest.h>

#include "native/src/alerts/alert_state.h"
#include "native/src/app/app_clock.h"
#include "native/src/desk/desk_windows.h"
#include "native/src/tool/tool.h"
#include "native/src/update/app_update.h"
#include "native/src/update/services.h"

namespace kova {
namespace {

class QuickControlsTest : public ::testing::Test {
 protected:
  void SetUp() override { set_app_clock(&clock_); }
  void TearDown() override { set_app_clock(nullptr); }
  void pane(WindowId w, PaneId id, std::string_view tool, std::string symbol = "") {
    PaneState& p = app_.windows[w].panes[id];
    if (!tool.empty()) p.tool = tool_by_id(tool);
    p.symbol = std::move(symbol);
  }
  std::string tool_of(WindowId w, PaneId id) {
    const PaneState& p = app_.windows.at(w).panes.at(id);
    return p.tool ? std::string(p.tool->id()) : "";
  }
  Task update(Message m) { return app_update(app_, services_, std::move(m)); }
  ManualClock clock_;
  App app_;
  Services services_;
};

TEST_F(QuickControlsTest, ArrowKeysWrapOverThePaletteEntries) {
  pane(1, 1, "");
  update(msg::PaletteOpen{1});
  ASSERT_TRUE(app_.palette);
  const size_t n = palette_entries(app_, "", ReplayPlaying::no).size();
  ASSERT_GT(n, 2u);
  update(msg::ArrowKey{-1});  // up on the first: the last
  EXPECT_EQ(app_.palette->selected, n - 1);
  update(msg::ArrowKey{1});  // down on the last: the first
  EXPECT_EQ(app_.palette->selected, 0u);
  // A typed ticker is an entry; no palette and no chooser: nothing moves.
  bool ticker = false;
  for (const PaletteEntry& e : palette_entries(app_, "spy", ReplayPlaying::no))
    ticker = ticker || (e.kind == PaletteEntry::Kind::ticker && e.value == "SPY");
  EXPECT_TRUE(ticker);
  update(msg::PaletteClose{});
  update(msg::ArrowKey{1});
  EXPECT_FALSE(app_.palette);
}

TEST_F(QuickControlsTest, PaletteChoiceGoesToTheFocusedPaneOrTheFirst) {
  pane(1, 1, "");
  pane(1, 2, "");
  app_.focused_pane[1] = 2;
  update(msg::PaletteOpen{1});
  update(msg::PaletteChoose{PaletteEntry{PaletteEntry::Kind::ticker, "QQQ"}});
  EXPECT_FALSE(app_.palette);
  EXPECT_EQ(app_.windows[1].panes[2].symbol, "QQQ");

  app_.windows[1].panes.erase(2);  // the focused pane was closed
  update(msg::PaletteOpen{1});
  const std::string tool(TOOLS[0].id());
  update(msg::PaletteChoose{PaletteEntry{PaletteEntry::Kind::tool, tool}});
  EXPECT_EQ(tool_of(1, 1), tool);

  // A replay row opens the picker; without the palette nothing happens.
  update(msg::PaletteOpen{1});
  Task t = update(msg::PaletteChoose{PaletteEntry{PaletteEntry::Kind::replay_open, ""}});
  ASSERT_EQ(t.items.size(), 1u);
  const auto* send = std::get_if<task::Send>(&t.items[0]);
  ASSERT_TRUE(send);
  EXPECT_EQ(std::get<msg::Replay>(send->message).verb, "open");
  const std::string before = app_.windows[1].panes[1].symbol;
  EXPECT_TRUE(update(msg::PaletteChoose{PaletteEntry{PaletteEntry::Kind::ticker, "SPY"}}).empty());
  EXPECT_EQ(app_.windows[1].panes[1].symbol, before);
}

TEST_F(QuickControlsTest, ChooserKeysLinkColourAndLanguage) {
  pane(1, 1, "", "SPX");
  pane(1, 2, "", "");
  app_.windows[1].panes[2].link = 4;
  update(msg::PaletteOpen{1});
  Task t = update(msg::ChooserOpen{1, 1});
  ASSERT_EQ(t.items.size(), 1u);
  EXPECT_EQ(std::get<task::FocusField>(t.items[0]).id, "picker");
  EXPECT_FALSE(app_.palette);
  EXPECT_EQ(app_.focused_pane[1], 1u);
  update(msg::ChooserQuery{"spx"});
  EXPECT_EQ(app_.chooser->query, "SPX");
  update(msg::ChooserQuery{"abcdefghijklm"});
  EXPECT_EQ(app_.chooser->query, "ABCDEFGHIJKL");
  update(msg::LinkColour{9});
  EXPECT_EQ(app_.windows[1].panes[1].link, 4);
  EXPECT_EQ(app_.windows[1].panes[2].symbol, "SPX");  // the colour's panes take the symbol

  update(msg::EscapeKey{});
  EXPECT_FALSE(app_.chooser);
  for (const auto& [from, to] : {std::pair{Lang::en, Lang::ar}, std::pair{Lang::ar, Lang::en}}) {
    app_.saved.lang = from;
    update(msg::LanguageToggle{});
    EXPECT_EQ(app_.saved.lang, to);
  }
  EXPECT_EQ(std::get<task::FocusNext>(update(msg::TabKey{true}).items.at(0)).previous, true);
}

TEST_F(QuickControlsTest, ToastsKeepThreeAndLeaveAfterTwelveSeconds) {
  for (int i = 1; i <= 4; ++i) {
    AgentPost p;
    p.kind = AgentPost::Kind::toast;
    p.title = "t" + std::to_string(i);
    update(msg::AgentPost{p});
    clock_.advance_ms(100);
  }
  ASSERT_EQ(app_.toasts.size(), 3u);
  EXPECT_EQ(app_.toasts.front().title, "t2");
  EXPECT_EQ(app_.toasts.back().id, 4u);
  // The oldest (t2) was shown 300 ms before now: 11.9 s later it stays.
  clock_.advance_ms(11'600);
  update(msg::BannerTick{});
  EXPECT_EQ(app_.toasts.size(), 3u);
  clock_.advance_ms(100);
  update(msg::BannerTick{});
  EXPECT_EQ(app_.toasts.size(), 2u);
  update(msg::ToastDismiss{app_.toasts.front().id});
  EXPECT_EQ(app_.toasts.size(), 1u);
}

TEST_F(QuickControlsTest, AgentPostsRefetchAndBringToolsIntoView) {
  if (!tool_by_id("agent-chart") || !tool_by_id("quant-lab")) GTEST_SKIP() << "agent tools not registered";
  pane(1, 1, "");
  pane(1, 2, "agent-chart");
  const ReadKey chart_key{"agent-chart", "local:chart"};
  app_.response_cache[chart_key].received = std::chrono::steady_clock::now();
  AgentPost chart;
  chart.kind = AgentPost::Kind::agent_chart_changed;
  update(msg::AgentPost{chart});
  EXPECT_FALSE(app_.response_cache[chart_key].received);
  EXPECT_EQ(tool_of(1, 1), "");  // already shown: only refetched

  AgentPost lab;
  lab.kind = AgentPost::Kind::lab_changed;
  update(msg::AgentPost{lab});
  EXPECT_EQ(tool_of(1, 1), "");  // the flag clear never opens the lab
  lab.show = true;
  update(msg::AgentPost{lab});
  EXPECT_EQ(tool_of(1, 1), "quant-lab");
}

TEST_F(QuickControlsTest, BannersOpenTheirContractOrTheFlowAndQuietTheirRule) {
  pane(1, 1, "");
  AlertEvent plain{"big-prints", "NVDA", 0, "", ""};
  AlertEvent contract{"sweeps", "$SPX.X", 5000, "2026-03-20", "P"};
  app_.banners = {AlertBanner{plain, 0, 7}, AlertBanner{contract, 0, 8}, AlertBanner{contract, 0, 9}};
  update(msg::BannerOpen{1, 7});
  EXPECT_EQ(tool_of(1, 1), "options-flow");
  EXPECT_EQ(app_.windows[1].panes[1].symbol, "NVDA");
  EXPECT_EQ(app_.banners.size(), 2u);

  update(msg::BannerQuiet{8});
  EXPECT_TRUE(app_.banners.empty());  // every banner of the rule
  EXPECT_TRUE(alert_rule_quiet(*services_.alerts, "sweeps", app_now() + 599'999));
  EXPECT_FALSE(alert_rule_quiet(*services_.alerts, "sweeps", app_now() + 600'000));

  services_.alerts->with([](AlertState& s) { s.unread = 4; });
  app_.unread_alerts = 4;
  pane(2, 1, "alerts");
  EXPECT_TRUE(update(msg::OpenAlerts{2}).empty());  // shown already: only the count clears
  EXPECT_EQ(app_.unread_alerts, 0u);
  EXPECT_EQ(services_.alerts->with([](AlertState& s) { return s.unread; }), 0u);
}

}  // namespace
}  // namespace kova
