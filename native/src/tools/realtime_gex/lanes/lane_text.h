#pragma once
// The lanes' number texts and each lane's summary line. English only; pure.

#include <string>
#include <string_view>

#include "native/src/tools/realtime_gex/lanes/lane_model.h"

namespace kova::tools::realtime_gex {

enum class LanePlus : bool { omit, show };

// Three significant digits in the first of T, B, M, K whose rounded value is
// at least 1 (trailing zeros and point cut: 1.23M, 1M for 999,600), else the
// whole number (999 for 999.4); "-" before a negative value, "+" before a
// positive one when asked; empty for a value that is not finite.
std::string lane_value_compact(double x, LanePlus plus = LanePlus::omit);
inline std::string lane_compact_number(double x, LanePlus plus = LanePlus::omit) {
  return lane_value_compact(x, plus);
}

// "+$1.2M", "-$45.6K", "$0" with the prefix "$".
std::string lane_value_signed(double x, std::string_view prefix);
inline std::string lane_signed_amount(double x, std::string_view prefix) { return lane_value_signed(x, prefix); }

// x rounded half away from zero to `decimals` places, in fixed notation;
// "+" before a value above 0 when asked.
std::string lane_fixed_text(double x, int decimals, LanePlus plus);

// A lane's header line: "C $1.2M · P $800K · NET +$400K" (gross), "NET -$45.6K"
// (net), "0.85× … 1.32×" (IV lanes by their mode); "—" forms without rows.
std::string lane_summary_line(const StrikeLane& lane);
inline std::string net_flow_header(const StrikeLane& lane) { return lane_summary_line(lane); }

}  // namespace kova::tools::realtime_gex
