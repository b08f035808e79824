// Feeds arbitrary bytes to the market channel's frame decoder, twice over one
// stream table.
#include <cstddef>
#include <cstdint>

#include "core/feed/market_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kova::feed::Bin2Streams streams;
  (void)kova::feed::decode_bin2_market_frame({data, size}, streams, 20'000);
  (void)kova::feed::decode_bin2_market_frame({data, size}, streams, 20'000);
  return 0;
}
