#pragma once
// The agents' share of the 5 s housekeeping tick, three steps in order: the
// agent events of alerts fired since the last tick (while the agents'
// listener runs), the Python lab's session closed once idle, on another New
// York day or without its process, and the "agents-catalogue" file that
// tells the agent bridge the tools on offer changed. Main thread; each step
// takes and releases its own locks.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/src/agents/agents_state.h"

namespace kova {

class Clock;
struct App;

// The permission switches of an agent link.
struct AgentPerms {
  bool read = true;
  bool propose = true;
  bool notify = true;
  bool paper_read = true;
  bool paper_trade = true;
  bool backtest = true;
  bool build = true;
  bool lab = true;
  std::optional<bool> lab_run;  // none: the member has not decided
  friend bool operator==(const AgentPerms&, const AgentPerms&) = default;
};

// The first link's switches as agents.json holds them (a missing or
// non-boolean switch takes the file's default: read, propose and notify
// off, paper_read and paper_trade off, backtest, build and lab on, lab_run
// undecided); every switch on and lab_run undecided when there is no link.
AgentPerms first_link_perms(const AgentsConfig& config);

// SipHash-1-3 (zero keys) over: the 32-bit 1, the tool count (64-bit), each
// name and a 0xFF byte, the switches as compact JSON in their fixed order and
// a 0xFF byte, then the signed-in byte. Little-endian numbers.
uint64_t tools_fingerprint(const AgentPerms& perms, bool signed_in, const std::vector<std::string>& tools);

// The file's text: 16 lower-case hexadecimal digits, no line end.
std::string catalogue_text(uint64_t fingerprint);

// The lab runner's open session as the lab step decides on it.
struct LabSessionFacts {
  int64_t last_used_ms = 0;  // monotonic
  std::string ny_day;        // "YYYY-MM-DD" of the day it belongs to
  int64_t idle_limit_s = 0;
  bool process_running = false;
};

// The session stays open while its whole seconds idle are below its limit,
// its day is `today` and its process runs.
bool lab_session_stays_open(const LabSessionFacts& session, int64_t now_ms, std::string_view today);

// What the three steps reach in subsystems that fill them at boot; an empty
// function skips its part.
struct AgentsUpkeepSources {
  Clock* clock = nullptr;  // null: the system clock
  // The agent server's `collect_agent_events` over a copy of the alert
  // state, run while its listener runs.
  std::function<void()> collect_agent_events;
  // The lab runner: under its reader lock and the open session's own lock,
  // hands the session (when one is open with a process) to `keep` and closes
  // it when `keep` answers false.
  std::function<void(const std::function<bool(const LabSessionFacts&)>& keep)> check_lab_session;
  // The names of the agent tools on offer in listing order, the lab's tools
  // only while the lab is ready (none: no catalogue yet).
  std::function<std::vector<std::string>()> tools_on_offer;
};

// One run of the three steps. The fingerprint is remembered only once the
// file was written, so a failed write is tried again at the next tick.
// `signed_in`: a member is signed in and has accepted the notice.
void agents_upkeep(AgentsStore& store, const AgentsUpkeepSources& sources, bool signed_in);

// Gives the agents' state its folder (none when empty) and returns the
// tick's upkeep step: `before` (when set), then `agents_upkeep`.
std::function<void(App&)> add_agents_upkeep(std::function<void(App&)> before,
                                            const std::filesystem::path& settings_dir,
                                            std::shared_ptr<AgentsStore> store, AgentsUpkeepSources sources = {});

}  // namespace kova
