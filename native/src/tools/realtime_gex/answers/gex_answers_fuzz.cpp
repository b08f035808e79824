// Feeds arbitrary bytes through the JSON reader and the GEX workspace's answer readers.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <boost/json/value.hpp>

#include "core/json/json.h"
#include "native/src/charts/gex_marks.h"
#include "native/src/tools/realtime_gex/answers/gex_answers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace g = kova::tools::realtime_gex;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)kova::charts::mark_time_text_ms(text);
  auto doc = kova::json::parse_strict(text);
  if (!doc) return 0;
  (void)g::collect_price_bars(*doc);
  (void)g::collect_largest_prints(*doc, true);
  (void)g::collect_largest_prints(*doc, false);
  (void)g::read_iv_tracker(*doc);
  (void)g::zip_iv_history(*doc);
  (void)g::read_iv_peaks(*doc);
  (void)g::read_net_drift(*doc);
  return 0;
}
