#include <gtest/gtest.h>

#include "core/alerts/alert_feed.h"
#include "core/live/live_connection.h"
#include "core/live/live_loop.h"
#include "native/src/alerts/alert_state.h"
#include "native/src/app/app_clock.h"
#include "native/src/desk/desk_windows.h"
#include "native/src/main/shell_bridge.h"
#include "native/src/main/shell_bridge_live.h"
#include "native/src/playground/playground_state.h"
#include "native/src/update/app_update.h"

namespace kova {
namespace {

// The live side's records as the runtime keeps them, read on a clock of its
// own whose instants reach the chrome as ages on the application's clock.
TEST(ShellBridgeChrome, LiveRecordsBecomeChromeFacts) {
  ManualClock runtime_clock(1'767'225'600'000'000, 50'000'000'000);
  live::LiveLoopContext loop;
  alerts::AlertFeed feed;
  loop.alerts = &feed;
  feed.state.recent_prints.push_back(std::make_shared<alerts::AlertPrint>());
  feed.state.recent_prints.push_back(std::make_shared<alerts::AlertPrint>());
  {
    std::lock_guard lock(loop.replay_clock.mu);
    loop.replay_clock.clock = live::ReplayClock{1'767'000'000'000, 4};
    loop.replay_clock.arrived_mono_ms = 50'000 - 5'900;
  }
  loop.lag.lag_ms = 1'250;
  {
    std::lock_guard lock(loop.lag.mu);
    loop.lag.clock_at_ms = runtime_clock.wall_ms() - 3'000;
  }
  {
    std::lock_guard lock(loop.stream.mu);
    loop.stream.state.today.kind = live::DayCatchup::Kind::asked;
  }
  live::LiveOutcome end;
  end.kind = 0;
  end.code = 4429;
  end.at_ms = 50'000 - 600'000;

  ChromeFacts f;
  f.mono_ms = 7'000'000;
  fill_chrome_live_facts(loop, end, true, runtime_clock, f);
  ASSERT_TRUE(f.stream.recent) << "5.9 s after the status still counts";
  EXPECT_EQ(f.stream.recent->speed, 4);
  EXPECT_EQ(f.stream.recent->clock_ms, 1'767'000'000'000);
  ASSERT_TRUE(f.stream.last_end);
  EXPECT_EQ(f.stream.last_end->code, 4429);
  EXPECT_EQ(f.stream.last_end->at_mono, 7'000'000 - 600'000);
  EXPECT_EQ(f.stream.delay_ms, 1'250u);
  EXPECT_EQ(f.stream.delay_updated_mono, 7'000'000 - 3'000);
  EXPECT_TRUE(f.filling_today);
  ASSERT_TRUE(f.filling_note);
  EXPECT_NE(f.filling_note(false).value_or("").find("on its way"), std::string::npos);
  EXPECT_EQ(f.held_prints, 2u);

  // A second later the replay clock is stale; a new connection asked is no
  // stream end; today's summary applied fills nothing; no live tape, no fill.
  runtime_clock.advance_ms(1'000);
  end.kind = 3;
  {
    std::lock_guard lock(loop.stream.mu);
    loop.stream.state.today.kind = live::DayCatchup::Kind::applied;
  }
  ChromeFacts g;
  fill_chrome_live_facts(loop, end, true, runtime_clock, g);
  EXPECT_FALSE(g.stream.recent);
  EXPECT_FALSE(g.stream.last_end);
  EXPECT_FALSE(g.filling_today);
  EXPECT_FALSE(g.filling_note);
  {
    std::lock_guard lock(loop.stream.mu);
    loop.stream.state.today.kind = live::DayCatchup::Kind::retry;
  }
  ChromeFacts h;
  fill_chrome_live_facts(loop, std::nullopt, false, runtime_clock, h);
  EXPECT_FALSE(h.filling_today) << "the catch-up only fills a running live tape";
}

// What the bridge keeps between frames and looks up in the stores: the pane
// update pulse, the strip's price-change marks, published tool titles, the
// family table and the device levels' refresh.
TEST(ShellBridgeChrome, BridgeKeepsPulseAndMarksAndLooksUpTheStores) {
  ManualClock clock(1'767'225'600'000'000, 9'000'000'000);
  set_app_clock(&clock);
  App app;
  WinSpec spec;
  spec.tree = pane_tree({"gamma-levels", "SPX", {}, 0});
  open_desk_window(app, spec);
  auto playground = std::make_shared<PlaygroundStore>();
  playground->with([](PlaygroundState& p) {
    UserTool t;
    t.id = "u-7";
    t.title_en = "Skew watch";
    t.title_ar = "مراقبة الانحراف";
    p.tools.push_back(std::move(t));
  });
  ShellViewState view;
  view.playground = playground;
  double price = 100;
  view.chrome = [&](const App&, ChromeFacts& f) {
    // Later fillers see the bridge's lookups; the strip's quote is the test's.
    EXPECT_TRUE(f.user_tool_titles);
    EXPECT_TRUE(f.in_family_table);
  };
  ShellState s = shell_state_of(app, view);
  EXPECT_FALSE(s.chrome.stream.last_pane_update_mono) << "no live update has reached a pane";
  app.frames_applied = 3;
  clock.advance_ms(250);
  s = shell_state_of(app, view);
  EXPECT_EQ(s.chrome.stream.last_pane_update_mono, 9'250);
  clock.advance_ms(250);
  s = shell_state_of(app, view);
  EXPECT_EQ(s.chrome.stream.last_pane_update_mono, 9'250) << "unchanged until the next update";

  const auto titles = s.chrome.user_tool_titles("u-7");
  ASSERT_TRUE(titles);
  EXPECT_EQ(titles->second, "مراقبة الانحراف");
  EXPECT_FALSE(s.chrome.user_tool_titles("u-8"));
  EXPECT_TRUE(s.chrome.in_family_table("ES"));
  EXPECT_FALSE(s.chrome.in_family_table("NVDA"));
  EXPECT_EQ(s.chrome.levels_age_limit_ms("/api/levels?symbol=SPX"), 10'000);
  EXPECT_FALSE(s.chrome.levels_state("/api/levels?symbol=SPX"));
  EXPECT_FALSE(s.chrome.device_levels_ready("local:levels/futures?symbol=SPX&root=ES&dte=all"));

  // Price-change marks follow the strip's quotes from frame to frame.
  view.chrome = [&](const App&, ChromeFacts& f) {
    f.strip = {"ES"};
    f.quote = [&](std::string_view) {
      SymbolQuote q;
      q.price = price;
      return std::optional(q);
    };
  };
  s = shell_state_of(app, view);
  EXPECT_FALSE(s.chrome.price_mark("ES")) << "the first price is no change";
  price = 99.5;
  clock.advance_ms(100);
  s = shell_state_of(app, view);
  ASSERT_TRUE(s.chrome.price_mark("ES"));
  EXPECT_EQ(s.chrome.price_mark("ES")->direction, -1);
  EXPECT_EQ(s.chrome.price_mark("ES")->at_mono, 9'600);
  clock.advance_ms(100);
  s = shell_state_of(app, view);
  EXPECT_EQ(s.chrome.price_mark("ES")->at_mono, 9'600) << "an unchanged price keeps the mark";
  set_app_clock(nullptr);
}

// The banners carry their rules' names and authors; the agent's notes are
// the application's toasts.
TEST(ShellBridgeChrome, BannersCarryTheRulesAndTheAgentNotes) {
  ManualClock clock(1'767'225'600'000'000, 9'000'000'000);
  set_app_clock(&clock);
  App app;
  app.banners.push_back(AlertBanner{AlertEvent{"kova-print-1m", "SPX", 6000, "2026-01-02", "C"}, 7'000, 11});
  app.banners.push_back(AlertBanner{AlertEvent{"gone-rule", "QQQ", 0, "", ""}, 8'500, 12});
  app.toasts.push_back(Toast{"Skew", "Puts are bid.", 5, 0});
  ShellViewState view;
  view.alerts = make_alert_store();
  view.alerts->with([](AlertState& st) { st.rules = alerts::builtin_alert_rules(); });
  const ShellState s = shell_state_of(app, view);
  ASSERT_EQ(s.banners.size(), 2u);
  EXPECT_EQ(s.banners[0].id, 11u);
  EXPECT_EQ(s.banners[0].author, ShellAlertBanner::Author::builtin);
  EXPECT_EQ(s.banners[0].label, "Single print of $1M or more");
  EXPECT_EQ(s.banners[0].line, "SPX 6000C 2026-01-02");
  EXPECT_EQ(s.banners[0].at_ms, 1'767'225'600'000 - 2'000);
  EXPECT_FALSE(s.banners[0].replay_day);
  EXPECT_EQ(s.banners[1].author, ShellAlertBanner::Author::member) << "a rule no longer held";
  EXPECT_EQ(s.banners[1].label, "gone-rule");
  EXPECT_EQ(s.banners[1].line, "QQQ");
  ASSERT_EQ(s.agent_notes.size(), 1u);
  EXPECT_EQ(s.agent_notes[0].id, 5u);
  EXPECT_EQ(s.agent_notes[0].body, "Puts are bid.");
  set_app_clock(nullptr);
}

void send_chrome(App& app, ShellViewState& view, ShellMsg m) {
  for (Message out : messages_of(std::move(m), view)) app_update(app, std::move(out));
}

// The symbol editor opens on a pane, takes the typed symbol on Enter and
// closes; the chooser closes it too.
TEST(ShellBridgeChrome, SymbolEditorOpensTakesTheSymbolAndCloses) {
  App app;
  WinSpec spec;
  spec.tree = split_tree(true, 0.5f, pane_tree({"gamma-levels", "SPX", {}, 0}), pane_tree({"flow-matrix", "SPX", {}, 0}));
  open_desk_window(app, spec);
  const WindowId win = app.windows.begin()->first;
  ShellViewState view;
  send_chrome(app, view, shell_msg::OpenSymbolEditor{win, 2});
  EXPECT_EQ(app.focused_pane.at(win), 2u);
  EXPECT_EQ(shell_state_of(app, view).symbol_editor, (std::pair<ShellWindowId, ShellPaneId>{win, 2}));
  send_chrome(app, view, shell_msg::SymbolEditInput{"qqq", win, 2});
  EXPECT_EQ(shell_state_of(app, view).windows.at(win).panes.at(2).pending_symbol, "QQQ");
  send_chrome(app, view, shell_msg::SymbolEditSubmit{win, 2});
  EXPECT_EQ(app.windows.at(win).panes.at(2).symbol, "QQQ");
  EXPECT_FALSE(shell_state_of(app, view).symbol_editor);

  send_chrome(app, view, shell_msg::OpenSymbolEditor{win, 1});
  send_chrome(app, view, shell_msg::OpenChooser{win, 1});
  EXPECT_FALSE(shell_state_of(app, view).symbol_editor) << "the menu and the editor are never open together";
  // A pane that closes takes its editor with it.
  send_chrome(app, view, shell_msg::CloseChooser{});
  send_chrome(app, view, shell_msg::OpenSymbolEditor{win, 1});
  send_chrome(app, view, shell_msg::ClosePane{win, 1});
  EXPECT_FALSE(shell_state_of(app, view).symbol_editor);
}

// Each window's view is built from its own state: the status bars of one
// pass over the windows share one live-follow list.
TEST(ShellBridgeChrome, LiveFollowListIsBuiltOncePerPassOverTheWindows) {
  App app;
  WinSpec spec;
  spec.tree = pane_tree({"gamma-levels", "SPX", {}, 0});
  open_desk_window(app, spec);
  open_desk_window(app, spec);
  ASSERT_EQ(app.windows.size(), 2u);
  ShellViewState view;
  const auto first = shell_state_of(app, view).live_follow;
  ASSERT_TRUE(first);
  EXPECT_EQ(shell_state_of(app, view).live_follow, first);
  const auto next = shell_state_of(app, view).live_follow;
  EXPECT_NE(next, first) << "the next pass builds it again";
  EXPECT_EQ(shell_state_of(app, view).live_follow, next);
  (void)messages_of(shell_msg::ClosePalette{}, view);
  EXPECT_NE(shell_state_of(app, view).live_follow, next) << "a message may change the panes";
}

}  // namespace
}  // namespace kova
