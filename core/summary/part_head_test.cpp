#include "core/summary/part_head.h"

#include <gtest/gtest.h>

#include <boost/json/value.hpp>

#include "core/json/json.h"

namespace kova::summary {
namespace {

TEST(PartHead, ReadsHeadsStrictly) {
  auto doc = json::parse_strict(
      R"([{"expiry":"2026-03-20","n":10,"z":7,"quoted":true,"checked_ms":5,"x":[1]},)"
      R"({"expiry":"2026-03-27","n":0,"z":0}])");
  auto heads = read_part_heads(*doc);
  ASSERT_TRUE(heads) << heads.error().text;
  ASSERT_EQ(heads->size(), 2u);
  EXPECT_EQ((*heads)[0], (PartHead{"2026-03-20", true, 5, 0, 10, 7}));
  EXPECT_EQ((*heads)[1].changed_ms, 0);
  for (const char* bad : {R"([{"n":1,"z":1}])", R"([{"expiry":"e","n":1.5,"z":1}])",
                          R"([{"expiry":"e","n":-1,"z":1}])", R"([{"expiry":"e","n":1,"z":1,"quoted":1}])",
                          R"([{"expiry":"e","n":1,"z":1,"checked_ms":null}])", R"([7])"}) {
    SCOPED_TRACE(bad);
    auto r = read_part_heads(*json::parse_strict(bad));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text, "a part head is not readable");
  }
  EXPECT_EQ(read_part_heads(*json::parse_strict("{}")).error().text, "the part heads are not a list");
}

}  // namespace
}  // namespace kova::summary
