// Feeds arbitrary bytes to the bin1 header reader and the part scan.
#include <cstddef>
#include <cstdint>

#include "core/feed/byte_cursor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kova::feed::ByteCursor c(data, size);
  auto r = kova::feed::read_bin1_record(c);
  if (r && c.pos > size) __builtin_trap();
  (void)kova::feed::bin1_scan_parts({data, size});
  kova::feed::ByteCursor v(data, size);
  while (kova::feed::read_varint(v)) {
  }
  return 0;
}
