// The terminal's live road end to end: the booted application model with its
// live side against the fake gateway over TLS. A wanted core-feed stream
// fills the live tape through the gateway session's loop, the loop's events
// move the application's connection state and re-plan its reads, a "core:"
// read sees the prints, and a dropped connection backs off and subscribes
// again from where the tape left off without doubling a print.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <chrono>
#include <thread>

#include "core/live/event_sink.h"
#include "core/live/live_loop.h"
#include "core/local/local_answer.h"
#include "core/tape/tape_coverage.h"
#include "native/src/app/app_clock.h"
#include "native/src/client/client_fixture.h"
#include "native/src/main/boot.h"
#include "native/src/main/live_boot.h"
#include "native/src/update/app_update.h"
#include "platform/test_home.h"
#include "testing/fake_gateway.h"
#include "testing/synthetic_day.h"
#include "testing/wait_until.h"

namespace kova {
namespace {

using namespace std::chrono_literals;

class LiveLinkRoad : public client::ClientFixture {
 protected:
  void SetUp() override {
    ClientFixture::SetUp();
    set_app_clock(&clock_);
    day_ = std::make_shared<const testing::SyntheticDay>(
        testing::make_synthetic_day({.seed = 23, .tickers = 40, .prints = 2'000}));
    testing::FakeGatewayOptions o;
    o.rows_per_frame = 250;
    o.first_play_until_n = 1'200;  // the first connection ends mid-day
    auto gw = testing::FakeGateway::start(fakes().ca().server().identity, day_, o);
    ASSERT_TRUE(gw) << gw.error().text;
    gw_.emplace(std::move(*gw));

    boot_.emplace(app_boot(BootOptions{std::filesystem::path(), false}));
    App& app = boot_->app;
    app.access_token = "acc.ess.tok";
    app.member_email = "a@b.co";
    LiveBootOptions live;
    live.settings = [url = gw_->url()](std::string_view name) -> std::optional<std::string> {
      if (name == kGatewayUrlSetting) return url;
      return std::nullopt;
    };
    live.events = &events_;
    live.frames = [this](LiveEvent e) {
      std::lock_guard lock(frames_mu_);
      frames_.push_back(std::move(e));
    };
    rt_ = boot_live(boot_->services, std::move(live));
  }
  void TearDown() override {
    rt_.reset();
    if (boot_) boot_->services.live.reset();
    boot_.reset();
    set_app_clock(nullptr);
    ClientFixture::TearDown();
  }

  // Hands every event waiting on the channel to the message handler; the
  // kinds seen.
  std::vector<LiveEvent::Kind> handle_events() {
    std::vector<LiveEvent::Kind> kinds;
    while (auto e = events_.channel().try_receive()) {
      LiveEvent ev = live_event_of(*e);
      kinds.push_back(ev.kind);
      (void)app_update(boot_->app, boot_->services, msg::LiveEvent{std::move(ev)});
    }
    // As the planner sets it while a pane reads the tape twice a second (no
    // pane of the default desk reads it yet).
    rt_->set_tape_read_period_ms(500);
    return kinds;
  }
  std::vector<testing::GatewayRequest> subs_of(std::string_view id) const {
    std::vector<testing::GatewayRequest> out;
    for (auto& r : gw_->requests())
      if (r.op == "sub" && r.id == id) out.push_back(r);
    return out;
  }

  test_support::TestHome home_;
  std::shared_ptr<const testing::SyntheticDay> day_;
  std::optional<testing::FakeGateway> gw_;
  std::optional<BootResult> boot_;
  live::ChannelEventSink events_;
  std::mutex frames_mu_;
  std::vector<LiveEvent> frames_;
  std::shared_ptr<LiveRuntime> rt_;
};

TEST_F(LiveLinkRoad, PrintsReachTheTapeAndADropResumesWithoutDoubling) {
  App& app = boot_->app;
  ASSERT_TRUE(rt_->connection_thread_running());
  rt_->command(LiveCommand{LiveCommand::Kind::access_token, app.access_token});
  rt_->want("c1", "tape", boost::json::object{});
  const auto& counters = rt_->live_tape().store->counters;

  // The first connection: hello, one subscribe without from_n, the rows up
  // to the fake's drop point on the live tape.
  ASSERT_TRUE(testing::wait_until([&] { return counters.prints_applied.load() >= 1'200; }, 60s))
      << counters.prints_applied.load();
  std::vector<testing::GatewayRequest> subs = subs_of("c1");
  ASSERT_EQ(subs.size(), 1u);
  EXPECT_FALSE(subs[0].from_n);
  EXPECT_TRUE(rt_->loop().figures.connected.load());
  {
    std::lock_guard lock(rt_->loop().stream.mu);
    EXPECT_EQ(rt_->loop().stream.state.run, "run-1");
    EXPECT_TRUE(rt_->loop().stream.state.core_streams.contains("c1"));
  }

  // The loop's events move what the application shows: connected.
  std::vector<LiveEvent::Kind> kinds;
  ASSERT_TRUE(testing::wait_until(
      [&] {
        for (LiveEvent::Kind k : handle_events()) kinds.push_back(k);
        return app.live_state == 2;
      },
      20s));
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), LiveEvent::Kind::hello), 1);
  // A pane's device read of the tape sees the prints.
  const ModelOrError coverage = boot_->services.reads.answer_local_request(
      "core:coverage?symbol=" + day_->tickers[day_->prints.front().ticker]);
  ASSERT_TRUE(std::holds_alternative<PaneModel>(coverage)) << std::get<Error>(coverage).text;
  EXPECT_TRUE(std::get<PaneModel>(coverage).holds<tape::TapeCoverage>());

  // The drop: the connection closes, the thread waits its first back-off,
  // posts the waiting state, and the next connection resumes after the last
  // row held.
  ASSERT_TRUE(gw_->close(1001));
  ASSERT_TRUE(testing::wait_until([&] { return subs_of("c1").size() == 2; }, 30s));
  const std::optional<live::LiveOutcome> out = rt_->last_outcome();
  ASSERT_TRUE(out);
  EXPECT_EQ(out->kind, 0);
  EXPECT_EQ(out->code, 1001);
  EXPECT_EQ(out->wait_ms, 1'000);
  subs = subs_of("c1");
  EXPECT_GT(subs[1].connection, subs[0].connection);
  ASSERT_TRUE(subs[1].from_n);
  EXPECT_EQ(*subs[1].from_n, 1'201u);
  // Every row of the day handed over once: the day's own repeats are the
  // only duplicates, a resent row would count past the day's size.
  const auto handed = [&] { return counters.prints_applied.load() + counters.duplicates.load(); };
  ASSERT_TRUE(testing::wait_until([&] { return handed() >= day_->prints.size(); }, 60s))
      << handed() << " of " << day_->prints.size();
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(handed(), day_->prints.size());
  // The new prints tell the panes: the changed tape re-plans the reads with
  // the next tick sooner.
  kinds.clear();
  ASSERT_TRUE(testing::wait_until(
      [&] {
        for (LiveEvent::Kind k : handle_events()) kinds.push_back(k);
        return std::count(kinds.begin(), kinds.end(), LiveEvent::Kind::hello) > 0 && app.live_state == 2 &&
               std::count(kinds.begin(), kinds.end(), LiveEvent::Kind::tape_changed) > 0;
      },
      20s));
  EXPECT_EQ(app.tick_deadline.next, app_now() + 900);
  EXPECT_GE(std::count(kinds.begin(), kinds.end(), LiveEvent::Kind::connection), 2);  // waiting, then connected
  EXPECT_EQ(rt_->loop().figures.hello_count.load(), 2u);

  // An unwanted stream goes from the table and from the next connection.
  rt_->unwant("c1");
  ASSERT_TRUE(testing::wait_until(
      [&] {
        std::lock_guard lock(rt_->loop().stream.mu);
        return !rt_->loop().stream.state.core_streams.contains("c1");
      },
      10s));
  EXPECT_FALSE(rt_->wants("c1"));
}

TEST_F(LiveLinkRoad, SubscriptionBatchesReachTheApplicationAsFrames) {
  rt_->command(LiveCommand{LiveCommand::Kind::access_token, boot_->app.access_token});
  boost::json::object params;
  params["symbols"] = boost::json::array{"SPY"};
  rt_->want("z1", "zqf", params);
  ASSERT_TRUE(testing::wait_until([&] { return subs_of("z1").size() == 1; }, 30s));
  ASSERT_TRUE(gw_->send_text(testing::rows_text("z1", "zqf", R"([{"k":1},{"k":2}])")));
  ASSERT_TRUE(testing::wait_until(
      [&] {
        std::lock_guard lock(frames_mu_);
        return !frames_.empty();
      },
      20s));
  std::lock_guard lock(frames_mu_);
  const LiveEvent& e = frames_.front();
  EXPECT_EQ(e.kind, LiveEvent::Kind::frames);
  EXPECT_EQ(e.sub_id, "z1");
  ASSERT_GE(e.frames.size(), 2u);  // the message's own facts may lead
  ASSERT_TRUE(e.frames.back()->row);
  EXPECT_EQ(e.frames.back()->row->at("k").as_int64(), 2);
}

}  // namespace
}  // namespace kova
