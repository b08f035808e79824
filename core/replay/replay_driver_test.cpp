#include "core/replay/replay_driver.h"
#include "core/replay/replay_fetch.h"

#include <gtest/gtest.h>

#include "core/replay/replay_test_gzip.h"

#include <boost/json.hpp>

#include <future>
#include <thread>

#include "core/live/live_loop.h"
#include "core/replay/checkpoints.h"
#include "core/replay/manifest.h"
#include "core/replay/replay_state.h"
#include "core/tape/tape_thread.h"
#include "testing/fake_clock.h"
#include "testing/synthetic_day.h"

namespace kova::replay {
namespace {

using namespace std::chrono_literals;

std::string hhmm_of(int64_t ms) {
  const int64_t mod = (ms / 60'000) % 1440;
  char b[8];
  std::snprintf(b, sizeof b, "%02d%02d", static_cast<int>(mod / 60), static_cast<int>(mod % 60));
  return b;
}

// A recorded day: the synthetic day's rows in arrival order stamped with
// their arrival (`live_ms`), cut into one-minute gzip files; the epoch
// changes half way. Files may be scripted to fail with a status.
struct RecordedFixture {
  std::shared_ptr<DayManifest> manifest = std::make_shared<DayManifest>();
  std::map<std::string, std::string> files;
  std::vector<std::string> rows;  // every row in order
  size_t second_run_from = 0;     // the first row of epoch "b2"
  std::mutex mu;
  std::map<std::string, std::deque<uint16_t>> failures;
  std::string held_file;  // its fetch waits until `release` is set
  std::shared_future<void> release;
  std::vector<int64_t> last_live_of_minute;
  std::vector<std::string> asked;

  explicit RecordedFixture(size_t prints, bool bad_row = false) {
    testing::SyntheticDayOptions o;
    o.prints = prints;
    o.tickers = 200;
    const auto day = testing::make_synthetic_day(o);
    manifest->day = "2026-01-16";
    int64_t live = 0;
    std::map<int64_t, std::string> by_minute;
    for (const auto& p : day.prints) {
      live = std::max(live, p.time_us / 1000 + 250);
      std::string row = testing::synthetic_json_row(day, p);
      row = "{\"live_ms\":" + std::to_string(live) + "," + row.substr(1);
      by_minute[live / 60'000] += row + "\n";
      if (bad_row && rows.empty())
        by_minute[live / 60'000] += "{\"live_ms\":" + std::to_string(live) + ",\"n\":oops}\n";
      rows.push_back(std::move(row));
    }
    size_t k = 0;
    for (auto& [minute, text] : by_minute) {
      const std::string m = hhmm_of(minute * 60'000);
      const std::string epoch = k++ < by_minute.size() / 2 ? "a1" : "b2";
      if (epoch == "a1") second_run_from += static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
      const std::string file = m + "-" + epoch + ".jsonl.gz";
      files[file] = gzip_for_test(text, 1);
      const size_t last = text.rfind("{\"live_ms\":");
      last_live_of_minute.push_back(std::stoll(text.substr(last + 11)));
      manifest->minutes.push_back(Minute{m, epoch, file});
    }
  }
  FetchBytes fetch() {
    return [this](std::string_view path, uint64_t) -> tl::expected<std::string, FetchFailure> {
      const std::string name(path.substr(path.rfind('=') + 1));
      if (name == held_file) release.wait();
      std::lock_guard g(mu);
      asked.push_back(name);
      if (auto f = failures.find(name); f != failures.end() && !f->second.empty()) {
        const uint16_t s = f->second.front();
        f->second.pop_front();
        return tl::unexpected(FetchFailure{s, "refused"});
      }
      auto it = files.find(name);
      if (it == files.end()) return tl::unexpected(FetchFailure{404, "missing"});
      return it->second;
    };
  }
  size_t asked_count(const std::string& name) {
    std::lock_guard g(mu);
    return static_cast<size_t>(std::count(asked.begin(), asked.end(), name));
  }
};

struct TapeFigures {
  uint64_t applied, stored, duplicates, refused;
  int64_t newest;
  bool operator==(const TapeFigures&) const = default;
};

TapeFigures figures_now(const tape::TapeStore& s) {
  return {s.counters.prints_applied.load(), s.counters.prints_stored.load(), s.counters.duplicates.load(),
          s.counters.refused_rows.load(), s.newest_us.load()};
}

// Waits until the tape thread has applied everything sent before; gives the
// tape's run text.
std::string settle(const tape::TapeHandle& h) {
  std::promise<std::string> done;
  tape::TapeMessage m = tape::TapeMessage::of(tape::TapeMessageKind::task);
  m.task = [&done](tape::TapeContext& c) {
    std::lock_guard g(c.store->run_lock);
    done.set_value(c.store->run.run_id);
  };
  tape::tape_send(h, std::move(m));
  return done.get_future().get();
}

// The fetch pool's threads outlive the driver for a moment (detached, they
// finish the minute they hold); the fake clock and fixture must outlive them.
void wait_fetch_pool_gone() {
  const auto until = std::chrono::steady_clock::now() + 30s;
  while (replay_fetch_threads_running() > 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(1ms);
  EXPECT_EQ(replay_fetch_threads_running(), 0);
}

// The driver on its own thread, steered like the live thread steers it.
struct DriverRig {
  testing::FakeClock clock{1'768'600'000'000'000};
  std::shared_ptr<live::LiveLoopContext> ctx = std::make_shared<live::LiveLoopContext>();
  std::shared_ptr<ReplayShared> published = std::make_shared<ReplayShared>();
  live::ChannelEventSink events;
  tape::TapeHandle replay_tape = tape::spawn_tape_thread(tape::kReplayTapeBudget, tape::TapeRole::replay, {});
  live::LiveThreadState st;
  live::LiveLinkShared shared;
  std::thread thread;
  std::vector<std::string> left_alerts;
  std::mutex frames_mu;
  std::vector<live::FrameBatch> frames;

  DriverRig(RecordedFixture& fx, int64_t start_ms, double speed) {
    ctx->clock = &clock;
    ctx->events = &events;
    ctx->side.stream = &ctx->stream;
    ctx->side.replay_tape = [this] { return &replay_tape; };
    ctx->frames = [this](live::FrameBatch b) {
      std::lock_guard g(frames_mu);
      frames.push_back(std::move(b));
    };
    st.token = "token";
    auto params = std::make_shared<const boost::json::object>();
    st.subscriptions["c1"] = live::LiveSubscription{"tape", params};
    st.subscriptions["p1"] = live::LiveSubscription{"tape", params};
    ReplayDriverConfig cfg;
    cfg.clock = &clock;
    cfg.live = ctx;
    cfg.shared = published;
    cfg.fetch_for_token = [&fx](const std::string&) { return fx.fetch(); };
    cfg.leave_alerts = [this] { left_alerts.push_back("left"); };
    cfg.command_wait_ms = 1;
    st.replay_start = replay_start_command(fx.manifest, start_ms, speed);
    thread = std::thread([this, cfg] { run_replay_driver(st, shared, cfg); });
  }
  ~DriverRig() {
    {
      std::lock_guard g(shared.mu);
      shared.senders_gone = true;
    }
    shared.changed.notify_all();
    clock.release_all();
    if (thread.joinable()) thread.join();
    wait_fetch_pool_gone();
    tape::tape_send(replay_tape, tape::TapeMessage::of(tape::TapeMessageKind::stop));
  }
  void command(live::ReplayCommand c) {
    live::LiveControl lc;
    lc.kind = live::LiveControl::Kind::replay;
    lc.replay = std::move(c);
    {
      std::lock_guard g(shared.mu);
      shared.controls.push_back(std::move(lc));
    }
    shared.changed.notify_all();
  }
  void seek(int64_t at) {
    live::ReplayCommand c;
    c.kind = live::ReplayCommand::Kind::seek;
    c.at_ms = at;
    command(c);
  }
  // Polls the published state (moving the fake clock on by `step_ms` each
  // time) until `pred` holds.
  bool wait_state(const std::function<bool(const ReplayState&)>& pred, int64_t step_ms = 0,
                  std::chrono::seconds limit = 60s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      if (auto s = published->snapshot(); s && pred(*s)) return true;
      if (step_ms) clock.advance_ms(step_ms);
      std::this_thread::sleep_for(2ms);
    }
    return false;
  }
};

bool is_ended(const ReplayState& s) { return std::holds_alternative<PhaseEnded>(s.phase); }

TEST(ReplayDriver, FastForwardMatchesTheLiveTapeAndABackwardSeekChangesNoFigure) {
  RecordedFixture fx(20'000);
  const auto bounds = *replay_bounds(*fx.manifest);

  // The same rows applied straight to a tape.
  tape::TapeHandle direct = tape::spawn_tape_thread(tape::kReplayTapeBudget, tape::TapeRole::replay, {});
  auto send_rows = [&](size_t from, size_t to) {
    for (size_t at = from; at < to; at += 5'000) {
      std::string text = "{\"ch\":\"tape\",\"id\":\"c1\",\"rows\":[";
      for (size_t i = at; i < std::min(to, at + 5'000); ++i) text += (i > at ? "," : "") + fx.rows[i];
      tape::tape_send(direct, tape::TapeMessage::core_text("c1", text + "]}"));
    }
  };
  auto run = [&](const char* text) {
    tape::TapeMessage m = tape::TapeMessage::of(tape::TapeMessageKind::server_run);
    m.id = text;
    tape::tape_send(direct, std::move(m));
  };
  run("replay:2026-01-16:a1");
  send_rows(0, fx.second_run_from);
  run("replay:2026-01-16:b2");
  send_rows(fx.second_run_from, fx.rows.size());
  settle(direct);
  const TapeFigures want = figures_now(*direct.store);
  tape::tape_send(direct, tape::TapeMessage::of(tape::TapeMessageKind::stop));
  ASSERT_GT(want.applied, 10'000u);

  DriverRig rig(fx, bounds.second, 1);
  ASSERT_TRUE(rig.wait_state(is_ended));
  auto s = *rig.published->snapshot();
  EXPECT_TRUE(s.paused);
  EXPECT_EQ(s.position_ms, bounds.second);
  EXPECT_EQ(s.missing_minutes, 0);
  EXPECT_EQ(settle(rig.replay_tape), "replay:2026-01-16:b2");
  EXPECT_EQ(figures_now(*rig.replay_tape.store), want);
  EXPECT_TRUE(rig.published->tape_selected.load());
  EXPECT_FALSE(rig.published->checkpoints->times().empty());

  // Back to the middle (from a checkpoint), then to the end again.
  const int64_t middle = bounds.first + (bounds.second - bounds.first) / 2 + 20'000;
  rig.seek(middle);
  ASSERT_TRUE(rig.wait_state([&](const ReplayState& r) { return !is_ended(r) && r.position_ms == middle; }));
  EXPECT_FALSE(rig.published->snapshot()->paused);  // a seek after the end plays again
  rig.seek(bounds.second);
  ASSERT_TRUE(rig.wait_state(is_ended));
  settle(rig.replay_tape);
  EXPECT_EQ(figures_now(*rig.replay_tape.store), want);

  size_t feed_status = 0, hello = 0;
  while (auto e = rig.events.channel().try_receive()) {
    feed_status += e->kind == live::CoreEventKind::feed_status;
    hello += e->kind == live::CoreEventKind::hello;
  }
  EXPECT_EQ(hello, 1u);
  EXPECT_GE(feed_status, 1u);
  EXPECT_EQ(rig.ctx->figures.hello_count.load(), 1u);
  EXPECT_TRUE(rig.ctx->figures.connected.load());

  // Back to live.
  live::ReplayCommand stop;
  stop.kind = live::ReplayCommand::Kind::stop;
  rig.command(stop);
  rig.thread.join();
  EXPECT_FALSE(rig.published->snapshot());
  EXPECT_FALSE(rig.published->tape_selected.load());
  EXPECT_EQ(rig.published->tape_clock_us.load(), kNoReplayClock);
  EXPECT_TRUE(rig.published->checkpoints->times().empty());
  EXPECT_FALSE(rig.ctx->figures.connected.load());
  EXPECT_EQ(rig.left_alerts.size(), 1u);
  EXPECT_FALSE(rig.ctx->replay_clock.clock);
}

TEST(ReplayDriver, ABadRowSinksNoBatchAndPanesGetTheNewest300) {
  RecordedFixture fx(800, true);
  const auto bounds = *replay_bounds(*fx.manifest);
  DriverRig rig(fx, bounds.second, 1);
  ASSERT_TRUE(rig.wait_state(is_ended));
  settle(rig.replay_tape);
  const auto& c = rig.replay_tape.store->counters;
  EXPECT_EQ(c.prints_applied.load() + c.duplicates.load(), fx.rows.size());
  rig.clock.advance_ms(600);
  const auto until = std::chrono::steady_clock::now() + 20s;
  for (;;) {
    {
      std::lock_guard g(rig.frames_mu);
      if (!rig.frames.empty()) break;
    }
    ASSERT_LT(std::chrono::steady_clock::now(), until);
    std::this_thread::sleep_for(2ms);
  }
  std::lock_guard g(rig.frames_mu);
  ASSERT_EQ(rig.frames.size(), 1u);
  EXPECT_EQ(rig.frames[0].id, "p1");
  ASSERT_EQ(rig.frames[0].rows.size(), 300u);
  EXPECT_EQ(*rig.frames[0].rows.back(), boost::json::parse(fx.rows.back()));
}

TEST(ReplayDriver, PlaysAtSpeedAndPauses) {
  RecordedFixture fx(3'000);
  const auto bounds = *replay_bounds(*fx.manifest);
  const int64_t start = bounds.first + 60'000;
  DriverRig rig(fx, start, 20);
  ASSERT_TRUE(rig.wait_state([](const ReplayState& r) { return std::holds_alternative<PhasePlaying>(r.phase); }));
  const int64_t at = rig.published->snapshot()->position_ms;
  rig.clock.advance_ms(1'000);
  ASSERT_TRUE(rig.wait_state([&](const ReplayState& r) { return r.position_ms >= at + 20'000; }));
  live::ReplayCommand pause;
  pause.kind = live::ReplayCommand::Kind::pause;
  rig.command(pause);
  ASSERT_TRUE(rig.wait_state([](const ReplayState& r) { return r.paused; }));
  const int64_t held = rig.published->snapshot()->position_ms;
  rig.clock.advance_ms(10'000);
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(rig.published->snapshot()->position_ms, held);
  live::ReplayCommand speed;
  speed.kind = live::ReplayCommand::Kind::speed;
  speed.speed = 1e9;
  rig.command(speed);
  ASSERT_TRUE(rig.wait_state([](const ReplayState& r) { return r.speed == 60; }));
}

TEST(ReplayDriver, AMinuteNotYetFetchedHoldsTheClockTwoSecondsAheadOfTheLastRow) {
  RecordedFixture fx(3'000);
  std::promise<void> go;
  fx.release = go.get_future().share();
  fx.held_file = fx.manifest->minutes[3].file;
  const auto bounds = *replay_bounds(*fx.manifest);
  DriverRig rig(fx, bounds.first, 60);
  const int64_t hold = fx.last_live_of_minute[2] + 2'000;
  ASSERT_TRUE(rig.wait_state([&](const ReplayState& r) { return r.position_ms == hold; }, 500));
  rig.clock.advance_ms(60'000);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(rig.published->snapshot()->position_ms, hold);
  go.set_value();
  ASSERT_TRUE(rig.wait_state([&](const ReplayState& r) { return r.position_ms > hold + 10'000; }, 500));
}

TEST(ReplayDriver, RunsOnTheLiveThreadThroughItsHook) {
  RecordedFixture fx(500);
  const auto bounds = *replay_bounds(*fx.manifest);
  testing::FakeClock clock{1'768'600'000'000'000};
  auto ctx = std::make_shared<live::LiveLoopContext>();
  tape::TapeHandle replay_tape = tape::spawn_tape_thread(tape::kReplayTapeBudget, tape::TapeRole::replay, {});
  ctx->clock = &clock;
  ctx->side.stream = &ctx->stream;
  ctx->side.replay_tape = [&] { return &replay_tape; };
  ReplayDriverConfig rc;
  rc.clock = &clock;
  rc.live = ctx;
  auto published = std::make_shared<ReplayShared>();
  rc.shared = published;
  rc.fetch_for_token = [&fx](const std::string&) { return fx.fetch(); };
  live::LiveConnectionConfig cfg;
  cfg.url = *live::parse_wss_url("wss://127.0.0.1:9/live");
  cfg.clock = &clock;
  cfg.apply_control = live::live_control_applier(ctx);
  cfg.connect = [](const live::WsConnectOptions&)
      -> tl::expected<std::unique_ptr<live::WsConnection>, live::WsConnectFailure> {
    return tl::unexpected(live::WsConnectFailure{});
  };
  cfg.replay_driver = replay_driver_hook(rc);
  std::optional<live::LiveLink> link(*live::LiveLink::spawn(std::move(cfg)));
  auto send = [&](live::LiveControl c) { link->send(std::move(c)); };
  live::LiveControl token{live::LiveControl::Kind::token};
  token.token = "token";
  send(token);
  start_replay(*published, send, replay_start_command(fx.manifest, bounds.second, 2));
  const auto until = std::chrono::steady_clock::now() + 30s;
  while (!(published->snapshot() && is_ended(*published->snapshot()))) {
    ASSERT_LT(std::chrono::steady_clock::now(), until);
    std::this_thread::sleep_for(2ms);
  }
  live::ReplayCommand stop;
  stop.kind = live::ReplayCommand::Kind::stop;
  start_replay(*published, send, stop);
  while (published->snapshot()) {
    ASSERT_LT(std::chrono::steady_clock::now(), until);
    std::this_thread::sleep_for(2ms);
  }
  EXPECT_FALSE(published->tape_selected.load());
  clock.release_all();
  link.reset();
  wait_fetch_pool_gone();
  tape::tape_send(replay_tape, tape::TapeMessage::of(tape::TapeMessageKind::stop));
}

TEST(ReplayDriver, FetchFailures) {
  RecordedFixture fx(2'000);
  const auto& minutes = fx.manifest->minutes;
  ASSERT_GT(minutes.size(), 4u);
  fx.failures[minutes[1].file] = {401};
  fx.failures[minutes[2].file] = {404};
  const auto bounds = *replay_bounds(*fx.manifest);
  {
    DriverRig rig(fx, bounds.second, 1);
    // The 401 is asked again only 3 s later.
    ASSERT_TRUE(rig.wait_state([&](const ReplayState&) { return fx.asked_count(minutes[1].file) == 1; }));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(fx.asked_count(minutes[1].file), 1u);
    rig.clock.advance_ms(3'000);
    ASSERT_TRUE(rig.wait_state(is_ended));
    EXPECT_EQ(fx.asked_count(minutes[1].file), 2u);
    EXPECT_EQ(rig.published->snapshot()->missing_minutes, 1);
  }
  fx.failures[minutes[0].file] = {403};
  DriverRig rig(fx, bounds.second, 1);
  ASSERT_TRUE(rig.wait_state([](const ReplayState& r) { return r.phase == ReplayPhase(PhaseFailed{"403"}); }));
}

}  // namespace
}  // namespace kova::replay
