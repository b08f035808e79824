#pragma once
// The tape and day-summary feeds the quote hub holds besides the panes': the
// gateway's status stream (the wildcard over the whole market, the alert
// watches and the held symbols in groups of 60) and today's and the previous
// day's summary asks while the catch-up wants them. Main thread only.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/src/update/live_feeds.h"

namespace kova::live {
struct StreamStateRecord;
}

namespace kova {

// One watch of the alert engine: the symbols it follows (empty: the whole
// market), its premium floor and its rate.
struct AlertWatch {
  std::vector<std::string> symbols;
  double min_premium = 0;
  uint32_t rate = 500;
};

// What the feed requests read beyond the application state.
struct FeedRequestSources {
  // The live stream's shared status record (null: no live stream).
  live::StreamStateRecord* stream = nullptr;
  // Whether the member's day vault is open (or none is kept): until then no
  // tape feed is asked for.
  bool tape_feed_ready = false;
  // The alert engine's watches (a copy).
  std::vector<AlertWatch> alert_watches;
  // 09:30 New York on the live tape's day, ms since 1970 UTC (none: no day).
  std::optional<int64_t> tape_day_open_ms;
  // The held-symbol list changed: the tape workers take a copy.
  std::function<void(const std::vector<std::string>&)> held_symbols_changed;
  // One diagnostic line (topic, text); empty: `diag_line`.
  std::function<void(std::string_view, std::string_view)> diag;
};

// The hub's own memory between passes: the held-symbol list as last given.
struct FeedRequestState {
  std::vector<std::string> held;
};

// The status stream's request: "core:status" on "tape" with {"last":0,
// "rate":500} and the premium floor when above 0.
LiveFeedRequest status_request(double min_premium);

// Whether an applied summary beginning at `from_ms` calls for the previous
// day's: a whole UTC day after the session's open.
bool previous_day_wanted(int64_t from_ms, std::optional<int64_t> day_open_ms);

// The feeds for the held symbols (the quote symbols of the panes and of the
// US-session strip), at the system time `now_ms`. Empty until the vault is
// ready. Moves the previous day's catch-up when today's summary is applied.
std::vector<WantedFeed> quote_feed_requests(const std::vector<std::string>& held, FeedRequestState& state,
                                            const FeedRequestSources& sources, int64_t now_ms);

}  // namespace kova
