#include "platform/random.h"

#include <sys/random.h>

#include <cerrno>

namespace kova {

Result<void> fill_random(std::span<std::byte> out) {
  size_t done = 0;
  while (done < out.size()) {
    // getrandom returns at most 32 MiB per call and may be interrupted.
    ssize_t n = ::getrandom(out.data() + done, out.size() - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("no system random source");
    }
    done += static_cast<size_t>(n);
  }
  return {};
}

Result<void> fill_random(std::span<uint8_t> out) { return fill_random(std::as_writable_bytes(out)); }

Result<std::vector<uint8_t>> random_bytes(size_t n) {
  std::vector<uint8_t> v(n);
  if (auto r = fill_random(std::span<uint8_t>(v)); !r) return tl::unexpected(r.error());
  return v;
}

Result<uint32_t> random_u32() {
  uint32_t v = 0;
  if (auto r = fill_random(std::as_writable_bytes(std::span<uint32_t>(&v, 1))); !r)
    return tl::unexpected(r.error());
  return v;
}

}  // namespace kova
