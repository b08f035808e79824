#pragma once
// Device request paths ("core:<kind>?<arguments>") and the cheap revision
// stamp of the data each depends on, so device answers are computed again
// only when that data moved.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

namespace kova {

// The paths themselves are read by `local::parse_core_path`
// (core/local/core_path.h).

// "premium" 0, "contracts" 1, "prints" 2, "bought_premium" 3, "sold_premium" 4,
// "net_premium" 5, "largest_print" 6; anything else none.
std::optional<int> by_contract_order(std::string_view text);

// Where the stamps read their counters: the read services' part, filled by
// the live boot over the tape and the live stream. A missing function reads as
// "not running" / nothing.
struct LocalRevisionSources {
  // The revision counter of the running tape (the replay tape while a
  // recorded session plays); none when no tape runs.
  std::function<std::optional<uint64_t>()> tape_revision;
  // The revision counter of one ticker of that tape; none when it holds none.
  std::function<std::optional<uint64_t>(std::string_view symbol)> ticker_revision;
  // Quote updates the live stream has stored.
  std::function<uint64_t()> quote_updates;
  // The two numbers the chain store keeps for a canonical ticker, in the
  // store's order; none without an entry.
  std::function<std::optional<std::pair<uint64_t, uint64_t>>(std::string_view symbol)>
      chain_numbers;
  // Wall clock in whole seconds since 1970.
  std::function<int64_t()> now_secs;
};
uint64_t local_request_revision(const LocalRevisionSources& sources, std::string_view path);

}  // namespace kova
