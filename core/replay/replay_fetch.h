#pragma once
// The replay's minute files, fetched by a pool of six "replay-fetch" threads
// beside the replay driver. Each request gets exactly one reply while the
// driver listens: the file's bytes as sent (still compressed), or the HTTP
// status of the last failure (0 when there was none). Retries: 401, 403 and
// 404 are final at once; 429 is tried six times with waits of 2 × k seconds;
// any other failure four times with waits of 0.7 × k seconds. Waits use the
// injected clock.

#include <cstdint>
#include <string>
#include <utility>

#include <tl/expected.hpp>

#include "core/replay/channel.h"
#include "core/replay/recorded_days.h"
#include "platform/clock.h"

namespace kova::replay {

inline constexpr int kReplayFetchThreads = 6;

struct MinuteFileRequest {
  uint64_t index = 0;
  uint64_t tag = 0;  // the driver's own value (its generation), returned unchanged
  std::string name;  // the minute's `file`
};

struct MinuteFileReply {
  uint64_t index = 0;
  uint64_t tag = 0;
  tl::expected<std::string, uint16_t> result;
};

// One request's fetch with its retries (the body of each pool thread).
tl::expected<std::string, uint16_t> fetch_minute_file(const FetchBytes& fetch, Clock& clock,
                                                      std::string_view day, std::string_view name);

// Starts the pool for `day`; the threads are detached and end when the
// request sender is gone (after finishing what they hold) or the reply
// receiver is gone. `clock` must outlive them.
std::pair<Sender<MinuteFileRequest>, Receiver<MinuteFileReply>> spawn_replay_fetch(
    FetchBytes fetch, std::string day, Clock& clock, int threads = kReplayFetchThreads);

// How many pool threads of this process are still running: whoever owns the
// clock waits for none before letting it go.
int replay_fetch_threads_running();

}  // namespace kova::replay
