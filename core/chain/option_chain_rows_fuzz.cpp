// Feeds arbitrary texts to the chain-row reader, the expiry display form and
// the day-number reader; every kept row has a positive strike and the
// expiries stay sorted and unique.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <boost/json/value.hpp>

#include "core/chain/option_chain_rows.h"
#include "core/json/json.h"
#include "core/text/expiry_text.h"
#include "core/time/gex_dates.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)kova::parse_iso_day_number(text);
  if (kova::expiry_display_text(text).size() > 10) __builtin_trap();
  const auto doc = kova::json::parse_strict(text);
  if (!doc) return 0;
  const kova::OptionChainModel chain = kova::read_chain_rows(*doc, 20000.5);
  for (const auto& row : chain.rows)
    if (!(row.strike > 0)) __builtin_trap();
  if (std::adjacent_find(chain.expiries.begin(), chain.expiries.end(), std::greater_equal<>()) != chain.expiries.end())
    __builtin_trap();
  (void)kova::chain_strike_totals(chain.rows, "all", "all");
  return 0;
}
