#include "native/src/planner/client_dispatch.h"

#include "native/src/client/session_messages.h"
#include "native/src/planner/housekeeping.h"
#include "native/src/planner/pane_answers.h"
#include "native/src/planner/read_planner.h"
#include "native/src/planner/replay_picker.h"
#include "native/src/stable/stable_panel.h"

namespace kova {

std::optional<Task> handle_client_message(App& app, Message& message) {
  return std::visit(
      [&](auto& m) -> std::optional<Task> {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, msg::SignInSubmit>)
          return handle_sign_in_submit(app);
        else if constexpr (std::is_same_v<M, msg::SignInDone>)
          return handle_sign_in_done(app, std::move(m));
        else if constexpr (std::is_same_v<M, msg::RefreshDone>)
          return handle_refresh_done(app, std::move(m));
        else if constexpr (std::is_same_v<M, msg::SignOut>)
          return handle_sign_out(app);
        else if constexpr (std::is_same_v<M, msg::PaneAnswer>)
          return handle_pane_answer(app, std::move(m));
        else if constexpr (std::is_same_v<M, msg::FramesApplied>)
          return handle_frames_applied(app, std::move(m));
        else if constexpr (std::is_same_v<M, msg::LiveEvent>)
          return handle_live_event(app, m.event);
        else if constexpr (std::is_same_v<M, msg::StatusTick>)
          return handle_status_tick(app);
        else if constexpr (std::is_same_v<M, msg::HousekeepingTick>)
          return handle_housekeeping_tick(app);
        else if constexpr (std::is_same_v<M, msg::SessionDayTick>)
          return session_day_check(app);
        else if constexpr (std::is_same_v<M, msg::Replay>)
          return handle_replay_message(app, m);
        else if constexpr (std::is_same_v<M, msg::StableChain>)
          return handle_stable_message(app, m);
        else if constexpr (std::is_same_v<M, msg::PlanReads>)
          return read_planner_run(app);
        else
          return std::nullopt;
      },
      message);
}

}  // namespace kova
