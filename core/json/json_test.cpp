#include "core/json/json.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using kova::json::format_double;
using kova::json::format_float32;
using kova::json::parse_strict;
using kova::json::write;
using kova::json::write_pretty;

std::string parse_error(std::string_view text, kova::json::Limits limits = {}) {
  auto r = parse_strict(text, limits);
  if (r) return "(parsed)";
  return r.error().text;
}

TEST(JsonParseStrict, RefusesWithShortTexts) {
  struct Case {
    std::string text;
    std::string error;
  };
  const std::vector<Case> cases = {
      {R"({"a":1,"a":2})", "repeated key \"a\" at byte 7"},
      {R"({"x":{"a":1,"b":{},"a":[]}})", "repeated key \"a\" at byte 19"},
      {R"({"a\u0062":1,"ab":2})", "repeated key \"ab\" at byte 13"},
      {"{} x", "text after the document at byte 3"},
      {"[1] [2]", "text after the document at byte 4"},
      {"", "unexpected end of input at byte 0"},
      {"  ", "unexpected end of input at byte 2"},
      {"[1,", "unexpected end of input at byte 3"},
      {R"({"a")", "unexpected end of input at byte 4"},
      {"[1,]", "unexpected character ']' at byte 3"},
      {"[1 2]", "expected ',' or ']' at byte 3"},
      {R"({"a" 1})", "expected ':' at byte 5"},
      {R"({a:1})", "expected a key at byte 1"},
      {R"({"a":1,})", "expected a key at byte 7"},
      {"tru", "unexpected end of input at byte 3"},
      {"trUe", "unexpected character 'U' at byte 2"},
      {"nul", "unexpected end of input at byte 3"},
      {"\xEF\xBB\xBF{}", "unexpected byte 0xef at byte 0"},
      {"01", "bad number at byte 0"},
      {"-", "unexpected end of input at byte 1"},
      {"-a", "bad number at byte 0"},
      {"1.", "unexpected end of input at byte 2"},
      {"1.e5", "bad number at byte 0"},
      {"1e", "unexpected end of input at byte 2"},
      {"+1", "unexpected character '+' at byte 0"},
      {".5", "unexpected character '.' at byte 0"},
      {"NaN", "unexpected character 'N' at byte 0"},
      {"1e400", "number out of range at byte 0"},
      {"[-1e999]", "number out of range at byte 1"},
      {"\"a\x01\"", "control character in a string at byte 2"},
      {"\"a\tb\"", "control character in a string at byte 2"},
      {R"("\x")", "bad escape at byte 1"},
      {R"("\u12G4")", "bad escape at byte 1"},
      {R"("\u12)", "unexpected end of input at byte 5"},
      {"\"abc", "unexpected end of input at byte 4"},
      // UTF-8: stray continuation, overlong, encoded surrogate, beyond U+10FFFF, cut sequence.
      {"\"\x80\"", "bad UTF-8 at byte 1"},
      {"\"\xC0\xAF\"", "bad UTF-8 at byte 1"},
      {"\"\xE0\x80\xAF\"", "bad UTF-8 at byte 1"},
      {"\"\xED\xA0\x80\"", "bad UTF-8 at byte 1"},
      {"\"\xF4\x90\x80\x80\"", "bad UTF-8 at byte 1"},
      {"\"\xF5\x80\x80\x80\"", "bad UTF-8 at byte 1"},
      {"\"ab\xE2\x82\"", "bad UTF-8 at byte 3"},
      {"{\"\xFF\":1}", "bad UTF-8 at byte 2"},
      // Bad UTF-8 after an escape takes the slow path and is caught there too.
      {"\"\\n\xC3\"", "bad UTF-8 at byte 3"},
      // Surrogate escapes must pair up.
      {R"("\uD800")", "lone surrogate escape at byte 1"},
      {R"("x\uDC00")", "lone surrogate escape at byte 2"},
      {R"("\uD800\u0041")", "lone surrogate escape at byte 1"},
      {R"("\uD800\n")", "lone surrogate escape at byte 1"},
      {R"("\uD83D\uD83D")", "lone surrogate escape at byte 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = parse_strict(c.text);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text, c.error);
    EXPECT_EQ(r.error().kind, kova::ErrorKind::parse);
  }
}

TEST(JsonParseStrict, LongRepeatedKeyIsCutInTheMessage) {
  const std::string key(100, 'k');
  const std::string text = "{\"" + key + "\":1,\"" + key + "\":2}";
  EXPECT_EQ(parse_error(text),
            "repeated key \"" + std::string(40, 'k') + "\xE2\x80\xA6\" at byte 106");
  // Keys with quotes are shown escaped.
  EXPECT_EQ(parse_error(R"({"a\"b":1,"a\"b":2})"), R"(repeated key "a\"b" at byte 10)");
}

TEST(JsonParseStrict, RepeatedKeysInLargeObjects) {
  // Past a few keys the reader switches to a hash set; both ways must agree.
  for (int n : {3, 15, 16, 17, 40, 2000}) {
    SCOPED_TRACE(n);
    std::string text = "{";
    for (int i = 0; i < n; ++i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    const std::string ok = text.substr(0, text.size() - 1) + "}";
    auto parsed = parse_strict(ok);
    ASSERT_TRUE(parsed) << parsed.error().text;
    EXPECT_EQ(parsed->as_object().size(), static_cast<std::size_t>(n));
    // The repeat is written with an escape, so it is decoded before the check.
    const std::string repeated = text + "\"k\\u0030\":0}";
    EXPECT_EQ(parse_error(repeated), "repeated key \"k0\" at byte " + std::to_string(text.size()));
    // Nested objects keep their own keys.
    EXPECT_TRUE(parse_strict("{\"a\":" + ok + ",\"k0\":{\"k0\":" + ok + "}}"));
  }
  // An escaped key kept while later keys reuse the decoding buffer.
  EXPECT_EQ(parse_error(R"({"\u0061":1,"\u0062":2,"a":3})"), "repeated key \"a\" at byte 23");
}

TEST(JsonParseStrict, DepthLimit) {
  auto nested = [](int n) { return std::string(n, '[') + std::string(n, ']'); };
  EXPECT_TRUE(parse_strict(nested(64)));
  EXPECT_EQ(parse_error(nested(65)), "nesting deeper than 64 at byte 64");
  EXPECT_EQ(parse_error(nested(3), {.max_depth = 2}), "nesting deeper than 2 at byte 2");
  EXPECT_EQ(parse_error(R"({"a":{"b":{}}})", {.max_depth = 2}), "nesting deeper than 2 at byte 10");
  EXPECT_TRUE(parse_strict(nested(128), {.max_depth = 128}));
  // Scalars do not count as a level.
  EXPECT_TRUE(parse_strict("1", {.max_depth = 0}));
  // A huge limit is capped, so hostile nesting cannot exhaust the stack.
  EXPECT_EQ(parse_error(nested(20000), {.max_depth = 1000000}),
            "nesting deeper than 1024 at byte 1024");
}

TEST(JsonParseStrict, SizeLimit) {
  auto r = parse_strict("[1,2,3]", {.max_bytes = 6});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text, "document larger than 6 bytes");
  EXPECT_EQ(r.error().kind, kova::ErrorKind::limit);
  EXPECT_TRUE(parse_strict("[1,2,3]", {.max_bytes = 7}));
}

TEST(JsonParseStrict, ReadsValues) {
  auto r = parse_strict(
      " \t\r\n{\"s\":\"a\\\"\\\\\\/"
      "\\b\\f\\n\\r\\t\\u00e9\\ud83d\\ude00\xD8\xB3\",\"t\":true,\"f\":false,"
      "\"n\":null,\"a\":[],\"o\":{},\"e\":\"\",\"z\":\"\\u0000\"} \n");
  ASSERT_TRUE(r) << r.error().text;
  const auto& o = r->as_object();
  EXPECT_EQ(o.at("s").as_string(), "a\"\\/\b\f\n\r\t\xC3\xA9\xF0\x9F\x98\x80\xD8\xB3");
  EXPECT_EQ(o.at("t"), true);
  EXPECT_EQ(o.at("f"), false);
  EXPECT_TRUE(o.at("n").is_null());
  EXPECT_TRUE(o.at("a").as_array().empty());
  EXPECT_TRUE(o.at("o").as_object().empty());
  EXPECT_EQ(o.at("e").as_string(), "");
  EXPECT_EQ(o.at("z").as_string().size(), 1u);
  // Members keep their insertion order.
  std::vector<std::string> keys;
  for (const auto& kv : o) keys.emplace_back(kv.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"s", "t", "f", "n", "a", "o", "e", "z"}));
}

TEST(JsonParseStrict, IntegerKinds) {
  struct Case {
    const char* text;
    boost::json::kind kind;
    boost::json::value value;
  };
  const std::vector<Case> cases = {
      {"0", boost::json::kind::int64, std::int64_t{0}},
      {"-0", boost::json::kind::int64, std::int64_t{0}},
      {"42", boost::json::kind::int64, std::int64_t{42}},
      {"-42", boost::json::kind::int64, std::int64_t{-42}},
      {"9223372036854775807", boost::json::kind::int64, std::numeric_limits<std::int64_t>::max()},
      {"-9223372036854775808", boost::json::kind::int64, std::numeric_limits<std::int64_t>::min()},
      {"9223372036854775808", boost::json::kind::uint64, std::uint64_t{9223372036854775808ull}},
      {"18446744073709551615", boost::json::kind::uint64,
       std::numeric_limits<std::uint64_t>::max()},
      {"18446744073709551616", boost::json::kind::double_, 18446744073709551616.0},
      {"-9223372036854775809", boost::json::kind::double_, -9223372036854775809.0},
      {"123456789012345678901234567890", boost::json::kind::double_, 1.2345678901234568e29},
      {"2.0", boost::json::kind::double_, 2.0},
      {"1e2", boost::json::kind::double_, 100.0},
      {"-0.0", boost::json::kind::double_, -0.0},
      {"1E-2", boost::json::kind::double_, 0.01},
      {"1e+2", boost::json::kind::double_, 100.0},
      {"1e-400", boost::json::kind::double_, 0.0},
      {"4.9e-324", boost::json::kind::double_, 4.9e-324},
      {"1.7976931348623157e308", boost::json::kind::double_, 1.7976931348623157e308},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = parse_strict(c.text);
    ASSERT_TRUE(r) << r.error().text;
    EXPECT_EQ(r->kind(), c.kind);
    EXPECT_EQ(*r, c.value);
  }
  auto neg_zero = parse_strict("-1e-400");
  ASSERT_TRUE(neg_zero);
  EXPECT_TRUE(std::signbit(neg_zero->as_double()));
}

TEST(JsonParseStrict, DoublesAreCorrectlyRounded) {
  // Full-precision texts of random doubles read back to the very same bits.
  std::mt19937_64 rng(7);
  for (int i = 0; i < 20000; ++i) {
    std::uint64_t bits = rng();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    if (!std::isfinite(d)) continue;
    char buf[64];
    auto end = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific, 16).ptr;
    auto r = parse_strict(std::string_view(buf, static_cast<std::size_t>(end - buf)));
    ASSERT_TRUE(r) << buf;
    double expected = 0;
    std::from_chars(buf, end, expected);
    ASSERT_EQ(r->as_double(), expected) << std::string(buf, end);
  }
  // A known case of inexact readers: halfway digits far past the 17th.
  auto r = parse_strict("2.2250738585072011e-308");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->as_double(), 2.2250738585072011e-308);
}

TEST(JsonParseStrict, MutatedDocumentsNeverBreakTheReader) {
  // Random byte edits of a document: every outcome is either a clear error or
  // a value that the writer and the reader carry through unchanged.
  const std::string seed =
      R"({"a":[1,-2.5e-3,true,null,"x\u00e9\ud83d\ude00"],"b":{"c":"\n\t","d":18446744073709551615},"é":"س"})";
  std::mt19937 rng(5);
  const std::string alphabet = "{}[]\":,\\u0123456789eE+-.tfnrulasx \x80\xC3\xA9\xED\xF0";
  int accepted = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string text = seed;
    const int edits = 1 + static_cast<int>(rng() % 3);
    for (int e = 0; e < edits; ++e) {
      const std::size_t at = rng() % (text.size() + 1);
      const char c = alphabet[rng() % alphabet.size()];
      switch (rng() % 3) {
        case 0:
          text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), c);
          break;
        case 1:
          if (at < text.size()) text.erase(at, 1);
          break;
        default:
          if (at < text.size()) text[at] = c;
          break;
      }
    }
    auto r = parse_strict(text);
    if (!r) {
      ASSERT_FALSE(r.error().text.empty());
      continue;
    }
    ++accepted;
    auto again = parse_strict(write(*r));
    ASSERT_TRUE(again) << text;
    ASSERT_EQ(*again, *r) << text;
  }
  EXPECT_GT(accepted, 100);
}

TEST(JsonFormatDouble, ShortestRoundTripForm) {
  struct Case {
    double value;
    const char* text;
  };
  const std::vector<Case> cases = {
      {2.0, "2.0"},
      {0.00001, "0.00001"},
      {1e16, "1e16"},
      {1.5e-7, "1.5e-7"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {1000.0, "1000.0"},
      {-2.5, "-2.5"},
      {0.1, "0.1"},
      {5812.5, "5812.5"},
      {0.1 + 0.2, "0.30000000000000004"},
      {9999999999999998.0, "9999999999999998.0"},
      {1.5e16, "1.5e16"},
      {9.99999e-6, "9.99999e-6"},
      {123456.789, "123456.789"},
      {1e100, "1e100"},
      {-1.25e-300, "-1.25e-300"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e308"},
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(format_double(c.value), c.text);
  }
}

TEST(JsonFormatDouble, ReadsBackExactly) {
  std::mt19937_64 rng(11);
  for (int i = 0; i < 20000; ++i) {
    std::uint64_t bits = rng();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    if (!std::isfinite(d)) continue;
    const std::string text = format_double(d);
    auto r = parse_strict(text);
    ASSERT_TRUE(r) << text;
    ASSERT_TRUE(r->is_double()) << text;
    ASSERT_EQ(r->as_double(), d) << text;
  }
}

TEST(JsonFormatFloat32, WrittenFromTheFloat) {
  struct Case {
    float value;
    const char* text;
  };
  const std::vector<Case> cases = {
      {0.58f, "0.58"},
      {1000.0f, "1000.0"},
      {0.1f, "0.1"},
      {-3.75f, "-3.75"},
      {1e16f, "1e16"},
      {1.5e-7f, "1.5e-7"},
      {0.0f, "0.0"},
      {16777216.0f, "16777216.0"},
      {std::numeric_limits<float>::infinity(), "null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(format_float32(c.value), c.text);
    // A float put into a document is written the same way.
    EXPECT_EQ(write(boost::json::value(kova::json::from_float32(c.value))), c.text);
  }
  EXPECT_EQ(kova::json::from_float32(0.58f), 0.58);
}

TEST(JsonFormatDoublePlain, NeverAnExponent) {
  struct Case {
    double value;
    const char* text;
  };
  const std::vector<Case> cases = {
      {5000.0, "5000"},
      {5002.5, "5002.5"},
      {12.5, "12.5"},
      {1e-7, "0.0000001"},
      {1e20, "100000000000000000000"},
      {-0.25, "-0.25"},
      {0.0, "0"},
      {123.456, "123.456"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(kova::json::format_double_plain(c.value), c.text);
  }
}

TEST(JsonWrite, CompactSortedAndExact) {
  boost::json::object o;
  o["b"] = 1;
  o["a"] = 2.0;
  o["\xC3\xA9"] = "x";  // above every ASCII key in byte order
  o["B"] = nullptr;
  o["aa"] =
      boost::json::array{std::numeric_limits<std::uint64_t>::max(), -7, 0.5, std::nan(""), true};
  o["n"] = boost::json::object{{"z", 1}, {"y", boost::json::object{{"d", 1}, {"c", 2}}}};
  const boost::json::value v = o;
  EXPECT_EQ(write(v), R"({"B":null,"a":2.0,"aa":[18446744073709551615,-7,0.5,null,true],"b":1,)"
                      R"("n":{"y":{"c":2,"d":1},"z":1},"é":"x"})");
  EXPECT_EQ(write(v, {.key_order = kova::json::KeyOrder::insertion}),
            R"({"b":1,"a":2.0,"é":"x","B":null,"aa":[18446744073709551615,-7,0.5,null,true],)"
            R"("n":{"z":1,"y":{"d":1,"c":2}}})");
}

TEST(JsonMembersInKeyOrder, ByteOrder) {
  const boost::json::object o{{"b", 1}, {"\xC3\xA9", 2}, {"B", 3}, {"a", 4}, {"", 5}};
  std::vector<std::string> keys;
  for (const auto* kv : kova::json::members_in_key_order(o)) keys.emplace_back(kv->key());
  EXPECT_EQ(keys, (std::vector<std::string>{"", "B", "a", "b", "\xC3\xA9"}));
}

TEST(JsonWrite, EscapesStrings) {
  const std::string raw = std::string("q\"b\\s/\b\f\n\r\t\x01\x1f\x7f", 14) + std::string(1, '\0') +
                          "\xD8\xB3\xF0\x9F\x98\x80";
  EXPECT_EQ(write(boost::json::value(raw)),
            "\"q\\\"b\\\\s/\\b\\f\\n\\r\\t\\u0001\\u001f\x7f\\u0000\xD8\xB3\xF0\x9F\x98\x80\"");
  // Escaped text reads back to the same bytes.
  auto back = parse_strict(write(boost::json::value(raw)));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->as_string(), raw);
}

TEST(JsonWrite, Pretty) {
  auto v = parse_strict(R"({"rules":[{"b":1,"a":[]},2],"v":1,"e":{}})");
  ASSERT_TRUE(v);
  EXPECT_EQ(write_pretty(*v),
            "{\n"
            "  \"e\": {},\n"
            "  \"rules\": [\n"
            "    {\n"
            "      \"a\": [],\n"
            "      \"b\": 1\n"
            "    },\n"
            "    2\n"
            "  ],\n"
            "  \"v\": 1\n"
            "}");
  EXPECT_EQ(write_pretty(boost::json::value(1.0)), "1.0");
  EXPECT_EQ(write_pretty(boost::json::array{}), "[]");
}

TEST(JsonWrite, RoundTripsThroughTheReader) {
  const std::string text =
      R"({"a":[1,-2,3.25,1e-7,18446744073709551615,"\u0001x"],"b":{"c":null,"d":true},"e":1e300})";
  auto v = parse_strict(text);
  ASSERT_TRUE(v);
  const std::string written = write(*v);
  EXPECT_EQ(
      written,
      R"({"a":[1,-2,3.25,1e-7,18446744073709551615,"\u0001x"],"b":{"c":null,"d":true},"e":1e300})");
  auto again = parse_strict(written);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *v);
}

}  // namespace
