#include "core/live/push_update.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

namespace kova::live {
namespace {

TEST(PushUpdate, Kinds) {
  auto parse = [](std::string_view text) { return parse_push_update(boost::json::parse(text).as_object()); };
  const auto doc = parse(R"({"ch":"push","id":"p1","key":"k","v":4,"t":9,"rows":[{"a":1}]})");
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->kind, PushUpdate::Kind::document);
  EXPECT_EQ(doc->document->at("a").as_int64(), 1);
  EXPECT_EQ(doc->v, 4u);
  const auto err = parse(R"({"ch":"push","id":"p1","key":"k","error":"gone","status":4040,"same":true})");
  ASSERT_TRUE(err);
  EXPECT_EQ(err->kind, PushUpdate::Kind::error);  // an error wins over "same"
  EXPECT_EQ(err->status, 999);
  const auto same = parse(R"({"ch":"push","id":"p1","key":"k","same":true,"checked":[1,2]})");
  EXPECT_EQ(same->kind, PushUpdate::Kind::same);
  EXPECT_EQ(same->checked, (std::vector<int64_t>{1, 2}));
  for (const char* ignored : {R"({"ch":"push","key":"k","same":true})", R"({"ch":"push","id":"p1","rows":[{},{}]})",
                              R"({"ch":"push","id":"p1","rows":[1]})", R"({"ch":"tape","id":"p1","same":true})"})
    EXPECT_FALSE(parse(ignored)) << ignored;
}

}  // namespace
}  // namespace kova::live
