#include "core/base/hash.h"

#include <algorithm>
#include <cstring>

namespace kova {
namespace hash_detail {

inline std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

inline std::uint64_t load_le64(const unsigned char* p) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

struct SipState {
  std::uint64_t v0, v1, v2, v3;

  void round() {
    v0 += v1;
    v1 = rotl(v1, 13);
    v1 ^= v0;
    v0 = rotl(v0, 32);
    v2 += v3;
    v3 = rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = rotl(v1, 17);
    v1 ^= v2;
    v2 = rotl(v2, 32);
  }
};

constexpr std::uint64_t kInit0 = 0x736f6d6570736575ULL;
constexpr std::uint64_t kInit1 = 0x646f72616e646f6dULL;
constexpr std::uint64_t kInit2 = 0x6c7967656e657261ULL;
constexpr std::uint64_t kInit3 = 0x7465646279746573ULL;

template <int C, int D>
std::uint64_t siphash(std::string_view bytes, std::uint64_t k0, std::uint64_t k1) {
  SipState s{k0 ^ kInit0, k1 ^ kInit1, k0 ^ kInit2, k1 ^ kInit3};
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  const std::size_t whole = n & ~std::size_t{7};
  for (std::size_t i = 0; i < whole; i += 8) {
    const std::uint64_t m = load_le64(p + i);
    s.v3 ^= m;
    for (int r = 0; r < C; ++r) s.round();
    s.v0 ^= m;
  }
  std::uint64_t last = static_cast<std::uint64_t>(n & 0xFF) << 56;
  for (std::size_t i = whole; i < n; ++i)
    last |= static_cast<std::uint64_t>(p[i]) << (8 * (i - whole));
  s.v3 ^= last;
  for (int r = 0; r < C; ++r) s.round();
  s.v0 ^= last;
  s.v2 ^= 0xFF;
  for (int r = 0; r < D; ++r) s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

}  // namespace hash_detail

std::uint64_t siphash13(std::string_view bytes, std::uint64_t k0, std::uint64_t k1) {
  return hash_detail::siphash<1, 3>(bytes, k0, k1);
}

std::uint64_t siphash13(std::string_view bytes, const std::array<std::uint8_t, 16>& key) {
  return siphash13(bytes, hash_detail::load_le64(key.data()),
                   hash_detail::load_le64(key.data() + 8));
}

SipHasher13::SipHasher13(std::uint64_t k0, std::uint64_t k1)
    : v0_(k0 ^ hash_detail::kInit0),
      v1_(k1 ^ hash_detail::kInit1),
      v2_(k0 ^ hash_detail::kInit2),
      v3_(k1 ^ hash_detail::kInit3) {}

// Up to seven bytes as the low bytes of a little-endian word.
inline std::uint64_t sip_load_le_partial(const unsigned char* p, std::size_t n) {
  std::uint64_t v = 0;
  for (std::size_t i = n; i-- > 0;) v = (v << 8) | p[i];
  return v;
}

void SipHasher13::write(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t n = bytes.size();
  length_ += n;
  hash_detail::SipState s{v0_, v1_, v2_, v3_};
  auto compress = [&s](std::uint64_t m) {
    s.v3 ^= m;
    s.round();
    s.v0 ^= m;
  };
  // A pending partial block takes the first bytes, a word at a time.
  if (tail_count_ != 0) {
    const std::size_t take = std::min<std::size_t>(8 - tail_count_, n);
    tail_ |= sip_load_le_partial(p, take) << (8 * tail_count_);
    tail_count_ += take;
    p += take;
    n -= take;
    if (tail_count_ < 8) return;  // all taken; the state is unchanged
    compress(tail_);
    tail_ = 0;
    tail_count_ = 0;
  }
  for (; n >= 8; n -= 8, p += 8) compress(hash_detail::load_le64(p));
  if (n != 0) {
    tail_ = sip_load_le_partial(p, n);
    tail_count_ = n;
  }
  v0_ = s.v0;
  v1_ = s.v1;
  v2_ = s.v2;
  v3_ = s.v3;
}

// One block into a hasher's state (one compression round).
inline void sip_compress_block(std::uint64_t& v0, std::uint64_t& v1, std::uint64_t& v2, std::uint64_t& v3,
                               std::uint64_t m) {
  hash_detail::SipState s{v0, v1, v2, v3};
  s.v3 ^= m;
  s.round();
  s.v0 ^= m;
  v0 = s.v0;
  v1 = s.v1;
  v2 = s.v2;
  v3 = s.v3;
}

void SipHasher13::write_u8(std::uint8_t v) {
  length_ += 1;
  tail_ |= static_cast<std::uint64_t>(v) << (8 * tail_count_);
  if (++tail_count_ < 8) return;
  sip_compress_block(v0_, v1_, v2_, v3_, tail_);
  tail_ = 0;
  tail_count_ = 0;
}

void SipHasher13::write_u64(std::uint64_t v) {
  // The eight bytes complete the pending block; what is left over pends.
  length_ += 8;
  const unsigned shift = static_cast<unsigned>(8 * tail_count_);
  const std::uint64_t m = tail_count_ == 0 ? v : tail_ | (v << shift);
  sip_compress_block(v0_, v1_, v2_, v3_, m);
  tail_ = tail_count_ == 0 ? 0 : v >> (64 - shift);
}

void SipHasher13::write_f64_bits(double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  write_u64(bits);
}

std::uint64_t SipHasher13::finish() const {
  hash_detail::SipState s{v0_, v1_, v2_, v3_};
  const std::uint64_t last = tail_ | ((length_ & 0xFF) << 56);
  s.v3 ^= last;
  s.round();
  s.v0 ^= last;
  s.v2 ^= 0xFF;
  for (int r = 0; r < 3; ++r) s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

std::uint32_t fnv1a32(std::string_view bytes) {
  std::uint32_t hash = 0x811c9dc5U;
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x01000193U;
  }
  return hash;
}

std::uint64_t fnv1a64_add(std::uint64_t hash, std::string_view bytes) {
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

std::uint64_t fnv1a64(std::string_view bytes) { return fnv1a64_add(0xcbf29ce484222325ULL, bytes); }

}  // namespace kova
