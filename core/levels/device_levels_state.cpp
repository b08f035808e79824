#include "core/levels/device_levels_state.h"

#include <algorithm>

namespace kova {

std::string_view expiry_set_all_text(std::string_view set) {
  if (set == "0dte") return "0dte";
  if (set == "weekly") return "weekly";
  return "all";
}

int expiry_set_rank(std::string_view set) {
  const std::string_view s = expiry_set_all_text(set);
  return s == "0dte" ? 0 : s == "weekly" ? 1 : 2;
}

void with_device_levels(DeviceLevelsStore& store, const std::function<void(DeviceLevelsState&)>& fn) {
  store.with(fn);
}

void want_device_levels(DeviceLevelsStore& store, std::string_view root, std::string_view expiries) {
  store.with([&](DeviceLevelsState& s) {
    s.pending.push_back(DeviceLevelsRequest{std::string(root), std::string(expiries)});
  });
}

bool device_levels_wanted(DeviceLevelsStore& store, std::string_view root) {
  return store.with([&](const DeviceLevelsState& s) {
    return std::find(s.selected_roots.begin(), s.selected_roots.end(), root) != s.selected_roots.end();
  });
}

DeviceLevelsSelection device_levels_selection(DeviceLevelsStore& store) {
  return store.with([](const DeviceLevelsState& s) { return DeviceLevelsSelection{s.one_book, s.selected_roots}; });
}

void want_level_group_symbol(DeviceLevelsStore& store, std::string_view symbol) {
  store.with([&](DeviceLevelsState& s) {
    if (s.pending_groups.size() >= kLevelGroupSymbols) return;
    if (std::find(s.pending_groups.begin(), s.pending_groups.end(), symbol) != s.pending_groups.end()) return;
    s.pending_groups.emplace_back(symbol);
  });
}

std::vector<std::string> take_level_group_symbols(DeviceLevelsStore& store) {
  return store.with([](DeviceLevelsState& s) {
    std::vector<std::string> current = std::move(s.groups);
    s.groups = std::move(s.pending_groups);
    s.pending_groups.clear();
    return current;
  });
}

}  // namespace kova
