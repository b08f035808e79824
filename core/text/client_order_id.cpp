#include "core/text/client_order_id.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>

namespace kova {

namespace client_order_id_detail {

bool fill_from_getrandom(std::span<uint8_t> out) {
  size_t got = 0;
  while (got < out.size()) {
    ssize_t n = getrandom(out.data() + got, out.size() - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    got += static_cast<size_t>(n);
  }
  return true;
}

bool fill_from_urandom(std::span<uint8_t> out) {
  int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  size_t got = 0;
  while (got < out.size()) {
    ssize_t n = ::read(fd, out.data() + got, out.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  return got == out.size();
}

}  // namespace client_order_id_detail

std::string client_order_id_from(RandomFill primary, RandomFill secondary, int64_t now_ns) {
  std::array<uint8_t, 12> bytes{};
  if (!(primary && primary(bytes)) && !(secondary && secondary(bytes))) {
    bytes.fill(0);
    auto ns = static_cast<uint64_t>(now_ns > 0 ? now_ns : 0);
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(ns >> (8 * i));
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id = "tm";
  for (uint8_t b : bytes) {
    id.push_back(kHex[b >> 4]);
    id.push_back(kHex[b & 0xF]);
  }
  return id;
}

std::string new_client_order_id() {
  int64_t now_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  return client_order_id_from(client_order_id_detail::fill_from_getrandom,
                              client_order_id_detail::fill_from_urandom, now_ns);
}

}  // namespace kova
