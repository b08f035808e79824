#pragma once
// The note on the close consolidated levels were merged on: which close, and
// how far the futures part has moved from where that close placed it.

#include <cstdint>
#include <optional>
#include <string>

#include "core/levels/levels_answer.h"

namespace kova {
struct ChartSources;
}

namespace kova::charts {

// None unless the answer is consolidated on a close. "merged on the {date}
// close ({symbol} {price})", then for a futures member mapped on the close
// its ratio note; for one mapped live, with `quote` (the family futures
// root's price now), how far the part sits from the futures estimate when
// that is 0.05 % or more.
std::optional<std::string> level_reference_note(const LevelsAnswer& answer, bool arabic,
                                                 std::optional<double> quote);

// The same with the family futures root's quote now, for an index or ETF
// member with a fixed price ratio, read through `sources` (null: no quote).
std::optional<std::string> level_reference_note_now(const ChartSources* sources,
                                                    const LevelsAnswer& answer, bool arabic,
                                                    int64_t now_ms);

}  // namespace kova::charts
