#pragma once
// The "pulse" answer of the local answerer: the pulse report reshaped for
// the pane, one display row per picked contract.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/pulse/pulse.h"

namespace kova::local {
class LocalAnswerer;
}

namespace kova::pulse {

struct PulseAnswerRow {
  PulseRowRef round;         // the report's row as it is (shared)
  std::string root;          // the member's root: SPXW → SPX, NDXP → NDX, ...
  std::string contract;      // "ticker|strike|YYYY-MM-DD|C"
  std::string class_name;    // "index", "etf" or "stock"
  std::string moneyness;     // "ITM 4%", "ATM", "----"
  std::string moneyness_bucket;  // "ITM", "OTM", "ATM", "NA"
  std::optional<std::string> side;       // "Bought", "Sold", "Two-sided"
  std::optional<std::string> structure;  // "Single-leg", "Multi-leg", "Mixed"
  std::optional<std::string> opening;    // "Opening", "Likely opening", "Indeterminate"
  int8_t direction = 0;                  // +1 bought, −1 sold, 0 mid
  std::string source = "unknown";
};

struct PulseAnswer {
  std::string head_text;  // the newest print's ms as text; empty without one
  PulseReport summary;    // the report without its rows
  std::vector<PulseAnswerRow> rows;
  uint64_t flagged_roots = 0;  // distinct roots among rows picked in an open round
  bool chain_oi_loaded = false;
  std::string day;
  bool equities_only = false;
};

// The member's form of an option root.
std::string_view member_root(std::string_view root);

PulseAnswer pulse_answer_of(PulseReport report, bool chain_oi_loaded);

// Registers the tape kind "pulse" ("eq" exactly "1": equities only). The
// report runs under the process-wide pulse lock.
void register_pulse_kind(local::LocalAnswerer& answerer, PulseSources sources);

}  // namespace kova::pulse
