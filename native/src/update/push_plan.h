#pragma once
// Which pushed documents the gateway is asked for on a planning pass: the
// pushable documents the panes read and the chain documents the device
// levels need, within one budget of 32, the levels of the underlyings the
// panes show and the member worked last first, and never a document the
// gateway refused, or turned away as busy less than 5 s ago. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/src/planner/read_planner.h"
#include "native/src/update/live_feeds.h"

namespace kova {

class DeviceLevels;
struct DeviceLevelsStore;

inline constexpr size_t kPushBudget = 32;
inline constexpr int64_t kPushBusyMs = 5'000;

// What the levels code answers for the plan.
struct PushPlanSources {
  // How many chain documents the levels of a root use for an expiry set while
  // its expiries document is held (empty: none, so no root claims documents).
  std::function<uint64_t(std::string_view root, std::string_view expiries)> expiry_doc_count;
  // The root of a "local:levels/" read (none: not a levels read; empty: no
  // read's expiries document is asked for).
  std::function<std::optional<std::string>(std::string_view path)> levels_path_root;
  // Whether a pushed document is held for the path (empty: the push store).
  std::function<bool(std::string_view path)> doc_held;
  // The device-levels record the levels requests wait in and the selection
  // is stored in (none: no levels requests).
  std::shared_ptr<DeviceLevelsStore> levels;
};

// The two levels hooks above over a device levels engine (the first keeps a
// copy of `levels`; none counts 0; the second is its paths' parser).
std::function<uint64_t(std::string_view root, std::string_view expiries)> device_levels_doc_count(
    std::shared_ptr<const DeviceLevels> levels);
std::optional<std::string> device_levels_path_root(std::string_view path);

// The futures roots of the levels documents the panes read ("/api/levels?"
// keys the gateway pushes, each read once): the "symbol" parameter's family
// root, repeats kept.
std::vector<std::string> pane_levels_roots(const std::vector<PlannedRead>& reads);

// The plan for this pass (holder "push"); `now_ms` is the monotonic instant
// the busy refusals are aged against. Takes the waiting levels requests and
// stores the selection in the device-levels record.
std::vector<WantedFeed> plan_push_subscriptions(const std::vector<PlannedRead>& reads,
                                                const std::vector<std::string>& levels_roots,
                                                const PushPlanSources& sources, int64_t now_ms);

}  // namespace kova
