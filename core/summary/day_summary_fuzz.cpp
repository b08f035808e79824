// Feeds arbitrary bytes to the day summary decoder, as a whole frame and as
// a body behind a fixed valid header (so the body's sections are reached).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/compress/raw_deflate.h"
#include "core/summary/day_summary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kova;
  (void)summary::decode_day_summary(std::span<const uint8_t>(data, size));
  static const std::string header =
      R"({"v":1,"day":"2026-03-09","head_n":1,"epoch":"e","raw_bytes":65536,)"
      R"("fields":["ask_size","bid_size","mid_size","ask_prem","bid_prem","mid_prem","prints"],)"
      R"("minute_fields":["call_ask_prem","call_bid_prem","put_ask_prem","put_bid_prem"]})";
  auto body = deflate_raw_fast(std::span<const uint8_t>(data, size));
  if (!body) return 0;
  std::vector<uint8_t> frame = {'M', 'D', 'Y', '1', 0, 0, static_cast<uint8_t>(header.size() >> 8),
                                static_cast<uint8_t>(header.size())};
  frame.insert(frame.end(), header.begin(), header.end());
  frame.insert(frame.end(), body->begin(), body->end());
  (void)summary::decode_day_summary(frame);
  return 0;
}
