// Feeds arbitrary bytes through the JSON reader and the followed-traders readers.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <boost/json/value.hpp>

#include "core/follow/follows.h"
#include "core/json/json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto doc = kova::json::parse_strict(text);
  if (!doc) return 0;
  (void)kova::follow::follows_trades_path(kova::follow::parse_follows(*doc));
  for (const kova::follow::FollowedTrade& t : kova::follow::parse_followed_trades(*doc))
    (void)kova::follow::copy_trade_to_ticket(t);
  return 0;
}
