// Feeds arbitrary texts to the New York minute reader of date-time stamps.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/time/ny_minute.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto m = kova::ny_minute_from_iso(text); m && (*m < 0 || *m >= 1440)) __builtin_trap();
  return 0;
}
