#pragma once
// Net drift: the running difference between premium bought at the ask and
// sold at the bid, for calls and puts, through a session. The reads of the
// device's tape (the session it holds) and of the platform (past sessions),
// the symbol variants whose minutes are added up, and the window sum.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/src/tool/tool.h"

namespace kova::tapeq {
struct BarsAnswer;
}

namespace kova::tools::realtime_gex {

// Only the digits and "-" of the text, at most ten.
std::string normalize_session_text(std::string_view text);

// Whether the pane shows the session the tape holds (`tape_day`, a New York
// day number): false without a tape day; true for an empty `session`.
bool net_drift_session_is_live(const PaneParams* params, std::optional<int64_t> tape_day);

// The root form then the base form ("SPXW", "SPX"), or one text when equal.
std::vector<std::string> net_drift_symbol_variants(std::string_view symbol);

// "core:minute_bars?symbol=" of each variant, every 5 s.
std::vector<ReadRequest> net_drift_session_reads(std::string_view symbol);
// The platform's list of sessions (300 s).
ReadRequest net_drift_sessions_read(const PaneParams* params, std::string_view symbol);
// The platform's drift of the pane's session: 30 s without a session or for
// the tape's own day, else 600 s.
ReadRequest net_drift_history_read(const PaneParams* params, std::string_view symbol,
                                   std::optional<int64_t> tape_day);

struct DriftPoint {
  double t_ms = 0;
  double calls = 0;  // running dollars
  double puts = 0;
  friend bool operator==(const DriftPoint&, const DriftPoint&) = default;
};
// Bars with start ≤ t < end of every answer, summed per minute across the
// answers, as running totals of (ask − bid) premium in dollars.
std::vector<DriftPoint> net_drift_window_sum(const std::vector<const tapeq::BarsAnswer*>& answers, int64_t start_ms,
                                             int64_t end_ms);

}  // namespace kova::tools::realtime_gex
