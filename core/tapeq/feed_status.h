#pragma once
// The "status" answer of the local answerer: the live stream's figures, the
// current tape's status, how completely the last 24 hours are held, a short
// ticker list with coverage and premium, the reference level of the asked
// underlying and the newest tape events. It never fails.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/tape/tape_coverage.h"
#include "core/tape/tape_event.h"
#include "core/tape/tape_thread.h"
#include "core/tapeq/reference.h"
#include "core/tapeq/status.h"

namespace kova::live {
struct StreamState;
}
namespace kova::local {
class LocalAnswerer;
}

namespace kova::tapeq {

struct FeedStatusTicker {
  tape::TapeCoverage coverage;
  std::string ticker;
  uint64_t count = 0;
  double premium = 0;  // dollars
  bool wanted = false;
};

struct FeedStatusAnswer {
  TapeStatus tape;
  std::optional<tape::TapeCoverage> coverage_24h;
  std::optional<ReferenceAnswer> reference;
  std::vector<FeedStatusTicker> tickers;  // at most 14
  std::string root;
  std::vector<tape::TapeEvent> events;  // at most 8, newest first
  double wildcard_min_premium = 0;
  uint64_t lost_count = 0;
  uint64_t backlog_bytes = 0;
  uint64_t core_streams = 0;
  bool tape_ready = false;
  bool hello_seen = false;
  bool limits_held = false;
  bool full_tape = false;
};

// What the live stream state holds, copied under its lock by the provider.
struct FeedLiveFigures {
  bool hello_seen = false;
  bool limits_held = false;
  double wildcard_min_premium = 0;  // the hello's, when its limits are held
  bool full_tape = false;
  uint64_t core_streams = 0;
  std::vector<std::string> wanted;  // the underlyings the core feed is asked for
  bool replay_active = false;
};

// The copy a live-figures provider takes; the caller holds the stream-state
// lock. `wanted` is the list of underlyings the core feed is asked for.
FeedLiveFigures feed_live_figures(const live::StreamState& state, std::vector<std::string> wanted,
                                  bool replay_active);

inline constexpr size_t kFeedStatusTickers = 14;
inline constexpr size_t kFeedStatusEvents = 8;

// "SPX", "NDX" and "RUT" name their weekly option roots; any other symbol is
// kept as given.
std::string feed_status_root(std::string_view symbol);

// `tape` is the current tape's handle (the replay tape's while a replay runs).
FeedStatusAnswer feed_status_answer(const FeedLiveFigures& live, const tape::TapeHandle& tape,
                                    std::string_view symbol);

// Registers the device kind "status". The two providers are called on every
// request: the live figures, and the handle of the current tape.
void register_feed_status_kind(local::LocalAnswerer& answerer, std::function<FeedLiveFigures()> live,
                               std::function<tape::TapeHandle()> current_tape);

}  // namespace kova::tapeq
