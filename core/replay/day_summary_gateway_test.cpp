// The day-summary catch-up end to end: the live loop asks the fake gateway
// for today's summary, the gateway answers with one MDY1 frame of the
// synthetic day, the "day" worker reads it and the live tape applies it.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "core/json/json.h"
#include "core/live/live_loop.h"
#include "core/replay/day_catchup.h"
#include "core/summary/apply_summary.h"
#include "core/tape/tape_thread.h"
#include "testing/fake_clock.h"
#include "testing/fake_gateway.h"
#include "testing/wait_until.h"

namespace kova::replay {
namespace {

using namespace std::chrono_literals;

TEST(DaySummaryGateway, TheServedSummaryIsAppliedToTheLiveTape) {
  auto day = std::make_shared<const testing::SyntheticDay>(
      testing::make_synthetic_day({.seed = 3, .tickers = 60, .prints = 3'000}));
  auto ca = *testing::TestCa::create();
  testing::FakeGatewayOptions gopts;
  gopts.auto_play = false;
  gopts.serve_day_summary = true;
  gopts.day_summary_until_n = day->prints[1'999].n;
  auto gw = *testing::FakeGateway::start(ca.server().identity, day, gopts);

  testing::FakeClock clock;
  live::ChannelEventSink events{4096};
  tape::TapeHandle tape = tape::spawn_tape_thread(tape::kLiveTapeBudget, tape::TapeRole::live, {});
  ASSERT_TRUE(tape.started);
  auto ctx = std::make_shared<live::LiveLoopContext>();
  ctx->clock = &clock;
  ctx->events = &events;
  ctx->side.live_tape = [&tape](bool) { return &tape; };
  std::mutex mu;
  std::vector<std::string> lines;
  ctx->diag = [&](std::string_view label, std::string_view text) {
    std::lock_guard lock(mu);
    lines.push_back(std::string(label) + ": " + std::string(text));
  };
  DayCatchupLink link;
  link.stream = &ctx->stream;
  link.live_tape = ctx->side.live_tape;
  link.events = ctx->events;
  link.clock = &clock;
  link.diag = ctx->diag;
  ctx->read_day_summary = day_summary_reader(link);
  ctx->day_summary_refused = day_summary_error_step(link);
  ctx->expect_day_summary = [](tape::TapeContext& t, const std::string& run) { summary::begin_capture(t, run); };

  live::LiveConnectionConfig cfg;
  cfg.url = *live::parse_wss_url(gw.url());
  cfg.ca_file = ca.ca_file().string();
  cfg.clock = &clock;
  cfg.events = &events;
  cfg.message_loop = live::live_session_loop(ctx);
  cfg.apply_control = live::live_control_applier(ctx);
  std::optional<live::LiveLink> conn(*live::LiveLink::spawn(std::move(cfg)));
  live::LiveControl token{live::LiveControl::Kind::token};
  token.token = "token";
  conn->send(token);
  // The link connects once it has something to ask.
  live::LiveControl ask{live::LiveControl::Kind::subscriptions};
  live::SubChange change;
  change.id = "d1";
  change.channel = "day";
  change.params = std::make_shared<const boost::json::object>();
  ask.changes.push_back(std::move(change));
  conn->send(ask);

  ASSERT_TRUE(testing::wait_until([&] {
    std::lock_guard lock(ctx->stream.mu);
    return ctx->stream.state.today.kind == live::DayCatchup::Kind::applied;
  }, 30s)) << [&] {
    std::lock_guard lock(mu);
    std::string all;
    for (const auto& l : lines) all += l + "\n";
    return all;
  }();

  // The tape holds the day's figures up to the summary's head, each row once.
  std::map<std::string, uint64_t> want;
  for (const testing::SyntheticPrint& p : day->prints)
    if (!p.repeated && p.n <= *gopts.day_summary_until_n) want[day->tickers[p.ticker]] += 1;
  ASSERT_TRUE(
      testing::wait_until([&] { return tape::tape_all_tickers(*tape.store).size() == want.size(); }, 30s));
  std::map<std::string, uint64_t> held;
  for (const auto& t : tape::tape_all_tickers(*tape.store)) {
    std::lock_guard lock(t->lock);
    held[*t->name] = t->data.print_count;
  }
  EXPECT_EQ(held, want);
  EXPECT_EQ(gw.requests().back().id, "d1");

  conn.reset();
  clock.release_all();
  tape::tape_send(tape, tape::TapeMessage::of(tape::TapeMessageKind::stop));
}

}  // namespace
}  // namespace kova::replay
