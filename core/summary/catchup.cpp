#include "core/summary/catchup.h"

#include <fmt/format.h>

#include "core/diag/diag_log.h"
#include "core/diag/redact.h"
#include "core/tape/tape_event.h"
#include "core/text/utf8.h"

namespace kova::summary {

namespace {

constexpr size_t kMaxServerChars = 200;


}  // namespace

SummaryRefusal SummaryRefusal::from_server(std::string_view text) {
  return {unavailable, std::string(utf8_first_chars(redact_secrets(text), kMaxServerChars))};
}

SummaryRefusal SummaryRefusal::from_tape(std::string_view text) {
  if (text.find("older than the prints") != std::string_view::npos) return {older, {}};
  if (text.find("too much arrived") != std::string_view::npos) return {too_much, {}};
  return {other, std::string(text)};
}

std::string_view summary_refusal_label(SummaryRefusal::Kind kind) {
  switch (kind) {
    case SummaryRefusal::older: return "older";
    case SummaryRefusal::too_much: return "too_much";
    case SummaryRefusal::no_answer: return "no_answer";
    case SummaryRefusal::unavailable: return "unavailable";
    case SummaryRefusal::unreadable: return "unreadable";
    case SummaryRefusal::other: return "other";
  }
  return "other";
}

std::string day_catchup_state_text(const SummaryRefusal& r) {
  switch (r.kind) {
    case SummaryRefusal::older: return "it is older than the prints already held";
    case SummaryRefusal::too_much: return "too much arrived while it was built";
    case SummaryRefusal::no_answer: return "no answer from the server";
    case SummaryRefusal::unavailable: return fmt::format("the server could not give it ({})", r.detail);
    case SummaryRefusal::unreadable: return fmt::format("it could not be read ({})", r.detail);
    case SummaryRefusal::other: return r.detail;
  }
  return r.detail;
}

tl::expected<SummaryJob, SummaryRefusal> read_day_summary(std::span<const uint8_t> frame,
                                                          Clock& clock) {
  const int64_t start = clock.monotonic_ms();
  auto decoded = decode_day_summary(frame);
  if (!decoded) {
    diag_line("day summary", fmt::format("refused ({})", summary_refusal_label(SummaryRefusal::unreadable)));
    return tl::unexpected(SummaryRefusal{SummaryRefusal::unreadable, decoded.error()});
  }
  SummaryJob job;
  job.which = decoded->header.which == "previous" ? SummaryDay::previous : SummaryDay::today;
  if (job.which == SummaryDay::today) {
    const Header& h = decoded->header;
    const int64_t age = std::max<int64_t>(0, clock.wall_ms() - h.built_ms) / 1000;
    diag_line("day summary",
              fmt::format("read: {} contracts, {} KB, build {} s old, {} floor, decoded in {} ms",
                          decoded->contract_entries.size(), frame.size() / 1024, age,
                          h.floor > 0 ? "large-print" : "no", clock.monotonic_ms() - start));
  }
  job.summary = std::move(*decoded);
  return job;
}

tl::expected<SummaryApplied, SummaryRefusal> on_today_summary(tape::TapeContext& ctx,
                                                              const SummaryJob& job, Clock& clock) {
  const int64_t start = clock.monotonic_ms();
  tape::TapeStore& store = *ctx.store;
  auto r = apply_day_summary(ctx, job.summary, SummaryDay::today);
  if (!r) {
    tape::log_tape_event(store, tape::SummaryRefusedEvent{r.error()});
    store.revision.fetch_add(1);
    const SummaryRefusal refusal = SummaryRefusal::from_tape(r.error());
    diag_line("day summary", fmt::format("refused ({})", summary_refusal_label(refusal.kind)));
    return tl::unexpected(refusal);
  }
  ctx.capture.reset();
  {
    std::lock_guard g(store.status_lock);
    store.status.summary_cover.waiting = false;
  }
  const Header& h = job.summary.header;
  tape::log_tape_event(store, tape::SummaryAppliedEvent{h.complete, r->contracts, r->prints,
                                                        r->start_ms, h.built_ms, h.floor});
  store.revision.fetch_add(1);
  diag_line("day summary",
            fmt::format("applied: {} contracts, {} prints, {} minute rows, refill {}, in {} ms",
                        r->contracts, r->prints, r->minute_rows, r->refill_from ? "true" : "false",
                        clock.monotonic_ms() - start));
  return *r;
}

tl::expected<SummaryApplied, std::string> on_previous_day_summary(tape::TapeContext& ctx,
                                                                  const SummaryJob& job) {
  tape::TapeStore& store = *ctx.store;
  auto r = apply_day_summary(ctx, job.summary, SummaryDay::previous);
  const Header& h = job.summary.header;
  if (r) {
    tape::log_tape_event(store, tape::SummaryAppliedEvent{h.complete, r->contracts, r->prints,
                                                          r->start_ms, h.built_ms, h.floor});
  } else {
    tape::log_tape_event(store, tape::SummaryRefusedEvent{r.error()});
  }
  store.revision.fetch_add(1);
  return r;
}

}  // namespace kova::summary
