#pragma once
// The day-summary catch-up from the arrival of a summary frame to the moved
// catch-up state: the frame is read on the "day" worker, applied on the live
// tape's thread, and today's state becomes applied (with the refill row the
// live connection resumes from), retry or gave_up; the previous day's state
// becomes applied or not needed. The retry timings and attempt limits are
// here too.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/live/live_command.h"
#include "core/summary/catchup.h"
#include "platform/clock.h"

namespace kova::live {
class EventSink;
}
namespace kova::tape {
struct TapeHandle;
}

namespace kova::replay {

// Attempts per server run: 6 for "older" and "too_much", 4 for the others.
uint32_t day_catchup_attempt_limit(summary::SummaryRefusal::Kind kind);

// A failure of today's summary (the caller holds the stream-state lock):
// want, asked and retry move to retry with the kind's delay, or to gave_up at
// the attempt limit (the reason's text is given back); other states stay.
std::optional<std::string> day_catchup_on_failure(live::DayCatchup& today, const summary::SummaryRefusal& reason,
                                                  bool rebuild_known, int64_t built_ms, int64_t now_ms);

// What the catch-up reaches. `diag` writes one line ("day summary" topic);
// `diag_line` when empty.
struct DayCatchupLink {
  live::StreamStateRecord* stream = nullptr;
  std::function<tape::TapeHandle*(bool start)> live_tape;
  live::EventSink* events = nullptr;
  Clock* clock = nullptr;  // the system clock when null
  std::function<void(std::string_view topic, std::string_view text)> diag;
};

// One pass of the asking side over today's state: an ask unanswered for more
// than 45 s fails with "no_answer"; a retry whose time has come moves back to
// want when a hello of its run was seen on this connection. Writes the
// "state a -> b" line and the give-up log.
void day_catchup_tick(const DayCatchupLink& link, int64_t now_ms);

// After `day_catchup_on_failure`: on a give-up, the line "given up for this
// server run" and a job that ends the tape's wait for a summary.
void day_summary_give_up_log(const DayCatchupLink& link, const std::optional<std::string>& given_up);

// A refusal of today's summary: dropped while the live tape does not exist;
// else the line "refused (label)", the failure step and the give-up log, and
// the tape-changed event.
void log_day_summary_refusal(const DayCatchupLink& link, const summary::SummaryRefusal& refusal,
                             bool from_applying, int64_t built_ms);

// Today's summary applied: today's state becomes applied with the summary's
// facts; a refill row makes every core-feed stream go out again from it.
void note_today_summary_applied(const DayCatchupLink& link, const summary::Header& header,
                                const summary::SummaryApplied& applied);
// The previous day's summary applied or refused by the tape.
void note_previous_day_summary(const DayCatchupLink& link, const std::string& epoch,
                               const tl::expected<summary::SummaryApplied, std::string>& result);

// The reader the live connection hands each summary frame to (on its "day"
// worker): decodes, then queues the job on the live tape, whose outcome moves
// the catch-up state.
std::function<void(std::vector<uint8_t>)> day_summary_reader(DayCatchupLink link);

// The live connection's hook for a gateway error on today's ask (called under
// the stream-state lock): the refusal "unavailable" with the error code.
std::function<void(live::DayCatchup&, std::string_view code, int64_t now_ms)> day_summary_error_step(
    DayCatchupLink link);

}  // namespace kova::replay
