// Feeds arbitrary bytes to the tape channel's frame decoder, twice over one
// dictionary so that the second frame sees what the first one placed.
#include <cstddef>
#include <cstdint>

#include "core/feed/tape_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kova::feed::TapeDictionary dict;
  (void)kova::feed::decode_tape_frame({data, size}, dict);
  (void)kova::feed::decode_tape_frame({data, size}, dict);
  return 0;
}
