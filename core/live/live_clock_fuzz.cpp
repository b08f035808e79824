#include <cstddef>
#include <cstdint>
#include <span>

#include "core/live/live_clock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)kova::live::bin1_newest_ms(std::span<const uint8_t>(data, size));
  return 0;
}
