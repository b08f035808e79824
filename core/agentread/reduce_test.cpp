#include "core/agentread/reduce.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <fmt/format.h>

namespace kova::agentread {
namespace {

boost::json::array agent_number_list(size_t n) {
  boost::json::array a;
  for (size_t i = 0; i < n; ++i) a.push_back(static_cast<int64_t>(i));
  return a;
}

TEST(AgentReduce, ListsAreCutAtSixtyWithATail) {
  const auto cut = reduce_json_for_agent(agent_number_list(61), false).as_array();
  ASSERT_EQ(cut.size(), 61u);
  EXPECT_EQ(cut[59], 59);
  EXPECT_EQ(cut[60], "\u2026 1 more left out");
  EXPECT_EQ(reduce_json_for_agent(agent_number_list(60), false).as_array().size(), 60u);
  const auto many = reduce_json_for_agent(agent_number_list(500), false).as_array();
  EXPECT_EQ(many.back(), "\u2026 440 more left out");
}

TEST(AgentReduce, StringsKeepTheirFirst120Characters) {
  EXPECT_EQ(reduce_json_for_agent(boost::json::value(std::string(200, 'a')), false).as_string().size(), 120u);
  std::string emoji;
  for (int i = 0; i < 130; ++i) emoji += "\xF0\x9F\x98\x80";  // U+1F600, four bytes
  const auto cut = reduce_json_for_agent(boost::json::value(emoji), false).as_string();
  EXPECT_EQ(cut.size(), 480u);  // 120 whole characters, no byte cut
  EXPECT_EQ(reduce_json_for_agent(boost::json::value("short"), false), "short");
}

TEST(AgentReduce, ContainersBelowDepthFiveBecomeCounts) {
  // depth 0..6: the object at depth 6 becomes its count.
  boost::json::value v = boost::json::parse(R"({"a":{"b":{"c":{"d":{"e":{"f":{"x":1,"y":2}}}}}}})");
  const auto r = reduce_json_for_agent(v, false);
  EXPECT_EQ(r.at("a").at("b").at("c").at("d").at("e").at("f"), "2 fields");
  boost::json::value l = boost::json::parse("[[[[[[[1,2,3]]]]]]]");
  EXPECT_EQ(reduce_json_for_agent(l, false).at(0).at(0).at(0).at(0).at(0).at(0), "3 items");
}

TEST(AgentReduce, KeysThatMayCarryCredentialsOrLinksAreDropped) {
  const auto r = reduce_json_for_agent(
      boost::json::parse(R"({"Token":"t","last_price":1.5,"session_high":2,"thumbnail_url":"u",
        "Authorization":"Bearer x","apiKey":"k","x_signature":"s","account_id":7,"JWT":"j",
        "private_key":"p","access_key_id":"a","user_credentials":"c","pathway":1,"unlinked":2})"),
      false);
  EXPECT_EQ(r, boost::json::parse(R"({"last_price":1.5})"));
}

TEST(AgentReduce, NewsPathsLoseTheirWording) {
  const auto doc = boost::json::parse(
      R"({"items":[{"title":"t","headline_ar":"h","text":"x","published_at":"2026-01-02","count":3}]})");
  const auto news = reduce_json_for_agent(doc, true);
  EXPECT_EQ(news, boost::json::parse(R"({"items":[{"count":3,"published_at":"2026-01-02"}]})"));
  EXPECT_EQ(reduce_json_for_agent(doc, false), doc);
  EXPECT_TRUE(is_news_path("/api/news/feed?lang=en"));
  EXPECT_TRUE(is_news_path("/api/vexil/statements"));
}

TEST(AgentReduce, ScrubbedMembersDoNotCountTowardSixty) {
  boost::json::object o;
  for (int i = 0; i < 70; ++i) o[fmt::format("k{:02}", i)] = i;
  for (int i = 0; i < 5; ++i) o[fmt::format("a_token{}", i)] = i;  // sorted first, all removed
  const auto r = reduce_json_for_agent(o, false).as_object();
  ASSERT_EQ(r.size(), 60u);
  EXPECT_TRUE(r.contains("k00"));
  EXPECT_TRUE(r.contains("k59"));
  EXPECT_FALSE(r.contains("k60"));
}

TEST(AgentReduce, PrintsPaths) {
  for (const char* p : {"/api/options-flow/flow?x=1", "/api/historical-trades", "/api/q?view=prints",
                        "/api/crypto-app/me", "/api/x/trades", "/api/legacy-zqf/contracts/1"})
    EXPECT_TRUE(is_prints_path(p)) << p;
  for (const char* p : {"/api/options-flow/summary", "/api/PRINTS", "/api/trade"})
    EXPECT_FALSE(is_prints_path(p)) << p;
}

TEST(AgentReduce, CacheDropsTheOldestPast96AndEmptiesOnANewRevision) {
  ReducedAnswerCache cache;
  for (int i = 0; i < 97; ++i) cache.put(fmt::format("/api/p{}", i), i, 1000 + i, 1);
  EXPECT_EQ(cache.size(), 97u);
  cache.put("/api/new", 1, 5000, 1);
  EXPECT_EQ(cache.size(), 97u);
  EXPECT_FALSE(cache.contains("/api/p0", 1));  // a lookup trims as well: p1 goes too
  EXPECT_EQ(cache.size(), 96u);
  EXPECT_TRUE(cache.contains("/api/p2", 1));
  EXPECT_EQ(*cache.find("/api/new", 1), 1);
  // The member changed: nothing of the former member is served.
  EXPECT_FALSE(cache.find("/api/new", 2));
  EXPECT_EQ(cache.size(), 0u);
  cache.keep("/api/news/feed", boost::json::parse(R"({"title":"x","n":1})"), 1, 2);
  EXPECT_EQ(*cache.find("/api/news/feed", 2), boost::json::parse(R"({"n":1})"));
}

}  // namespace
}  // namespace kova::agentread
