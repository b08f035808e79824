// Feeds arbitrary bytes to the manifest reader and the day step built on it.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/replay/recorded_days.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  (void)kova::replay::recorded_day_from("2026-03-09", body);
  return 0;
}
