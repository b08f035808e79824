#pragma once
// The device-levels record the quote hub's hold pass and the level panes
// share: which futures roots panes asked device levels for, which the hold
// pass selected, and the member's recent futures roots. One process-wide
// record behind one lock; the wanted families have a lock of their own.
// Every operation takes one lock, copies or updates, and releases it.

#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kova {

struct LevelsWant {
  std::string root;
  std::string set;  // "0dte", "weekly" or "all"
  friend bool operator==(const LevelsWant&, const LevelsWant&) = default;
};

struct LevelsWantState {
  std::vector<std::string> recent_futures_roots;  // most recent first, at most 16
  std::vector<LevelsWant> pending;       // filled by the panes, taken by the hold pass
  std::vector<LevelsWant> last_requests;
  std::vector<std::string> selected_roots;        // roots whose device levels are computed now
  // The pass selected by root: each futures options book takes one live key
  // (its chain book), so the device computes one book per key.
  bool one_book = false;
  std::vector<std::string> expiries_roots;
  std::map<std::string, size_t> chain_counts;     // "root|set" -> chain documents
};

// The last pass's selection as the panes read it: whether the device is in
// one-book mode and the roots whose device levels are computed now.
struct DeviceLevelsSelection {
  bool one_book = false;
  std::vector<std::string> roots;
};

inline constexpr size_t kMaxWantedLevelFamilies = 16;

struct DeviceLevelsRecord {
  std::mutex mu;
  LevelsWantState state;
  std::mutex families_mu;
  std::vector<std::string> wanted_families;  // family index roots, at most 16
};

// The process-wide record.
DeviceLevelsRecord& device_levels_record();

template <class F>
auto with_levels_want_state(DeviceLevelsRecord& record, F&& f) {
  std::lock_guard lock(record.mu);
  return f(record.state);
}

// "0dte" and "weekly" stay, any other text is "all".
std::string_view expiry_set_all_text(std::string_view set);
int expiry_set_rank(std::string_view set);

// Records a pane's want; an already listed root keeps the wider set.
void want_device_levels(DeviceLevelsRecord& record, std::string_view root, std::string_view set);
// The root is among the roots the hold pass selected.
bool device_levels_wanted(DeviceLevelsRecord& record, std::string_view root);
// The selection, copied under the record's lock.
DeviceLevelsSelection device_levels_selection(DeviceLevelsRecord& record);
// The hold pass's side: takes the pending requests (leaving none).
std::vector<LevelsWant> take_device_levels_wants(DeviceLevelsRecord& record);
// Adds a family unless listed or 16 are listed.
void want_level_family(DeviceLevelsRecord& record, std::string_view family);
std::vector<std::string> take_wanted_level_families(DeviceLevelsRecord& record);

}  // namespace kova
