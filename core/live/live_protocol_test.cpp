#include "core/live/live_protocol.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "core/feed/inflate.h"

namespace kova::live {
namespace {

std::vector<uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

std::vector<uint8_t> envelope(std::string_view magic, std::string_view header,
                              const std::vector<uint8_t>& body) {
  std::vector<uint8_t> f(magic.begin(), magic.end());
  const uint32_t n = static_cast<uint32_t>(header.size());
  for (int s = 24; s >= 0; s -= 8) f.push_back(static_cast<uint8_t>(n >> s));
  f.insert(f.end(), header.begin(), header.end());
  f.insert(f.end(), body.begin(), body.end());
  return f;
}

TEST(LiveProtocol, SubscribeBytes) {
  const boost::json::object params{{"symbols", boost::json::array{"SPY"}}, {"min_premium", 25000}};
  EXPECT_EQ(subscribe_message("c1", "tape", params, 41),
            R"({"ch":"tape","formats":["bin1","json"],"from_n":41,"id":"c1","min_premium":25000,"op":"sub","symbols":["SPY"]})");
  EXPECT_EQ(subscribe_message("c2", "market", {}, std::nullopt),
            R"({"ch":"market","formats":["bin2","json"],"id":"c2","op":"sub"})");
  // Only a core-feed id carries formats for other channels, and "from_n".
  EXPECT_EQ(subscribe_message("s3", "tape", {{"from_n", 5}}, 9), R"({"ch":"tape","id":"s3","op":"sub"})");
  EXPECT_EQ(unsubscribe_message("p4"), R"({"id":"p4","op":"unsub"})");
}

TEST(LiveProtocol, LimitsReplayAndLiveClock) {
  auto limits = [](std::string_view text) {
    const auto v = boost::json::parse(text);
    return read_limits(&v);
  };
  EXPECT_EQ(read_limits(nullptr), GatewayLimits{});
  EXPECT_EQ(limits(R"({"subs":0})").subs, 1u);
  EXPECT_EQ(limits(R"({"subs":5000})").subs, 1000u);
  EXPECT_EQ(limits(R"({"subs":-3})").subs, 1u);
  EXPECT_EQ(limits(R"({"subs":12,"wildcard_min_premium":0.005,"full_tape":true})"),
            (GatewayLimits{12, 0.005, true}));
  EXPECT_EQ(subs_room(40, 41), 0u);  // never wraps
  EXPECT_EQ(subs_room(40, 39), 1u);

  const auto replay = boost::json::parse(R"({"at":1767000000000,"speed":2.5})");
  EXPECT_EQ(read_replay_clock(&replay), (ReplayClock{1767000000000, 2.5}));
  const auto bad = boost::json::parse(R"({"at":1.5,"speed":1})");
  EXPECT_FALSE(read_replay_clock(&bad));

  EXPECT_FALSE(live_ms_in_text(R"({"id":"c1","live_ms":1500000000000})"));
  EXPECT_EQ(live_ms_in_text(R"({"id":"c1","live_ms":1500000000001,"rows":[]})"), 1500000000001);
  EXPECT_FALSE(live_ms_in_text(R"({"live_ms": 1700000000000})"));
  EXPECT_FALSE(live_ms_in_text(R"({"live_ms":99999999999999999999999})"));
}

TEST(LiveProtocol, BinaryKinds) {
  EXPECT_EQ(binary_frame_kind(bytes_of("\xB2xx")), BinaryKind::bin2);
  EXPECT_EQ(binary_frame_kind(bytes_of(std::string_view("MCB1\0\0\0\0", 8))), BinaryKind::mcb1);
  EXPECT_EQ(binary_frame_kind(bytes_of(std::string_view("MCB1\0\0\0", 7))), BinaryKind::bin1);  // 7 bytes
  EXPECT_EQ(binary_frame_kind(bytes_of("MDY1abcd")), BinaryKind::mdy1);
  EXPECT_EQ(binary_frame_kind({}), BinaryKind::bin1);
}

TEST(LiveProtocol, PushedDocumentFrames) {
  const auto doc = feed::deflate_raw(bytes_of(R"({"a":1})"));
  const auto ok = read_mpu1_frame(envelope("MPU1", R"({"id":"p1","key":"k","v":3,"t":9})", doc));
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->key, "k");
  EXPECT_EQ(ok->v, 3u);
  EXPECT_EQ(ok->document->at("a").as_int64(), 1);

  std::string header = R"({"id":"p1","key":"k"})";
  header.resize(4096, ' ');
  EXPECT_TRUE(read_mpu1_frame(envelope("MPU1", header, doc)));
  header.push_back(' ');
  EXPECT_EQ(read_mpu1_frame(envelope("MPU1", header, doc)).error().text, std::string_view("header"));

  struct Case {
    std::string header;
    std::vector<uint8_t> body;
    const char* error;
  } cases[] = {
      {R"({"key":"k"})", doc, "header"},
      {"not json", doc, "header"},
      {R"({"id":"p1","key":"k"})", bytes_of("\xff\xff"), "deflate"},
      {R"({"id":"p1","key":"k"})", feed::deflate_raw(bytes_of("[1]")), "body"},
      {R"({"id":"p1","key":"k"})",
       feed::deflate_raw(std::vector<uint8_t>(kMpu1BodyCap + 1, ' ')), "too large"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(read_mpu1_frame(envelope("MPU1", c.header, c.body)).error().text,
              std::string_view(c.error))
        << c.header;
  // Exactly 16 MiB inflates and is read.
  std::string big = R"({"a":1})";
  big.resize(kMpu1BodyCap, ' ');
  EXPECT_TRUE(read_mpu1_frame(envelope("MPU1", R"({"id":"p","key":"k"})", feed::deflate_raw(bytes_of(big)))));
}

TEST(LiveProtocol, ChainBookFrames) {
  const auto a = feed::deflate_raw(bytes_of("AAAA"));
  const auto b = feed::deflate_raw(bytes_of("BBBBBB"));
  std::vector<uint8_t> body = a;
  body.insert(body.end(), b.begin(), b.end());
  auto header = [&](int n_b, bool full, std::string extra = "") {
    return R"({"v":2,"id":"p9","key":"book/SPY","full":)" + std::string(full ? "true" : "false") +
           R"(,"list":["2026-01-16","2026-01-23"],"parts":[{"expiry":"2026-01-16","n":4,"z":)" +
           std::to_string(a.size()) + R"(},{"expiry":"2026-01-23","n":)" + std::to_string(n_b) +
           R"(,"z":)" + std::to_string(b.size()) + "}]" + extra + "}";
  };
  const auto ok = read_mcb1_frame(envelope("MCB1", header(6, true), body));
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->parts[1].bytes, bytes_of("BBBBBB"));

  std::string refused;
  for (int n : {5, 7}) {  // one part inflating to other than its "n" refuses the book
    EXPECT_EQ(read_mcb1_frame(envelope("MCB1", header(n, true), body), &refused).error().text,
              std::string_view("body"));
    EXPECT_EQ(refused, "p9");
  }
  auto trailing = body;
  trailing.push_back(0);
  EXPECT_FALSE(read_mcb1_frame(envelope("MCB1", header(6, true), trailing)));
  std::string long_header = header(6, true);
  long_header.resize(kMcb1HeaderCap, ' ');
  EXPECT_TRUE(read_mcb1_frame(envelope("MCB1", long_header, body)));
  long_header.push_back(' ');
  EXPECT_EQ(read_mcb1_frame(envelope("MCB1", long_header, body)).error().text, std::string_view("header"));
  // A full book must carry every listed expiry.
  const std::string one_part = R"({"v":1,"key":"k","full":true,"list":["2026-01-16","2026-01-23"],"parts":[{"expiry":"2026-01-16","n":4,"z":)" +
                               std::to_string(a.size()) + "}]}";
  EXPECT_EQ(read_mcb1_frame(envelope("MCB1", one_part, a)).error().text, std::string_view("parts"));
}

}  // namespace
}  // namespace kova::live

namespace kova::live {
namespace {

TEST(LiveProtocol, LightEnvelopeStopsAtChAndId) {
  struct Case {
    const char* text;
    std::optional<std::pair<std::string, std::string>> want;  // ch, id ("" = none)
  };
  const Case cases[] = {
      {R"({"ch":"tape","id":"c1","rows":[)", {{"tape", "c1"}}},  // the rest is never read
      {R"( { "head_n" : 5 , "x":{"ch":"no","a":[1,"}"]}, "id" : "c2" , "ch":"tape"})", {{"tape", "c2"}}},
      {R"({"ch":"status","feed":"up"})", {{"status", ""}}},
      {R"({"ch":"t\"x","id":"c1"})", std::nullopt},  // an escape: parsed whole by the caller
      {R"({"s":"a\"}","ch":"tape","id":"c1"})", {{"tape", "c1"}}},
      {R"([1])", std::nullopt},
      {R"({"ch":"tape")", std::nullopt},
      {R"({"ch")", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto e = scan_light_envelope(c.text);
    ASSERT_EQ(e.has_value(), c.want.has_value()) << c.text;
    if (!e) continue;
    EXPECT_EQ(e->ch, c.want->first) << c.text;
    EXPECT_EQ(e->id.value_or(""), c.want->second) << c.text;
  }
}

}  // namespace
}  // namespace kova::live
