#pragma once
// Device levels over the push store: the pushed documents, their receive and
// refresh times, the chain-book refusal and the chain books' expiry lists
// come from the store; quotes, clocks and the switch from the caller.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "core/levels/device_levels.h"

namespace kova {

struct DeviceLevelsHooks {
  std::function<std::optional<DeviceQuote>(std::string_view symbol)> quote;
  std::function<int64_t()> now_ms;
  std::function<int64_t()> monotonic_ms;
  std::function<bool()> switch_on;
  std::function<bool()> replay_running;
  std::function<bool()> live_stream_recent;
  ChainStore* chains = nullptr;
};

// The sources of the device levels read from the process-wide push store.
DeviceLevelsSources push_device_levels_sources(DeviceLevelsHooks hooks);

// The expiry dates of the chain book held for a root; none while live
// subscriptions are off or no chain book of the root is held.
std::optional<std::vector<std::string>> live_sub_keys_for_symbol(std::string_view root);

// The refresh time of a held document or chain expiry while live
// subscriptions are on and the path is subscribed; none otherwise.
std::optional<int64_t> push_doc_refreshed_ms(std::string_view path);

}  // namespace kova
