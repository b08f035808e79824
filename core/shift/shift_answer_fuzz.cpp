// Feeds arbitrary texts to the gamma shift answer reader and its step readers.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <boost/json/value.hpp>

#include "core/json/json.h"
#include "core/shift/shift_answer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto doc = kova::json::parse_strict(text);
  if (!doc) return 0;
  const auto answer = kova::parse_gamma_shift_answer(*doc);
  if (answer)
    for (const auto& s : answer->history)
      for (const auto& p : s.points)
        if (!(p.x >= 0 && p.x <= 1) || p.time.size() != 5) __builtin_trap();
  return 0;
}
