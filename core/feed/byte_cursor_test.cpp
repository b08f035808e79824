#include "core/feed/byte_cursor.h"

#include <gtest/gtest.h>

#include "core/feed/feed_writer.h"

namespace kova::feed {
namespace {

std::vector<uint8_t> bytes(std::initializer_list<int> b) {
  std::vector<uint8_t> v;
  for (int x : b) v.push_back(static_cast<uint8_t>(x));
  return v;
}

TEST(Varint, VectorsAndErrors) {
  struct Case {
    std::vector<uint8_t> in;
    std::optional<uint64_t> value;
    const char* error;
    uint64_t pos_after;
  };
  const std::vector<Case> cases = {
      {{}, {}, "short", 0},
      {bytes({0x80}), {}, "short", 1},
      {bytes({0x80, 0x00}), 0, "", 2},
      {bytes({0xAC, 0x02}), 300, "", 2},
      {bytes({0xFF, 0x7F, 0x01}), 16383, "", 2},
      {bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}), UINT64_MAX, "", 10},
      {bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7E}), INT64_MAX, "", 10},
      {bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x80}), {}, "varint too long", 10},
      {bytes({0xFF, 0xFF, 0xFF}), {}, "short", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.in));
    ByteCursor cur(c.in);
    auto r = read_varint(cur);
    if (c.value) {
      ASSERT_TRUE(r);
      EXPECT_EQ(*r, *c.value);
    } else {
      ASSERT_FALSE(r);
      EXPECT_STREQ(r.error().text, c.error);
    }
    EXPECT_EQ(cur.pos, c.pos_after);
  }
}

// Values of every length, read where the input ends with them and where more
// bytes follow (the reader takes the second case a word at a time), including
// padded forms that spend more bytes than the value needs.
TEST(Varint, EveryLengthWithAndWithoutBytesBehind) {
  std::vector<std::pair<std::vector<uint8_t>, uint64_t>> cases;
  for (int k = 1; k <= 10; ++k) {
    for (uint64_t v : {k == 1 ? uint64_t{0} : uint64_t{1} << (7 * (k - 1)),
                       k == 10 ? UINT64_MAX : (uint64_t{1} << (7 * k)) - 1,
                       k == 10 ? uint64_t{0x8123456789abcdefull} : ((uint64_t{1} << (7 * k)) - 1) / 3}) {
      ByteWriter w;
      w.varint(v);
      ASSERT_EQ(w.bytes.size(), static_cast<size_t>(k)) << v;
      cases.emplace_back(w.bytes, v);
    }
  }
  cases.emplace_back(bytes({0x80, 0x80, 0x00}), 0);
  cases.emplace_back(bytes({0x81, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00}), 1);
  cases.emplace_back(bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0x01}), (uint64_t{1} << 56) | ((uint64_t{1} << 49) - 1));
  for (const auto& [in, value] : cases) {
    for (size_t behind : {0, 1, 9}) {
      SCOPED_TRACE(testing::PrintToString(in) + " behind " + std::to_string(behind));
      std::vector<uint8_t> data = in;
      data.insert(data.end(), behind, 0xFF);
      ByteCursor cur(data);
      auto r = read_varint(cur);
      ASSERT_TRUE(r);
      EXPECT_EQ(*r, value);
      EXPECT_EQ(cur.pos, in.size());
    }
  }
  // A value still open after eight bytes takes the byte-wise rules.
  for (size_t behind : {0, 4}) {
    std::vector<uint8_t> open(9, 0xFF);
    open.insert(open.end(), behind, 0xFF);
    ByteCursor cur(open);
    auto r = read_varint(cur);
    ASSERT_FALSE(r);
    EXPECT_STREQ(r.error().text, behind ? "varint too long" : "short");
  }
}

TEST(Varint, Zigzag) {
  const std::pair<uint64_t, int64_t> cases[] = {
      {0, 0}, {1, -1}, {2, 1}, {3, -2}, {4, 2}, {UINT64_MAX, INT64_MIN}, {UINT64_MAX - 1, INT64_MAX}};
  for (auto [u, s] : cases) {
    ByteWriter w;
    w.varint(u);
    ByteCursor c(w.bytes);
    EXPECT_EQ(*read_zigzag_varint(c), s) << u;
    ByteWriter back;
    back.zigzag(s);
    EXPECT_EQ(back.bytes, w.bytes);
  }
}

TEST(Varint, Texts) {
  {
    auto in = bytes({0x05, 'a', 'b'});
    ByteCursor c(in);
    auto r = read_varint_text(c);
    ASSERT_FALSE(r);
    EXPECT_STREQ(r.error().text, "short");
    EXPECT_EQ(c.pos, 1u);  // just behind the length
  }
  {
    auto in = bytes({0x02, 0xC3, 0x28});
    ByteCursor c(in);
    auto r = read_varint_text(c);
    ASSERT_FALSE(r);
    EXPECT_STREQ(r.error().text, "text");
    EXPECT_EQ(c.pos, 3u);
  }
  {
    auto in = bytes({0x00, 0x03, 0xE2, 0x82, 0xAC});
    ByteCursor c(in);
    EXPECT_EQ(*read_varint_text(c), "");
    EXPECT_EQ(*read_varint_text(c), "\xE2\x82\xAC");
  }
  // Overlong forms and surrogates are not UTF-8.
  EXPECT_FALSE(is_utf8("\xC0\xAF"));
  EXPECT_FALSE(is_utf8("\xED\xA0\x80"));
  EXPECT_FALSE(is_utf8("\xF4\x90\x80\x80"));
  EXPECT_TRUE(is_utf8("plain ascii text and \xF0\x9F\x98\x80"));
}

TEST(Bin1, HeaderFlagsAndErrors) {
  struct Case {
    uint8_t flags;
    uint8_t tri;
    bool new_gen;
    bool flag0;
  };
  for (Case c : {Case{0x02, 0, false, false}, Case{0x06, 1, false, false}, Case{0x04, 2, false, false},
                 Case{0x08, 2, true, false}, Case{0xF1, 2, false, true}}) {
    ByteWriter w;
    w.byte(0xB1);
    w.byte(c.flags);
    w.varint(7);
    w.varint(300);
    w.varint(2);
    w.text("c1");
    ByteCursor cur(w.bytes);
    auto r = read_bin1_record(cur);
    ASSERT_TRUE(r) << int(c.flags);
    EXPECT_EQ(r->tri_state, c.tri) << int(c.flags);
    EXPECT_EQ(r->new_generation, c.new_gen);
    EXPECT_EQ(r->flag0, c.flag0);
    EXPECT_EQ(r->generation, 7u);
    EXPECT_EQ(r->second, 300u);
    EXPECT_EQ(r->third, 2u);
    EXPECT_EQ(r->text, "c1");
    EXPECT_TRUE(cur.at_end());
  }
  const std::pair<std::vector<uint8_t>, const char*> bad[] = {
      {{}, "short"}, {bytes({0xB2, 0}), "not bin1"}, {bytes({0xB1}), "short"}, {bytes({0xB1, 0, 1, 1}), "short"}};
  for (const auto& [in, text] : bad) {
    ByteCursor cur(in);
    auto r = read_bin1_record(cur);
    ASSERT_FALSE(r);
    EXPECT_STREQ(r.error().text, text);
  }
}

TEST(Bin1, ScanParts) {
  auto frame = [](std::vector<std::vector<uint8_t>> parts, int extra_len = 0) {
    ByteWriter w;
    write_bin1_header(w, {});
    for (auto& p : parts) {
      w.varint(p.size() + extra_len);
      w.raw(p);
    }
    return w.bytes;
  };
  EXPECT_FALSE(bin1_scan_parts(frame({})));
  EXPECT_TRUE(bin1_scan_parts(frame({{}})));
  EXPECT_TRUE(bin1_scan_parts(frame({bytes({0x05, 1})})));
  EXPECT_FALSE(bin1_scan_parts(frame({bytes({0x03, 1}), bytes({0x01})})));
  EXPECT_TRUE(bin1_scan_parts(frame({bytes({0x03, 1})}, 1)));
  EXPECT_TRUE(bin1_scan_parts(bytes({0xB2, 0, 0, 0, 0, 0})));
}

}  // namespace
}  // namespace kova::feed
