#pragma once
// Small builders shared by the tape tests.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/tape/store.h"

namespace kova::tape::testing {

// 2026-03-09, a Monday in daylight time: New York midnight is 04:00 UTC.
inline constexpr int64_t kDay = 20'521;
inline constexpr int64_t kEpochUs = 1'773'028'800'000'000;
inline constexpr int64_t kMinuteUs = 60'000'000;
inline constexpr int64_t kHourUs = 3'600'000'000;
inline constexpr int64_t kExpiry = 20'530;

// A print at `offset_us` after the tape day's epoch.
inline FeedPrint feed_print(const std::string& ticker, int64_t offset_us, double strike = 100.0,
                            int64_t size = 1, double price = 1.0, bool put = false) {
  FeedPrint p;
  p.ticker = ticker;
  p.contract = ticker + (put ? "P" : "C");
  p.time_us = kEpochUs + offset_us;
  p.expiry_day = kExpiry;
  p.right = put ? 1 : 0;
  p.side = 0;
  p.size = size;
  p.price = price;
  p.premium_cents = static_cast<int64_t>(price * 10'000.0 + 0.5) * size;  // 100 shares a contract
  p.strike = strike;
  p.bid = price - 0.05;
  p.ask = price + 0.05;
  return p;
}

inline std::unique_ptr<TapeContext> make_context(uint64_t budget = kLiveTapeBudget) {
  return std::make_unique<TapeContext>(std::make_shared<TapeStore>(budget));
}

inline IngestResult ingest(TapeContext& ctx, const std::vector<FeedPrint>& prints,
                           const BatchInfo& info = {}, std::string_view key = "s1") {
  return start_tape_day(ctx, key, prints, info, 0);
}

}  // namespace kova::tape::testing
