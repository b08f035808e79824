#pragma once
// The replay driver: plays one recorded day through the replay tape, the
// alert engine and the panes' feeds, on the live thread in place of the
// gateway connection. It paces the recorded rows by their `live_ms` against
// the replay clock, fetches minute files ahead through the fetch pool, keeps
// checkpoints of the replay tape so a backward seek resumes near its target,
// and publishes the `ReplayState` every cycle.
//
// Wiring: in the `LiveConnectionConfig` handed to `LiveLink::spawn`,
//   cfg.replay_driver = replay_driver_hook(config);
// with `config.live` the same `LiveLoopContext` as the session loop's. The
// picker starts a replay with
//   start_replay(*config.shared, send, replay_start_command(...)).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <boost/json/fwd.hpp>

#include "core/live/live_connection.h"
#include "core/replay/recorded_days.h"
#include "core/replay/replay_state.h"
#include "platform/clock.h"

namespace kova::live {
struct LiveLoopContext;
}

namespace kova::replay {

struct ReplayDriverConfig {
  Clock* clock = nullptr;  // the system clock when null
  // Figures, the replay clock, the stream state, the event sink, the pane
  // frames and `side.replay_tape` (the replay tape's handle, started on use).
  std::shared_ptr<live::LiveLoopContext> live;
  // Where the driver publishes the replay state, the tape selection and the
  // replay tape's clock (the live side's record; null: a record of its own
  // that nobody reads).
  std::shared_ptr<ReplayShared> shared;
  // The byte fetcher of the minute files for an access token.
  std::function<FetchBytes(const std::string& token)> fetch_for_token;
  // The alert engine's swap for a replay (each may be empty): install a fresh
  // engine for the day (the live one saved aside the first time), start the
  // replay engine afresh after a restore, put the live engine back (with the
  // rules as they are now) at the exit.
  std::function<void(const std::string& day)> enter_alerts;
  std::function<void()> restart_alerts;
  std::function<void()> leave_alerts;
  // Rows of the alert engine's subscription; true when an alert fired.
  std::function<bool(const boost::json::object& params, const boost::json::array& rows)> alert_rows;
  // The longest real wait for a command in one cycle.
  int command_wait_ms = 25;
  int fetch_threads = 6;
};

// Runs the pending replay start until a stop, a sign-out or the closing of
// the command channel.
void run_replay_driver(live::LiveThreadState& st, live::LiveLinkShared& shared, const ReplayDriverConfig& config);

// The live thread's hook.
std::function<void(live::LiveThreadState&, live::LiveLinkShared&)> replay_driver_hook(ReplayDriverConfig config);

}  // namespace kova::replay
