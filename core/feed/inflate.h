#pragma once
// Raw-deflate inflating for the gateway's compressed blocks and bodies.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/feed/byte_cursor.h"

namespace kova::feed {

inline constexpr size_t kMarketInflateCap = 67'108'864;   // 64 MiB
inline constexpr size_t kBlockInflateCap = 268'435'456;   // 256 MiB

// Inflates raw deflate data (no zlib or gzip wrapper) into `out` (replaced),
// streaming through a 32 KiB window of output at a time. The output stops at
// `cap` bytes: what would inflate beyond it is never produced or held. `out`
// is reserved to min(reserve_hint, cap) first. Error "deflate" for corrupt
// data or a stream that ends before its last block (unless the cap was
// reached first).
FeedResult<void> inflate_raw(std::span<const uint8_t> in, size_t cap, size_t reserve_hint,
                             std::vector<uint8_t>& out);

// Raw-deflates bytes (for the fake gateway, tests and benchmarks).
std::vector<uint8_t> deflate_raw(std::span<const uint8_t> in, int level = 6);

}  // namespace kova::feed
