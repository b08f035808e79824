#include "native/src/main/shell_bridge_live.h"

#include "core/alerts/alert_feed.h"
#include "core/live/live_loop.h"
#include "core/local/feed_housekeeping.h"
#include "core/market/pane_clock.h"
#include "native/src/charts/chart_sources.h"
#include "native/src/live/live_runtime.h"

namespace kova {

namespace shell_bridge_live_detail {

CatchupPhase today_phase(live::DayCatchup::Kind k) {
  using K = live::DayCatchup::Kind;
  switch (k) {
    case K::want: return CatchupPhase::asked;
    case K::asked: return CatchupPhase::on_its_way;
    case K::retry: return CatchupPhase::waiting_retry;
    case K::applied: return CatchupPhase::applied;
    case K::gave_up: return CatchupPhase::given_up;
    case K::idle: break;
  }
  return CatchupPhase::idle;
}

CatchupPhase previous_phase(live::PrevDayCatchup::Kind k) {
  using K = live::PrevDayCatchup::Kind;
  switch (k) {
    case K::wanted: return CatchupPhase::asked;
    case K::asked: return CatchupPhase::on_its_way;
    case K::applied:
    case K::not_needed: return CatchupPhase::applied;
    case K::not_given:
    case K::no_answer: return CatchupPhase::given_up;
    case K::none: break;
  }
  return CatchupPhase::idle;
}

}  // namespace shell_bridge_live_detail

void fill_chrome_live_facts(live::LiveLoopContext& loop, const std::optional<live::LiveOutcome>& last_end,
                            bool live_tape_started, const Clock& clock, ChromeFacts& f) {
  namespace d = shell_bridge_live_detail;
  const int64_t mono = clock.monotonic_ms();
  const int64_t wall = clock.wall_ms();
  // The runtime's monotonic instants, carried over to the application's clock.
  const auto app_mono = [&](int64_t at) { return f.mono_ms - (mono - at); };
  {
    std::lock_guard lock(loop.replay_clock.mu);
    if (loop.replay_clock.clock &&
        live_mark_is_recent(loop.replay_clock.arrived_mono_ms * 1'000'000, mono * 1'000'000))
      f.stream.recent = StreamFacts::Recent{loop.replay_clock.clock->speed, loop.replay_clock.clock->at};
  }
  // Kinds 0-2 are the stream's ends; a new connection asked or a withdrawn
  // token are not.
  if (last_end && last_end->kind <= 2)
    f.stream.last_end = StreamFacts::End{uint8_t(last_end->kind), last_end->code, app_mono(last_end->at_ms)};
  f.stream.delay_ms = loop.lag.lag_ms.load(std::memory_order_relaxed);
  {
    std::lock_guard lock(loop.lag.mu);
    if (loop.lag.clock_at_ms) f.stream.delay_updated_mono = f.mono_ms - (wall - *loop.lag.clock_at_ms);
  }
  std::optional<live::DayCatchup> today;
  {
    std::lock_guard lock(loop.stream.mu);
    const live::StreamState& st = loop.stream.state;
    f.filling_today = day_catchup_running(live_tape_started, d::today_phase(st.today.kind), d::previous_phase(st.previous.kind));
    if (f.filling_today) today = st.today;
  }
  // The note of the pane badges' tooltips while today's figures are on their way.
  if (today && catchup_in_progress(d::today_phase(today->kind)))
    f.filling_note = [today = *today, wall](bool arabic) { return local::filling_today_note(today, arabic, wall, {}); };
  if (loop.alerts) {
    std::lock_guard lock(loop.alerts->lock);
    f.held_prints = loop.alerts->state.recent_prints.size();
  }
}

std::function<void(ChromeFacts&)> chrome_live_filler(
    const std::weak_ptr<LiveRuntime>& weak, Clock* clock,
    std::shared_ptr<const ChartSources> chart_sources) {
  return [weak, clock, chart_sources](ChromeFacts& f) {
    // The clock may be gone with the runtime that was given it.
    const std::shared_ptr<LiveRuntime> live = weak.lock();
    if (!live) return;
    fill_chrome_live_facts(live->loop(), live->last_outcome(), live->live_tape().started, *clock, f);
    // The terminal's clock and the resolved quotes, as every pane reads them.
    f.now_ms = charts::chart_now_ms(chart_sources.get());
    f.quote = [chart_sources](std::string_view symbol) {
      return charts::chart_quote(chart_sources.get(), symbol);
    };
  };
}

}  // namespace kova
