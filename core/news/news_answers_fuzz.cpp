// Feeds arbitrary bytes through the JSON reader and every news answer reader.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <boost/json/value.hpp>

#include "core/json/json.h"
#include "core/news/climate_answer.h"
#include "core/news/news_dates.h"
#include "core/news/news_records.h"
#include "core/news/release_history.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)kova::news::parse_date_time_secs(text);
  (void)kova::news::parse_iso_date_days(text);
  auto doc = kova::json::parse_strict(text);
  if (!doc) return 0;
  (void)kova::news::read_news_feed(*doc);
  (void)kova::news::read_calendar_events(*doc);
  (void)kova::news::read_climate(*doc);
  (void)kova::news::read_earnings_calendar(*doc);
  (void)kova::news::read_release_history(*doc);
  return 0;
}
