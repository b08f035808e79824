#include "core/feed/inflate.h"

#include <zlib.h>

#include <algorithm>

namespace kova::feed {

FeedResult<void> inflate_raw(std::span<const uint8_t> in, size_t cap, size_t reserve_hint,
                             std::vector<uint8_t>& out) {
  out.clear();
  out.reserve(std::min(reserve_hint, cap));
  z_stream zs{};
  if (inflateInit2(&zs, -15) != Z_OK) return feed_fail("deflate");
  // zlib counts input in 32-bit units: feed huge inputs in slices.
  size_t in_pos = 0;
  constexpr size_t kStep = 32 * 1024;
  int rc = Z_OK;
  while (out.size() < cap) {
    if (zs.avail_in == 0 && in_pos < in.size()) {
      const size_t take = std::min<size_t>(in.size() - in_pos, 1u << 30);
      zs.next_in = const_cast<Bytef*>(in.data() + in_pos);
      zs.avail_in = static_cast<uInt>(take);
      in_pos += take;
    }
    const size_t room = std::min(kStep, cap - out.size());
    const size_t old = out.size();
    out.resize(old + room);
    zs.next_out = out.data() + old;
    zs.avail_out = static_cast<uInt>(room);
    rc = inflate(&zs, Z_NO_FLUSH);
    out.resize(old + (room - zs.avail_out));
    if (rc == Z_STREAM_END) break;
    if (rc == Z_BUF_ERROR && zs.avail_in == 0 && in_pos >= in.size()) break;  // input ran out
    if (rc != Z_OK && rc != Z_BUF_ERROR) {
      inflateEnd(&zs);
      return feed_fail("deflate");
    }
    if (zs.avail_in == 0 && in_pos >= in.size() && zs.avail_out != 0) break;  // needs more input
  }
  inflateEnd(&zs);
  if (rc != Z_STREAM_END && out.size() < cap) return feed_fail("deflate");
  return {};
}

std::vector<uint8_t> deflate_raw(std::span<const uint8_t> in, int level) {
  z_stream zs{};
  deflateInit2(&zs, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  std::vector<uint8_t> out(deflateBound(&zs, static_cast<uLong>(in.size())) + 16);
  zs.next_in = const_cast<Bytef*>(in.data());
  zs.avail_in = static_cast<uInt>(in.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

}  // namespace kova::feed
