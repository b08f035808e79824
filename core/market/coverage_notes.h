#pragma once
// How far to trust figures worked out on this device: the caption under
// every tape-based figure, the wording of what the server's day summary
// covers, and the source note of a device read for agents.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/chain/chain_status.h"
#include "core/tape/tape_coverage.h"

namespace kova {

enum class SpanKind : uint8_t { regular_only, regular_and_overnight, overnight_only };

struct SessionSpan {
  SpanKind kind = SpanKind::overnight_only;
  int64_t overnight_start_ms = 0;
  int64_t regular_start_ms = 0;
  bool from_open = false;
};

// The part of the trading day a figure covers, in English or Arabic.
std::string session_span_text(const SessionSpan& span, bool complete, bool arabic);

// What the day summary covers relative to the regular session of its day,
// and where `now_ms` stands in today's session.
std::string day_summary_coverage_note(const tape::DaySummaryCover& summary, int64_t now_ms,
                                      bool arabic);

// The caption under a tape-based figure and its colour (RGB 0-255).
struct CoverageNote {
  std::string text;
  uint8_t rgb[3] = {0, 0, 0};
};
CoverageNote tape_coverage_note(const tape::TapeCoverage& state, int64_t now_ms, bool arabic);

// What a device read was worked out from and how old that source is.
struct DeviceSourceNote {
  bool age_known = false;
  uint64_t age_ms = 0;
  std::string note;
};

// `provenance` gives a ticker's price provenance (the chain status table's);
// none, or kind none, while its chain has not arrived.
DeviceSourceNote device_source_note(
    std::string_view path, int64_t wall_ms, std::optional<int64_t> tape_newest_us,
    const std::function<std::optional<PriceProvenance>(std::string_view ticker)>& provenance);

}  // namespace kova
