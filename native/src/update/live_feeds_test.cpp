#include "native/src/update/live_feeds.h"

#include <boost/json/value.hpp>
#include <gtest/gtest.h>

#include "native/src/app/app_clock.h"
#include "native/src/live/live_event.h"
#include "native/src/market/market_store.h"
#include "native/src/tool/chart_sources.h"
#include "native/src/update/app_update.h"
#include "native/src/update/services.h"
#include "toolkit/widget/space.h"

namespace kova {
namespace {

// A tool whose live feeds come from its pane's "feeds" parameter
// ("channel~args~topic" entries joined by ";") and whose model is the list of
// frame texts applied so far.
class FeedTool final : public Tool {
 public:
  explicit FeedTool(std::string id) : id_(std::move(id)) {}
  std::string_view id() const override { return id_; }
  std::string_view group() const override { return "test"; }
  std::string_view title(Lang) const override { return id_; }
  std::string_view description(Lang) const override { return id_; }
  bool takes_symbol() const override { return true; }
  // Each feed's topic is a read of the pane, so its answer is kept.
  std::vector<ReadRequest> reads(const ReadParams& p) const override {
    std::vector<ReadRequest> out;
    for (const LiveFeedRequest& f : live_feeds(p, Answers{})) out.push_back(ReadRequest{f.topic, 5});
    return out;
  }
  std::vector<LiveFeedRequest> live_feeds(const ReadParams& p, const Answers&) const override {
    seen_sources.push_back(p.chart_sources);
    std::vector<LiveFeedRequest> out;
    auto it = p.params->find("feeds");
    if (it == p.params->end()) return out;
    std::string_view all = it->second;
    while (!all.empty()) {
      const size_t semi = all.find(';');
      std::string_view one = all.substr(0, semi);
      const size_t a = one.find('~');
      const size_t b = one.find('~', a + 1);
      out.push_back(LiveFeedRequest{std::string(one.substr(b + 1)), 5, std::string(one.substr(0, a)),
                                    std::string(one.substr(a + 1, b - a - 1))});
      if (semi == std::string_view::npos) break;
      all.remove_prefix(semi + 1);
    }
    return out;
  }
  std::optional<PaneModel> apply_frame(const ReadRequest&, const PaneModel& model,
                                       std::span<const std::shared_ptr<const LiveFrame>> frames) const override {
    std::vector<std::string> texts = *model.get<std::vector<std::string>>();
    for (const auto& f : frames) texts.push_back(std::string(f->row->as_string()));
    return PaneModel::make(std::move(texts));
  }
  ToolElement view(const ViewCtx&) const override {
    return ui::Space<PaneMsg>(ui::Length::fill(), ui::Length::fill());
  }

  // The chart sources each read or feed list was made with.
  mutable std::vector<const ChartSources*> seen_sources;

 private:
  std::string id_;
};

const FeedTool kFlowTool{"options-flow"};
const FeedTool kTapeTool{"tape-watch"};

std::string change_text(const SubChange& c) {
  if (c.kind == SubChange::Kind::unsubscribe) return "-" + c.id;
  return "+" + c.id + " " + c.ch + " " + c.params;
}

class LiveFeedsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_app_clock(&clock_);
    // No market strip: the market prices feed stays out of these passes.
    services_.market->with([](MarketStoreState& s) { s.strip.clear(); });
    services_.session.live_command = [this](const LiveCommand& c) {
      ASSERT_EQ(c.kind, LiveCommand::Kind::subscriptions);
      std::vector<std::string> texts;
      for (const SubChange& ch : c.changes) texts.push_back(change_text(ch));
      sent_.push_back(texts);
    };
    services_.reads.chart_sources = chart_sources_;
    install_live_feeds(services_, [this](const App&) { return own_; });
    app_.access_token = "acc.ess.tok";
    app_.notice_accepted = true;
  }
  void TearDown() override {
    set_app_clock(nullptr);
  }

  void pane(PaneId id, const FeedTool& tool, std::string feeds) {
    PaneState& p = app_.windows[1].panes[id];
    p.tool = ToolRef{&tool};
    p.params["feeds"] = std::move(feeds);
  }
  Task plan() { return app_update(app_, services_, msg::PlanReads{}); }
  Task frames(std::string sub_id, std::vector<std::string> texts) {
    LiveEvent e;
    e.kind = LiveEvent::Kind::frames;
    e.sub_id = std::move(sub_id);
    for (auto& t : texts) e.frames.push_back(std::make_shared<const LiveFrame>(
          LiveFrame{std::make_shared<const boost::json::value>(boost::json::string(t)), nullptr}));
    return app_update(app_, services_, msg::LiveEvent{std::move(e)});
  }
  void answer(const std::string& tool, const std::string& path, std::vector<std::string> model) {
    app_update(app_, services_, msg::PaneAnswer{tool, path, 5, PaneModel::make(std::move(model))});
  }
  static Message run_job(const Task& t, size_t i = 0) { return std::get<task::Job>(t.items.at(i)).run(); }

  ManualClock clock_;
  App app_;
  Services services_;
  std::shared_ptr<const ChartSources> chart_sources_ = std::make_shared<const ChartSources>();
  std::vector<WantedFeed> own_;
  std::vector<std::vector<std::string>> sent_;
};

using Sent = std::vector<std::vector<std::string>>;

TEST_F(LiveFeedsTest, PaneReadsAndFeedsAreMadeWithTheServicesChartSources) {
  const FeedTool probe{"probe"};
  pane(1, probe, "quotes~{\"a\":\"SPX\"}~live:probe");
  plan();
  // The planner's read lists, the quote hub's and the subscription pass's
  // feed lists all hand the tool the one record.
  ASSERT_GE(probe.seen_sources.size(), 2u);
  for (const ChartSources* seen : probe.seen_sources) EXPECT_EQ(seen, chart_sources_.get());
  app_.windows[1].panes.erase(1);
}

TEST_F(LiveFeedsTest, PanesShareASubscriptionAndOwnHoldersKeepTheirOwn) {
  app_.notice_accepted = false;  // the tape and day feeds stay out of these passes
  // Keys are sorted inside the parameters, so the two panes ask the same.
  pane(1, kFlowTool, "quotes~{\"b\":1,\"a\":\"SPX\"}~live:flow");
  pane(2, kTapeTool, "quotes~{\"a\":\"SPX\",\"b\":1}~live:tape");
  own_.push_back(WantedFeed{"greeks#quotes", LiveFeedRequest{"quotes:raw", 0, "quotes", "{\"a\":\"SPX\",\"b\":1}"}});
  plan();
  EXPECT_EQ(sent_, (Sent{{"+s1 quotes {\"a\":\"SPX\",\"b\":1}", "+q2 quotes {\"a\":\"SPX\",\"b\":1}"}}));
  ASSERT_EQ(app_.live_subs.size(), 2u);
  const LiveSub& shared = app_.live_subs.at("quotes|{\"a\":\"SPX\",\"b\":1}");
  EXPECT_EQ(shared.holder_count, 2u);
  EXPECT_EQ(shared.holders.size(), 2u);
  EXPECT_TRUE(app_.live_subs.contains("quotes|quotes|{\"a\":\"SPX\",\"b\":1}"));

  plan();  // nothing changed: nothing sent
  EXPECT_EQ(sent_.size(), 1u);

  app_.windows[1].panes.erase(1);
  plan();  // one holder left: the subscription stays
  EXPECT_EQ(sent_.size(), 1u);
  app_.windows[1].panes.erase(2);
  own_.clear();
  plan();  // closings in key order
  EXPECT_EQ(sent_.back(), (std::vector<std::string>{"-q2", "-s1"}));
}

TEST_F(LiveFeedsTest, AReplacedRequestClosesFirstAndTakesTheNextNumber) {
  app_.notice_accepted = false;  // the tape and day feeds stay out of these passes
  pane(1, kFlowTool, "flow~{\"sym\":\"SPX\"}~live:flow");
  own_.push_back(WantedFeed{"market#strip", LiveFeedRequest{"market:prices", 0, "market", ""}});
  plan();
  EXPECT_EQ(sent_, (Sent{{"+s1 flow {\"sym\":\"SPX\"}", "+m2 market "}}));
  app_.windows[1].panes[1].params["feeds"] = "flow~{\"sym\":\"NDX\"}~live:flow";
  plan();
  EXPECT_EQ(sent_.back(), (std::vector<std::string>{"-s1", "+s3 flow {\"sym\":\"NDX\"}"}));
  EXPECT_EQ(app_.live_sub_counter, 3u);
}

TEST_F(LiveFeedsTest, FramesFollowTheAnswerAndAStaleMergeIsDropped) {
  pane(1, kFlowTool, "flow~{}~live:flow");
  plan();
  answer("options-flow", "live:flow", {"base"});
  Task t = frames("s1", {"f1", "f2"});
  ASSERT_EQ(t.items.size(), 1u);
  EXPECT_TRUE(app_.live_backlog.at(ReadKey{"options-flow", "live:flow"}).busy);
  Message done = run_job(t);
  // A frame arriving meanwhile waits: no second job for a busy key.
  EXPECT_TRUE(frames("s1", {"f3"}).empty());
  Task next = app_update(app_, services_, std::move(done));
  const auto* model = app_.response_cache.at(ReadKey{"options-flow", "live:flow"}).model->get<std::vector<std::string>>();
  EXPECT_EQ(*model, (std::vector<std::string>{"base", "f1", "f2"}));
  ASSERT_EQ(next.items.size(), 1u);  // f3 applied next

  // A new answer lands while f3 is applied: that merge is dropped, and the
  // recent frames are applied again on top of the new answer.
  Message stale = run_job(next);
  answer("options-flow", "live:flow", {"fresh"});
  Task again = app_update(app_, services_, std::move(stale));
  model = app_.response_cache.at(ReadKey{"options-flow", "live:flow"}).model->get<std::vector<std::string>>();
  EXPECT_EQ(*model, (std::vector<std::string>{"fresh"}));
  ASSERT_EQ(again.items.size(), 1u);
  app_update(app_, services_, run_job(again));
  model = app_.response_cache.at(ReadKey{"options-flow", "live:flow"}).model->get<std::vector<std::string>>();
  EXPECT_EQ(*model, (std::vector<std::string>{"fresh", "f1", "f2", "f3"}));
}

TEST_F(LiveFeedsTest, BacklogCapsAndUnknownIds) {
  pane(1, kFlowTool, "flow~{}~live:flow");
  pane(2, kTapeTool, "tape~{\"symbols\":[\"SPX\"]}~live:tape");
  plan();
  answer("options-flow", "live:flow", {"base"});
  Task busy = frames("s1", {"first"});  // the job runs and is never answered
  ASSERT_EQ(busy.items.size(), 1u);
  std::vector<std::string> many;
  for (int i = 0; i < 25'000; ++i) many.push_back(std::to_string(i));
  frames("s1", many);
  const FrameBacklog& b = app_.live_backlog.at(ReadKey{"options-flow", "live:flow"});
  ASSERT_EQ(b.pending_frames.size(), 20'000u);
  EXPECT_EQ(b.pending_frames.front()->row->as_string(), "5000");
  EXPECT_EQ(b.pending_frames.back()->row->as_string(), "24999");
  EXPECT_EQ(b.recent_frames.size(), 300u);

  frames("s2", many);  // a tape stream keeps 300 pending
  EXPECT_EQ(app_.live_backlog.at(ReadKey{"tape-watch", "live:tape"}).pending_frames.size(), 300u);

  EXPECT_TRUE(frames("s99", {"x"}).empty());  // an id no longer held
  EXPECT_FALSE(app_.live_backlog.contains(ReadKey{"s99", ""}));
  EXPECT_EQ(app_.live_status.last_print_age_ms, 0u);

  // Recent frames older than 90 s go (exactly 90 s stays).
  FrameBacklog& tape = app_.live_backlog.at(ReadKey{"tape-watch", "live:tape"});
  tape.recent_frames.resize(2);
  tape.recent_frames[0].at = app_now() - 90'001;
  tape.recent_frames[1].at = app_now() - 90'000;
  trim_frame_backlog(tape, app_now());
  EXPECT_EQ(tape.recent_frames.size(), 1u);

  // A closed pane's backlog goes at the next pass.
  app_.windows[1].panes.erase(2);
  plan();
  EXPECT_FALSE(app_.live_backlog.contains(ReadKey{"tape-watch", "live:tape"}));
}

TEST_F(LiveFeedsTest, WildcardTapeBelowTheGatewayFloorGetsNoFrames) {
  pane(1, kTapeTool, "tape~{\"min_premium\":10000}~live:wild;tape~{\"min_premium\":60000}~live:big");
  plan();
  LiveEvent hello;
  hello.kind = LiveEvent::Kind::hello;
  hello.subs = 100;
  hello.wildcard_min_premium = 50'000;
  app_update(app_, services_, msg::LiveEvent{hello});
  EXPECT_EQ(app_.live_state, 2);
  EXPECT_EQ(app_.live_limits.subs, 100u);
  frames("s1", {"a"});
  frames("s2", {"b"});
  EXPECT_FALSE(app_.live_backlog.contains(ReadKey{"tape-watch", "live:wild"}));
  EXPECT_TRUE(app_.live_backlog.contains(ReadKey{"tape-watch", "live:big"}));

  LiveEvent down;
  down.kind = LiveEvent::Kind::connection;
  down.state = 1;
  app_update(app_, services_, msg::LiveEvent{down});
  EXPECT_EQ(app_.live_state, 1);
  EXPECT_FALSE(app_.live_last_event.has_value());
}

}  // namespace
}  // namespace kova
