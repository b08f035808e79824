// What the boot hands the chart panes and the greeks worker: after the live
// side starts, the chart readings come from the running tape, the replay
// state, the market store and the price loop's ticks; the "greeks-tick"
// thread runs the worker until it is dropped.
#include <gtest/gtest.h>
#include <pthread.h>

#include <chrono>
#include <string>
#include <thread>

#include "core/greeks/greeks_board.h"
#include "core/live/event_sink.h"
#include "core/local/local_answer.h"
#include "core/replay/replay_state.h"
#include "core/tape/store.h"
#include "native/src/app/app_clock.h"
#include "native/src/charts/chart_sources.h"
#include "native/src/main/agent_read_boot.h"
#include "native/src/main/live_boot.h"
#include "native/src/market/market_store.h"
#include "native/src/push/core_path.h"
#include "core/levels/device_levels_state.h"
#include "native/src/update/market_px.h"

namespace kova {
namespace {

// 2026-03-10 11:00 New York (a Tuesday).
constexpr int64_t kChartBootNow = 1'773'154'800'000;

class ChartSourcesBoot : public ::testing::Test {
 protected:
  void SetUp() override {
    LiveBootOptions o;
    o.settings = [](std::string_view) -> std::optional<std::string> { return std::nullopt; };
    o.events = &events_;
    o.frames = [](LiveEvent) {};
    rt_ = boot_live(services_, std::move(o));
  }
  const ChartSources* sources() const { return services_.reads.chart_sources.get(); }
  live::ChannelEventSink events_;
  Services services_;
  std::shared_ptr<LiveRuntime> rt_;
};

TEST_F(ChartSourcesBoot, ChartsReadTheRunningTerminal) {
  // The planner, the agents' reads and the screens share the one record.
  ASSERT_TRUE(sources());
  install_agent_reads(services_);
  EXPECT_EQ(services_.agent_reads->chart_sources, services_.reads.chart_sources);

  // No replay and no stream: the system time, no held day.
  const int64_t wall = system_clock().wall_ms();
  EXPECT_GE(charts::chart_now_ms(sources()), wall);
  EXPECT_LT(charts::chart_now_ms(sources()), wall + 60'000);
  EXPECT_FALSE(charts::chart_replay_position_ms(sources()));
  EXPECT_FALSE(charts::chart_live_stream_recent(sources()));
  EXPECT_FALSE(charts::chart_held_tape_day(sources()));

  // The live tape holds a day: its number and newest print.
  const std::shared_ptr<tape::TapeStore>& store = rt_->live_tape().store;
  ASSERT_TRUE(store);
  store->day.store(20'522);
  store->newest_us.store(kChartBootNow * 1000 + 999);
  const auto held = charts::chart_held_tape_day(sources());
  ASSERT_TRUE(held);
  EXPECT_EQ(held->day, 20'522);
  EXPECT_EQ(held->newest_ms, kChartBootNow);

  // Quotes resolve over the market store on the pane clock (no replay).
  QuoteSnapshot snap;
  snap.price = 5000;
  snap.t = system_clock().wall_ms();
  snap.source = "options feed";
  snap.live = true;
  services_.market->with([&](MarketStoreState& m) { m.records["SPX"] = snap; });
  const std::optional<SymbolQuote> q = charts::chart_quote(sources(), "$SPX");
  ASSERT_TRUE(q);
  EXPECT_EQ(q->price, 5000);
  EXPECT_FALSE(charts::chart_quote(sources(), "NOPE"));

  // A recorded day plays: the pane clock, the position and the day's open
  // follow it; the held day's newest time is the position.
  replay::ReplayState rs;
  rs.position_ms = kChartBootNow - 3'600'000;
  rs.day = "2026-03-10";
  rt_->replay_shared()->publish(rs);
  EXPECT_EQ(charts::chart_now_ms(sources()), kChartBootNow - 3'600'000);
  EXPECT_EQ(charts::chart_replay_position_ms(sources()), kChartBootNow - 3'600'000);
  EXPECT_EQ(charts::replay_day_open_ms(sources()), kChartBootNow - 5'400'000);  // 09:30 New York
  EXPECT_EQ(charts::chart_held_tape_day(sources())->newest_ms, kChartBootNow - 3'600'000);

  // Market prices are the price loop's ticks of the canonical ticker.
  services_.market_px->with([](MarketPxState& s) { s.ticks["SPX"] = {{kChartBootNow - 1000, 4999.5}, {kChartBootNow, 5000.25}}; });
  const MarketPrices mp = charts::chart_market_prices(sources(), "SPX");
  ASSERT_EQ(mp.points.size(), 2u);
  EXPECT_EQ(mp.points[1].t_ms, kChartBootNow);
  EXPECT_EQ(mp.points[1].price, 5000.25);
  EXPECT_TRUE(charts::chart_market_prices(sources(), "QQQ").points.empty());

  // The runtime gone, the readings fall back to a quiet device.
  rt_->replay_shared()->publish(std::nullopt);
  rt_.reset();
  services_.live.reset();
  EXPECT_FALSE(charts::chart_held_tape_day(sources()));
  EXPECT_FALSE(charts::chart_live_stream_recent(sources()));
}

std::string chart_boot_thread_name() {
  char name[32] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  return name;
}

TEST(GreeksTickThreadBoot, RunsOnItsNamedThreadUntilDropped) {
  auto board = std::make_shared<GreeksBoard>();
  board->figures = BoardFigures{};
  std::atomic<int> cycles{0}, posted{0};
  std::mutex mu;
  std::string seen_name;
  agentread::GreeksTickHooks h;
  h.wanted = [&](int64_t) {
    {
      std::lock_guard lock(mu);
      seen_name = chart_boot_thread_name();
    }
    ++cycles;
    return std::vector<std::pair<std::string, bool>>{{"SPX", false}};
  };
  h.build_board = [board](const std::string&, bool) { return board; };
  h.post_changed = [&] { ++posted; };
  std::shared_ptr<GreeksTickThread> t = GreeksTickThread::start(std::move(h));
  ASSERT_TRUE(t);
  for (int i = 0; i < 400 && posted.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_GT(posted.load(), 0);
  {
    std::lock_guard lock(mu);
    EXPECT_EQ(seen_name, "greeks-tick");
  }
  // Dropping stops the worker and joins its thread: no cycle after.
  t.reset();
  const int after = cycles.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(cycles.load(), after);
}

// The chart sources outlive the runtime that installed them; the clock it was
// given goes with it, so the charts fall back to the system clock.
TEST(ChartSourcesAfterRuntime, NowFollowsTheSystemClockOnceTheRuntimeEnds) {
  Services services;
  live::ChannelEventSink events;
  // A copy the screens or a job still hold.
  std::shared_ptr<const ChartSources> kept;
  {
    ManualClock clock;
    clock.set_wall_ms(kChartBootNow);
    LiveBootOptions o;
    o.settings = [](std::string_view) -> std::optional<std::string> { return std::nullopt; };
    o.events = &events;
    o.frames = [](LiveEvent) {};
    o.clock = &clock;
    std::shared_ptr<LiveRuntime> rt = boot_live(services, std::move(o));
    kept = services.reads.chart_sources;
    EXPECT_EQ(charts::chart_now_ms(kept.get()), kChartBootNow);
    rt.reset();
    services = Services{};
  }
  const int64_t wall = system_clock().wall_ms();
  EXPECT_GE(charts::chart_now_ms(kept.get()), wall);
  EXPECT_LT(charts::chart_now_ms(kept.get()), wall + 60'000);
}

}  // namespace
}  // namespace kova
