#pragma once
// Benchmarks' synthetic prints: one random contract, side, size and price
// around a 500-620 strike range, with a one-tick spread.
#include <cstdint>
#include <random>

#include "core/tape/store.h"

namespace kova::bench {

inline void fill_random_contract(tape::FeedPrint& p, std::mt19937_64& rng) {
  p.expiry_day = 20'521 + static_cast<int64_t>(rng() % 6);
  p.right = rng() % 2;
  p.side = rng() % 3;
  p.strike = 500.0 + static_cast<double>(rng() % 120);
  p.size = 1 + static_cast<int64_t>(rng() % 30);
  p.price = 0.05 * static_cast<double>(1 + rng() % 400);
  p.premium_cents = static_cast<int64_t>(p.price * 10'000.0 + 0.5) * p.size;
  p.bid = p.price - 0.05;
  p.ask = p.price + 0.05;
}

}  // namespace kova::bench
