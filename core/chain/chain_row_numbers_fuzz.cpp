// Feeds arbitrary texts to the chain row number reader and the date readers.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <boost/json/value.hpp>

#include "core/chain/chain_row_numbers.h"
#include "core/json/json.h"
#include "core/time/gex_dates.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)kova::parse_chain_date(text);
  (void)kova::parse_iso_day_number(text);
  const auto doc = kova::json::parse_strict(text);
  if (!doc) return 0;
  if (const auto* list = doc->if_array()) {
    const auto rows = kova::parse_chain_row_keys(std::span(list->data(), list->size()));
    if (rows.size() != list->size()) __builtin_trap();
  } else {
    (void)kova::parse_chain_row(*doc);
  }
  return 0;
}
