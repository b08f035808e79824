#include "native/src/update/device_levels_state.h"

#include <algorithm>
#include <mutex>

namespace kova {

void with_device_levels(DeviceLevelsStore& store, const std::function<void(DeviceLevelsState&)>& fn) {
  store.with(fn);
}

void want_device_levels(DeviceLevelsStore& store, std::string_view root, std::string_view expiries) {
  with_device_levels(store, [&](DeviceLevelsState& s) {
    s.pending.push_back(DeviceLevelsRequest{std::string(root), std::string(expiries)});
  });
}

bool device_levels_wanted(DeviceLevelsStore& store, std::string_view root) {
  bool found = false;
  with_device_levels(store, [&](DeviceLevelsState& s) {
    found = std::find(s.selected_roots.begin(), s.selected_roots.end(), root) != s.selected_roots.end();
  });
  return found;
}

DeviceLevelsSelection device_levels_selection(DeviceLevelsStore& store) {
  DeviceLevelsSelection out;
  with_device_levels(store, [&](DeviceLevelsState& s) {
    out.one_book = s.one_book;
    out.roots = s.selected_roots;
  });
  return out;
}

void want_level_group_symbol(DeviceLevelsStore& store, std::string_view symbol) {
  with_device_levels(store, [&](DeviceLevelsState& s) {
    if (s.pending_groups.size() >= kLevelGroupSymbols) return;
    if (std::find(s.pending_groups.begin(), s.pending_groups.end(), symbol) != s.pending_groups.end()) return;
    s.pending_groups.emplace_back(symbol);
  });
}

std::vector<std::string> take_level_group_symbols(DeviceLevelsStore& store) {
  std::vector<std::string> current;
  with_device_levels(store, [&](DeviceLevelsState& s) {
    current = std::move(s.groups);
    s.groups = std::move(s.pending_groups);
    s.pending_groups.clear();
  });
  return current;
}

}  // namespace kova
