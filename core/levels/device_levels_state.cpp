#include "core/levels/device_levels_state.h"

#include <algorithm>

namespace kova {

DeviceLevelsRecord& device_levels_record() {
  static DeviceLevelsRecord record;
  return record;
}

std::string_view expiry_set_all_text(std::string_view set) {
  if (set == "0dte") return "0dte";
  if (set == "weekly") return "weekly";
  return "all";
}

int expiry_set_rank(std::string_view set) {
  const std::string_view s = expiry_set_all_text(set);
  return s == "0dte" ? 0 : s == "weekly" ? 1 : 2;
}

void want_device_levels(DeviceLevelsRecord& record, std::string_view root, std::string_view set) {
  const std::string_view normal = expiry_set_all_text(set);
  std::lock_guard lock(record.mu);
  auto& pending = record.state.pending;
  auto it = std::find_if(pending.begin(), pending.end(), [&](const LevelsWant& r) { return r.root == root; });
  if (it == pending.end()) {
    pending.push_back(LevelsWant{std::string(root), std::string(normal)});
  } else if (expiry_set_rank(normal) > expiry_set_rank(it->set)) {
    it->set = std::string(normal);
  }
}

bool device_levels_wanted(DeviceLevelsRecord& record, std::string_view root) {
  std::lock_guard lock(record.mu);
  const auto& roots = record.state.selected_roots;
  return std::find(roots.begin(), roots.end(), root) != roots.end();
}

DeviceLevelsSelection device_levels_selection(DeviceLevelsRecord& record) {
  std::lock_guard lock(record.mu);
  return DeviceLevelsSelection{record.state.one_book, record.state.selected_roots};
}

std::vector<LevelsWant> take_device_levels_wants(DeviceLevelsRecord& record) {
  std::lock_guard lock(record.mu);
  return std::exchange(record.state.pending, {});
}

void want_level_family(DeviceLevelsRecord& record, std::string_view family) {
  std::lock_guard lock(record.families_mu);
  auto& list = record.wanted_families;
  if (list.size() >= kMaxWantedLevelFamilies || std::find(list.begin(), list.end(), family) != list.end()) return;
  list.emplace_back(family);
}

std::vector<std::string> take_wanted_level_families(DeviceLevelsRecord& record) {
  std::lock_guard lock(record.families_mu);
  return std::exchange(record.wanted_families, {});
}

}  // namespace kova
