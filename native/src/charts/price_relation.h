#pragma once
// How a chart relates an index to what else prices it: the inputs of the ETF
// scale (the symbol's live price or a fallback, its last close, the daily-bar
// ratio), the family price relation now (live, estimated from the futures,
// last close or stale), and the after-hours line that continues the index
// after the cash session with this device's own level or an estimate from
// the futures. Read through the chart sources given (null: a quiet device);
// any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/chart/etf_proxy.h"
#include "core/family/price_basis.h"
#include "native/src/tool/chart_sources.h"

namespace kova::charts {

// The symbol's quote as the level texts read it. The close fields come from
// the market record only while neither a replay runs nor the stream is fresh.
TickerPrice symbol_quote_for_levels(const ChartSources* sources, std::string_view symbol,
                                    int64_t now_ms);

// The family futures root's quote: none without one; live when the quote is
// live and its source is "futures"; the prior settlement when its change
// basis is "prior settle".
std::optional<FuturesReference> family_reference_quote(const ChartSources* sources,
                                                       std::string_view root, int64_t now_ms);

// The family price relation of the symbol now, with its futures root as the
// reference when the symbol is an option-chain member with a fixed ratio.
std::optional<PriceBasis> family_price_relation_now(const ChartSources* sources,
                                                    std::string_view symbol, int64_t now_ms,
                                                    bool arabic);

struct PriceRelationInputs {
  bool live = false;
  double price = 0;
  std::optional<double> given_ratio;
  bool has_close = false;
  double close_price = 0;
  std::optional<int64_t> close_day;  // New York day number
};

// The ETF scale's inputs: the stream counts as fresh while replaying or
// within 5 s of its last frame.
PriceRelationInputs symbol_price_relation_inputs(const ChartSources* sources,
                                                 std::string_view symbol, bool fallback,
                                                 double fallback_price,
                                                 std::optional<double> daily_ratio, int64_t now_ms);

// The same as the ETF scale of core/chart reads them.
chart::EtfScaleInputs etf_scale_inputs(const PriceRelationInputs& in);

struct AfterHoursLine {
  std::vector<chart::PricePoint> points;
  std::string note_en, note_ar;
  std::string kind;  // "watched" or "estimate"
};

// The index line after the cash session, from `start_ms` (exclusive) to now
// (inclusive): an estimate from the futures when the family relation holds,
// else this device's own recorded prices; none for other markets, while the
// session is open, while replaying or with the stream fresh, or without points.
std::optional<AfterHoursLine> device_level_since_note(const ChartSources* sources,
                                                      std::string_view symbol, int64_t start_ms);

}  // namespace kova::charts
