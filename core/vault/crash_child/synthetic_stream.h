#pragma once
// The synthetic stream the crash test journals: batch i of a fixed day,
// the same in the child and in the test that checks what came back.

#include <string>
#include <vector>

#include "core/tape/store.h"

namespace kova::vault::crash {

// 2026-03-09; New York midnight is 04:00 UTC.
inline constexpr int64_t kDay = 20'521;
inline constexpr int64_t kEpochUs = 1'773'028'800'000'000;
inline constexpr uint64_t kMemberTag = 0xC0FFEE;
inline constexpr int kBatchPrints = 40;

inline std::vector<tape::FeedPrint> synthetic_batch(int i) {
  static const char* const kTickers[] = {"SPX", "QQQ", "NVDA", "TSLA", "AAPL"};
  std::vector<tape::FeedPrint> out;
  for (int k = 0; k < kBatchPrints; ++k) {
    const int row = i * kBatchPrints + k;
    tape::FeedPrint p;
    p.ticker = kTickers[row % 5];
    p.strike = 100.0 + (row * 7 % 50);
    p.right = static_cast<uint8_t>(row % 2);
    p.contract = p.ticker + (p.right ? "P" : "C") + std::to_string(static_cast<int>(p.strike));
    p.time_us = kEpochUs + 9LL * 3'600'000'000 + int64_t{row} * 10'000;
    p.expiry_day = kDay + 4;
    p.side = static_cast<uint8_t>(row % 3);
    p.size = 1 + row % 9;
    p.price = 0.5 + (row % 13) * 0.25;
    p.premium_cents = static_cast<int64_t>(p.price * 100.0) * 100 * p.size;
    p.bid = p.price - 0.05;
    p.ask = p.price + 0.05;
    p.n = static_cast<uint64_t>(row + 1);
    p.identity = static_cast<uint64_t>(row) * 0x9E3779B97F4A7C15ULL;
    out.push_back(std::move(p));
  }
  return out;
}

inline const tape::StreamSubscription& synthetic_subscription() {
  static const tape::StreamSubscription s{"tape:all", {}, 0, true};
  return s;
}

}  // namespace kova::vault::crash
