#include "core/lab/json_numbers.h"

#include <gtest/gtest.h>

#include <boost/json/array.hpp>
#include <boost/json/value.hpp>

#include "core/json/json.h"

namespace kova::lab {
namespace {

std::vector<double> numbers_of(std::string_view text) {
  auto v = json::parse_strict(text);
  EXPECT_TRUE(v.has_value()) << text;
  return json_numbers_as_f64(v->as_array());
}

TEST(LabJsonNumbers, KeepsNumbersInOrderAndSkipsOtherKinds) {
  struct Case {
    const char* text;
    std::vector<double> want;
  };
  const Case cases[] = {
      {"[]", {}},
      {R"(["a", null, true, {}, []])", {}},
      {R"([1, "2", 2.5, null, -3, [4], {"x": 5}, false, 0])", {1.0, 2.5, -3.0, 0.0}},
      {"[18446744073709551615, -9223372036854775808, 1e300]",
       {18446744073709551615.0, -9223372036854775808.0, 1e300}},
      {"[-0.0]", {-0.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(numbers_of(c.text), c.want);
  }
}

TEST(LabJsonNumbers, TakesAnyRunOfValues) {
  boost::json::array a{1, "x", 2.5, 3u};
  std::span<const boost::json::value> tail(a.data() + 1, a.size() - 1);
  EXPECT_EQ(json_numbers_as_f64(tail), (std::vector<double>{2.5, 3.0}));
}

}  // namespace
}  // namespace kova::lab
