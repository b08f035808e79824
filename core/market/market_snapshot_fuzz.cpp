// Feeds arbitrary JSON to the market-strip rows and the data envelope stamps.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include <boost/json/value.hpp>

#include "core/json/json.h"
#include "core/market/data_envelope.h"
#include "core/market/market_snapshot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto doc = kova::json::parse_strict(text);
  if (!doc) return 0;
  std::vector<boost::json::value> rows;
  if (const auto* list = doc->if_array()) rows.assign(list->begin(), list->end());
  (void)kova::market_snapshot_from_rows(rows, *doc);
  kova::parse_data_envelope("/api/zqf-flow/fuzz", *doc);
  (void)kova::envelope_stamp_get("/api/zqf-flow/fuzz");
  return 0;
}
