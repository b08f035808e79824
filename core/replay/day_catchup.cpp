#include "core/replay/day_catchup.h"

#include <algorithm>

#include "core/diag/diag_log.h"
#include "core/live/event_sink.h"
#include "core/summary/apply_summary.h"
#include "core/tape/tape_thread.h"

namespace kova::replay {

namespace {

using live::DayCatchup;
using summary::SummaryRefusal;

void catchup_diag(const DayCatchupLink& link, std::string_view text) {
  if (link.diag)
    link.diag("day summary", text);
  else
    diag_line("day summary", text);
}

void catchup_post(const DayCatchupLink& link) {
  if (link.events) link.events->post(live::CoreEvent{live::CoreEventKind::day_summary_changed});
}

Clock& catchup_clock(const DayCatchupLink& link) { return link.clock ? *link.clock : system_clock(); }

tape::TapeHandle* catchup_tape(const DayCatchupLink& link, bool start) {
  if (!link.live_tape) return nullptr;
  tape::TapeHandle* t = link.live_tape(start);
  return t && t->started ? t : nullptr;
}

int64_t catchup_delay_ms(SummaryRefusal::Kind kind, uint32_t earlier, bool rebuild_known, int64_t built_ms,
                         int64_t now_ms) {
  switch (kind) {
    case SummaryRefusal::older:
      if (rebuild_known && built_ms > 0) return std::min<int64_t>(std::max<int64_t>(built_ms + 61'500 - now_ms, 2'000), 65'000);
      return 5'000;
    case SummaryRefusal::too_much:
      return 2'000;
    case SummaryRefusal::no_answer:
      return 5'000;
    default:
      return earlier >= 4 ? 60'000 : std::min<int64_t>(5'000LL << earlier, 60'000);
  }
}

// The refusal's line and state step (stream-state lock held by the caller).
std::optional<std::string> refusal_step_locked(const DayCatchupLink& link, DayCatchup& today,
                                               const SummaryRefusal& refusal, bool from_applying,
                                               int64_t built_ms) {
  catchup_diag(link, "refused (" + std::string(summary::summary_refusal_label(refusal.kind)) + ")");
  return day_catchup_on_failure(today, refusal, from_applying, built_ms, catchup_clock(link).wall_ms());
}

}  // namespace

uint32_t day_catchup_attempt_limit(SummaryRefusal::Kind kind) {
  return kind == SummaryRefusal::older || kind == SummaryRefusal::too_much ? 6 : 4;
}

std::optional<std::string> day_catchup_on_failure(DayCatchup& today, const SummaryRefusal& reason,
                                                  bool rebuild_known, int64_t built_ms, int64_t now_ms) {
  if (today.kind != DayCatchup::Kind::want && today.kind != DayCatchup::Kind::asked &&
      today.kind != DayCatchup::Kind::retry)
    return std::nullopt;
  const uint32_t n = today.tries;
  DayCatchup next;
  next.run = today.run;
  next.reason = std::string(summary::summary_refusal_label(reason.kind));
  next.reason_text = summary::day_catchup_state_text(reason);
  if (n + 1 >= day_catchup_attempt_limit(reason.kind)) {
    next.kind = DayCatchup::Kind::gave_up;
    next.tries = n;
    today = std::move(next);
    return today.reason_text;
  }
  next.kind = DayCatchup::Kind::retry;
  next.tries = n + 1;
  next.next_ms = now_ms + catchup_delay_ms(reason.kind, n, rebuild_known, built_ms, now_ms);
  today = std::move(next);
  return std::nullopt;
}

void day_catchup_tick(const DayCatchupLink& link, int64_t now_ms) {
  if (!link.stream) return;
  std::optional<std::string> given_up;
  {
    std::lock_guard lock(link.stream->mu);
    live::StreamState& s = link.stream->state;
    const DayCatchup::Kind old = s.today.kind;
    if (old == DayCatchup::Kind::asked && now_ms - s.today.asked_ms > 45'000) {
      given_up = day_catchup_on_failure(s.today, SummaryRefusal{SummaryRefusal::no_answer, {}}, false, 0, now_ms);
    } else if (old == DayCatchup::Kind::retry && now_ms >= s.today.next_ms && s.hello_seen && s.run == s.today.run) {
      s.today.kind = DayCatchup::Kind::want;
    }
    if (old != s.today.kind)
      catchup_diag(link, "state " + std::string(live::day_catchup_name(old)) + " -> " +
                             std::string(live::day_catchup_name(s.today.kind)));
  }
  day_summary_give_up_log(link, given_up);
}

void day_summary_give_up_log(const DayCatchupLink& link, const std::optional<std::string>& given_up) {
  if (!given_up) return;
  catchup_diag(link, "given up for this server run");
  if (tape::TapeHandle* t = catchup_tape(link, false)) {
    tape::TapeMessage m = tape::TapeMessage::of(tape::TapeMessageKind::task);
    m.task = [reason = *given_up](tape::TapeContext& ctx) { summary::abandon_capture(ctx, reason); };
    tape::tape_send(*t, std::move(m));
  }
}

void log_day_summary_refusal(const DayCatchupLink& link, const SummaryRefusal& refusal, bool from_applying,
                             int64_t built_ms) {
  if (!catchup_tape(link, false) || !link.stream) return;
  std::optional<std::string> given_up;
  {
    std::lock_guard lock(link.stream->mu);
    given_up = refusal_step_locked(link, link.stream->state.today, refusal, from_applying, built_ms);
  }
  day_summary_give_up_log(link, given_up);
  if (link.events) link.events->post(live::CoreEvent{live::CoreEventKind::tape_changed});
  catchup_post(link);
}

void note_today_summary_applied(const DayCatchupLink& link, const summary::Header& header,
                                const summary::SummaryApplied& applied) {
  if (link.stream) {
    std::lock_guard lock(link.stream->mu);
    live::StreamState& s = link.stream->state;
    DayCatchup a;
    a.kind = DayCatchup::Kind::applied;
    a.run = header.epoch;
    a.head_n = applied.head_n;
    a.start_ms = applied.start_ms;
    a.built_ms = header.built_ms;
    a.floor = header.floor;
    s.today = std::move(a);
    if (applied.refill_from) {
      s.resubscribe_core = true;
      s.resume_row = *applied.refill_from;
    }
  }
  if (link.events) link.events->post(live::CoreEvent{live::CoreEventKind::tape_changed});
  catchup_post(link);
}

void note_previous_day_summary(const DayCatchupLink& link, const std::string& epoch,
                               const tl::expected<summary::SummaryApplied, std::string>& result) {
  if (link.stream) {
    std::lock_guard lock(link.stream->mu);
    live::StreamState& s = link.stream->state;
    if (!result) {
      catchup_diag(link, "previous day: refused");
      s.previous = live::PrevDayCatchup{live::PrevDayCatchup::Kind::not_needed, epoch};
    } else {
      catchup_diag(link, "previous day: applied, " + std::to_string(result->contracts) + " contracts, " +
                             std::to_string(result->prints) + " prints");
      s.previous = live::PrevDayCatchup{live::PrevDayCatchup::Kind::applied, epoch};
      if (s.today.kind == DayCatchup::Kind::applied) s.today.start_ms = std::min(s.today.start_ms, result->start_ms);
    }
  }
  if (link.events) link.events->post(live::CoreEvent{live::CoreEventKind::tape_changed});
  catchup_post(link);
}

std::function<void(std::vector<uint8_t>)> day_summary_reader(DayCatchupLink link) {
  return [link](std::vector<uint8_t> frame) {
    auto job = summary::read_day_summary(frame, catchup_clock(link));
    if (!job) {
      log_day_summary_refusal(link, job.error(), false, 0);
      return;
    }
    tape::TapeHandle* t = catchup_tape(link, true);
    if (!t) return;
    auto shared = std::make_shared<summary::SummaryJob>(std::move(*job));
    tape::TapeMessage m = tape::TapeMessage::of(tape::TapeMessageKind::task);
    m.task = [link, shared](tape::TapeContext& ctx) {
      const summary::Header& h = shared->summary.header;
      if (shared->which == summary::SummaryDay::previous) {
        const std::string epoch = h.epoch;
        auto r = summary::on_previous_day_summary(ctx, *shared);
        note_previous_day_summary(link, epoch, r);
        return;
      }
      const summary::Header header = h;
      auto r = summary::on_today_summary(ctx, *shared, catchup_clock(link));
      if (r)
        note_today_summary_applied(link, header, *r);
      else
        log_day_summary_refusal(link, r.error(), true, header.built_ms);
    };
    tape::tape_send(*t, std::move(m));
  };
}

std::function<void(DayCatchup&, std::string_view code, int64_t now_ms)> day_summary_error_step(DayCatchupLink link) {
  return [link](DayCatchup& today, std::string_view code, int64_t) {
    const auto given_up = refusal_step_locked(link, today, SummaryRefusal::from_server(code), false, 0);
    day_summary_give_up_log(link, given_up);
  };
}

}  // namespace kova::replay
