#include "core/live/feed_helpers.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <cmath>

namespace kova::live {
namespace {

boost::json::value J(const char* s) { return boost::json::parse(s); }

TEST(FeedHelpers, NumberTexts) {
  const std::pair<const char*, std::optional<int64_t>> ints[] = {
      {"+7", 7}, {"-0", 0}, {"-", std::nullopt}, {"", std::nullopt},
      {"9223372036854775807", INT64_MAX}, {"9223372036854775808", std::nullopt}, {" 7", std::nullopt}};
  for (auto [t, v] : ints) EXPECT_EQ(parse_i64_text(t), v) << t;
  EXPECT_EQ(parse_f64_or_none("1e3"), 1000.0);
  EXPECT_EQ(parse_f64_or_none("5."), 5.0);
  EXPECT_EQ(parse_f64_or_none(".5"), 0.5);
  EXPECT_TRUE(std::isinf(*parse_f64_or_none("-Infinity")));
  EXPECT_TRUE(std::isnan(*parse_f64_or_none("NaN")));
  for (const char* bad : {"1,5", ".", "0x10", "1e", " 1", "e5"}) EXPECT_FALSE(parse_f64_or_none(bad)) << bad;
}

TEST(FeedHelpers, StatusFieldMb) {
  EXPECT_EQ(status_field_mb("VmRSS:\t1 kB\nRssAnon:\t  2048 kB\n", "RssAnon:"), 2.0);
  EXPECT_EQ(status_field_mb("RssAnon:\n", "RssAnon:"), -1);
  EXPECT_EQ(status_field_mb("RssFile: x kB", "RssFile:"), -1);
  EXPECT_EQ(status_field_mb("", "RssAnon:"), -1);
}

TEST(FeedHelpers, GatewayMembers) {
  EXPECT_EQ(finite_nonneg_at(J(R"({"subs":0})"), "subs"), 0.0);
  EXPECT_FALSE(finite_nonneg_at(J(R"({"subs":-3})"), "subs"));
  EXPECT_EQ(finite_nonneg_at(J(R"({"subs":2000})"), "subs"), 2000.0);
  EXPECT_EQ(finite_nonneg_at(J(R"({"subs":-0.0})"), "subs"), 0.0);
  EXPECT_TRUE(has_print_age(J(R"({"last_print_age_ms":-5})")));
  EXPECT_FALSE(has_print_age(J(R"({"last_print_age_ms":"5"})")));

  live_connection_number() = 3;
  auto f = frame_facts_object(J(R"({"since":5,"x":1})").as_object());
  ASSERT_TRUE(f);
  EXPECT_EQ(*f, J(R"({"_frame":{"since":5,"conn":3}})"));
  EXPECT_FALSE(frame_facts_object(J(R"({"x":1})").as_object()));
  std::vector<std::shared_ptr<const boost::json::value>> list = {
      f, std::make_shared<const boost::json::value>(J("[1]"))};
  drop_frame_objects(list);
  EXPECT_EQ(list.size(), 1u);

  auto h = read_push_id_key(J(R"({"id":"a","key":"b","v":-1,"t":1.5})"));
  ASSERT_TRUE(h);
  EXPECT_EQ(h->id, "a");
  EXPECT_EQ(h->key, "b");
  EXPECT_EQ(h->v, 0u);
  EXPECT_EQ(h->t, 0);
  EXPECT_FALSE(read_push_id_key(J(R"({"id":"a"})")));
  EXPECT_EQ(read_checked_list(J(R"({"checked":[1,-2,3]})")), (std::vector<int64_t>{1, -2, 3}));
  EXPECT_TRUE(read_checked_list(J(R"({"checked":[1,2.5]})")).empty());

  std::unordered_map<std::string, int> docs;
  push_doc_entry(docs, "/api/x") = 4;
  EXPECT_EQ(push_doc_entry(docs, "/api/x"), 4);
}

TEST(FeedHelpers, RowExpiryDay) {
  const int64_t jan16 = 20'469;
  EXPECT_EQ(row_expiry_day(J(R"({"Expiry Date":" 2026-01-16 "})")), jan16);
  EXPECT_EQ(row_expiry_day(J(R"({"Expiry Date":"1/16/26"})")), jan16);
  EXPECT_FALSE(row_expiry_day(J(R"({"Expiry Date":"1/16"})")));
  EXPECT_FALSE(row_expiry_day(J(R"({"Expiry Date":"13/40/2026"})")));
  EXPECT_FALSE(row_expiry_day(J(R"({"Expiry Date":5})")));
}

}  // namespace
}  // namespace kova::live
