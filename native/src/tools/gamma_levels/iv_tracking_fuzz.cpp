// Feeds arbitrary texts to the IV-tracking answer reader of the Gamma Levels
// pane; a read set always has a finite price and finite profile rows.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <boost/json/value.hpp>

#include "core/json/json.h"
#include "native/src/tools/gamma_levels/gamma_levels.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto doc = kova::json::parse_strict(text);
  if (!doc) return 0;
  const auto levels = kova::tools::gamma_levels::parse_iv_tracking(*doc);
  if (!levels) return 0;
  if (!std::isfinite(levels->spot)) __builtin_trap();
  for (const auto& [strike, value] : levels->profile)
    if (!std::isfinite(strike) || !std::isfinite(value)) __builtin_trap();
  return 0;
}
