// The session loop over the real TLS WebSocket client against the fake
// gateway, on the fake clock.
#include "core/live/live_loop.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <thread>

#include "core/alerts/alert_feed.h"
#include "core/json/json.h"
#include "core/tape/tape_thread.h"
#include "testing/fake_clock.h"
#include "testing/fake_gateway.h"

namespace kova::live {
namespace {

using namespace std::chrono_literals;

bool loop_wait(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

LiveControl loop_add(std::string id, std::string channel, std::string params_json = "{}") {
  LiveControl c{LiveControl::Kind::subscriptions};
  SubChange ch;
  ch.id = std::move(id);
  ch.channel = std::move(channel);
  ch.params = std::make_shared<const boost::json::object>(json::parse_strict(params_json)->as_object());
  c.changes.push_back(std::move(ch));
  return c;
}

LiveControl loop_remove(std::string id) {
  LiveControl c{LiveControl::Kind::subscriptions};
  SubChange ch;
  ch.kind = SubChange::Kind::remove;
  ch.id = std::move(id);
  c.changes.push_back(std::move(ch));
  return c;
}

LiveControl loop_token(std::optional<std::string> t) {
  LiveControl c{LiveControl::Kind::token};
  c.token = std::move(t);
  return c;
}

// A push store that records what reaches it.
struct RecordingPushSink final : PushSink {
  std::mutex mu;
  std::vector<std::string> calls;
  std::map<std::string, std::string> keys;
  bool store_pushed_document(const PushUpdate& u, size_t) override { return note("doc " + u.id + " " + u.key); }
  bool on_push_subscription_error(std::string_view id, std::string_view code) override {
    return note("error " + std::string(id) + " " + std::string(code));
  }
  bool store_chain_book(const ChainBookFrame& b) override {
    return note("book " + b.id.value_or("") + " " + std::to_string(b.parts.size()));
  }
  bool store_push_frame(const PushFrame& f, size_t) override { return note("frame " + f.id + " " + f.key); }
  void connection_greeted() override { note("greeted"); }
  void connection_ended() override { note("ended"); }
  void map_push_subscription(std::string_view id, std::string_view key) override {
    std::lock_guard lock(mu);
    keys[std::string(id)] = std::string(key);
  }
  void unmap_push_subscription(std::string_view id) override {
    std::lock_guard lock(mu);
    keys.erase(std::string(id));
  }
  bool push_id_mapped(std::string_view id) const override { return keys.contains(std::string(id)); }
  bool note(std::string s) {
    std::lock_guard lock(mu);
    calls.push_back(std::move(s));
    return true;
  }
  bool saw(const std::string& s) {
    std::lock_guard lock(mu);
    return std::find(calls.begin(), calls.end(), s) != calls.end();
  }
};

struct LoopRig {
  testing::TestCa ca = *testing::TestCa::create();
  testing::FakeGateway gw;
  testing::FakeClock clock;
  ChannelEventSink events{4096};
  RecordingPushSink push;
  std::shared_ptr<LiveLoopContext> ctx = std::make_shared<LiveLoopContext>();
  std::mutex mu;
  std::vector<FrameBatch> batches;
  std::vector<std::string> diag_lines;
  std::optional<tape::TapeHandle> tape;
  std::optional<LiveLink> link;

  explicit LoopRig(testing::FakeGatewayOptions o = {.auto_play = false},
                   std::shared_ptr<const testing::SyntheticDay> day = nullptr)
      : gw(*testing::FakeGateway::start(ca.server().identity,
                                        day ? day : std::make_shared<const testing::SyntheticDay>(), o)) {
    ctx->clock = &clock;
    ctx->events = &events;
    ctx->side.push = &push;
    ctx->frames = [this](FrameBatch b) {
      std::lock_guard lock(mu);
      batches.push_back(std::move(b));
    };
    ctx->diag = [this](std::string_view label, std::string_view text) {
      std::lock_guard lock(mu);
      diag_lines.push_back(std::string(label) + ": " + std::string(text));
    };
  }
  void with_tape() {
    tape = tape::spawn_tape_thread(tape::kLiveTapeBudget, tape::TapeRole::live, {});
    ctx->side.live_tape = [this](bool) { return &*tape; };
  }
  void start() {
    LiveConnectionConfig cfg;
    cfg.url = *parse_wss_url(gw.url());
    cfg.ca_file = ca.ca_file().string();
    cfg.clock = &clock;
    cfg.events = &events;
    cfg.message_loop = live_session_loop(ctx);
    cfg.apply_control = live_control_applier(ctx);
    link.emplace(*LiveLink::spawn(std::move(cfg)));
    link->send(loop_token("token"));
  }
  ~LoopRig() {
    link.reset();
    clock.release_all();
    if (tape) tape::tape_send(*tape, tape::TapeMessage::of(tape::TapeMessageKind::stop));
  }
  std::vector<std::string> request_texts(const std::string& op = "") {
    std::vector<std::string> out;
    for (const auto& r : gw.requests())
      if (op.empty() || r.op == op) out.push_back(r.text);
    return out;
  }
  LiveOutcome outcome_after(uint64_t attempts) {
    EXPECT_TRUE(link->wait_for_attempts(attempts, 20s));
    return link->outcome();
  }
  bool connected() {
    return loop_wait([&] { return ctx->figures.connected.load(); });
  }
};

TEST(LiveLoop, NothingBeforeTheHelloThenExactSortedSubscribes) {
  LoopRig rig({.auto_play = false, .send_hello = false});
  rig.start();
  rig.link->send(loop_add("s4", "zqf", R"({"symbols":["SPY"],"scope":"chain"})"));
  rig.link->send(loop_add("c1", "tape", R"({"symbols":["SPY","QQQ"]})"));
  rig.link->send(loop_add("p3", "push", R"({"key":"/api/doc?x=1"})"));
  rig.link->send(loop_add("e2", "tape", R"({"min_premium":25000})"));
  ASSERT_TRUE(rig.gw.server().wait_for_connections(1, 20s));
  std::this_thread::sleep_for(600ms);
  EXPECT_TRUE(rig.gw.requests().empty());
  ASSERT_TRUE(rig.gw.send_text(rig.gw.hello_text()));
  ASSERT_TRUE(rig.gw.wait_for_requests(4, 20s));
  EXPECT_EQ(rig.request_texts(),
            (std::vector<std::string>{
                R"({"ch":"tape","formats":["bin1","json"],"id":"c1","op":"sub","symbols":["SPY","QQQ"]})",
                R"({"ch":"tape","id":"e2","min_premium":25000,"op":"sub"})",
                R"({"ch":"push","id":"p3","key":"/api/doc?x=1","op":"sub"})",
                R"({"ch":"zqf","formats":["bin2","json"],"id":"s4","op":"sub","scope":"chain","symbols":["SPY"]})",
            }));
  // The chain subscription's statistics line.
  std::lock_guard lock(rig.mu);
  EXPECT_NE(std::find(rig.diag_lines.begin(), rig.diag_lines.end(), "zqf chain: s4 subscribed (1 root(s))"),
            rig.diag_lines.end());
}

TEST(LiveLoop, TheHelloLimitsSubscriptionsAndFreedRoomIsUsed) {
  LoopRig rig({.auto_play = false, .limits_json = R"({"subs":2})"});
  rig.start();
  rig.link->send(loop_add("s1", "flow"));
  rig.link->send(loop_add("s2", "flow"));
  rig.link->send(loop_add("s3", "flow"));
  ASSERT_TRUE(rig.gw.wait_for_requests(2, 20s));
  std::this_thread::sleep_for(600ms);
  ASSERT_EQ(rig.gw.requests().size(), 2u);
  EXPECT_EQ(rig.gw.requests()[1].id, "s2");
  rig.link->send(loop_remove("s1"));
  ASSERT_TRUE(rig.gw.wait_for_requests(4, 20s));
  const auto r = rig.gw.requests();
  EXPECT_EQ(r[2].text, R"({"id":"s1","op":"unsub"})");
  EXPECT_EQ(r[3].id, "s3");
  EXPECT_EQ(r[3].op, "sub");
}

TEST(LiveLoop, WildcardAndAppliedPremiumFloors) {
  LoopRig rig({.wildcard_min_premium = 25000, .auto_play = false});
  rig.start();
  rig.link->send(loop_add("s1", "tape", R"({"min_premium":24999.99})"));
  rig.link->send(loop_add("s2", "tape", R"({"min_premium":25000})"));
  ASSERT_TRUE(rig.gw.wait_for_requests(1, 20s));
  ASSERT_TRUE(rig.connected());
  // At the slack's edge the rows are kept; beyond it the stream is dropped once.
  rig.gw.send_text(testing::rows_text("s2", "tape", R"([{"a":1}])", 25000.005));
  ASSERT_TRUE(loop_wait([&] {
    rig.clock.advance_ms(100);
    std::lock_guard lock(rig.mu);
    return !rig.batches.empty();
  }));
  rig.gw.send_text(testing::rows_text("s2", "tape", R"([{"a":2}])", 25000.0051));
  ASSERT_TRUE(rig.gw.wait_for_requests(2, 20s));
  std::this_thread::sleep_for(600ms);
  const auto r = rig.gw.requests();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].id, "s2");
  EXPECT_EQ(r[1].text, R"({"id":"s2","op":"unsub"})");
  std::lock_guard lock(rig.mu);
  ASSERT_EQ(rig.batches.size(), 1u);
  ASSERT_EQ(rig.batches[0].rows.size(), 1u);
  EXPECT_EQ(json::write(*rig.batches[0].rows[0]), R"({"a":1})");
}

// The hello's floor reaches the alert watch set: a rule over every ticker
// asking for less than the stream sends is judged on the stream's prints only.
TEST(LiveLoop, HelloWritesTheAlertWatchInputs) {
  alerts::AlertFeed feed;
  feed.state.rules = {alerts::Rule{.id = "r1", .name = "r1", .enabled = true, .scope = {.min_premium = 10'000}}};
  feed.state.engine = alerts::build_alert_engine(feed.state.rules);
  LoopRig rig({.wildcard_min_premium = 25000, .full_tape = false, .auto_play = false});
  rig.ctx->alerts = &feed;
  rig.start();
  rig.link->send(loop_add("s1", "tape", R"({"symbols":["SPY"]})"));
  ASSERT_TRUE(rig.gw.wait_for_requests(1, 20s));
  ASSERT_TRUE(rig.connected());
  std::lock_guard lock(feed.lock);
  EXPECT_EQ(feed.state.watch_inputs.raw_floor, 25000);
  EXPECT_FALSE(feed.state.watch_inputs.whole_tape);
  ASSERT_EQ(feed.state.watch.current.coverage.size(), 1u);
  EXPECT_EQ(feed.state.watch.current.coverage[0].kind, alerts::RuleWatch::Kind::floor_only);
  EXPECT_EQ(feed.state.engine.floor, 25000);
}

TEST(LiveLoop, RowsAreBatchedEvery500MsWithinTheKeepLimit) {
  LoopRig rig;
  rig.start();
  rig.link->send(loop_add("s1", "tape", R"({"symbols":["SPY"]})"));
  ASSERT_TRUE(rig.gw.wait_for_requests(1, 20s));
  rig.clock.advance_ms(600);  // a quiet spell: the first batch goes out in the turn that made it
  std::string many = "[";
  for (int i = 0; i < 400; ++i) many += (i ? "," : "") + std::to_string(i);
  many += "]";
  rig.gw.send_text(testing::rows_text("s1", "tape", many));
  ASSERT_TRUE(loop_wait([&] {
    std::lock_guard lock(rig.mu);
    return !rig.batches.empty();
  }));
  rig.gw.send_text(testing::rows_text("s1", "tape", "[1000]"));
  rig.gw.send_text(testing::rows_text("s1", "tape", "[1001]"));
  std::this_thread::sleep_for(700ms);
  {
    std::lock_guard lock(rig.mu);
    ASSERT_EQ(rig.batches.size(), 1u);  // not due yet on the held clock
    EXPECT_EQ(rig.batches[0].rows.size(), kTapeBatchRows);
    EXPECT_EQ(json::write(*rig.batches[0].rows.front()), "100");
  }
  rig.clock.advance_ms(500);
  ASSERT_TRUE(loop_wait([&] {
    std::lock_guard lock(rig.mu);
    return rig.batches.size() == 2;
  }));
  std::lock_guard lock(rig.mu);
  ASSERT_EQ(rig.batches[1].rows.size(), 2u);
  EXPECT_EQ(json::write(*rig.batches[1].rows[1]), "1001");
}

// 14 s of silence, a sign of life, 14 s more: still open; then it ends.
void loop_kept_alive_then_silent(LoopRig& r, const std::function<void()>& sign_of_life) {
  r.clock.advance_ms(14'000);
  sign_of_life();
  std::this_thread::sleep_for(600ms);
  r.clock.advance_ms(14'000);
  std::this_thread::sleep_for(600ms);
  EXPECT_EQ(r.link->outcome().attempts, 0u);
  r.clock.advance_ms(1'100);
}

struct EndCase {
  const char* name;
  std::function<void(LoopRig&)> cause;
  LiveOutcome want;
};

TEST(LiveLoop, EveryEndKind) {
  const std::vector<EndCase> cases = {
      {"silence", [](LoopRig& r) { r.clock.advance_ms(15'001); }, {2, 0}},
      {"a pong message keeps it, then silence",
       [](LoopRig& r) { loop_kept_alive_then_silent(r, [&] { r.gw.send_text(R"({"ch":"pong"})"); }); },
       {2, 0}},
      {"nothing wanted for 30 s",
       [](LoopRig& r) {
         r.link->send(loop_remove("s1"));
         std::this_thread::sleep_for(600ms);
         r.clock.advance_ms(10'000);
         r.gw.send_text(R"({"ch":"pong"})");
         std::this_thread::sleep_for(600ms);
         r.clock.advance_ms(10'000);
         r.gw.send_text(R"({"ch":"pong"})");
         std::this_thread::sleep_for(600ms);
         r.clock.advance_ms(10'001);
       },
       {4, 0}},
      {"a ping keeps it, then silence",
       [](LoopRig& r) { loop_kept_alive_then_silent(r, [&] { r.gw.server().ping(); }); },
       {2, 0}},
      {"closed by the gateway", [](LoopRig& r) { r.gw.close(4001); }, {0, 4001}},
      {"new token", [](LoopRig& r) { r.link->send(loop_token("other")); }, {3, 0}},
      {"token withdrawn", [](LoopRig& r) { r.link->send(loop_token("")); }, {4, 0}},
      {"reconnect asked", [](LoopRig& r) { r.link->send(LiveControl{LiveControl::Kind::reconnect}); }, {3, 0}},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.name);
    LoopRig rig;
    rig.start();
    rig.link->send(loop_add("s1", "flow"));
    ASSERT_TRUE(rig.gw.wait_for_requests(1, 20s));
    c.cause(rig);
    const LiveOutcome o = rig.outcome_after(1);
    EXPECT_EQ(o.kind, c.want.kind);
    EXPECT_EQ(o.code, c.want.code);
    EXPECT_FALSE(rig.ctx->figures.connected.load());
    EXPECT_TRUE(rig.push.saw("ended"));
  }
}

TEST(LiveLoop, PushedDocumentsAndChainBooksReachTheStore) {
  LoopRig rig;
  rig.start();
  rig.link->send(loop_add("p1", "push", R"({"key":"/chainbook?root=SPY"})"));
  rig.link->send(loop_add("p2", "push", R"({"key":"/api/doc"})"));
  ASSERT_TRUE(rig.gw.wait_for_requests(2, 20s));
  rig.gw.send_text(testing::push_document_text("p2", "/api/doc", 3, 1000, R"({"a":1})"));
  rig.gw.send_binary(testing::mpu1_frame("p2", "/api/doc", 4, 2000, R"({"a":2})"));
  rig.gw.send_binary(testing::mcb1_frame("p1", "/chainbook?root=SPY", 1, true, {"2026-01-16"},
                                         {{"2026-01-16", "book bytes"}}));
  rig.gw.send_text(testing::error_text("p2", "busy"));
  ASSERT_TRUE(loop_wait([&] { return rig.push.saw("error p2 busy"); }));
  EXPECT_TRUE(rig.push.saw("greeted"));
  EXPECT_TRUE(rig.push.saw("doc p2 /api/doc"));
  EXPECT_TRUE(rig.push.saw("frame p2 /api/doc"));
  EXPECT_TRUE(rig.push.saw("book p1 1"));
  // A refused book (a full book missing a part) is asked for afresh.
  rig.gw.send_binary(testing::mcb1_frame("p1", "/chainbook?root=SPY", 2, true, {"2026-01-16", "2026-01-23"},
                                         {{"2026-01-16", "x"}}));
  ASSERT_TRUE(rig.gw.wait_for_requests(4, 20s));
  const auto r = rig.gw.requests();
  EXPECT_EQ(r[2].text, R"({"id":"p1","op":"unsub"})");
  EXPECT_EQ(r[3].id, "p1");
  EXPECT_EQ(r[3].op, "sub");
}

TEST(LiveLoop, DaySummaryAsksFollowTheHelloAndTheRefusal) {
  LoopRig rig;
  rig.with_tape();
  std::atomic<int> expects{0};
  rig.ctx->expect_day_summary = [&](tape::TapeContext&, const std::string& run) {
    EXPECT_EQ(run, "run-1");
    ++expects;
  };
  rig.start();
  rig.link->send(loop_add("s9", "flow"));
  ASSERT_TRUE(rig.connected());
  {
    std::lock_guard lock(rig.ctx->stream.mu);
    EXPECT_EQ(rig.ctx->stream.state.today.kind, DayCatchup::Kind::want);
    EXPECT_EQ(rig.ctx->stream.state.run, "run-1");
  }
  rig.link->send(loop_add("d1", "day"));
  ASSERT_TRUE(rig.gw.wait_for_requests(2, 20s));
  ASSERT_TRUE(loop_wait([&] { return expects.load() == 1; }));
  {
    std::lock_guard lock(rig.ctx->stream.mu);
    EXPECT_EQ(rig.ctx->stream.state.today.kind, DayCatchup::Kind::asked);
  }
  rig.gw.send_text(testing::error_text("d1", "unavailable"));
  ASSERT_TRUE(loop_wait([&] {
    std::lock_guard lock(rig.ctx->stream.mu);
    return rig.ctx->stream.state.today.kind == DayCatchup::Kind::retry;
  }));
  std::lock_guard lock(rig.mu);
  EXPECT_NE(std::find(rig.diag_lines.begin(), rig.diag_lines.end(), "day summary: state idle -> want at hello"),
            rig.diag_lines.end());
  EXPECT_NE(std::find(rig.diag_lines.begin(), rig.diag_lines.end(), "day summary: asked (try 1)"),
            rig.diag_lines.end());
}

TEST(LiveLoop, StatusSetsTheReplayClockAndFeedStatus) {
  LoopRig rig;
  rig.start();
  rig.link->send(loop_add("s1", "flow"));
  ASSERT_TRUE(rig.connected());
  rig.gw.send_status(true, 1'767'225'600'000, 10, std::nullopt, 1200);
  ASSERT_TRUE(loop_wait([&] {
    std::lock_guard lock(rig.ctx->replay_clock.mu);
    return rig.ctx->replay_clock.clock.has_value();
  }));
  EXPECT_EQ(rig.ctx->replay_clock.clock->speed, 10);
  rig.gw.send_status(false, std::nullopt, 1, std::nullopt);
  ASSERT_TRUE(loop_wait([&] {
    std::lock_guard lock(rig.ctx->replay_clock.mu);
    return !rig.ctx->replay_clock.clock.has_value();
  }));
  bool up_seen = false;
  while (auto e = rig.events.channel().try_receive())
    if (e->kind == CoreEventKind::feed_status && e->feed_up) up_seen = e->last_print_age_ms == 1200u;
  EXPECT_TRUE(up_seen);
}

// The whole road: the fake plays the day to a point, drops the connection,
// and the resumed subscribe carries from_n; every print is held once.
TEST(LiveLoop, ResumeAfterADropMidDayHoldsEveryPrintOnce) {
  auto day = std::make_shared<const testing::SyntheticDay>(
      testing::make_synthetic_day({.seed = 11, .tickers = 200, .prints = 6'000}));
  const uint64_t mid = day->prints[day->prints.size() / 2].n;
  LoopRig rig({.auto_play = true, .first_play_until_n = mid}, day);
  rig.with_tape();
  rig.start();
  rig.link->send(loop_add("c1", "tape"));
  ASSERT_TRUE(rig.gw.wait_for_requests(1, 20s));
  ASSERT_TRUE(loop_wait([&] {
    std::lock_guard lock(rig.tape->store->run_lock);
    auto it = rig.tape->store->run.last_rows.find("c1");
    return it != rig.tape->store->run.last_rows.end() && it->second == mid;
  }, 60s));
  rig.gw.close(1012);
  rig.outcome_after(1);
  rig.clock.advance_ms(1'000);  // the back-off
  ASSERT_TRUE(rig.gw.wait_for_requests(2, 20s));
  const auto r = rig.gw.requests();
  ASSERT_TRUE(r[1].from_n.has_value());
  EXPECT_EQ(*r[1].from_n, mid + 1);
  EXPECT_FALSE(r[0].from_n.has_value());
  const uint64_t last = day->prints.back().n;
  ASSERT_TRUE(loop_wait([&] {
    std::lock_guard lock(rig.tape->store->run_lock);
    return rig.tape->store->run.last_rows["c1"] == last;
  }, 60s));
  const auto& c = rig.tape->store->counters;
  uint64_t repeated = 0;
  for (const auto& p : day->prints) repeated += p.repeated ? 1 : 0;
  EXPECT_EQ(c.prints_applied.load() + c.duplicates.load(), day->prints.size());
  EXPECT_EQ(c.duplicates.load(), repeated);

  // A new server run: the held rows are of another run, so no from_n.
  rig.gw.set_run("run-2");
  rig.gw.close(1012);
  rig.outcome_after(2);
  rig.clock.advance_ms(2'000);
  ASSERT_TRUE(rig.gw.wait_for_requests(3, 20s));
  EXPECT_FALSE(rig.gw.requests()[2].from_n.has_value());
}

}  // namespace
}  // namespace kova::live

namespace kova::live {
namespace {

TEST(LiveLoop, TheRefillRowResendsTheCoreFeedOnce) {
  LoopRig rig;
  rig.with_tape();
  rig.start();
  rig.link->send(loop_add("c1", "tape"));
  rig.link->send(loop_add("c2", "tape", R"({"symbols":["SPY"]})"));
  ASSERT_TRUE(rig.gw.wait_for_requests(2, 20s));
  {
    std::lock_guard lock(rig.ctx->stream.mu);
    rig.ctx->stream.state.resubscribe_core = true;
    rig.ctx->stream.state.resume_row = 77;
  }
  ASSERT_TRUE(rig.gw.wait_for_requests(4, 20s));
  std::this_thread::sleep_for(600ms);
  const auto r = rig.gw.requests();
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[2].id, "c1");
  EXPECT_EQ(r[2].from_n, 77u);
  EXPECT_EQ(r[3].id, "c2");
  EXPECT_FALSE(r[3].from_n.has_value());
  std::lock_guard lock(rig.ctx->stream.mu);
  EXPECT_FALSE(rig.ctx->stream.state.resubscribe_core);
}

}  // namespace
}  // namespace kova::live

namespace kova::live {
namespace {

TEST(LiveLoop, AReplayStartEndsTheConnectionAndRunsInItsPlace) {
  LoopRig rig;
  std::atomic<int> replays{0};
  LiveConnectionConfig cfg;
  cfg.url = *parse_wss_url(rig.gw.url());
  cfg.ca_file = rig.ca.ca_file().string();
  cfg.clock = &rig.clock;
  cfg.message_loop = live_session_loop(rig.ctx);
  cfg.apply_control = live_control_applier(rig.ctx);
  cfg.replay_driver = [&](LiveThreadState& st, LiveLinkShared&) {
    EXPECT_TRUE(st.replay_start.has_value());
    EXPECT_EQ(st.replay_start->at_ms, 1234);
    st.replay_start.reset();
    ++replays;
  };
  rig.link.emplace(*LiveLink::spawn(std::move(cfg)));
  rig.link->send(loop_token("token"));
  rig.link->send(loop_add("s1", "flow"));
  ASSERT_TRUE(rig.gw.wait_for_requests(1, 20s));
  LiveControl start{LiveControl::Kind::replay};
  start.replay.at_ms = 1234;
  rig.link->send(start);
  EXPECT_EQ(rig.outcome_after(1).kind, 4);
  ASSERT_TRUE(loop_wait([&] { return replays.load() == 1; }));
  // Back to live afterwards: the wanted stream goes out again.
  rig.clock.advance_ms(1);
  ASSERT_TRUE(rig.gw.wait_for_requests(2, 20s));
  EXPECT_EQ(replays.load(), 1);
}

}  // namespace
}  // namespace kova::live
