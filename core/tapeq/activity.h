#pragma once
// What traded most over the last seconds: one ticker's contracts, or every
// ticker of the tape.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/tape/tape_coverage.h"

namespace kova::tapeq {

struct ActivityRow {
  std::optional<std::string> contract;  // contract rows only
  std::shared_ptr<const std::string> ticker;
  std::array<uint64_t, 6> sizes{};
  std::array<uint64_t, 6> premiums{};  // cents
  uint64_t prints = 0;
  double total_premium_usd = 0;
  int64_t last_print_ms = 0;
};

struct ActivityAnswer {
  std::optional<int64_t> as_of;
  tape::TapeCoverage coverage;
  std::vector<ActivityRow> rows;
  int64_t window_from_ms = 0;
  int64_t window_to_ms = 0;
  uint64_t row_count = 0;
};

// One contract's sums over the window.
struct ContractActivity {
  uint64_t key = 0;
  std::array<uint64_t, 6> sizes{};
  std::array<uint64_t, 6> premiums{};
  uint64_t prints = 0;
  uint64_t last_us = 0;
};

ActivityRow activity_row_from_contract(int64_t epoch_us,
                                       const std::shared_ptr<const std::string>& ticker,
                                       const ContractActivity& sums);

// `ticker` empty: every ticker, in whole minutes (or the day totals).
ActivityAnswer tape_market_totals(const tape::TapeStore& store, std::string_view ticker,
                                  uint32_t secs, uint64_t n);

}  // namespace kova::tapeq
