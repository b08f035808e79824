#pragma once
// Non-cryptographic hashes with fixed, documented outputs: values that may be
// stored or compared across runs and machines.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kova {

// SipHash-1-3 (one compression round, three finalisation rounds) of `bytes`
// under the 128-bit key (k0, k1), 64-bit output. Keyed: use it where an
// outsider choosing the input must not be able to force collisions.
std::uint64_t siphash13(std::string_view bytes, std::uint64_t k0, std::uint64_t k1);

// The same with the key given as 16 bytes (k0 = the first eight read as a
// little-endian number, k1 = the last eight).
std::uint64_t siphash13(std::string_view bytes, const std::array<std::uint8_t, 16>& key);

// SipHash-1-3 fed in pieces: the result of writing several pieces equals that
// of siphash13 over their concatenation. Numbers are fed as fixed-width
// little-endian bytes, as a streaming hasher of fixed-layout records expects.
class SipHasher13 {
 public:
  SipHasher13(std::uint64_t k0 = 0, std::uint64_t k1 = 0);

  void write(std::string_view bytes);
  void write_u8(std::uint8_t v);
  void write_u64(std::uint64_t v);  // 8 bytes, little-endian
  void write_f64_bits(double v);    // the double's bit pattern as write_u64

  // The hash of everything written; the hasher may be fed further afterwards.
  std::uint64_t finish() const;

 private:
  std::uint64_t v0_, v1_, v2_, v3_;
  std::uint64_t tail_ = 0;      // pending bytes, little-endian
  std::size_t tail_count_ = 0;  // 0..7
  std::uint64_t length_ = 0;    // bytes written in all
};

// The 64-bit finaliser of SplitMix64: spreads every input bit over the whole
// output. For table slots and fingerprints of values already well spread.
inline std::uint64_t mix64(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ULL;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBULL;
  x ^= x >> 31;
  return x;
}

// FNV-1a, 32-bit (offset basis 0x811c9dc5, prime 0x01000193).
std::uint32_t fnv1a32(std::string_view bytes);

// FNV-1a, 64-bit (offset basis 0xcbf29ce484222325, prime 0x100000001b3).
std::uint64_t fnv1a64(std::string_view bytes);

// Continues an FNV-1a-64 hash over more bytes: fnv1a64(a + b) equals
// fnv1a64_add(fnv1a64(a), b).
std::uint64_t fnv1a64_add(std::uint64_t hash, std::string_view bytes);

}  // namespace kova
