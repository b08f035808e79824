#pragma once
// A print as the binary decoder gives it: its contract by its entry in the
// stream's dictionary and the print's own numbers, with nothing text-like
// or hashed. The contract's texts, expiry, strike, right and the identity's
// first parts are worked out once per dictionary entry; a FeedPrint is made
// from both only where a reader needs the texts.

#include <cstdint>

namespace kova::tape {

struct CompactPrint {
  // The dictionary's contract entry, or kOwnPrint: the print is the frame's
  // own FeedPrint number `own` (a row the plain path could not take).
  static constexpr uint32_t kOwnPrint = UINT32_MAX;
  static constexpr int32_t kNoDte = -1;

  int64_t time_us = 0;
  int64_t size = 0;
  int64_t premium_cents = 0;
  int64_t trade_sequence = -1;
  int64_t trade_exchange = -1;
  uint64_t n = 0;  // 0 = none
  uint64_t oi = 0;
  double price = 0;
  double bid = 0;
  double ask = 0;
  uint32_t entry = 0;
  uint32_t own = 0;
  int32_t dte = kNoDte;  // the row's own days to expiry, for an entry without an expiry
  int32_t trade_condition = -1;
  uint8_t side = 2;
};
static_assert(sizeof(CompactPrint) == 104);

}  // namespace kova::tape
