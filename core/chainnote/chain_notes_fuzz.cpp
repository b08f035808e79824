// Feeds arbitrary answers to the chain summary reader and the leg keys.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <boost/json.hpp>

#include "core/chainnote/chain_notes.h"
#include "core/json/json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto doc = kova::json::parse_strict(text);
  if (!doc) return 0;
  const auto summary = kova::chainnote::parse_chain_rows(*doc);
  if (summary.min_price > summary.max_price) __builtin_trap();
  if (const auto* rows = doc->if_array()) {
    size_t at = 0;
    while (kova::chainnote::trading_call_leg_key(rows->data(), rows->size(), at)) {
    }
    if (at > rows->size()) __builtin_trap();
  }
  (void)kova::chainnote::chain_freshness_badge(kova::chainnote::chain_freshness_marks(summary, 0, std::nullopt), true);
  return 0;
}
