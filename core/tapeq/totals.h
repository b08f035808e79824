#pragma once
// Totals of the held tape: one ticker's flow between two times (whole minutes
// from the minute table, the edges row by row) and the day totals of every
// contract, ranked.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/local/core_path.h"
#include "core/tape/tape_coverage.h"

namespace kova::tapeq {

inline constexpr uint64_t kMinuteUs = 60'000'000;

// Six-slot order: right × 3 + side (call bought, sold, mid, put bought, sold, mid).
struct WindowTotals {
  tape::TickerFacts facts;  // state 2: no ticker
  std::array<uint64_t, 6> size{};
  std::array<uint64_t, 6> premium{};  // cents
  uint64_t prints = 0;
  bool exact = true;  // false: widened to whole minutes
  uint64_t contract_count = 0;
};

// Flow of [from_us, to_us) (offsets) of one ticker.
WindowTotals ticker_totals_between(const tape::TickerTape& ticker, uint64_t from_us,
                                   uint64_t to_us);

// Positions [first, second) of the minute slots with from ≤ m < min(to, 65,535).
std::pair<size_t, size_t> minute_slots_between(const std::vector<uint16_t>& minute_keys,
                                               uint64_t from_minute, uint64_t to_minute);

// Adds the minute slots of [from_minute, to_minute); caller holds the ticker's lock.
void add_minute_slots(const tape::TickerData& d, uint64_t from_minute, uint64_t to_minute,
                      WindowTotals& totals);

void add_rows_to_totals(const std::vector<tape::SharedChunk>& chunks, uint64_t from_us,
                        uint64_t to_us, const tape::ContractKeys& keys, WindowTotals& totals);

// ---- totals by contract ----

struct TickerContractTotals {
  std::shared_ptr<const std::string> name;
  tape::SharedContractKeys keys;
  std::vector<tape::ContractStats> stats;  // by contract index
};

struct ContractTotalsSnapshot {
  std::vector<TickerContractTotals> tickers;  // the tape's ticker order
  tape::TickerFacts facts;                    // of the last ticker read; state 2 when none
};

// The coverage of a day-totals answer: the day so far, with the snapshot's
// facts when a known ticker was named.
tape::TapeCoverage day_totals_coverage(const tape::TapeStore& store, std::string_view ticker,
                                       const ContractTotalsSnapshot& snap);

// `ticker` empty: every ticker.
ContractTotalsSnapshot contract_totals_snapshot(const tape::TapeStore& store,
                                                std::string_view ticker);

struct ContractTotalsRow {
  std::string contract;
  std::string expiry;
  std::optional<uint32_t> open_interest;
  std::shared_ptr<const std::string> ticker;
  double strike = 0;
  uint64_t contracts = 0;
  double premium_bought = 0;
  double premium_sold = 0;
  double premium_mid = 0;
  double premium = 0;
  double largest_premium = 0;
  double largest_price = 0;
  int64_t largest_time_ms = 0;
  double last_price = 0;
  int64_t first_time_ms = 0;
  int64_t last_time_ms = 0;
  std::array<uint32_t, 3> contracts_by_side{};
  std::array<uint32_t, 3> size_vs_quote{};  // at or above the ask, at or below the bid, between
  uint32_t prints = 0;
  uint32_t largest_size = 0;
  bool is_put = false;
  uint8_t largest_side = 0;
};

struct ContractTotalsAnswer {
  std::optional<int64_t> as_of;
  tape::TapeCoverage coverage;
  std::vector<ContractTotalsRow> rows;
  uint64_t candidates = 0;
  local::ContractOrder order = local::ContractOrder::premium;
};

inline constexpr uint64_t kMaxContractRows = 5'000;

// The ranking measure of a contract's totals.
int64_t contract_measure(const tape::ContractStats& s, local::ContractOrder order);

// `ticker` empty: every ticker. Limit 0 reads as 1, at most 5,000.
ContractTotalsAnswer tape_by_contract(const tape::TapeStore& store, std::string_view ticker,
                                      local::ContractOrder order, uint64_t limit);

}  // namespace kova::tapeq
