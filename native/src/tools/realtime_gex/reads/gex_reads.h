#pragma once
// Every read the GEX workspace asks the planner for: the ten plain reads,
// the plan that follows the answers already held, the extra reads, and the
// chain and live-chain reads the view looks its models up under. Stateless:
// the result depends only on the pane, the clocks and the answers given.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/src/tool/tool.h"
#include "native/src/tools/realtime_gex/reads/read_paths.h"

namespace kova::tools::realtime_gex {

inline constexpr std::string_view kGexToolId = "realtime-gex";

// The ten plain reads, in order; none when the symbol may not go into a path.
std::vector<ReadRequest> realtime_gex_reads(const ReadParams& params, const GexClocks& clocks);
std::vector<ReadRequest> realtime_gex_reads_with_answers(const ReadParams& params, const Answers& answers,
                                                         const GexClocks& clocks);
std::vector<ReadRequest> realtime_gex_extra_reads(const ReadParams& params, const Answers& answers);

// Whether the pane works from its own chain (plain reads, live chain): the
// level state is OwnChain, or Waiting for an option ticker.
bool gex_own_chain_reads(const ReadParams& params, const Answers& answers, int64_t now_ms);

// The followed-trades read when the follows answer is held and names a trader.
std::optional<ReadRequest> gex_followed_trades_read(const Answers& answers);

}  // namespace kova::tools::realtime_gex
