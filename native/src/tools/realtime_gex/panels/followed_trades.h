#pragma once
// The followed traders' open trades as chart marks: one mark per trade on
// the pane's symbol, at its price level, with its entry time, a one-line
// label and a colour by its profit or loss.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/follow/follows.h"
#include "native/src/tools/realtime_gex/chart/chart_program.h"

namespace kova::tools::realtime_gex {

struct FollowedTradeMark {
  std::optional<int64_t> entry_ms;
  std::string trader;
  std::string label;  // "{trader}: {text}", or the text
  std::string text;   // the trade line and its P&L
  double level = 0;
  ui::Color colour;
  bool is_buy = true;
  bool is_copy = false;
};

// Trimmed, upper-cased, after its last ":", weekly root of SPX, NDX, RUT.
std::string trade_symbol_key(std::string_view symbol);

// At most 15 marks of the trades on `symbol`, newest entry first (untimed last).
std::vector<FollowedTradeMark> followed_trade_marks(const std::vector<follow::FollowedTrade>& trades,
                                                    std::string_view symbol);

// The chart's line of a mark.
TradeLine trade_line_of(const FollowedTradeMark& mark);

}  // namespace kova::tools::realtime_gex
