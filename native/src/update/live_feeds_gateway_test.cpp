// The terminal's subscriptions end to end: the planner's pass, the quote
// hub's market prices feed and the live runtime's connection to the fake
// gateway over TLS, subscribing once and closing when no longer wanted.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/live/event_sink.h"
#include "core/live/live_loop.h"
#include "core/vault/vault_open.h"
#include "native/src/app/app_clock.h"
#include "native/src/live/live_runtime.h"
#include "native/src/market/market_store.h"
#include "native/src/update/app_update.h"
#include "native/src/update/live_feeds.h"
#include "native/src/update/services.h"
#include "testing/fake_gateway.h"
#include "testing/synthetic_day.h"
#include "testing/test_ca.h"
#include "testing/wait_until.h"

namespace kova {
namespace {

using namespace std::chrono_literals;

using testing::wait_until;

// The live runtime connected to the fake gateway with the member's token, and
// the services whose planner pass asks it for feeds.
struct FeedsRuntime {
  live::ChannelEventSink events;
  std::shared_ptr<LiveRuntime> rt;
  Services services;
};

std::unique_ptr<FeedsRuntime> start_feeds_runtime(const testing::TestCa& ca, const testing::FakeGateway& gw) {
  auto f = std::make_unique<FeedsRuntime>();
  LiveRuntimeOptions o;
  auto url = gateway_url_setting(gw.url());
  if (!url || !*url) return nullptr;
  o.gateway = **url;
  o.ca_file = ca.ca_file().string();
  o.events = &f->events;
  f->rt = LiveRuntime::start(std::move(o));
  f->rt->command(LiveCommand{LiveCommand::Kind::access_token, "tok.en"});
  f->services.live = f->rt;
  f->services.session.live_command = [rt = f->rt](const LiveCommand& c) { rt->command(c); };
  install_live_feeds(f->services);
  return f;
}

TEST(LiveFeedsGateway, ThePlannersPassSubscribesAndUnsubscribesOnTheGateway) {
  auto day = std::make_shared<const testing::SyntheticDay>(
      testing::make_synthetic_day({.seed = 5, .tickers = 10, .prints = 100}));
  auto ca = testing::TestCa::create();
  ASSERT_TRUE(ca) << ca.error().text;
  auto gw = testing::FakeGateway::start(ca->server().identity, day, {});
  ASSERT_TRUE(gw) << gw.error().text;

  auto feeds = start_feeds_runtime(*ca, *gw);
  ASSERT_TRUE(feeds);
  Services& services = feeds->services;
  services.market->with([](MarketStoreState& s) { s.strip = {"SPX", "ES"}; });
  App app;
  app_update(app, services, msg::PlanReads{});
  app_update(app, services, msg::PlanReads{});  // no change: nothing more is sent

  const auto subs = [&](std::string_view op) {
    std::vector<testing::GatewayRequest> out;
    for (auto& r : gw->requests())
      if (r.op == op && r.id == "m1") out.push_back(r);
    return out;
  };
  ASSERT_TRUE(wait_until([&] { return !subs("sub").empty(); }, 30s));
  EXPECT_EQ(subs("sub").front().ch, "market");
  EXPECT_NE(subs("sub").front().text.find(R"("symbols":["ES","SPX"])"), std::string::npos)
      << subs("sub").front().text;

  services.market->with([](MarketStoreState& s) { s.strip.clear(); });
  app_update(app, services, msg::PlanReads{});
  EXPECT_TRUE(app.live_subs.empty());
  EXPECT_TRUE(wait_until([&] { return !subs("unsub").empty(); }, 30s));
  EXPECT_EQ(subs("sub").size(), 1u);
}


TEST(LiveFeedsGateway, ASignedInMemberSubscribesTheTapeAndTodaysSummaryUntilItIsApplied) {
  auto day = std::make_shared<const testing::SyntheticDay>(
      testing::make_synthetic_day({.seed = 7, .tickers = 8, .prints = 200}));
  auto ca = testing::TestCa::create();
  ASSERT_TRUE(ca) << ca.error().text;
  testing::FakeGatewayOptions go;
  go.serve_day_summary = true;
  auto gw = testing::FakeGateway::start(ca->server().identity, day, go);
  ASSERT_TRUE(gw) << gw.error().text;

  // No day vault is kept: the tape feeds may be asked for at once.
  auto feeds = start_feeds_runtime(*ca, *gw);
  ASSERT_TRUE(feeds);
  const std::shared_ptr<LiveRuntime>& rt = feeds->rt;
  Services& services = feeds->services;
  services.market->with([](MarketStoreState& s) { s.strip.clear(); });
  App app;
  app_update(app, services, msg::PlanReads{});
  EXPECT_TRUE(app.live_subs.empty());  // signed out: nothing
  app.access_token = "tok.en";
  app.notice_accepted = true;
  const auto on_channel = [&](std::string_view op, std::string_view ch) {
    size_t n = 0;
    for (auto& r : gw->requests())
      if (r.op == op && r.ch == ch) ++n;
    return n;
  };
  // The hello moves today's summary to wanted; each pass brings the feeds on.
  ASSERT_TRUE(wait_until(
      [&] {
        app_update(app, services, msg::PlanReads{});
        return on_channel("sub", "day") == 1;
      },
      30s));
  EXPECT_EQ(on_channel("sub", "tape"), 1u);
  const auto& counters = rt->live_tape().store->counters;
  ASSERT_TRUE(wait_until(
      [&] { return counters.prints_applied.load() + counters.duplicates.load() >= day->prints.size(); }, 60s));
  // Once applied, the next pass closes the day subscription; the tape stays.
  ASSERT_TRUE(wait_until(
      [&] {
        std::lock_guard lock(rt->loop().stream.mu);
        return rt->loop().stream.state.today.kind == live::DayCatchup::Kind::applied;
      },
      30s));
  app_update(app, services, msg::PlanReads{});
  bool day_held = false;
  for (const auto& [key, sub] : app.live_subs) day_held = day_held || sub.ch == "day";
  EXPECT_FALSE(day_held);
  EXPECT_TRUE(wait_until([&] { return on_channel("unsub", "") + on_channel("unsub", "day") >= 1; }, 30s));
  EXPECT_EQ(on_channel("sub", "tape"), 1u);
}

}  // namespace
}  // namespace kova
