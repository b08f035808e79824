#pragma once
// The desk chrome's facts only the live side knows: the stream's replay clock
// and last end, the feed delay, today's day-summary catch-up, the held prints
// and the terminal's clock. The live boot puts the filler in
// `Services::chrome_live`; the loop hands it to the window host, whose bridge
// calls it on every frame (main thread).
#include <functional>
#include <memory>
#include <optional>

#include "native/src/shell/chrome_facts.h"
#include "platform/clock.h"

namespace kova {

class LiveRuntime;
struct ChartSources;
namespace live {
struct LiveLoopContext;
struct LiveOutcome;
}

// Fills the live facts from one runtime's records. `mono_ms`/`system_ms` of
// `facts` are the application clock's; `clock` is the runtime's, whose
// monotonic instants are carried over as ages.
// `live_tape_started`: the live tape runs (the day-summary catch-up only
// fills a running tape).
void fill_chrome_live_facts(live::LiveLoopContext& loop, const std::optional<live::LiveOutcome>& last_end,
                            bool live_tape_started, const Clock& clock, ChromeFacts& facts);

// The filler of one runtime's facts, the terminal's clock and the resolved
// quotes read through `chart_sources` as the panes read them: once the
// runtime has ended it fills nothing.
std::function<void(ChromeFacts&)> chrome_live_filler(
    const std::weak_ptr<LiveRuntime>& live, Clock* clock,
    std::shared_ptr<const ChartSources> chart_sources);

}  // namespace kova
