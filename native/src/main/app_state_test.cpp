#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "native/src/agents/pane_read.h"
#include "native/src/app/app_clock.h"
#include "native/src/alerts/alert_state.h"
#include "native/src/main/app_loop.h"
#include "native/src/update/app_update.h"
#include "native/src/main/async_runtime.h"
#include "native/src/main/boot.h"
#include "native/src/main/shell_bridge.h"
#include "native/src/desk/desk_windows.h"
#include "native/src/main/subscription.h"
#include "native/src/main/window_host.h"
#include "platform/test_home.h"
#include "testing/temp_folder.h"

namespace kova {
namespace {

namespace fs = std::filesystem;

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class ClockedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_app_clock(&clock_);
  }
  void TearDown() override { set_app_clock(nullptr); }
  App booted_signed_in() {
    App app = app_boot(BootOptions{dir_, false}).app;
    app.access_token = "token";
    app.notice_accepted = true;
    return app;
  }
  test_support::TestHome home_;
  ManualClock clock_;
  testing::TempFolder folder_{"kova-app"};
  fs::path dir_ = folder_.path();
};

TEST_F(ClockedTest, TimersKeepTheirPhaseWhileTheBatchIsRebuilt) {
  App app;
  TimerSet timers;
  int housekeeping = 0;
  // Messages arrive every 300 ms; each one rebuilds the batch.
  for (int step = 0; step < 60; ++step) {
    timers.sync(app_subscription(app).timers, clock_.monotonic_ms());
    for (const Message& m : timers.take_due(clock_.monotonic_ms())) {
      if (std::holds_alternative<msg::HousekeepingTick>(m)) ++housekeeping;
    }
    clock_.advance_ms(300);
  }
  EXPECT_EQ(housekeeping, 3);  // 18 s of messages: ticks at 5, 10 and 15 s
}

TEST_F(ClockedTest, TimersFollowTheState) {
  App app;
  auto periods = [&] {
    std::vector<std::pair<int64_t, std::size_t>> out;
    for (const auto& t : app_subscription(app).timers) out.push_back(t.key());
    return out;
  };
  const auto key = [](int64_t p, Message m) { return std::pair{p, message_kind(m)}; };
  EXPECT_EQ(periods(), (std::vector{key(5000, msg::HousekeepingTick{})}));
  app.toasts.push_back({});
  app.live_state = 2;
  app.access_token = "t";
  app.notice_accepted = true;
  app.tick_deadline.next = clock_.monotonic_ms() + 500;
  const auto p = periods();
  for (auto want : {key(1000, msg::BannerTick{}), key(1000, msg::StatusTick{}), key(1000, msg::SessionDayTick{}),
                    key(33, msg::Idle{})}) {
    EXPECT_NE(std::find(p.begin(), p.end(), want), p.end());
  }
  // Two timers of one period but different messages run side by side.
  TimerSet timers;
  timers.sync(app_subscription(app).timers, 0);
  EXPECT_EQ(timers.size(), p.size());
  timers.sync(app_subscription(App{}).timers, 0);
  EXPECT_EQ(timers.size(), 1u);
}

TEST_F(ClockedTest, AnimationDeadlineRepaintsUntilItPasses) {
  clock_.advance_ms(7'000);
  AnimationDeadline deadline(clock_);
  SubscriptionProbes probes;
  probes.animating = [&deadline] { return deadline.animating(); };
  const auto repaints = [&] {
    const auto timers = app_subscription(App{}, probes).timers;
    return std::count_if(timers.begin(), timers.end(), [](const TimerSpec& t) {
      return t.key() == std::pair{int64_t{33}, message_kind(msg::Repaint{})};
    });
  };
  EXPECT_EQ(deadline.now_ms(), 0);  // counted from the deadline's own origin
  EXPECT_EQ(repaints(), 0);
  deadline.raise_until(100);
  deadline.raise_until(40);  // a lower raise keeps the later deadline
  clock_.advance_ms(99);
  EXPECT_EQ(repaints(), 1);
  clock_.advance_ms(1);
  EXPECT_EQ(repaints(), 0);
}

TEST_F(ClockedTest, TitleFollowsSessionAndNotice) {
  App app;
  EXPECT_EQ(app_title(app), "Kova Terminal 0.12.6 \u2014 Sign in");
  app.access_token = "t";
  EXPECT_EQ(app_title(app), "Kova Terminal 0.12.6 \u2014 Notice");
  app.notice_accepted = true;
  EXPECT_EQ(app_title(app), "Kova Terminal 0.12.6");
}

TEST_F(ClockedTest, StartStateLogWritesEachChangeOnceAfterTheFirstWindow) {
  App app;
  log_start_state(app);  // before the first window: nothing
  app_update(app, msg::WindowOpened{});
  app_update(app, msg::WindowOpened{});
  log_start_state(app);
  app.access_token = "t";
  log_start_state(app);
  app_update(app, msg::NoticeAccept{});
  app.access_token.clear();
  log_start_state(app);
  const std::string log = read_all(home_.root() / ".local/state/kova-terminal/logs/startup.log");
  std::vector<std::string> lines;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) lines.push_back(line.substr(line.find(" v0.12.6 ") + 9));
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "main window opened (sign-in screen)",
                       "waiting: sign-in screen shown, not signed in yet",
                       "waiting: legal notice shown, not yet accepted (Accept & Continue / Decline & Exit)",
                       "notice accepted: the desk is open",
                       "waiting: sign-in screen shown, not signed in yet",
                   }));
}

TEST_F(ClockedTest, FailedLayoutSaveIsRetried) {
  App app = booted_signed_in();
  // A folder where the temporary file goes makes the write fail.
  fs::create_directories(dir_ / "layout.tmp" / "in-the-way");
  save_layout_file(app);
  EXPECT_FALSE(fs::exists(dir_ / "layout.json"));
  EXPECT_EQ(app.saved_layout_text, layout_to_json(Saved{})) << "not remembered as written";
  fs::remove_all(dir_ / "layout.tmp");
  save_layout_file(app);
  ASSERT_TRUE(fs::exists(dir_ / "layout.json"));
  EXPECT_EQ(read_all(dir_ / "layout.json"), app.saved_layout_text);
  EXPECT_EQ(count_last_panes(*layout_from_json(app.saved_layout_text)), 5u);
}

TEST_F(ClockedTest, FewerPanesKeepThePreviousTextAndClosedWindowsCountFor3s) {
  App app = booted_signed_in();
  app_update(app, msg::NewWindow{});
  app_update(app, msg::NewWindow{});
  save_layout_file(app);
  const std::string seven = app.saved_layout_text;
  EXPECT_EQ(count_last_panes(*layout_from_json(seven)), 7u);
  const WindowId last = app.windows.rbegin()->first;
  app_update(app, msg::WindowClosed{last});
  clock_.advance_ms(1000);
  save_layout_file(app);
  EXPECT_EQ(app.saved_layout_text, seven) << "closed 1 s ago: the three windows are still saved";
  EXPECT_FALSE(fs::exists(dir_ / "layout.prev.json"));
  clock_.advance_ms(3000);
  save_layout_file(app);
  EXPECT_EQ(count_last_panes(*layout_from_json(app.saved_layout_text)), 6u);
  EXPECT_EQ(read_all(dir_ / "layout.prev.json"), seven);
  // Two saves without a change write once: the file is left alone.
  fs::remove(dir_ / "layout.json");
  save_layout_file(app);
  EXPECT_FALSE(fs::exists(dir_ / "layout.json"));
}

TEST_F(ClockedTest, ClosingTheLastWindowSavesAndExits) {
  App app = booted_signed_in();
  app.setup_name = "  Morning  ";
  const WindowId only = app.windows.begin()->first;
  Task t = app_update(app, msg::WindowClosed{only});
  ASSERT_EQ(t.items.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<task::Exit>(t.items[0]));
  auto saved = layout_from_json(read_all(dir_ / "layout.json"));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->desk, "Morning");
  EXPECT_EQ(saved->last.size(), 1u);
}

TEST_F(ClockedTest, WindowSettingsClampAndCheckThePlacement) {
  std::vector<std::array<int32_t, 4>> probed;
  set_display_probe(DisplayProbe{[&](int32_t l, int32_t t, int32_t r, int32_t b) {
                                   probed.push_back({l, t, r, b});
                                   return l >= 0;
                                 },
                                 192});
  WinSpec spec;
  spec.w = 100;
  spec.h = 50;
  spec.x = 10;
  spec.y = 20;
  WindowSettings s = window_settings_for(spec);
  EXPECT_EQ(s.width, 480.0f);
  EXPECT_EQ(s.height, 320.0f);
  ASSERT_TRUE(s.position);
  ASSERT_EQ(probed.size(), 1u);
  EXPECT_EQ(probed[0], (std::array<int32_t, 4>{60, 42, 940, 96}));
  spec.x = -32000;  // a minimised window's position
  EXPECT_FALSE(window_settings_for(spec).position);
  spec.x = -100;  // off every monitor
  EXPECT_FALSE(window_settings_for(spec).position);
  spec.w = 9000;
  spec.h = 9000;
  EXPECT_EQ(window_settings_for(spec).width, 7680.0f);
  EXPECT_EQ(window_settings_for(spec).height, 4320.0f);
  set_display_probe({});
}

TEST_F(ClockedTest, ShowToolGoesToAPaneNotShowingIt) {
  App app;
  WinSpec spec;
  spec.w = 800;
  spec.h = 600;
  spec.tree = split_tree(false, 0.5f, pane_tree({"alerts", "", {}, 0}), pane_tree({"gamma-levels", "SPX", {}, 0}));
  open_desk_window(app, spec);
  const WindowId w = app.windows.begin()->first;
  app_update(app, msg::ShowTool{"alerts", w});
  const auto& panes = app.windows[w].panes;
  EXPECT_EQ(panes.at(1).tool->id(), "alerts");
  EXPECT_EQ(panes.at(2).tool->id(), "alerts") << "the gamma-levels pane took it";
  EXPECT_TRUE(app_update(app, msg::ShowTool{"alerts", 999}).empty());
}

// A window layer without windows, driven by the test.
class FakeHost final : public WindowHost {
 public:
  Result<void> start() override { return {}; }
  Result<void> open_window(WindowId id, const WindowSettings&, const std::string& title) override {
    if (fail_open) return fail("the application window could not be created");
    titles[id] = title;
    return {};
  }
  void close_window(WindowId id) override { titles.erase(id); }
  void set_title(WindowId id, const std::string& t) override { titles[id] = t; }
  void draw(WindowId, const App&) override { ++frames; }
  int bring_to_front() override { return static_cast<int>(titles.size()); }
  std::vector<WindowEvent> wait_events(std::optional<int64_t>) override { return std::exchange(pending, {}); }
  void wake() override {}
  // What the screens would read, as the loop hands it over.
  void set_look(std::shared_ptr<LookStore> store) override { view.look = std::move(store); }
  void set_agent_reads(std::shared_ptr<const AgentReadEnv> reads) override { view.agent_reads = std::move(reads); }
  void set_chrome_live(std::function<void(ChromeFacts&)> fill) override { view.chrome_live = std::move(fill); }
  ShellViewState view;
  std::map<WindowId, std::string> titles;
  std::vector<WindowEvent> pending;
  bool fail_open = false;
  int frames = 0;
};

TEST_F(ClockedTest, LoopCarriesOutTasksAndDeliversWorkerEvents) {
  FakeHost host;
  BootResult boot = app_boot(BootOptions{dir_, false});
  Services services;
  const AppPost post = services.channels.post_event();
  const AgentPostSend post_agent = services.channels.post_agent();
  AppLoop loop(std::move(boot.app), host, nullptr, std::move(services));
  loop.run_task(std::move(boot.first_task));
  ASSERT_EQ(host.titles.size(), 1u);
  EXPECT_EQ(host.titles.begin()->second, "Kova Terminal 0.12.6 \u2014 Sign in");
  // A worker thread's event arrives as a message.
  std::thread([&post] { post(LiveEvent{LiveEvent::Kind::connection, 2}); }).join();
  post_agent(AgentPost{AgentPost::Kind::toast, "Hi", "there"});
  loop.pass(0);
  EXPECT_EQ(loop.app().live_state, 2);
  ASSERT_EQ(loop.app().toasts.size(), 1u);
  EXPECT_EQ(loop.app().toasts[0].title, "Hi");
  // A job's result comes back as one message.
  loop.run_task(job_task([] { return Message{msg::EmailChanged{"a@b.c"}}; }));
  loop.pass(0);
  EXPECT_EQ(loop.app().signin_email, "a@b.c");
  // The title follows the state.
  loop.app_mut().access_token = "t";
  loop.post(msg::Repaint{});
  loop.pass(0);
  EXPECT_EQ(host.titles.begin()->second, "Kova Terminal 0.12.6 \u2014 Notice");
  // The last window closing ends the loop.
  host.pending.push_back({WindowEvent::Kind::closed, host.titles.begin()->first});
  EXPECT_FALSE(loop.pass(0));
}

// The loop hands the screens the services' own records: the appearance
// panel the handler opens, the live side's chrome filler and the agent reads
// reach the view the bridge builds frames from.
TEST_F(ClockedTest, LoopHandsTheScreensTheServicesRecords) {
  FakeHost host;
  BootResult boot = app_boot(BootOptions{dir_, false});
  Services services = boot.services;
  int live_fills = 0;
  services.chrome_live = [&live_fills](ChromeFacts&) { ++live_fills; };
  const std::shared_ptr<AgentReadEnv> reads = services.agent_reads;
  AppLoop loop(std::move(boot.app), host, nullptr, std::move(services));
  loop.run_task(std::move(boot.first_task));
  EXPECT_EQ(host.view.agent_reads, reads);
  ASSERT_TRUE(host.view.chrome_live);
  ChromeFacts facts;
  host.view.chrome_live(facts);
  EXPECT_EQ(live_fills, 1);
  const WindowId win = loop.app().windows.begin()->first;
  EXPECT_FALSE(shell_state_of(loop.app(), host.view).appearance_window);
  loop.post(msg::LookChange{OpenAppearancePanel{win}});
  loop.pass(0);
  EXPECT_EQ(shell_state_of(loop.app(), host.view).appearance_window, win);
  loop.post(msg::LookChange{CloseAppearancePanel{}});
  loop.pass(0);
  EXPECT_FALSE(shell_state_of(loop.app(), host.view).appearance_window);
}

TEST_F(ClockedTest, QuitKeepsEveryDeskWindowInTheLayout) {
  // A desk of `count` windows, `closed` of them closed by the member and
  // `after_ms` later a quit request (a SIGTERM arrives as one), which closes
  // the windows in turn: the layout file it leaves.
  auto quit_with = [&](std::size_t count, std::size_t closed, int64_t after_ms) {
    fs::remove(dir_ / "layout.json");
    App app = booted_signed_in();
    while (app.windows.size() < count) app_update(app, msg::NewWindow{});
    for (std::size_t i = 0; i < closed; ++i) app_update(app, msg::WindowClosed{app.windows.rbegin()->first});
    clock_.advance_ms(after_ms);
    FakeHost host;
    AppLoop loop(std::move(app), host, nullptr);
    host.pending.push_back({WindowEvent::Kind::quit});
    EXPECT_FALSE(loop.pass(0));
    auto saved = layout_from_json(read_all(dir_ / "layout.json"));
    return saved ? *saved : Saved{};
  };
  for (const std::size_t count : {3u, 4u, 60u}) {
    SCOPED_TRACE(count);
    const Saved saved = quit_with(count, 0, 0);
    EXPECT_EQ(saved.last.size(), count);
    EXPECT_EQ(count_last_panes(saved), 5u + (count - 1)) << "the first window's five panes and a picker each";
  }
  // A window the member closed earlier stays closed.
  EXPECT_EQ(quit_with(3, 1, 4000).last.size(), 2u);
}

TEST_F(ClockedTest, LoopReportsAWindowThatCannotOpen) {
  FakeHost host;
  host.fail_open = true;
  BootResult boot = app_boot(BootOptions{dir_, false});
  AppLoop loop(std::move(boot.app), host, nullptr);
  auto ran = loop.run(std::move(boot.first_task));
  ASSERT_FALSE(ran);
  EXPECT_EQ(ran.error().text, "the application window could not be created");
}

TEST(AsyncRuntime, RunsTasksOnBothPoolsAndSurvivesFailures) {
  test_support::TestHome home;
  auto rt = AsyncRuntime::create(RuntimeSettings{2, 4, 50});
  ASSERT_TRUE(rt);
  std::atomic<int> done{0};
  std::mutex mu;
  std::condition_variable cv;
  auto finish = [&] {
    std::lock_guard lock(mu);
    ++done;
    cv.notify_all();
  };
  (*rt)->spawn([] { throw std::runtime_error("boom"); });
  (*rt)->spawn_blocking([] { throw std::runtime_error("boom"); });
  for (int i = 0; i < 20; ++i) {
    (*rt)->spawn(finish);
    (*rt)->spawn_blocking(finish);
  }
  std::unique_lock lock(mu);
  ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return done == 40; }));
  lock.unlock();
  EXPECT_EQ((*rt)->worker_count(), 2u);
  EXPECT_LE((*rt)->blocking_threads(), 4u);
  (*rt)->shutdown();
  EXPECT_EQ((*rt)->blocking_threads(), 0u);
}

}  // namespace
}  // namespace kova

#include "native/src/main/tape_rate.h"

namespace kova {
namespace {

TEST(TapeRate, SamplesRatesAndSmoothing) {
  TapeRate m;
  tape_rate_sample(m, std::nullopt, 0);
  EXPECT_FALSE(m.last_at);
  tape_rate_sample(m, std::pair<uint64_t, uint64_t>{100, 1}, 1'000);
  EXPECT_TRUE(m.rates.empty()) << "the first sample only records";
  tape_rate_sample(m, std::pair<uint64_t, uint64_t>{110, 2}, 1'050);
  ASSERT_EQ(m.rates.size(), 1u);
  EXPECT_FLOAT_EQ(m.rates.back(), 50.0f) << "10 prints over 50 ms count as over 0.2 s";
  EXPECT_EQ(m.smoothed, 0.0) << "samples 50 ms apart do not smooth";
  tape_rate_sample(m, std::pair<uint64_t, uint64_t>{90, 3}, 2'050);
  EXPECT_FLOAT_EQ(m.rates.back(), 0.0f) << "a count that went down gives 0";
  EXPECT_EQ(m.last_figure, 3u);
  for (int i = 0; i < 70; ++i) tape_rate_sample(m, std::pair<uint64_t, uint64_t>{90u + 10u * i, 0}, 3'050 + 1'000 * i);
  EXPECT_EQ(m.rates.size(), 60u);
  EXPECT_EQ(m.samples.size(), 4u);
  EXPECT_DOUBLE_EQ(m.smoothed, 10.0);
}

TEST_F(ClockedTest, FiveAlertEventsMakeThreeBannersAndMarkTheAlertsRead) {
  App app;
  WinSpec spec;
  spec.w = 800;
  spec.h = 600;
  spec.tree = pane_tree({"alerts", "", {}, 0});
  open_desk_window(app, spec);
  AlertStore alerts;
  alerts.with([](AlertState& s) {
    for (uint64_t i = 1; i <= 5; ++i) s.ring.push_back(FiredEvent{AlertEvent{"r", "SPX"}, i, i == 5});
    s.unread = 5;
  });
  Task quiet = refresh_alert_banners(app, alerts, false);
  EXPECT_TRUE(quiet.empty());
  EXPECT_TRUE(app.alert_events_pending) << "the quiet form leaves the flag for the full form";
  std::vector<uint64_t> ids;
  for (const auto& b : app.banners) ids.push_back(b.id);
  EXPECT_EQ(ids, (std::vector<uint64_t>{2, 3, 4})) << "the quieted fifth is skipped, the newest three kept";
  EXPECT_EQ(app.alert_revision_seen, 5u);
  EXPECT_EQ(app.unread_alerts, 0u) << "an Alerts pane is on screen";
  app.response_cache[ReadKey{"alerts", "local:alerts"}].received = MonoTime{} + std::chrono::milliseconds(1);
  app.response_cache[ReadKey{"news-feed", "/api/news"}].received = MonoTime{} + std::chrono::milliseconds(1);
  refresh_alert_banners(app, alerts, true);
  EXPECT_FALSE(app.alert_events_pending);
  const ReadKey alerts_key{"alerts", "local:alerts"};
  const ReadKey news_key{"news-feed", "/api/news"};
  EXPECT_FALSE(app.response_cache[alerts_key].received);
  EXPECT_TRUE(app.response_cache[news_key].received);
  clock_.advance_ms(12'000);
  refresh_alert_banners(app, alerts, false);
  EXPECT_TRUE(app.banners.empty());
}

}  // namespace
}  // namespace kova
