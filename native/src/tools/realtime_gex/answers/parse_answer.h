#pragma once
// The GEX workspace's answer parser: chooses the model by the read path and
// makes it from the answer's JSON. Runs on the blocking pool.

#include <optional>
#include <string_view>

#include <boost/json/fwd.hpp>

#include "native/src/tool/tool.h"
#include "native/src/tools/realtime_gex/answers/gex_answers.h"

namespace kova {
struct GreeksBoard;
}

namespace kova::tools::realtime_gex {

ParsedAnswer realtime_gex_parse_answer(std::string_view path, const boost::json::value& body);

// The stable chain with each row that matches a contract of the device's
// live chain (same expiry day, right and strike to 1/1000) taking that
// contract's gamma, delta, larger volume, mid and the chain's price; none
// when the board holds no figures.
std::optional<GexStableChain> gex_stable_chain_fill(const GexStableChain& chain, const GreeksBoard& board);

}  // namespace kova::tools::realtime_gex
