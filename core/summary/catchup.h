#pragma once
// The tape side of the day summary catch-up: a summary frame is decoded on
// its own thread into a job, the job is applied on the tape thread, and each
// outcome becomes either the applied result or a `SummaryRefusal` for the
// catch-up state (which the live stream keeps under its own lock and moves
// on from these outcomes).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "core/summary/apply_summary.h"
#include "core/summary/day_summary.h"
#include "core/tape/store.h"
#include "platform/clock.h"

namespace kova::summary {

// Why a day summary was not applied.
struct SummaryRefusal {
  enum Kind { older, too_much, no_answer, unavailable, unreadable, other };
  Kind kind = other;
  std::string detail;  // the server's, the decoder's or the tape's text

  // The server's text, redacted and cut to 200 characters.
  static SummaryRefusal from_server(std::string_view text);
  // A tape refusal: "older than the prints" gives older, "too much arrived"
  // too_much, anything else other with the whole text.
  static SummaryRefusal from_tape(std::string_view text);
  bool operator==(const SummaryRefusal&) const = default;
};

// "older", "too_much", "no_answer", "unavailable", "unreadable", "other".
std::string_view summary_refusal_label(SummaryRefusal::Kind kind);

// The member's text of a refusal ("the server could not give it (...)").
std::string day_catchup_state_text(const SummaryRefusal& refusal);

// A decoded summary on its way to the tape thread.
struct SummaryJob {
  DaySummary summary;
  SummaryDay which = SummaryDay::today;
};

// Decodes a frame (off the live and tape threads). A refusal is "unreadable"
// with the decoder's text, for a previous day's frame too. For today's frame
// a diagnostic line "read: ..." is written.
tl::expected<SummaryJob, SummaryRefusal> read_day_summary(std::span<const uint8_t> frame,
                                                          Clock& clock);

// Today's job on the tape thread: applies it, logs the applied or refused
// tape event, drops the capture and ends the wait when applied, writes the
// diagnostic line "applied: ..." and steps the store's revision.
tl::expected<SummaryApplied, SummaryRefusal> on_today_summary(tape::TapeContext& ctx,
                                                              const SummaryJob& job, Clock& clock);

// The previous day's job: applies it and logs the event; the refusal keeps
// the tape's text (it never touches today's state).
tl::expected<SummaryApplied, std::string> on_previous_day_summary(tape::TapeContext& ctx,
                                                                  const SummaryJob& job);

}  // namespace kova::summary
