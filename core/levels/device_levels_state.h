#pragma once
// The device levels' record, behind one lock (one per terminal, held by the
// services' quote hub part and shared with the device levels): the recent
// futures roots, the levels requests waiting for the next planning pass,
// which roots the pass selected (and whose expiries documents it holds), the
// chain document counts per root and expiry set, and the group symbols whose
// futures prices the levels need. The levels code adds requests and group
// symbols; the quote hub takes them on each pass. Every operation takes the
// lock once, copies or updates, and releases it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/locked.h"

namespace kova {

// One levels request: a futures root and its expiry set ("0dte", "weekly"
// or "all").
struct DeviceLevelsRequest {
  std::string root;
  std::string expiries;
  friend bool operator==(const DeviceLevelsRequest&, const DeviceLevelsRequest&) = default;
};

inline constexpr size_t kRecentFuturesRoots = 16;
inline constexpr size_t kLevelGroupSymbols = 16;

struct DeviceLevelsState {
  std::vector<std::string> recent_futures_roots;  // most recent first
  std::vector<DeviceLevelsRequest> pending;
  std::vector<DeviceLevelsRequest> last_requests;
  std::vector<std::string> selected_roots;
  // Set by each pass: selected by root (each futures options book one live
  // key, so one book per key) rather than by chain documents.
  bool one_book = false;
  std::vector<std::string> expiries_roots;
  std::map<std::string, uint64_t, std::less<>> chain_counts;  // "root|set" -> documents
  // Group symbols: added to `pending_groups`, moved to `groups` by each pass.
  std::vector<std::string> pending_groups;
  std::vector<std::string> groups;
};

class DeviceLevelsStore : public Locked<DeviceLevelsState> {};

// The last pass's selection as the panes read it: whether the device is in
// one-book mode and the roots whose device levels are computed now.
struct DeviceLevelsSelection {
  bool one_book = false;
  std::vector<std::string> roots;
};

// "0dte" and "weekly" stay, any other text is "all".
std::string_view expiry_set_all_text(std::string_view set);
int expiry_set_rank(std::string_view set);

// Runs `fn` under the record's lock.
void with_device_levels(DeviceLevelsStore& store, const std::function<void(DeviceLevelsState&)>& fn);

// The levels' side: asks for a root's levels on the next pass; whether the
// last pass selected the root; asks for a symbol's futures group prices (no
// repeats, at most 16 waiting).
void want_device_levels(DeviceLevelsStore& store, std::string_view root, std::string_view expiries);
bool device_levels_wanted(DeviceLevelsStore& store, std::string_view root);
// One-book mode and the books computed now, under the record's lock alone.
DeviceLevelsSelection device_levels_selection(DeviceLevelsStore& store);
void want_level_group_symbol(DeviceLevelsStore& store, std::string_view symbol);

// The hub's side: the group symbols of this pass (the current list), after
// which the waiting list becomes the current one.
std::vector<std::string> take_level_group_symbols(DeviceLevelsStore& store);

}  // namespace kova
