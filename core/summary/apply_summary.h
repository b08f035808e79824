#pragma once
// Applying a day summary to the tape: the summary raises the tape's running
// figures (contract statistics, ticker and expiry totals, minute slots) to
// what the platform saw, without adding rows and without counting any print
// twice; a capture remembers the prints that arrive while today's summary is
// being built. Runs on the tape thread; nothing here is journalled.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <tl/expected.hpp>

#include "core/summary/day_summary.h"
#include "core/tape/store.h"

namespace kova::summary {

struct SummaryApplied {
  std::optional<uint64_t> refill_from;
  uint64_t contracts = 0;
  uint64_t prints = 0;
  uint64_t minute_rows = 0;
  uint64_t skipped_contracts = 0;
  uint64_t head_n = 0;
  int64_t start_ms = 0;
};

enum class SummaryDay { today, previous };

// The summary applied, or the refusal text: "it was built by another run of
// the server", "it is not the previous day's summary", "today's summary is
// not applied yet", "it was applied already", "too much arrived while it was
// built" (the capture is dropped), "it is older than the prints already
// held", "it names no day", "it is of another day than the one held", "it is
// of another day", "it is of an earlier day than the one held". A refusal
// leaves the tape as it was.
tl::expected<SummaryApplied, std::string> apply_day_summary(tape::TapeContext& ctx,
                                                            const DaySummary& summary,
                                                            SummaryDay which);

// Starts (or keeps) the capture for the server run `run` and marks the store
// as waiting for today's summary.
void begin_capture(tape::TapeContext& ctx, std::string_view run);

// Ends the wait for today's summary without one (logs the capture-abandoned
// event with `reason`).
void abandon_capture(tape::TapeContext& ctx, std::string_view reason);

// The ticker's position and shared record, made when new; none when the
// store is full.
std::optional<std::pair<uint16_t, tape::SharedTicker>> ticker_for_name(tape::TapeContext& ctx,
                                                                       std::string_view name);

}  // namespace kova::summary
