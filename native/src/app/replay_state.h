#pragma once
// The replay picker's state: the member chooses a recorded session, a start
// minute (minutes after New York midnight of the session's day) and a speed.
// Kept in `App::replay_picker`; the picker's handling is in planner/.
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace kova::replay {
struct DayManifest;
}

namespace kova {

struct RecordedSession {
  std::string day;  // "YYYY-MM-DD"
  int64_t first_ms = 0;
  int64_t last_ms = 0;
  uint64_t rows = 0;  // rows recorded over the day's usable minutes
  // The day's checked manifest, shared with the replay that plays it.
  std::shared_ptr<const replay::DayManifest> manifest;
};

struct ReplayPicker {
  enum class State { closed, open, typed };
  State state = State::closed;
  double typed_minute = 0;
  struct Loading {};
  std::variant<Loading, std::vector<RecordedSession>, std::string> sessions;
  uint64_t index = 0;
  double minute = 569;
  double speed = 5;
};

}  // namespace kova
