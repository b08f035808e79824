// The terminal's live side against the fake gateway over TLS: the tape
// threads and the connection thread (running the gateway session's loop)
// started by the runtime, the gateway's core feed reaching the live tape,
// pushed documents reaching the store's sink, events reaching the bounded
// channel, and the day vault's opening making the stream subscribe again.
#include "native/src/live/live_runtime.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <filesystem>
#include <future>
#include <thread>

#include "core/live/event_sink.h"
#include "core/live/push_update.h"
#include "core/vault/test_protector.h"
#include "core/vault/vault_open.h"
#include "testing/fake_gateway.h"
#include "testing/synthetic_day.h"
#include "testing/wait_until.h"

namespace kova {
namespace {

using namespace std::chrono_literals;

// A pushed-document store that records what the connection gave it.
struct RecordingPushSink final : live::PushSink {
  std::mutex mu;
  std::vector<std::string> keys;
  int greeted = 0;
  int ended = 0;
  bool store_pushed_document(const live::PushUpdate& u, size_t) override {
    std::lock_guard lock(mu);
    keys.push_back(u.key);
    return true;
  }
  bool on_push_subscription_error(std::string_view, std::string_view) override { return false; }
  bool store_chain_book(const live::ChainBookFrame&) override { return false; }
  bool store_push_frame(const live::PushFrame&, size_t) override { return false; }
  void connection_greeted() override {
    std::lock_guard lock(mu);
    ++greeted;
  }
  void connection_ended() override {
    std::lock_guard lock(mu);
    ++ended;
  }
};

struct CountedEvents {
  std::map<live::CoreEventKind, int> kinds;
  void take(live::BoundedEventChannel<live::CoreEvent>& ch) {
    while (auto e = ch.try_receive()) kinds[e->kind] += 1;
  }
};

class LiveRuntimeGateway : public ::testing::Test {
 protected:
  void SetUp() override {
    day_ = std::make_shared<const testing::SyntheticDay>(
        testing::make_synthetic_day({.seed = 11, .tickers = 60, .prints = 3'000}));
    auto ca = testing::TestCa::create();
    ASSERT_TRUE(ca) << ca.error().text;
    ca_.emplace(std::move(*ca));
    testing::FakeGatewayOptions o;
    o.rows_per_frame = 400;
    auto gw = testing::FakeGateway::start(ca_->server().identity, day_, o);
    ASSERT_TRUE(gw) << gw.error().text;
    gw_.emplace(std::move(*gw));
    vault_root_ = std::filesystem::temp_directory_path() /
                  ("kova-live-runtime-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(vault_root_);
  }
  void TearDown() override { std::filesystem::remove_all(vault_root_); }

  std::shared_ptr<LiveRuntime> start_runtime() {
    LiveRuntimeOptions o;
    auto url = gateway_url_setting(gw_->url());
    EXPECT_TRUE(url && *url);
    o.gateway = **url;
    o.ca_file = ca_->ca_file().string();
    o.events = &events_;
    o.vault_clock = &vault_clock_;
    o.push = push_;
    auto rt = LiveRuntime::start(std::move(o));
    rt->set_tape_read_period_ms(1'000);
    rt->command(LiveCommand{LiveCommand::Kind::access_token, "tok.en"});
    rt->want("c1", "tape", boost::json::object{});
    return rt;
  }
  size_t subs_of(std::string_view id) const {
    size_t n = 0;
    for (const auto& r : gw_->requests()) n += r.op == "sub" && r.id == id;
    return n;
  }

  std::shared_ptr<const testing::SyntheticDay> day_;
  std::optional<testing::TestCa> ca_;
  std::optional<testing::FakeGateway> gw_;
  live::ChannelEventSink events_;
  std::shared_ptr<RecordingPushSink> push_ = std::make_shared<RecordingPushSink>();
  std::filesystem::path vault_root_;
  // The vault keeps the synthetic day (2026-01-16, 15:00 UTC).
  ManualClock vault_clock_{1'768'575'600'000'000};
};

TEST_F(LiveRuntimeGateway, TheCoreFeedReachesTheLiveTapeAndPushesTheStore) {
  auto rt = start_runtime();
  ASSERT_TRUE(rt->live_tape().started);
  ASSERT_TRUE(rt->connection_thread_running());
  const auto& counters = rt->live_tape().store->counters;
  ASSERT_TRUE(testing::wait_until(
      [&] { return counters.prints_applied.load() + counters.duplicates.load() == day_->prints.size(); },
      60s))
      << counters.prints_applied.load() << " + " << counters.duplicates.load() << " of " << day_->prints.size();
  EXPECT_EQ(subs_of("c1"), 1u);
  ASSERT_TRUE(rt->answer_tape());
  EXPECT_EQ(rt->answer_tape().get(), rt->live_tape().store.get());

  // A pushed document of a wanted push stream goes to the store's sink.
  boost::json::object push_params;
  push_params["key"] = "/api/edge/climate";
  rt->want("p1", "push", push_params);
  ASSERT_TRUE(testing::wait_until([&] { return subs_of("p1") == 1; }, 20s));
  ASSERT_TRUE(gw_->server().send_text(
      R"({"ch":"push","id":"p1","key":"/api/edge/climate","v":3,"t":1767225600000,"rows":[{"x":1}]})"));
  ASSERT_TRUE(testing::wait_until(
      [&] {
        std::lock_guard lock(push_->mu);
        return !push_->keys.empty();
      },
      20s));
  {
    std::lock_guard lock(push_->mu);
    EXPECT_EQ(push_->keys.front(), "/api/edge/climate");
    EXPECT_EQ(push_->greeted, 1);
  }
  // A core-feed text of a stream not wanted is not handed to the tape.
  const uint64_t batches = counters.batches.load();
  ASSERT_TRUE(gw_->server().send_text(R"({"ch":"tape","id":"c9","rows":[]})"));
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(counters.batches.load(), batches);

  CountedEvents seen;
  ASSERT_TRUE(testing::wait_until(
      [&] {
        seen.take(events_.channel());
        return seen.kinds[live::CoreEventKind::tape_changed] > 0;
      },
      10s));
  EXPECT_GE(seen.kinds[live::CoreEventKind::connection], 1);
  EXPECT_EQ(seen.kinds[live::CoreEventKind::hello], 1);
  EXPECT_GE(seen.kinds[live::CoreEventKind::tape_changed], 1);
  EXPECT_GE(seen.kinds[live::CoreEventKind::push_changed], 1);  // the document
}

TEST_F(LiveRuntimeGateway, AVaultOpeningThatClearsTheTapeSubscribesAgain) {
  auto protector = std::make_shared<vault::testing::TestProtector>();
  {
    auto first = start_runtime();
    ASSERT_TRUE(testing::wait_until([&] { return subs_of("c1") == 1; }, 30s));
    ASSERT_TRUE(first->open_vault_for("  Member@Example.com ", vault_root_, protector));
    // Once per member: the same account (any case or spacing) queues nothing.
    EXPECT_FALSE(first->open_vault_for("member@example.com", vault_root_, protector));
    EXPECT_FALSE(first->open_vault_for("", vault_root_, protector));
    ASSERT_TRUE(testing::wait_until(
        [&] {
          bool ready = false;
          vault::with_day_vault_state(*first->day_vault(),
                                      [&](vault::DayVaultState& s) { ready = s.tape_feed_ready; });
          return ready;
        },
        30s));
    vault::with_day_vault_state(*first->day_vault(), [&](vault::DayVaultState& s) {
      ASSERT_TRUE(s.loaded);
      EXPECT_EQ(s.member_tag, vault_member_tag("member@example.com"));
      EXPECT_FALSE(s.loaded->refusal);
      EXPECT_FALSE(s.loaded->resubscribe);  // a new day folder: nothing cleared
    });
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(subs_of("c1"), 1u);
  }
  // A second start finds the day's folder: the opening replays it into the
  // tape, clearing what had arrived before, so the stream starts over and the
  // gateway sees the subscription again on a new connection.
  auto second = start_runtime();
  ASSERT_TRUE(testing::wait_until([&] { return subs_of("c1") == 2; }, 30s));
  ASSERT_TRUE(second->open_vault_for("member@example.com", vault_root_, protector));
  ASSERT_TRUE(testing::wait_until([&] { return subs_of("c1") == 3; }, 30s));
  vault::with_day_vault_state(*second->day_vault(), [&](vault::DayVaultState& s) {
    ASSERT_TRUE(s.loaded);
    EXPECT_TRUE(s.loaded->resubscribe);
  });
  const auto reqs = gw_->requests();
  EXPECT_GT(reqs.back().connection, reqs.front().connection);
}

TEST(LiveRuntimeSetting, TheGatewayAddressIsCheckedAndNamed) {
  EXPECT_FALSE(*gateway_url_setting(std::nullopt));
  EXPECT_FALSE(*gateway_url_setting(std::string()));
  auto ok = gateway_url_setting(std::string("wss://gw.example.com:8443/api/live/stream"));
  ASSERT_TRUE(ok && *ok);
  EXPECT_EQ((*ok)->host, "gw.example.com");
  EXPECT_EQ((*ok)->port, 8443);
  for (const char* bad : {"ws://gw.example.com/api/live/stream", "wss://gw.example.com/other",
                          "https://gw.example.com/api/live/stream", "wss:///api/live/stream"}) {
    auto r = gateway_url_setting(std::string(bad));
    ASSERT_FALSE(r) << bad;
    EXPECT_TRUE(r.error().text.starts_with("KOVA_TERMINAL_GATEWAY_URL: ")) << r.error().text;
  }
}

TEST(LiveRuntimeSetting, WithoutAGatewayTheTapesStillRunAndTheTokenIsKept) {
  auto rt = LiveRuntime::start({});
  EXPECT_TRUE(rt->live_tape().started);
  EXPECT_FALSE(rt->connection_thread_running());
  rt->command(LiveCommand{LiveCommand::Kind::access_token, "a.b.c"});
  EXPECT_EQ(rt->access_token(), "a.b.c");
  rt->command(LiveCommand{LiveCommand::Kind::access_token, std::nullopt});
  EXPECT_EQ(rt->access_token(), std::nullopt);
  // The device answers read the replay tape while one runs.
  EXPECT_EQ(rt->answer_tape().get(), rt->live_tape().store.get());
  const tape::TapeHandle replay = rt->start_replay_tape();
  ASSERT_TRUE(replay.started);
  EXPECT_EQ(rt->answer_tape().get(), replay.store.get());
  rt->command(LiveCommand{LiveCommand::Kind::replay_stop, std::nullopt});
  EXPECT_FALSE(rt->replay_tape());
  EXPECT_EQ(rt->answer_tape().get(), rt->live_tape().store.get());
}

TEST(LiveRuntimeSetting, DayCatchupRunsWhileEitherDayIsUnderWay) {
  using Today = live::DayCatchup::Kind;
  using Previous = live::PrevDayCatchup::Kind;
  auto rt = LiveRuntime::start({});
  struct Case {
    Today today;
    Previous previous;
    bool running;
  };
  for (const Case& c : {Case{Today::idle, Previous::none, false}, Case{Today::want, Previous::none, true},
                        Case{Today::asked, Previous::none, true}, Case{Today::retry, Previous::applied, true},
                        Case{Today::applied, Previous::none, false}, Case{Today::gave_up, Previous::asked, true},
                        Case{Today::applied, Previous::wanted, true}, Case{Today::applied, Previous::not_given, false}}) {
    {
      std::lock_guard lock(rt->loop().stream.mu);
      rt->loop().stream.state.today.kind = c.today;
      rt->loop().stream.state.previous.kind = c.previous;
    }
    EXPECT_EQ(rt->day_catchup_running(), c.running)
        << live::day_catchup_name(c.today) << " / " << static_cast<int>(c.previous);
  }
}

TEST(LiveRuntimeSetting, AChangeOfMemberResetsTheTapeAndReopensTheVault) {
  auto rt = LiveRuntime::start({});
  const auto root = std::filesystem::temp_directory_path() / ("kova-live-member-" + std::to_string(::getpid()));
  std::filesystem::remove_all(root);
  auto protector = std::make_shared<vault::testing::TestProtector>();
  ASSERT_TRUE(rt->open_vault_for("a@b.co", root, protector));
  EXPECT_FALSE(rt->open_vault_for("a@b.co", root, protector));
  // A print on the tape, then another member: the tape is emptied.
  ASSERT_TRUE(tape::tape_send(rt->live_tape(), tape::TapeMessage::core_text("c1", R"({"rows":[{"timestamp":"2026-01-16T15:30:01Z","ticker":"SPY","contract":"SPY260116C00600000","expiry":"2026-01-16","strike":600,"option_type":"C","side":"ask","size":2,"price":1.5,"premium":300,"n":1}]})")));
  const auto& counters = rt->live_tape().store->counters;
  ASSERT_TRUE(testing::wait_until([&] { return counters.prints_applied.load() == 1; }, 20s));
  rt->member_changed();
  std::promise<size_t> tickers;
  tape::TapeMessage count = tape::TapeMessage::of(tape::TapeMessageKind::task);
  count.task = [&](tape::TapeContext& ctx) { tickers.set_value(tape::tape_all_tickers(*ctx.store).size()); };
  ASSERT_TRUE(tape::tape_send(rt->live_tape(), std::move(count)));
  EXPECT_EQ(tickers.get_future().get(), 0u);
  EXPECT_TRUE(rt->open_vault_for("a@b.co", root, protector));
  rt.reset();
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace kova
