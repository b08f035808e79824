// The workspace through the real read planner, with the data API's answers
// served from the fakes: the plan follows the answers, every answer becomes
// its model, and stream rows fold into the live book.
#include <gtest/gtest.h>

#include <mutex>

#include <boost/json.hpp>

#include "core/json/json.h"
#include "native/src/app/app_clock.h"
#include "native/src/app/session_view.h"
#include "native/src/charts/chart_sources.h"
#include "core/live/event_sink.h"
#include "native/src/live/live_event.h"
#include "native/src/live/live_runtime.h"
#include "native/src/planner/plan_answers_test_support.h"
#include "native/src/planner/read_planner.h"
#include "native/src/tool/registry.h"
#include "native/src/tools/realtime_gex/answers/gex_answers.h"
#include "native/src/tools/realtime_gex/model/gex_chain.h"
#include "native/src/tools/realtime_gex/tool.h"
#include "testing/fake_gateway.h"
#include "testing/fakes/gex_answers.h"
#include "testing/synthetic_day.h"
#include "testing/test_ca.h"
#include "testing/wait_until.h"

namespace kova::tools::realtime_gex {
namespace {

constexpr int64_t kPlannerNowMs = 1'736'953'200'000;  // 2025-01-15 15:00 UTC

class GexPlannerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_app_clock(&clock_);
    ChartSources src;
    src.now_ms = [] { return kPlannerNowMs; };
    src.held_tape_day = [this]() -> std::optional<HeldTapeDay> {
      if (!tape_day_) return std::nullopt;
      return HeldTapeDay{*tape_day_, kPlannerNowMs};
    };
    services_.chart_sources = std::make_shared<const ChartSources>(std::move(src));
    tool_ = make(*tool_entry("realtime-gex"));
    services_.answer_local_request = [](std::string_view) -> ModelOrError { return read_error("not on this device"); };
    services_.sources = standard_read_sources(services_);
    // Platform paths come from the fakes, parsed by the tool as the planner's road would.
    for (ReadSource& road : services_.sources) {
      if (!road.prefix.empty()) continue;
      road.start = [this](const ReadStart& r, ReadEntry&) -> task::Item {
        const bool held_back = r.path.starts_with("/api/levels") && !levels_ready_;
        const std::optional<std::string> text = held_back ? std::nullopt : testing::gex_fake_answer(r.path);
        ModelOrError answer = read_error("No answer for " + r.path);
        if (text) answer = r.tool->parse_answer(ReadRequest{r.path, r.refresh_secs}, *json::parse_strict(*text));
        return task::Send{msg::PaneAnswer{std::string(r.tool.id()), r.path, r.refresh_secs, std::move(answer)}};
      };
    }
    app_.access_token = "acc.ess.tok";
    app_.member_email = "a@b.co";
    app_.notice_accepted = true;
    PaneState& pane = app_.windows[1].panes[1];
    pane.tool = ToolRef{tool_.get()};
    pane.symbol = "SPX";
    pane.params["ivflags"] = "on";
  }
  void TearDown() override { set_app_clock(nullptr); }

  // Plans once and files every answer; returns the paths planned.
  std::vector<std::string> plan_and_answer() { return plan_and_file_answers(app_, services_, view_, clock_); }
  bool planned(std::string_view prefix) const {
    for (const PlannedRead& r : collect_pane_reads(app_, services_))
      if (r.path.starts_with(prefix)) return true;
    return false;
  }
  template <class T>
  const T* model(std::string_view prefix) const {
    for (const auto& [key, entry] : app_.response_cache)
      if (key.path.starts_with(prefix) && entry.model && entry.model->template get<T>()) return entry.model->template get<T>();
    return nullptr;
  }

  ManualClock clock_;
  App app_;
  ReadServices services_;
  SessionView view_;
  std::unique_ptr<Tool> tool_;
  std::optional<int64_t> tape_day_;
  bool levels_ready_ = false;
};

TEST_F(GexPlannerTest, PlanFollowsTheAnswersAndEveryModelBuilds) {
  // Waiting for the levels: the plain reads and the second list are asked.
  EXPECT_TRUE(planned("/api/levels?"));
  EXPECT_TRUE(planned("/api/zqf2/"));
  EXPECT_TRUE(planned("/api/options-flow/"));
  EXPECT_FALSE(planned("/api/trade-portal/overlay/trades"));
  plan_and_answer();
  ASSERT_TRUE(model<GexPriceBars>("/api/historical/equity-bars?symbol=SPY"));
  EXPECT_EQ(model<GexPriceBars>("/api/historical/equity-bars?symbol=SPY")->bars.size(), 2u);
  EXPECT_TRUE(model<GexIvTracker>("/api/iv-tracking/tv?")->spike_live == false);
  EXPECT_EQ(model<GexIvHistory>("/api/iv-tracking/tv/history")->points.size(), 3u);
  EXPECT_EQ(model<GexIvPeaks>("/api/iv-tracking/tv/spikes")->peaks.size(), 2u);
  EXPECT_EQ(model<GexStableChain>("/api/accumulated-data?source=stable")->rows.size(), 3u);
  EXPECT_EQ(model<GexZqfChain>("/api/zqf2/")->volume_by_contract.size(), 3u);
  EXPECT_EQ(model<GexLargestPrints>("/api/options-flow/flow?ticker=SPXW&underlying=SPXW&limit=40&min_premium=25000&sort_by=premium&sort_dir=desc&max_dte=0")->prints.size(), 2u);
  EXPECT_EQ(model<GexNetDrift>("/api/net-drift")->moves.size(), 2u);
  EXPECT_TRUE(model<GexChartLayers>("/api/chart/layers"));
  const GexZqfChain* live = model<GexZqfChain>("live:zqfchain");
  ASSERT_TRUE(live);
  EXPECT_TRUE(live->live);
  // The follows answer brings the trades read.
  EXPECT_TRUE(planned("/api/trade-portal/overlay/trades?users=ann,bob&status=open&limit=100"));
  plan_and_answer();
  EXPECT_TRUE(model<TradePortalJson>("/api/trade-portal/overlay/trades"));

  // The live chain's first contract drops its backup; stream rows fold in.
  const std::string live_path = "live:zqfchain?symbol=SPXW,SPX";
  ReadEntry& entry = app_.response_cache[ReadKey{"realtime-gex", live_path}];
  auto frame = std::make_shared<LiveFrame>();
  frame->row = std::make_shared<const boost::json::value>(
      *json::parse_strict(testing::gex_fake_chain_row("2025-01-17", 5800, true, 10, 20, 5)));
  const std::vector<std::shared_ptr<const LiveFrame>> frames{frame};
  ASSERT_TRUE(entry.model && entry.model->get<GexZqfChain>());
  ASSERT_TRUE(entry.model->get<GexZqfChain>()->volume_by_contract.empty());
  std::optional<PaneModel> merged = tool_->apply_frame(ReadRequest{live_path, 0}, *entry.model, frames);
  ASSERT_TRUE(merged);
  ASSERT_TRUE(cache_store_merged(app_.response_cache, ReadKey{"realtime-gex", live_path}, entry.answers_count, merged));
  EXPECT_FALSE(tool_->apply_frame(ReadRequest{live_path, 0}, *entry.model, frames));  // the same rows again
  EXPECT_FALSE(planned("/api/zqf2/"));

  // A running tape supersedes the platform's largest prints.
  tape_day_ = 20'103;
  EXPECT_FALSE(planned("/api/options-flow/"));

  // The levels answer arrives: Show, and the pane's own chain reads leave.
  levels_ready_ = true;
  clock_.advance_ms(30'000);
  plan_and_answer();
  EXPECT_FALSE(planned("live:zqfchain"));
  EXPECT_FALSE(planned("/api/accumulated-data"));
  EXPECT_TRUE(planned("/api/historical/equity-bars?symbol=SPY"));
  EXPECT_TRUE(tool_
                  ->live_feeds(ReadParams{"SPX", &app_.windows[1].panes[1].params, Lang::en,
                                          nullptr, services_.chart_sources.get()},
                               Answers{"realtime-gex", &app_.response_cache})
                  .empty());
}

// The pane's own chain subscription through the real live link: the gateway's
// chain rows arrive as one batch of frames, which folds into the live book.
TEST_F(GexPlannerTest, GatewayChainRowsFoldIntoTheLiveBook) {
  using namespace std::chrono_literals;
  plan_and_answer();
  const std::vector<LiveFeedRequest> feeds =
      tool_->live_feeds(ReadParams{"SPX", &app_.windows[1].panes[1].params, Lang::en, nullptr,
                                   services_.chart_sources.get()},
                        Answers{"realtime-gex", &app_.response_cache});
  ASSERT_EQ(feeds.size(), 1u);
  const LiveFeedRequest& feed = feeds.front();
  EXPECT_EQ(feed.channel, "zqf");

  auto day = std::make_shared<const testing::SyntheticDay>(testing::make_synthetic_day({.seed = 3, .tickers = 4, .prints = 20}));
  auto ca = testing::TestCa::create();
  ASSERT_TRUE(ca) << ca.error().text;
  auto gw = testing::FakeGateway::start(ca->server().identity, day, {});
  ASSERT_TRUE(gw) << gw.error().text;
  live::ChannelEventSink events;
  std::mutex mu;
  std::vector<LiveEvent> batches;
  LiveRuntimeOptions o;
  auto url = gateway_url_setting(gw->url());
  ASSERT_TRUE(url && *url);
  o.gateway = **url;
  o.ca_file = ca->ca_file().string();
  o.events = &events;
  o.frames = [&](LiveEvent e) {
    std::lock_guard lock(mu);
    batches.push_back(std::move(e));
  };
  auto rt = LiveRuntime::start(std::move(o));
  rt->command(LiveCommand{LiveCommand::Kind::access_token, "tok.en"});
  rt->want("s1", feed.channel, json::parse_strict(feed.args_json)->as_object());
  ASSERT_TRUE(testing::wait_until(
      [&] {
        for (const auto& r : gw->requests())
          if (r.op == "sub" && r.id == "s1") return r.ch == "zqf";
        return false;
      },
      30s));
  const std::string rows = "[" + testing::gex_fake_chain_row("2025-01-17", 5800, true, 10, 20, 5) + "," +
                           testing::gex_fake_chain_row("2025-01-17", 5800, false, 4, 4, -3) + "," +
                           testing::gex_fake_chain_row("2025-01-17", 0, true, 1, 1, 1) + "]";  // unreadable strike
  ASSERT_TRUE(gw->server().send_text(R"({"ch":"zqf","id":"s1","rows":)" + rows + "}"));
  ASSERT_TRUE(testing::wait_until(
      [&] {
        std::lock_guard lock(mu);
        return !batches.empty();
      },
      30s));
  std::vector<std::shared_ptr<const LiveFrame>> frames;
  {
    std::lock_guard lock(mu);
    EXPECT_EQ(batches.front().sub_id, "s1");
    frames = batches.front().frames;
  }
  rt.reset();

  const ReadEntry& entry = app_.response_cache[ReadKey{"realtime-gex", feed.topic}];
  ASSERT_TRUE(entry.model && entry.model->get<GexZqfChain>());
  const std::optional<PaneModel> merged = tool_->apply_frame(ReadRequest{feed.topic, feed.secs}, *entry.model, frames);
  ASSERT_TRUE(merged);
  const GexZqfChain* book = merged->get<GexZqfChain>();
  ASSERT_TRUE(book);
  EXPECT_TRUE(book->live);
  EXPECT_EQ(book->volume_by_contract.size(), 2u);
  double net = 0;
  for (const auto& [key, delta] : book->net_delta_by_strike) net += delta;
  EXPECT_DOUBLE_EQ(net, 5 + 3);  // a put's delta counts negated
  EXPECT_FALSE(tool_->apply_frame(ReadRequest{feed.topic, feed.secs}, *merged, frames));  // the same batch again
}

}  // namespace
}  // namespace kova::tools::realtime_gex
