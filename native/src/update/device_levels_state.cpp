#include "native/src/update/device_levels_state.h"

#include <algorithm>
#include <mutex>

namespace kova {
namespace {

std::mutex& levels_state_mutex() {
  static std::mutex mu;
  return mu;
}

DeviceLevelsState& levels_state() {
  static DeviceLevelsState* s = new DeviceLevelsState();
  return *s;
}

}  // namespace

void with_device_levels(const std::function<void(DeviceLevelsState&)>& fn) {
  std::lock_guard lock(levels_state_mutex());
  fn(levels_state());
}

void want_device_levels(std::string_view root, std::string_view expiries) {
  with_device_levels([&](DeviceLevelsState& s) {
    s.pending.push_back(DeviceLevelsRequest{std::string(root), std::string(expiries)});
  });
}

bool device_levels_wanted(std::string_view root) {
  bool found = false;
  with_device_levels([&](DeviceLevelsState& s) {
    found = std::find(s.selected_roots.begin(), s.selected_roots.end(), root) != s.selected_roots.end();
  });
  return found;
}

void want_level_group_symbol(std::string_view symbol) {
  with_device_levels([&](DeviceLevelsState& s) {
    if (s.pending_groups.size() >= kLevelGroupSymbols) return;
    if (std::find(s.pending_groups.begin(), s.pending_groups.end(), symbol) != s.pending_groups.end()) return;
    s.pending_groups.emplace_back(symbol);
  });
}

std::vector<std::string> take_level_group_symbols() {
  std::vector<std::string> current;
  with_device_levels([&](DeviceLevelsState& s) {
    current = std::move(s.groups);
    s.groups = std::move(s.pending_groups);
    s.pending_groups.clear();
  });
  return current;
}

}  // namespace kova
