#pragma once
// Cryptographic random bytes from the kernel (getrandom, blocking until the
// pool is initialised). Thread-safe.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/error.h"

namespace kova {

// Fills `out` completely, or fails with "no system random source" (nothing
// may then be used in place of the bytes).
Result<void> fill_random(std::span<std::byte> out);
Result<void> fill_random(std::span<uint8_t> out);

// `n` fresh random bytes.
Result<std::vector<uint8_t>> random_bytes(size_t n);

// Four random bytes as one number.
Result<uint32_t> random_u32();

}  // namespace kova
