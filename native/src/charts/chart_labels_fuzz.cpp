// Feeds arbitrary bytes through the chart label readers: the comma list of
// flow-tape symbols, and the signed contribution items of a JSON array.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <boost/json/value.hpp>

#include "core/json/json.h"
#include "native/src/charts/chart_labels.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)kova::charts::flow_tape_symbol_arg(text);
  (void)kova::charts::clean_label_text(text);
  auto doc = kova::json::parse_strict(text);
  if (!doc) return 0;
  (void)kova::charts::signed_contrib_items(*doc, true);
  (void)kova::charts::signed_contrib_items(*doc, false);
  return 0;
}
