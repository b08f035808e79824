#include "core/feed/inflate.h"

#include "core/compress/raw_deflate.h"

namespace kova::feed {

FeedResult<void> inflate_raw(std::span<const uint8_t> in, size_t cap, size_t reserve_hint,
                             std::vector<uint8_t>& out) {
  if (!kova::inflate_raw_into(in, cap, InflateStop::truncate, reserve_hint, out))
    return feed_fail("deflate");
  return {};
}

std::vector<uint8_t> deflate_raw(std::span<const uint8_t> in, int level) {
  auto r = kova::deflate_raw(in, level);
  return r ? std::move(*r) : std::vector<uint8_t>{};
}

}  // namespace kova::feed
