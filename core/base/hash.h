#pragma once
// Non-cryptographic hashes with fixed, documented outputs: values that may be
// stored or compared across runs and machines.

#include <array>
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

// FNV-1a, 64-bit (offset basis 0xcbf29ce484222325, prime 0x100000001b3).
std::uint64_t fnv1a64(std::string_view bytes);

// Continues an FNV-1a-64 hash over more bytes: fnv1a64(a + b) equals
// fnv1a64_add(fnv1a64(a), b).
std::uint64_t fnv1a64_add(std::uint64_t hash, std::string_view bytes);

}  // namespace kova
