#pragma once
// The replay picker: the member chooses a recorded session, a start minute
// (minutes after New York midnight of the session's day) and a speed, and
// starts, steers or stops its replay, which the live thread runs.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "native/src/app/app.h"
#include "native/src/app/replay_state.h"
#include "native/src/app/task.h"
#include "platform/error.h"

namespace kova {

// The platform's answer to a listing of recorded sessions: the sessions or
// the error text.
struct RecordedSessionsListing {
  std::variant<std::vector<RecordedSession>, std::string> result;
};

struct ReplayMsg {
  struct Open {};
  struct Close {};
  struct SessionsLoaded {
    std::variant<std::vector<RecordedSession>, std::string> result;
  };
  struct SelectSession {
    uint64_t index = 0;
  };
  struct SetMinute {
    double minute = 0;
  };
  struct SetSpeed {
    double speed = 1;
  };
  struct Start {};
  struct Pause {
    bool paused = false;
  };
  struct Step {
    int64_t minutes = 0;
  };
  struct TypeMinute {
    double minute = 0;
  };
  struct TakeTypedMinute {};
  struct Stop {};
  std::variant<Open, Close, SessionsLoaded, SelectSession, SetMinute, SetSpeed, Start, Pause, Step,
               TypeMinute, TakeTypedMinute, Stop>
      kind;
};

// What the live thread offers the picker; installed by the live stream.
struct ReplayHooks {
  std::function<bool()> replay_playing;
  // The platform's recorded sessions (blocking; runs as a job).
  std::function<Result<std::vector<RecordedSession>>(const std::string& access_token)>
      list_recorded_minutes;
  // Installs the replay state for the session and starts it.
  std::function<void(int64_t start_ms, double speed, const RecordedSession&)> replay_start;
  // 1 speed (value), 2 pause (0/1), 3 seek (epoch ms), 4 stop.
  std::function<void(int kind, double value)> replay_control;
  // The playing session's current time (epoch ms) and day.
  std::function<std::optional<std::pair<int64_t, std::string>>()> replay_state;
  std::function<void(App&)> quotes_and_live;
};

// New York midnight of a "YYYY-MM-DD" day, in epoch ms.
std::optional<int64_t> ny_midnight_of_day(std::string_view day);
// (first, last) minutes of a session after its day's New York midnight.
std::optional<std::pair<int64_t, int64_t>> session_minute_span(const RecordedSession& session);

Task replay_update(App& app, ReplayPicker& picker, ReplayMsg message, const ReplayHooks& hooks);

// msg::Replay's verbs ("open", "close", "select" i, "minute" m, "speed" s,
// "start", "pause" 0/1, "step" n, "type" m, "take", "stop", "loaded" with
// its listing)
// turned into the picker's messages; none for an unknown verb or a bad
// number.
std::optional<ReplayMsg> replay_msg_from(const msg::Replay& m);
Task handle_replay_message(App& app, const msg::Replay& m, const ReplayHooks& hooks);

}  // namespace kova
