#pragma once
// The big-flow card: the symbol's option contracts with the largest premium
// in the device's strike-flow answer, with the side their premium traded on.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "native/src/tool/tool.h"

namespace kova {
struct StrikeFlowRaw;
namespace tapeq {
struct PrintsAnswer;
}
}  // namespace kova

namespace kova::tools::realtime_gex {

enum class FlowSide : uint8_t { Ask = 0, Bid = 1, Mix = 2, Mid = 3 };

struct BigFlowRow {
  double strike = 0;
  double premium = 0;    // dollars
  double contracts = 0;
  uint32_t prints = 0;
  FlowSide side = FlowSide::Mid;
  bool is_call = true;
  friend bool operator==(const BigFlowRow&, const BigFlowRow&) = default;
};

// A call and a put row per strike that has prints on that side; largest
// premium first (equal premiums: lower strike first), at most `count`.
std::vector<BigFlowRow> big_flow_rows(const StrikeFlowRaw& flow, size_t count);

// (strike, is_put) of the multi-leg prints of the lane print lists.
using SpreadSet = std::set<std::pair<double, bool>>;
void add_spread_prints(SpreadSet& set, const tapeq::PrintsAnswer& prints);

struct BigFlowInputs {
  std::string_view symbol;
  Lang lang = Lang::en;
  // The range's expiry ("YYYY-MM-DD"); none for the whole week.
  std::optional<std::string> expiry;
  std::string_view weekly_root;  // "SPXW"
  const StrikeFlowRaw* flow = nullptr;  // null: not ready
  const SpreadSet* spreads = nullptr;
  int64_t today = 0;   // New York day number (system clock)
  int64_t now_ms = 0;  // for the answer's age
};

// The card, or none when the answer is missing or has no rows.
std::optional<ToolElement> big_flow_card(const BigFlowInputs& in);

// "950×", "1.3k×".
std::string contracts_text(double contracts);

}  // namespace kova::tools::realtime_gex
