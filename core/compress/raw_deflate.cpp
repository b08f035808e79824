#include "core/compress/raw_deflate.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace kova {

Result<std::vector<uint8_t>> deflate_raw_fast(std::span<const uint8_t> input) {
  return deflate_raw(input, 1);
}

Result<std::vector<uint8_t>> deflate_raw(std::span<const uint8_t> input, int level) {
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return fail("deflate");
  std::vector<uint8_t> out(deflateBound(&z, static_cast<uLong>(input.size())) + 16);
  z.next_in = const_cast<Bytef*>(input.data());
  z.avail_in = static_cast<uInt>(input.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  // deflateBound covers the whole input in one call; inputs here stay below 4 GiB.
  const int rc = deflate(&z, Z_FINISH);
  const size_t produced = out.size() - z.avail_out;
  deflateEnd(&z);
  if (rc != Z_STREAM_END) return fail("deflate");
  out.resize(produced);
  return out;
}

tl::expected<std::vector<uint8_t>, InflateError> inflate_raw(std::span<const uint8_t> input,
                                                             uint64_t cap, InflateStop stop,
                                                             uint64_t reserve) {
  std::vector<uint8_t> out;
  if (auto r = inflate_raw_into(input, cap, stop, reserve, out); !r) return tl::unexpected(r.error());
  return out;
}

tl::expected<void, InflateError> inflate_raw_into(std::span<const uint8_t> input, uint64_t cap,
                                                  InflateStop stop, uint64_t reserve,
                                                  std::vector<uint8_t>& out) {
  out.clear();
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) return tl::unexpected(InflateError{InflateError::corrupt});
  const uint64_t limit = stop == InflateStop::cap_reached ? cap + 1 : cap;
  out.reserve(static_cast<size_t>(std::max<uint64_t>(std::min({reserve, cap, limit}), 1)));
  const uint8_t* in = input.data();
  size_t in_left = input.size();
  bool ended = false;
  // zlib writes straight into the output's spare capacity, which doubles as
  // needed but never beyond the limit.
  while (out.size() < limit) {
    if (z.avail_in == 0 && in_left > 0) {
      const size_t take = std::min<size_t>(in_left, 1u << 30);
      z.next_in = const_cast<Bytef*>(in);
      z.avail_in = static_cast<uInt>(take);
      in += take;
      in_left -= take;
    }
    if (out.size() == out.capacity())
      out.reserve(static_cast<size_t>(std::min<uint64_t>(limit, uint64_t{out.capacity()} * 2)));
    const size_t old = out.size();
    const size_t room = static_cast<size_t>(
        std::min<uint64_t>({limit - old, out.capacity() - old, uint64_t{1} << 30}));
    out.resize(old + room);
    z.next_out = out.data() + old;
    z.avail_out = static_cast<uInt>(room);
    const int rc = inflate(&z, Z_NO_FLUSH);
    out.resize(old + room - z.avail_out);
    if (rc == Z_STREAM_END) {
      ended = true;
      break;
    }
    if (rc != Z_OK && rc != Z_BUF_ERROR) break;
    if (rc == Z_BUF_ERROR && z.avail_in == 0 && in_left == 0) break;  // input ran out
  }
  inflateEnd(&z);
  if (out.size() > cap) return tl::unexpected(InflateError{InflateError::too_large});
  if (ended) return {};
  if (out.size() == limit && stop == InflateStop::truncate) return {};
  return tl::unexpected(InflateError{InflateError::corrupt});
}

}  // namespace kova
