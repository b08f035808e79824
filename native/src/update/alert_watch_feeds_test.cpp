#include "native/src/update/alert_watch_feeds.h"

#include <gtest/gtest.h>

namespace kova {
namespace {

// The whole-market group asks its feed but joins no tape request; a ticker
// group does both.
TEST(AlertWatchFeeds, GroupsToWatchesAndFeeds) {
  const std::vector<alerts::WatchGroup> groups{{{}, 25'000, 500}, {{"SPY", "QQQ"}, 0, 500}};
  const std::vector<AlertWatch> watches = alert_watches_of(groups);
  ASSERT_EQ(watches.size(), 1u);
  EXPECT_EQ(watches[0].symbols, (std::vector<std::string>{"SPY", "QQQ"}));
  EXPECT_EQ(watches[0].min_premium, 0);
  const std::vector<LiveFeedRequest> feeds = alert_feeds_of(groups);
  ASSERT_EQ(feeds.size(), 2u);
  EXPECT_EQ(feeds[0], (LiveFeedRequest{"local:alerts", 5, "tape", R"({"last":0,"rate":500,"min_premium":2.5E4})"}));
  EXPECT_EQ(feeds[1].args_json, R"({"last":0,"rate":500,"symbols":["SPY","QQQ"]})");
}

}  // namespace
}  // namespace kova
