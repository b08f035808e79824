#include "native/src/update/pane_answers.h"

#include "native/src/session/session_messages.h"
#include "native/src/app/app_clock.h"

namespace kova {
namespace pane_answers_detail {

void set_tick_deadline(App& app, Instant now) {
  app.tick_deadline.last = now;
  app.tick_deadline.next = now + 900;
}

}  // namespace pane_answers_detail

bool quote_resync_now(ResyncThrottle& t, Instant now) {
  if (!t.last || now - *t.last >= 400) {
    t.last = now;
    t.pending = false;
    return true;
  }
  t.pending = true;
  return false;
}

bool deferred_resync_due(ResyncThrottle& t, Instant now) {
  if (!t.pending || (t.last && now - *t.last < 400)) return false;
  t.last = now;
  t.pending = false;
  return true;
}

Task handle_pane_answer(App& app, msg::PaneAnswer answer, const PaneAnswerHooks& h) {
  const Instant now = app_now();
  const bool core = answer.path.starts_with("core:");
  const PaneModel* model = std::get_if<PaneModel>(&answer.answer);
  if (core && model) pane_answers_detail::set_tick_deadline(app, now);
  const ReadKey key{answer.tool, answer.path};
  Task renewal;
  bool stored = false;
  const StoreOutcome outcome =
      cache_store_result(app.response_cache, key, std::move(answer.answer), mono_at(now));
  if (outcome == StoreOutcome::SessionExpired) {
    renewal = renewal_after_refused_token(app);
  } else if (outcome == StoreOutcome::Stored) {
    const ReadEntry& e = app.response_cache.find(key)->second;
    if (!e.error && e.model) {
      stored = true;
      if (h.store_answer_for_agents) h.store_answer_for_agents(key, *e.model);
      if (h.refill_backlog) h.refill_backlog(app, key);
    }
  }
  if ((!core || quote_resync_now(app.quote_resync, now)) && h.quote_and_live_resync) h.quote_and_live_resync(app);
  Task frames;
  if (stored && h.start_frame_apply) frames = h.start_frame_apply(app, key);
  return batch3(std::move(renewal), std::move(frames));
}

Task handle_frames_applied(App& app, msg::FramesApplied applied, const PaneAnswerHooks& h) {
  const ReadKey key{applied.tool, applied.path};
  if (auto it = app.live_backlog.find(key); it != app.live_backlog.end()) it->second.busy = false;
  const std::optional<PaneModel> merged = applied.model;
  if (cache_store_merged(app.response_cache, key, applied.revision, applied.model)) {
    if (h.store_answer_for_agents) h.store_answer_for_agents(key, *merged);
    pane_answers_detail::set_tick_deadline(app, app_now());
    app.frames_applied += 1;
  }
  return h.start_frame_apply ? h.start_frame_apply(app, key) : no_task();
}

}  // namespace kova
