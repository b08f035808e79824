#include "core/base/hash.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

// A slow, literal SipHash-c-d: the message is padded into a byte vector first,
// with the length byte last, and rounds are counted at run time.
std::uint64_t reference_siphash(int c, int d, std::uint64_t k0, std::uint64_t k1,
                                const std::string& msg) {
  std::uint64_t v0 = k0 ^ 0x736f6d6570736575ULL, v1 = k1 ^ 0x646f72616e646f6dULL;
  std::uint64_t v2 = k0 ^ 0x6c7967656e657261ULL, v3 = k1 ^ 0x7465646279746573ULL;
  auto sipround = [&] {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  };
  std::vector<unsigned char> b(msg.begin(), msg.end());
  while (b.size() % 8 != 7) b.push_back(0);
  b.push_back(static_cast<unsigned char>(msg.size() & 0xFF));
  for (std::size_t i = 0; i < b.size(); i += 8) {
    std::uint64_t m = 0;
    for (int j = 0; j < 8; ++j) m |= static_cast<std::uint64_t>(b[i + j]) << (8 * j);
    v3 ^= m;
    for (int r = 0; r < c; ++r) sipround();
    v0 ^= m;
  }
  v2 ^= 0xFF;
  for (int r = 0; r < d; ++r) sipround();
  return v0 ^ v1 ^ v2 ^ v3;
}

std::string byte_run(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s.push_back(static_cast<char>(i));
  return s;
}

constexpr std::uint64_t kK0 = 0x0706050403020100ULL;  // key bytes 00..0f
constexpr std::uint64_t kK1 = 0x0f0e0d0c0b0a0908ULL;

TEST(SipHash13, ReferenceMatchesThePublishedSipHash24Vectors) {
  EXPECT_EQ(reference_siphash(2, 4, kK0, kK1, ""), 0x726fdb47dd0e0e31ULL);
  EXPECT_EQ(reference_siphash(2, 4, kK0, kK1, byte_run(15)), 0xa129ca6149be45e5ULL);
}

TEST(SipHash13, FixedVectors) {
  // Values from the reference above and from a third, independent implementation.
  struct Case {
    std::string msg;
    std::uint64_t k0, k1, hash;
  };
  const std::vector<Case> cases = {
      {"", kK0, kK1, 0xabac0158050fc4dcULL},
      {byte_run(15), kK0, kK1, 0xd320d86d2a519956ULL},
      {"hello world", kK0, kK1, 0xab492b52ffa74d7bULL},
      {byte_run(64), kK0, kK1, 0xf17997ec4b4a6065ULL},
      {"", 0, 0, 0xd1fba762150c532cULL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.msg.size());
    EXPECT_EQ(kova::siphash13(c.msg, c.k0, c.k1), c.hash);
    EXPECT_EQ(reference_siphash(1, 3, c.k0, c.k1, c.msg), c.hash);
  }
  std::array<std::uint8_t, 16> key{};
  for (int i = 0; i < 16; ++i) key[i] = static_cast<std::uint8_t>(i);
  EXPECT_EQ(kova::siphash13(byte_run(15), key), 0xd320d86d2a519956ULL);
}

TEST(SipHash13, AgreesWithTheReferenceOnEveryTailLength) {
  for (int n = 0; n <= 300; ++n) {
    const std::string msg = byte_run(n);
    ASSERT_EQ(kova::siphash13(msg, kK0, kK1), reference_siphash(1, 3, kK0, kK1, msg)) << n;
    ASSERT_EQ(kova::siphash13(msg, 0x0123456789abcdefULL, ~0ULL),
              reference_siphash(1, 3, 0x0123456789abcdefULL, ~0ULL, msg))
        << n;
  }
}

TEST(SipHash13, KeyAndEveryInputBitMatter) {
  const std::string msg = "SPXW 2026-03-20 C 5000";
  const std::uint64_t base = kova::siphash13(msg, kK0, kK1);
  EXPECT_NE(kova::siphash13(msg, kK0 ^ 1, kK1), base);
  EXPECT_NE(kova::siphash13(msg, kK0, kK1 ^ (1ULL << 63)), base);
  // Trailing zero bytes change the hash (the length is part of it).
  EXPECT_NE(kova::siphash13(std::string(3, '\0'), kK0, kK1),
            kova::siphash13(std::string(4, '\0'), kK0, kK1));
  std::set<std::uint64_t> seen{base};
  int flipped_bits = 0;
  for (std::size_t i = 0; i < msg.size() * 8; ++i) {
    std::string m = msg;
    m[i / 8] = static_cast<char>(m[i / 8] ^ (1 << (i % 8)));
    const std::uint64_t h = kova::siphash13(m, kK0, kK1);
    seen.insert(h);
    flipped_bits += std::popcount(h ^ base);
  }
  EXPECT_EQ(seen.size(), msg.size() * 8 + 1);
  const double mean = static_cast<double>(flipped_bits) / static_cast<double>(msg.size() * 8);
  EXPECT_GT(mean, 28.0);  // about half of the 64 output bits change per input bit
  EXPECT_LT(mean, 36.0);
}

TEST(SipHash13, StreamingEqualsOneShot) {
  const std::string msg = byte_run(100);
  for (std::size_t cut1 = 0; cut1 <= 20; ++cut1) {
    for (std::size_t cut2 = cut1; cut2 <= 40; cut2 += 3) {
      kova::SipHasher13 h(kK0, kK1);
      h.write(std::string_view(msg).substr(0, cut1));
      h.write(std::string_view(msg).substr(cut1, cut2 - cut1));
      h.write(std::string_view(msg).substr(cut2));
      ASSERT_EQ(h.finish(), kova::siphash13(msg, kK0, kK1)) << cut1 << " " << cut2;
    }
  }
  // Numbers and single bytes written at every offset within a block.
  for (std::size_t lead = 0; lead <= 17; ++lead) {
    kova::SipHasher13 h(kK0, kK1);
    h.write(std::string_view(msg).substr(0, lead));
    h.write_u64(0x1122334455667788ULL);
    h.write_u8(0xA5);
    h.write_u64(0x8877665544332211ULL);
    std::string flat = msg.substr(0, lead) + std::string("\x88\x77\x66\x55\x44\x33\x22\x11\xA5", 9) +
                       std::string("\x11\x22\x33\x44\x55\x66\x77\x88", 8);
    ASSERT_EQ(h.finish(), kova::siphash13(flat, kK0, kK1)) << lead;
  }
  // Numbers go in as little-endian bytes; finish() leaves the hasher usable.
  kova::SipHasher13 h;
  h.write("SPX");
  h.write_u8(0xFF);
  h.write_u64(0x0102030405060708ULL);
  h.write_f64_bits(1.0);
  const std::string same = std::string("SPX\xFF", 4) +
                           std::string("\x08\x07\x06\x05\x04\x03\x02\x01", 8) +
                           std::string("\0\0\0\0\0\0\xF0\x3F", 8);
  EXPECT_EQ(h.finish(), kova::siphash13(same, 0, 0));
  EXPECT_EQ(h.finish(), kova::siphash13(same, 0, 0));
  h.write("x");
  EXPECT_EQ(h.finish(), kova::siphash13(same + "x", 0, 0));
}

TEST(Fnv1a32, PublishedVectors) {
  EXPECT_EQ(kova::fnv1a32(""), 0x811c9dc5U);
  EXPECT_EQ(kova::fnv1a32("a"), 0xe40c292cU);
  EXPECT_EQ(kova::fnv1a32("foobar"), 0xbf9cf968U);
}

TEST(Fnv1a64, PublishedVectors) {
  struct Case {
    std::string msg;
    std::uint64_t hash;
  };
  const std::vector<Case> cases = {
      {"", 0xcbf29ce484222325ULL},
      {"a", 0xaf63dc4c8601ec8cULL},
      {"foobar", 0x85944171f73967e8ULL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.msg);
    EXPECT_EQ(kova::fnv1a64(c.msg), c.hash);
  }
  EXPECT_EQ(kova::fnv1a64_add(kova::fnv1a64("foo"), "bar"), kova::fnv1a64("foobar"));
}

}  // namespace
