// Reads arbitrary bytes as a daily bars answer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <boost/json/parse.hpp>

#include "core/chart/etf_proxy.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  boost::system::error_code ec;
  const boost::json::value v = boost::json::parse(std::string_view(reinterpret_cast<const char*>(data), size), ec);
  if (ec) return 0;
  const std::vector<kova::chart::DailyClose> closes = kova::chart::parse_bars_answer(v);
  for (size_t i = 1; i < closes.size(); ++i)
    if (closes[i - 1].day >= closes[i].day || !(closes[i].close > 0)) std::abort();
  return 0;
}
