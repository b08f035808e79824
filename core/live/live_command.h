#pragma once
// The live thread's commands and the side tables they keep current: the held
// core-feed streams (which part of the market each tape covers), the day
// summary asks, and the push subscription map of the pushed-document store.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/live/live_connection.h"
#include "core/live/push_update.h"

namespace kova::tape {
struct TapeHandle;
}

namespace kova::live {

// One held core-feed stream: its symbols, premium floor, and whether it
// delivers every print of the whole market.
struct CoreFeedStream {
  std::string id;
  std::vector<std::string> symbols;
  double min_premium = 0;
  bool complete = false;
  bool operator==(const CoreFeedStream&) const = default;
};

// Today's day-summary catch-up.
struct DayCatchup {
  enum class Kind : uint8_t { idle, want, asked, retry, applied, gave_up };
  Kind kind = Kind::idle;
  std::string run;
  uint32_t tries = 0;
  int64_t asked_ms = 0;   // asked
  std::string reason;     // retry, gave_up: the refusal's label
  int64_t next_ms = 0;    // retry
  std::string reason_text;  // retry, gave_up: the refusal's text
  // applied: the summary's facts.
  uint64_t head_n = 0;
  int64_t start_ms = 0;
  int64_t built_ms = 0;
  double floor = 0;
  bool operator==(const DayCatchup&) const = default;
};
std::string_view day_catchup_name(DayCatchup::Kind kind);

// The previous day's catch-up (the kinds the live loop moves; the rest are the
// catch-up code's and are left alone here).
struct PrevDayCatchup {
  enum class Kind : uint8_t { none, wanted, asked, not_given, no_answer, not_needed, applied };
  Kind kind = Kind::none;
  std::string run;
  std::string id;         // asked
  int64_t asked_ms = 0;   // asked
  bool operator==(const PrevDayCatchup&) const = default;
};

// What the live connection shares with the tape side and the catch-up code,
// behind the stream-state lock.
struct StreamState {
  bool hello_seen = false;
  bool limits_held = false;
  GatewayLimits limits;
  std::string run;  // the hello's "epoch"
  DayCatchup today;
  PrevDayCatchup previous;
  std::map<std::string, CoreFeedStream, std::less<>> core_streams;
  // Raised after today's summary was applied: every core-feed id goes out
  // again, the first over all tickers resuming at `resume_row`.
  bool resubscribe_core = false;
  uint64_t resume_row = 0;
};

struct StreamStateRecord {
  std::mutex mu;
  StreamState state;  // guarded by mu
};

// The tables `apply_live_command` keeps current. Every member may be empty.
struct LiveSideTables {
  StreamStateRecord* stream = nullptr;
  PushSink* push = nullptr;
  // The live tape's handle, started first when `start` is set; null when it
  // has not been started (and `start` is not set).
  std::function<tape::TapeHandle*(bool start)> live_tape;
  // The replay tape's handle while it exists, else null.
  std::function<tape::TapeHandle*()> replay_tape;
};

// Whether a core-feed stream counts as the complete tape: the gateway sends
// the full tape, no symbols, no premium floor and none of the filters "side",
// "type", "contract".
bool core_stream_complete(const boost::json::object* params, bool full_tape);
CoreFeedStream core_stream_of(std::string_view id, const boost::json::object* params, bool full_tape);

// The channel and parameters of a subscribe message ("ch", and every key but
// "ch", "id", "op", "formats" and "from_n"); none when it is not one.
std::optional<LiveSubscription> subscription_from_message(std::string_view subscribe_text);

// Applies one command to the thread's state; true when the current connection
// is to be redone: a changed token (an empty text counts as none), a
// reconnect with a token held. Subscription changes keep `subscriptions`,
// `wanted` and the side tables in step; replay commands other than a start
// are kept only while a replay runs or waits.
bool apply_live_command(LiveThreadState& st, LiveControl command, const LiveSideTables* side);

}  // namespace kova::live
