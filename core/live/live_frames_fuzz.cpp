// Feeds arbitrary bytes to the binary frame kind, the pushed-document and
// chain-book readers and the live clock's text scan.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/live/live_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> frame(data, size);
  (void)kova::live::binary_frame_kind(frame);
  (void)kova::live::read_mpu1_frame(frame);
  std::string id;
  (void)kova::live::read_mcb1_frame(frame, &id);
  (void)kova::live::live_ms_in_text(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
