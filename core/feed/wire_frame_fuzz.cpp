// Feeds arbitrary text to the JSON tape frame readers.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/feed/wire_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)kova::feed::read_wire_frame(text);
  (void)kova::feed::read_raw_row_text(text);
  (void)kova::feed::decode_json_tape_frame(text);
  return 0;
}
