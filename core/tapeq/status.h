#pragma once
// One near-simultaneous reading of the tape's state, the ticker list, the
// event log and the contracts whose volume reached their open interest.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/tape/tape_coverage.h"

namespace kova::tapeq {

struct TapeStatus {
  std::optional<int64_t> as_of;
  bool has_floor = false;
  double floor_usd = 0;
  std::optional<std::string> day;
  uint64_t prints_counted_today = 0;
  uint64_t prints_held = 0;
  uint64_t prints_let_go = 0;
  uint64_t prints_summarised = 0;
  uint64_t tickers = 0;
  uint64_t contracts = 0;
  uint64_t raw_bytes = 0;
  uint64_t totals_bytes = 0;
  uint64_t rings_bytes = 0;
  uint64_t caches_bytes = 0;
  uint64_t core_bytes = 0;
  uint64_t memory_budget_bytes = 0;
  uint64_t prints_received = 0;
  uint64_t batches = 0;
  uint64_t prints_repeated = 0;
  uint64_t prints_skipped = 0;
  uint64_t prints_refused = 0;
  uint64_t prints_earlier_day = 0;
  uint64_t prints_duplicate = 0;
  uint64_t batches_dropped = 0;
  uint64_t sequence_gaps = 0;
  uint64_t prints_missing = 0;
  uint64_t prints_lost_upstream = 0;
  double prints_per_second = 0;
  uint64_t open_all_ticker_subscriptions = 0;
  uint64_t open_listed_subscriptions = 0;
  uint64_t watched_tickers = 0;
  uint32_t last_minute_prints = 0;
  bool over_budget = false;
};

TapeStatus tape_status(const tape::TapeStore& store);
std::vector<std::shared_ptr<const std::string>> tape_ticker_list(const tape::TapeStore& store);

// A deep copy of one event (texts are owned, never shared).
tape::TapeEvent tape_event_clone(const tape::TapeEvent& event);

struct UnusualRow {
  std::string contract;
  std::string expiry;
  std::shared_ptr<const std::string> ticker;
  double strike = 0;
  uint64_t volume = 0;
  double ratio = 0;
  double premium_usd = 0;
  uint32_t open_interest = 0;
  uint32_t bought = 0;
  uint32_t sold = 0;
  bool put = false;
};

struct UnusualAnswer {
  std::optional<int64_t> as_of;
  tape::TapeCoverage coverage;
  std::vector<UnusualRow> rows;
  uint64_t candidates = 0;
  uint64_t without_open_interest = 0;
};

// Contracts whose day volume reached their largest seen open interest, by
// ratio. `ticker` empty: every ticker. n 0 reads as 1, at most 5,000.
UnusualAnswer tape_unusual_prints(const tape::TapeStore& store, std::string_view ticker,
                                  uint64_t n);

}  // namespace kova::tapeq
