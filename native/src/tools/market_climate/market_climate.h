#pragma once
// Market Climate ("market-climate"): the platform's volatility regime with
// its reasons, the index tape and the volatility indices, from one read
// refreshed every 60 s. Takes no symbol and no pane parameters.
#include <memory>
#include <string>
#include <string_view>

#include "core/news/climate_answer.h"
#include "native/src/tool/entry_tool.h"

namespace kova::tools::market_climate {

inline constexpr std::string_view kClimatePath = "/api/edge/climate";
inline constexpr uint64_t kRefreshSecs = 60;

// "+0.42%" / "-1.10%": the sign from a comparison with 0 (so -0 gives
// "+0.00%"), two decimals, ties to even.
std::string signed_pct_text(double pct);

// The regime word's colour: "calm" teal, "stressed" and "panic" red, every
// other word (capitals included) amber.
ui::Color regime_color(std::string_view label);

ToolElement view(const ViewCtx& ctx);

std::unique_ptr<Tool> make(const ToolEntry& entry);

}  // namespace kova::tools::market_climate
