#pragma once
// The live clock: the smoothed delay between the gateway's print times and
// this machine's clock, fed from text messages' "live_ms" and, at most twice
// a second, from a peek into a print frame; and the hand-over of print frames
// to the live tape.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>

namespace kova::tape {
struct TapeHandle;
}

namespace kova::live {

inline constexpr int64_t kLagCapMs = 600'000;
inline constexpr int64_t kPeekEveryMs = 500;

struct LiveLag {
  std::atomic<uint64_t> lag_ms{0};  // 0 until the first sample, then >= 1
  mutable std::mutex mu;
  std::optional<int64_t> clock_at_ms;   // guarded by mu: wall ms of the last sample
  std::optional<int64_t> peeked_at_ms;  // guarded by mu: monotonic ms of the last peek
};

// One sample: lag = now − print time clamped to 1..600,000; the first sample
// is taken as it is, later ones as floor((7 × lag + new) / 8), at least 1.
void set_live_clock(LiveLag& clock, int64_t print_ms, int64_t now_wall_ms);

// The newest print time of a print frame (ms since 1970): the largest base
// time of its blocks (deflated blocks are inflated); none when the frame
// cannot be read or holds no block.
std::optional<int64_t> bin1_newest_ms(std::span<const uint8_t> frame);

// Peeks at most once per 0.5 s (monotonic) and feeds the clock when the
// newest time is after 1,500,000,000,000. True when it peeked.
bool note_bin1_frame(LiveLag& clock, std::span<const uint8_t> frame, int64_t now_mono_ms, int64_t now_wall_ms);

// Hands a print frame to the live tape within its backlog (the tape counts a
// frame it cannot take as lost, and asks for a resubscribe when the lost
// frame carried dictionary entries). Dropped silently when the live tape has
// not been started. True when queued.
bool hand_bin1_to_tape(tape::TapeHandle* live_tape, std::string id, std::string frame);

}  // namespace kova::live
