#pragma once
// Raw deflate streams (no zlib or gzip wrapper): the day vault's records, the
// day summary's body and the gateway's compressed blocks.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/error.h"

namespace kova {

// Deflates at `level` (0-9). Fails only when the codec does.
Result<std::vector<uint8_t>> deflate_raw(std::span<const uint8_t> input, int level);
// Deflates at the fastest level.
Result<std::vector<uint8_t>> deflate_raw_fast(std::span<const uint8_t> input);

enum class InflateStop {
  cap_reached,  // more than `cap` bytes would come out: an error
  truncate,     // keep the first `cap` bytes and read no further
};

struct InflateError {
  enum Kind { corrupt, too_large } kind = corrupt;
};

// Inflates a raw deflate stream with a 32 KiB window. The output never grows
// beyond `cap` bytes: with `cap_reached` one more byte is looked for and its
// presence is the error `too_large`; with `truncate` the output stops at
// `cap`. A stream that does not decode, or ends before its last block, is
// `corrupt`. `reserve` sizes the output buffer up front (at most `cap`).
tl::expected<std::vector<uint8_t>, InflateError> inflate_raw(std::span<const uint8_t> input,
                                                             uint64_t cap, InflateStop stop,
                                                             uint64_t reserve);
// The same into `out`, which is replaced but keeps its capacity, so a caller
// inflating block after block reuses one buffer. On an error `out` holds what
// came out before it.
tl::expected<void, InflateError> inflate_raw_into(std::span<const uint8_t> input, uint64_t cap,
                                                  InflateStop stop, uint64_t reserve,
                                                  std::vector<uint8_t>& out);

}  // namespace kova
