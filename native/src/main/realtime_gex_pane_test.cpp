// An SPX GEX workspace pane end to end: the real boot, read planner,
// platform client over TLS and message handler against the fake data API's
// GEX answers. Auto mode waits for the platform's levels and then shows them;
// the regular-hours chain mode draws the workspace from its own chain. Each
// state is drawn in both languages into screenshots/ of the build folder.
#include <gtest/gtest.h>

#include <algorithm>

#include <boost/json.hpp>

#include "core/time/date_text.h"
#include "native/src/charts/chart_sources.h"
#include "native/src/charts/level_road.h"
#include "native/src/main/desk_reads_fixture.h"
#include "native/src/tools/realtime_gex/body/gex_stores.h"
#include "native/src/tools/realtime_gex/body/gex_view.h"
#include "native/src/tools/realtime_gex/cards/followed_traders.h"
#include "native/src/tools/realtime_gex/cards/pane_driver_for_tests.h"
#include "native/src/ui/drawn_texts_test_support.h"
#include "testing/fakes/gex_answers.h"
#include "toolkit/soft/png_file.h"
#include "toolkit/soft/soft_renderer.h"
#include "toolkit/soft/surface.h"

namespace kova {
namespace {

// 2025-01-15 14:50 UTC (09:50 New York), 15 minutes after the fake's last SPY bar.
constexpr int64_t kGexPaneNowMs = 1'736'952'600'000;

class RealtimeGexPaneTest : public DeskReadsFixture {
 protected:
  void SetUp() override {
    DeskReadsFixture::SetUp();
    clock_.set_wall_ms(kGexPaneNowMs);
    testing::route_gex_answers(fakes().data_api(), fakes().portal());
    fakes().portal_exchanges("ann", "s1");
    PaneState& p = pane();
    p.tool = tool_by_id("realtime-gex");
    p.symbol = "SPX";
    ChartSources s;
    s.now_ms = [this] { return clock_.wall_ms(); };
    s.quote = [this](std::string_view symbol) -> std::optional<SymbolQuote> {
      if (symbol != "SPX") return std::nullopt;
      SymbolQuote q;
      q.symbol = "SPX";
      q.source = "options feed";
      q.price = 5815.5;
      q.time = clock_.wall_ms();
      return q;
    };
    use_chart_sources(s);
  }
  tools::realtime_gex::GexStores stores_;
  PaneState& pane() { return app().windows.begin()->second.panes[kPane]; }
  ViewCtx ctx(Lang lang, ui::Size size) {
    PaneState& p = pane();
    ViewCtx c{"realtime-gex", &app().response_cache, &p.params, p.symbol, &p.ui, lang};
    c.content_width = size.width;
    c.content_height = size.height;
    c.wall_clock = &clock_;
    c.chart_sources = chart_sources();
    c.device_levels = boot_->services.reads.device_levels.get();
    return c;
  }
  std::vector<std::string> drawn(ui::Size size, Lang lang = Lang::en) {
    return ui::drawn_texts<PaneMsg>(tools::realtime_gex::realtime_gex_view(ctx(lang, size), stores_), size);
  }
  static bool has(const std::vector<std::string>& texts, std::string_view t) {
    return std::find(texts.begin(), texts.end(), t) != texts.end();
  }
  static bool has_prefix(const std::vector<std::string>& texts, std::string_view t) {
    return std::any_of(texts.begin(), texts.end(), [t](const std::string& s) { return s.starts_with(t); });
  }
  charts::LevelState state() {
    return charts::level_requests_for_pane(pane().symbol, pane().params, false,
                                           Answers{"realtime-gex", &app().response_cache}, clock_.wall_ms(),
                                           boot_->services.reads.device_levels.get())
        .state;
  }
  void shoot(const std::string& name, ui::Size size) {
    for (const Lang lang : {Lang::en, Lang::ar}) {
      ui::theme_for_look(ui::Look{});
      ui::Renderer r;
      ui::UserInterface<PaneMsg> ui(size);
      ui.rebuild(tools::realtime_gex::realtime_gex_view(ctx(lang, size), stores_), r);
      ui.draw(r, ui::current_theme(), ui::InheritedStyle{ui::Color::rgb8(209, 212, 220)}, ui::Cursor::unavailable());
      ui::SoftRenderer soft;
      ui::SoftSurface surface(int(size.width), int(size.height));
      surface.present(soft, ui::Viewport{size, 1}, ui::Color::rgb8(19, 23, 34), r.layers().active_layers());
      const std::string file = name + (lang == Lang::ar ? "-ar" : "-en") + ".png";
      EXPECT_TRUE(ui::write_png(ui::test_screenshots_dir() / file, surface.buffer())) << file;
    }
  }
  void answer_all() {
    for (int i = 0; i < 4; ++i) {
      plan_and_answer("realtime-gex");
      clock_.advance_ms(1000);
      clock_.set_wall_ms(kGexPaneNowMs);
    }
  }
  static constexpr PaneId kPane = 9003;
};

TEST_F(RealtimeGexPaneTest, AutoModeWaitsThenShowsThePlatformLevels) {
  const ui::Size wide{1920, 1080};
  // Before any answer: waiting for the levels.
  ASSERT_TRUE(std::holds_alternative<charts::level_state::Waiting>(state()));
  std::vector<std::string> t = drawn(wide);
  EXPECT_TRUE(has(t, "Reading the levels…"));
  EXPECT_TRUE(has(t, "Reading the price bars…"));

  answer_all();
  ASSERT_TRUE(std::holds_alternative<charts::level_state::Show>(state()));
  t = drawn(wide);
  EXPECT_FALSE(has(t, "Reading the levels…"));
  // The side cards: LEVELS with the chips near 5,800, REGIME, big flow and
  // the followed traders (the follows answer is held).
  EXPECT_TRUE(has(t, "LEVELS"));
  EXPECT_TRUE(has(t, "CW"));
  EXPECT_TRUE(has(t, "GF"));
  EXPECT_TRUE(has_prefix(t, "Walls: "));
  EXPECT_TRUE(has(t, "REGIME"));
  EXPECT_TRUE(has(t, "+γ POSITIVE GAMMA"));
  EXPECT_TRUE(has_prefix(t, "Candles: "));
  EXPECT_TRUE(has(t, "Open live chart ↗"));
  shoot("gex-workspace", wide);

  // An agent reads the levels with what the chart draws beside them.
  const std::optional<boost::json::value> read = (*pane().tool)->agent_read(ctx(Lang::en, wide));
  ASSERT_TRUE(read && read->is_object());
  const boost::json::value* layers = read->as_object().if_contains("overlay_layers");
  ASSERT_TRUE(layers && layers->is_object());
  const std::string lanes = boost::json::serialize(layers->as_object().at("lanes"));
  EXPECT_NE(lanes.find("\"Net GEX\""), std::string::npos) << lanes;

  // The arrangements by size and keys.
  EXPECT_FALSE(has(drawn({800, 500}), "LEVELS"));  // compact: no side cards
  pane().params["settings"] = "on";
  shoot("gex-workspace-settings", wide);
  EXPECT_FALSE(has_prefix(drawn(wide), "Walls: "));  // the settings panel in place of the side cards
  pane().params.erase("settings");
  pane().params["chartonly"] = "on";
  t = drawn(wide);
  EXPECT_FALSE(has(t, "LEVELS"));
  EXPECT_FALSE(has_prefix(t, "Candles: "));
  shoot("gex-workspace-chartonly", wide);
  pane().params.erase("chartonly");
  shoot("gex-workspace-compact", {800, 500});
}

TEST_F(RealtimeGexPaneTest, FuturesOnAWeekendShowTheClosedNotice) {
  clock_.set_wall_ms(kGexPaneNowMs + 3 * 86'400'000);  // Saturday
  pane().symbol = "ES";
  pane().params["lmode"] = "futures";
  EXPECT_FALSE(std::holds_alternative<charts::level_state::OwnChain>(state()));
  plan_and_answer("realtime-gex");
  const std::vector<std::string> t = drawn({1920, 1080});
  EXPECT_TRUE(has_prefix(t, "The futures market is closed for the weekend")) << (t.empty() ? "" : t.front());
  EXPECT_TRUE(has_prefix(t, "No price bars for ES on this device yet"));  // candles from the device's prices only
}

TEST_F(RealtimeGexPaneTest, FollowPostsItsBodyAndTheCardShowsTheResult) {
  answer_all();
  const ui::Size wide{1920, 1080};
  // The traders list shows with the follows answer; Copy only prefills a
  // ticket with the open trade's two legs (nothing is sent).
  EXPECT_TRUE(has(drawn(wide), "ann"));
  ui::theme_for_look(ui::Look{});
  tools::realtime_gex::testing_support::PaneDriver driver(tools::realtime_gex::realtime_gex_view(ctx(Lang::en, wide), stores_),
                                                          wide);
  const std::vector<PaneMsg> copy = driver.click_text("Copy");
  ASSERT_EQ(copy.size(), 1u);
  const auto* open = std::get_if<PaneMsg::Open>(&copy[0].kind);
  ASSERT_TRUE(open);
  EXPECT_EQ(open->request.symbol, "SPX");
  const size_t portal_requests = fakes().portal().request_count();
  const WindowId window = app().windows.begin()->first;
  Task t = app_update(app(), boot_->services,
                      msg::Pane{window, kPane, tools::realtime_gex::follow_request_body(
                                                   "k\"o", tools::realtime_gex::kFollowPath)});
  for (auto& item : t.items)
    if (std::holds_alternative<task::Job>(item)) (void)app_update(app(), boot_->services, std::get<task::Job>(item).run());
  bool posted = false;
  for (const testing::RecordedRequest& r : fakes().portal().requests())
    if (r.method == "POST" && r.target == "/api/overlay/follow") {
      posted = true;
      EXPECT_EQ(r.body, R"({"lead":"k\"o"})");  // written by the JSON writer
    }
  EXPECT_TRUE(posted);
  EXPECT_GT(fakes().portal().request_count(), portal_requests);
  EXPECT_TRUE(has(drawn(wide), "Done."));
}

TEST_F(RealtimeGexPaneTest, RegularHoursChainDrawsFromTheOwnChain) {
  pane().params["lmode"] = "rth";
  ASSERT_TRUE(std::holds_alternative<charts::level_state::OwnChain>(state()));
  answer_all();
  const ui::Size wide{1920, 1080};
  std::vector<std::string> t = drawn(wide);
  EXPECT_TRUE(has(t, "KOVA DTE"));
  EXPECT_TRUE(has(t, "0DTE"));  // today's expiry chip
  EXPECT_TRUE(has(t, "2D"));
  EXPECT_TRUE(has(t, "0DTE ONLY"));
  EXPECT_TRUE(has(t, "REGIME & IV"));
  shoot("gex-own-chain", wide);

  // An explicit expiry: its lines, each led by its day count.
  pane().params["dtes"] = "2025-01-17";
  t = drawn(wide);
  EXPECT_FALSE(has(t, "0DTE ONLY"));
  EXPECT_TRUE(has_prefix(t, "2D·")) << "an explicit expiry's line";
  shoot("gex-own-chain-explicit", wide);
  pane().params.erase("dtes");

  pane().params["settings"] = "on";
  shoot("gex-own-chain-settings", wide);
  pane().params.erase("settings");
  pane().params["chartonly"] = "on";
  shoot("gex-own-chain-chartonly", wide);
  pane().params.erase("chartonly");
  shoot("gex-own-chain-compact", {800, 500});
}

}  // namespace
}  // namespace kova
