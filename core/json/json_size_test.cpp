#include "core/json/json.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

namespace {

using kova::json::compact_size;
using kova::json::Limits;
using kova::json::parse_strict;

TEST(JsonRepeatedKeys, KeepLastOptionKeepsTheLastValue) {
  Limits keep;
  keep.repeated_keys = Limits::RepeatedKeys::keep_last;
  auto doc = parse_strict(R"({"a":1,"b":{"x":1,"x":[2]},"a\u0062":3,"ab":4,"a":5})", keep);
  ASSERT_TRUE(doc);
  EXPECT_EQ(kova::json::write(*doc), R"({"a":5,"ab":4,"b":{"x":[2]}})");
  EXPECT_FALSE(parse_strict(R"({"a":1,"a":2})"));  // the default still refuses
}

TEST(JsonCompactSize, MatchesTheWriterAndStopsEarly) {
  const std::vector<std::string> docs = {
      "null", "true", "[]", "{}", "-12", "18446744073709551615", "0.1", "1e300",
      R"({"b":[1,2,{"c":"x\ny\u0001\"\\/"}],"a":"é€😀","":false})",
      R"([[[]],{"k":{}},-0.0,"tab\there"])"};
  for (const std::string& text : docs) {
    SCOPED_TRACE(text);
    auto v = parse_strict(text);
    ASSERT_TRUE(v);
    EXPECT_EQ(compact_size(*v), kova::json::write(*v).size());
  }
  boost::json::array big(1000, boost::json::value("abcdefgh"));
  const boost::json::value v(big);
  EXPECT_GT(compact_size(v, 100), 100u);
}

TEST(JsonCompactSize, DeepValuesAreSafe) {
  boost::json::value v = boost::json::array();
  boost::json::value* inner = &v;
  for (int i = 0; i < 10000; ++i) {
    inner->get_array().emplace_back(boost::json::array());
    inner = &inner->get_array().back();
  }
  EXPECT_EQ(compact_size(v), 20002u);
}

}  // namespace
