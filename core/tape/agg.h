#pragma once
// Per-ticker aggregate rings: flow of the last 15 minutes by second and of the
// last hour by five seconds, for the tickers that are asked for.

#include <cstdint>

#include "core/tape/ticker_tape.h"

namespace kova::tape {

inline constexpr uint32_t kSecondRingSlots = 900;
inline constexpr uint32_t kFiveSecondRingSlots = 720;

AggregateRing make_ring(uint32_t slots, uint32_t bucket_width_s);

// Adds one print; prints older than the ring's span are ignored.
void ring_add(AggregateRing& ring, uint64_t time_us, unsigned right, unsigned side, uint32_t size,
              int64_t premium);

// Adds every row with time ≥ cutoff.
void fill_rings_from_chunk(uint64_t cutoff, const ContractKeys& keys, AggregateRing& first,
                           AggregateRing& second, const TapeChunk& chunk);

// With `wanted`, creates the rings when absent and fills them from the last
// hour of rows; without, drops them. Caller holds the ticker's lock.
void ensure_ticker_rings(TickerData& ticker, bool wanted);

}  // namespace kova::tape
