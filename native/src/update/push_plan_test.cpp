#include "native/src/update/push_plan.h"

#include <gtest/gtest.h>

#include "native/src/planner/test_tool.h"
#include "native/src/push/push_store.h"
#include "core/levels/device_levels_state.h"

namespace kova {
namespace {

const TestTool kPushPlanTool{"levels-view", "levels", "Levels", true};

class PushPlanTest : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  static void reset() {
    with_push_store([](PushStore& s) {
      s.refused_keys.clear();
      s.busy_keys.clear();
      s.chain_refused = false;
      return 0;
    });
  }
  void read(std::string path) { reads_.push_back(PlannedRead{ToolRef{&kPushPlanTool}, std::move(path), 5}); }
  void news_docs(int n) {
    for (int i = 0; i < n; ++i) read("/api/news/feed?limit=" + std::to_string(i + 1));
  }
  std::vector<WantedFeed> plan(int64_t now = 100'000) {
    return plan_push_subscriptions(reads_, pane_levels_roots(reads_), src_, now);
  }
  std::vector<std::string> selected() {
    std::vector<std::string> out;
    with_device_levels(levels_, [&](DeviceLevelsState& s) { out = s.selected_roots; });
    return out;
  }
  std::vector<std::string> expiries_roots() {
    std::vector<std::string> out;
    with_device_levels(levels_, [&](DeviceLevelsState& s) { out = s.expiries_roots; });
    return out;
  }
  std::vector<PlannedRead> reads_;
  PushPlanSources src_{.levels = std::make_shared<DeviceLevelsStore>()};
  DeviceLevelsStore& levels_ = *src_.levels;
};

TEST_F(PushPlanTest, WithTheBudgetSpentOnlyRootsThePanesReadLevelsForAreSelected) {
  news_docs(32);
  read("/api/levels?symbol=SPX&mode=0dte");  // counted, and gives ES to the levels roots
  EXPECT_EQ(pane_levels_roots(reads_), (std::vector<std::string>{"ES"}));
  want_device_levels(levels_, "NQ", "all");
  want_device_levels(levels_, "ES", "0dte");
  want_device_levels(levels_, "ES", "all");  // the same root counts once
  const std::vector<WantedFeed> feeds = plan();
  EXPECT_EQ(selected(), (std::vector<std::string>{"ES"}));
  EXPECT_TRUE(device_levels_wanted(levels_, "ES"));
  EXPECT_FALSE(device_levels_wanted(levels_, "NQ"));
  // The 33rd eligible document is not asked for.
  ASSERT_EQ(feeds.size(), 32u);
  EXPECT_EQ(feeds.front().request.args_json, R"({"key":"/api/news/feed?limit=1"})");
  EXPECT_EQ(feeds.front().holder, "push");
  EXPECT_EQ(feeds.front().request.channel, "push");
  EXPECT_EQ(feeds.front().request.secs, 0u);
  // The requests were taken: the next pass selects nothing.
  plan();
  EXPECT_TRUE(selected().empty());
}

TEST_F(PushPlanTest, RecentRootsClaimTheBudgetFirst) {
  news_docs(31);  // budget 1
  with_device_levels(levels_, [](DeviceLevelsState& s) { s.recent_futures_roots = {"NQ"}; });
  want_device_levels(levels_, "ES", "all");
  want_device_levels(levels_, "NQ", "all");
  plan();
  EXPECT_EQ(selected(), (std::vector<std::string>{"NQ"}));
  // Selection by root is one-book mode, read with the books under one lock.
  const DeviceLevelsSelection sel = device_levels_selection(levels_);
  EXPECT_TRUE(sel.one_book);
  EXPECT_EQ(sel.roots, (std::vector<std::string>{"NQ"}));
}

TEST_F(PushPlanTest, AfterAChainRefusalRootsClaimTheirChainDocuments) {
  with_push_store([](PushStore& s) {
    s.chain_refused = true;
    return 0;
  });
  news_docs(27);  // budget 5
  src_.doc_held = [](std::string_view path) { return path == "/expiries?root=ES" || path == "/expiries?root=NQ"; };
  src_.expiry_doc_count = [](std::string_view root, std::string_view) -> uint64_t { return root == "ES" ? 4 : 1; };
  want_device_levels(levels_, "ES", "all");
  want_device_levels(levels_, "NQ", "all");
  want_device_levels(levels_, "RTY", "all");  // no expiries document yet: the fallback
  std::vector<WantedFeed> feeds = plan();
  EXPECT_EQ(selected(), (std::vector<std::string>{"ES"}));  // 5 >= 4 + 1: budget 0, NQ skipped
  EXPECT_EQ(expiries_roots(), (std::vector<std::string>{"ES"}));  // no budget left for the fallback
  EXPECT_FALSE(device_levels_selection(levels_).one_book) << "selection by chain documents";
  ASSERT_EQ(feeds.size(), 28u);
  EXPECT_EQ(feeds.back().request.topic, "/expiries?root=ES");
  EXPECT_EQ(feeds.back().request.args_json, R"({"key":"/expiries?root=ES","same_ms":2000})");

  // With budget left the fallback's expiries document is asked for.
  reads_.clear();
  news_docs(20);
  want_device_levels(levels_, "ES", "all");
  want_device_levels(levels_, "RTY", "all");
  feeds = plan();
  EXPECT_EQ(expiries_roots(), (std::vector<std::string>{"ES", "RTY"}));
  EXPECT_EQ(feeds.back().request.topic, "/expiries?root=RTY");
}

TEST_F(PushPlanTest, RefusedAndBusyDocumentsAreLeftOutAndChainBooksGetTheShortSameWindow) {
  read("push:/chainbook?root=SPX&max_dte=45");
  read("/api/levels?symbol=NDX");
  read("/api/news/feed?limit=5");
  read("/api/not-pushed");
  read("/api/news/feed?limit=5");  // taken once
  with_push_store([](PushStore& s) {
    s.refused_keys.insert("/api/levels?symbol=NDX");
    s.busy_keys["/api/news/feed?limit=5"] = 96'000;  // 4 s old at 100,000
    return 0;
  });
  std::vector<WantedFeed> feeds = plan();
  ASSERT_EQ(feeds.size(), 1u);
  EXPECT_EQ(feeds[0].request.topic, "push:/chainbook?root=SPX&max_dte=45");
  EXPECT_EQ(feeds[0].request.args_json, R"({"key":"/chainbook?root=SPX&max_dte=45","same_ms":1000})");
  feeds = plan(101'000);  // 5 s old: asked again
  ASSERT_EQ(feeds.size(), 2u);
  EXPECT_EQ(feeds[1].request.topic, "/api/news/feed?limit=5");
  EXPECT_TRUE(with_push_store([](PushStore& s) { return s.busy_keys.empty(); }));
}

}  // namespace
}  // namespace kova
