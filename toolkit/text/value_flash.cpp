#include "toolkit/text/value_flash.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>
#include <unordered_map>

namespace kova::ui {

namespace value_flash_detail {
struct Entry {
  Instant changed_at;
  Instant seen_at;
  double last = 0;
  int8_t direction = 0;
};
struct Map {
  std::mutex lock;
  std::unordered_map<std::string, Entry> entries;
};
Map& map() {
  static Map* m = new Map();  // lives for the process
  return *m;
}
}  // namespace value_flash_detail

Flash value_change_flash(std::string_view key, double value, Instant now) {
  using std::chrono::milliseconds;
  auto& m = value_flash_detail::map();
  std::lock_guard lk(m.lock);
  if (m.entries.size() > 6000)
    std::erase_if(m.entries, [&](const auto& e) {
      return now - e.second.seen_at >= std::chrono::seconds(60);
    });
  auto it = m.entries.find(std::string(key));
  if (it == m.entries.end())
    it = m.entries
             .emplace(std::string(key),
                      value_flash_detail::Entry{now - std::chrono::seconds(10), now, value, 0})
             .first;
  auto& e = it->second;
  e.seen_at = now;
  if (std::isfinite(value) && std::isfinite(e.last) && value != e.last) {
    e.direction = value > e.last ? 1 : -1;
    e.changed_at = now;
    e.last = value;
  } else if (!std::isfinite(e.last)) {
    e.last = value;
  }
  // A caller's instant a little behind the change (taken earlier in the frame) counts as the
  // change itself: the strength never exceeds 1.
  const auto elapsed =
      std::max<int64_t>(0, std::chrono::duration_cast<milliseconds>(now - e.changed_at).count());
  if (e.direction == 0 || elapsed >= 800) return {};
  return {e.direction, 1.0f - float(elapsed) / 800.0f};
}

size_t value_flash_entries() {
  auto& m = value_flash_detail::map();
  std::lock_guard lk(m.lock);
  return m.entries.size();
}

}  // namespace kova::ui
