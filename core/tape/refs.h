#pragma once
// Reference samples: recent call and put mids per expiry and strike, and the
// underlying's reference level derived from them by put-call parity.

#include <cstdint>
#include <map>

#include "core/tape/ticker_tape.h"

namespace kova::tape {

struct RefSample {
  uint64_t call_time_us = 0;  // since the tape epoch, 0 = none
  uint32_t call_mid = 0;      // 1/10,000 dollar, 0 = none
  uint64_t put_time_us = 0;
  uint32_t put_mid = 0;
  uint64_t call_order = 0;  // row order key (time × 256 + 8-bit code) of the call quote
  uint64_t put_order = 0;
};

struct RefSamples {
  int64_t today = 0;  // New York day number of the tape day
  std::map<uint32_t, std::map<uint32_t, RefSample>>
      by_expiry;  // expiry → strike (thousandths) → sample
  bool next_expiry = false;
  uint8_t ref_class = 0;  // 0, 1 or 2
  bool has_held_level = false;
  uint64_t held_level = 0;   // 1/10,000 dollar
  uint32_t held_time_s = 0;  // seconds since the tape epoch
};

enum class RefState : uint8_t { computed = 0, held = 1, none = 2 };

struct RefLevel {
  bool has_level = false;
  double level = 0;
  bool has_expiry = false;
  int64_t expiry = 0;
  bool has_strike = false;
  double strike = 0;
  uint32_t age_s = 0;
  RefState state = RefState::none;
  uint32_t strikes_used = 0;
};

// Level at `time_us` (since the tape epoch); updates the held level.
RefLevel reference_level_from_refs(RefSamples& samples, uint64_t time_us);

// Walks the rows (keeping from_us ≤ time < to_us of `range`'s chunks is the
// caller's choice: every row given is used) and keeps, per expiry from
// `samples.today` on and per strike, the latest call and put mids; then gives
// the level at `time_us`.
RefLevel build_ref_samples(RefSamples& samples, const ChunkRange& range, uint64_t time_us);

}  // namespace kova::tape
