#pragma once
// One ticker's totals over a window: the day (with a row per expiry), the
// last seconds or since a time; between two exact times; in whole minutes.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/local/core_path.h"
#include "core/tape/tape_coverage.h"

namespace kova::tapeq {

struct ExpiryTotalsRow {
  std::string expiry;
  std::array<uint64_t, 6> size{};
  std::array<uint64_t, 6> premium{};
  uint64_t prints = 0;
};

struct TickerTotalsAnswer {
  std::optional<int64_t> as_of;
  tape::TapeCoverage coverage;
  std::vector<ExpiryTotalsRow> expiries;  // the day window only
  int64_t window_from_ms = 0;
  int64_t window_to_ms = 0;
  std::array<uint64_t, 6> size{};
  std::array<uint64_t, 6> premium{};
  uint64_t prints = 0;
  uint64_t contracts = 0;
  bool exact = true;
};

struct WindowTotalsAnswer {
  std::optional<int64_t> as_of;
  tape::TapeCoverage coverage;
  int64_t window_from_ms = 0;
  int64_t window_to_ms = 0;
  std::array<uint64_t, 6> size{};
  std::array<uint64_t, 6> premium{};
  uint64_t prints = 0;
  bool exact = true;
};
using MinuteTotalsAnswer = WindowTotalsAnswer;

TickerTotalsAnswer tape_ticker_totals(const tape::TapeStore& store, std::string_view ticker,
                                      const local::TapeWindow& window);
WindowTotalsAnswer tape_window_totals(const tape::TapeStore& store, std::string_view ticker,
                                      int64_t from_ms, int64_t to_ms);
// Whole minutes only, both ends rounded up.
MinuteTotalsAnswer tape_minute_totals(const tape::TapeStore& store, std::string_view ticker,
                                      int64_t from_ms, int64_t to_ms);

}  // namespace kova::tapeq
