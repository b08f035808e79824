#include "native/src/update/housekeeping.h"

#include <mutex>

#include "core/time/market_calendar.h"
#include "native/src/alerts/alert_state.h"
#include "native/src/session/session_messages.h"
#include "native/src/live/live_runtime.h"
#include "native/src/start/agent_wizard_file.h"
#include "native/src/app/app_clock.h"
#include "native/src/start/start_state_log.h"
#include "native/src/desk/desk_windows.h"
#include "native/src/start/start_settle.h"
#include "native/src/update/pane_answers.h"
#include "native/src/update/services.h"
#include "native/src/planner/read_planner.h"
#include "native/src/stable/stable_panel.h"

namespace kova {
namespace housekeeping_detail {

void set_deadline(App& app, Instant now) {
  app.tick_deadline.last = now;
  app.tick_deadline.next = now + 900;
}

void deferred_resync(App& app, const UpkeepHooks& h, Instant now) {
  if (deferred_resync_due(app.quote_resync, now) && h.quote_and_live_resync) h.quote_and_live_resync(app);
}

}  // namespace housekeeping_detail

Task handle_housekeeping_tick(App& app, const Services& services) {
  const UpkeepHooks& h = services.upkeep;
  const Instant now = app_now();
  save_layout_file(app);
  check_start_settled(now);
  log_start_state(app);
  const bool open = !app.access_token.empty() && app.notice_accepted;
  if (open && !app.windows.empty()) {
    const bool reopened = resume_agent_wizard([&](const AgentWizardResume&) {
      if (h.resume_wizard) h.resume_wizard(app);
    });
    if (reopened) {
      Task shown = ensure_tool_shown(app, app.windows.begin()->first,
                                     PaneMsg{PaneMsg::Open{OpenPaneRequest{"agents", "", {}}}});
      return batch3(std::move(shown), read_planner_run(app, services.reads, *services.session_view));
    }
  }
  if (h.prune_and_agents_upkeep) h.prune_and_agents_upkeep(app);
  if (h.memory_log) h.memory_log(app);
  const int64_t now_secs = app_clock().wall_ms() / 1000;
  if (!app.access_token.empty()) {
    if (std::optional<Task> renewal = housekeeping_renewal(app, now_secs))
      return std::move(*renewal);
  }
  Task banners;
  const uint64_t revision = services.alerts->with([](AlertState& s) { return s.rules_revision; });
  if (app.alerts_enabled || revision > app.alert_revision_seen)
    banners = refresh_alert_banners(app, *services.alerts, true);
  std::optional<Task> chain = stable_auto_refresh(app, now_secs);
  return batch3(std::move(banners), chain ? std::move(*chain) : no_task(), read_planner_run(app, services.reads, *services.session_view));
}

Task handle_status_tick(App& app, const Services& services) {
  const UpkeepHooks& h = services.upkeep;
  housekeeping_detail::deferred_resync(app, h, app_now());
  if (h.sample_tape_rate) h.sample_tape_rate(app);
  return no_task();
}

Task handle_live_event(App& app, const LiveEvent& event, const Services& services) {
  const UpkeepHooks& h = services.upkeep;
  const Instant now = app_now();
  using K = LiveEvent::Kind;
  switch (event.kind) {
    case K::tape_changed:
    case K::day_summary_changed:
    case K::market_changed:
    case K::push_changed:
      housekeeping_detail::set_deadline(app, now);
      housekeeping_detail::deferred_resync(app, h, now);
      return read_planner_run(app, services.reads, *services.session_view);
    case K::alerts_fired:
      return refresh_alert_banners(app, *services.alerts, false);
    case K::wake:
      return no_task();
    case K::reads_due:
      return read_planner_run(app, services.reads, *services.session_view);
    case K::connection:
    case K::hello: {
      if (event.kind == K::connection) app.live_state = event.state;
      if (h.apply_live_event) h.apply_live_event(app, event);
      if (h.quote_and_live_resync) h.quote_and_live_resync(app);
      Task answers = refresh_alert_and_agent_answers(app, *services.alerts);
      // A hello: the pushed documents are fed live again, the reads follow.
      if (event.kind != K::hello) return answers;
      return batch3(std::move(answers), read_planner_run(app, services.reads, *services.session_view));
    }
    case K::frames:
      housekeeping_detail::set_deadline(app, now);
      if (h.apply_live_event) h.apply_live_event(app, event);
      return h.start_frame_applies ? h.start_frame_applies(app, event) : no_task();
    default:
      if (h.apply_live_event) h.apply_live_event(app, event);
      return no_task();
  }
}

Task session_day_check(App& app, const Services& services) {
  const UpkeepHooks& h = services.upkeep;
  const int64_t wall_ms = app_clock().wall_ms();
  const bool market_open = h.market_open && h.market_open(wall_ms);
  const std::optional<int64_t> last_print =
      h.tape_last_print_ms ? h.tape_last_print_ms() : std::nullopt;
  if (!market_open) return no_task();
  if (last_print && ny_day_from_ms(*last_print) < ny_day_from_ms(wall_ms)) return no_task();
  if ((h.replay_playing && h.replay_playing()) ||
      (h.live_stream_recent && h.live_stream_recent()) || app.access_token.empty())
    return no_task();
  const Instant now = app_now();
  const std::optional<int64_t> last_event =
      h.live_last_event_ms ? h.live_last_event_ms() : std::nullopt;
  const bool print_stale = last_print && *last_print < wall_ms - 2'000;
  const bool events_quiet = !last_event || *last_event < wall_ms - 2'000;
  const bool may_nudge = !app.stream_nudge_at || now - *app.stream_nudge_at > 10'000;
  if (print_stale && events_quiet && may_nudge) {
    app.stream_nudge_at = now;
    if (services.live) services.live->command(LiveCommand{LiveCommand::Kind::start_over, std::nullopt});
  }
  return read_planner_run(app, services.reads, *services.session_view);
}

}  // namespace kova
