#pragma once
// The read planner: which pane answers must be fetched now. It collects
// every open pane's reads, de-duplicates them by (tool id, refresh interval,
// path), drops cache entries no pane needs, tests each read for being due and
// starts the due ones on the road their path chooses. Main thread only; a
// read in flight is never started twice, so it may run at any time.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/fwd.hpp>

#include "native/src/app/app.h"
#include "native/src/app/task.h"
#include "native/src/tool/tool.h"
#include "platform/error.h"

namespace kova {

// What the planner needs of the tool framework and the device answerers.
// Installed at start by their owners; a missing hook reads as "nothing",
// except the reads and the parse, which then ask the tool itself.
struct ReadPlannerHooks {
  std::function<std::vector<ReadRequest>(const ToolRef&, const ReadParams&,
                                         const ResponseCache&)>
      reads_with_answers;
  // The tool's parse of an answer document (a null document for "live:").
  std::function<Result<PaneModel>(const ToolRef&, std::string_view path, const boost::json::value&)>
      parse_answer;
  // The time stamps of an answer, recorded per path.
  std::function<void(std::string_view path, const boost::json::value&)> parse_data_envelope;
  // The agents' reduced copy of a platform answer (while an agent is active).
  std::function<void(std::string_view path, const boost::json::value&)> store_for_agents;
  std::function<uint64_t(std::string_view path)> local_request_refresh_ms;
  std::function<uint64_t(std::string_view path)> local_levels_revision;
  std::function<ModelOrError(std::string_view path)> answer_local_request;
  std::function<ModelOrError(std::string_view path)> answer_device_levels;
  std::function<ModelOrError(std::string_view path)> local_resource;
  // Step one of every run: quotes and live subscriptions follow the panes.
  std::function<void(App&)> sync_quotes_and_live;
  // The data links follow the member (member key, or none) and the panes'
  // plain symbols (sorted, unique).
  std::function<void(const std::optional<std::string>& member,
                     const std::vector<std::string>& symbols)>
      follow_links;
  // The agents' per-member platform-read cache, and their answer store
  // pruned to the keys still cached.
  std::function<void()> clear_agent_reads;
  std::function<void(const ResponseCache&)> prune_agent_answers;
};
void set_read_planner_hooks(ReadPlannerHooks hooks);

struct PlannedRead {
  ToolRef tool;
  std::string path;
  uint64_t refresh_secs = 0;
};

// Every open pane's reads in window and pane order, de-duplicated.
std::vector<PlannedRead> collect_pane_reads(const App& app);

// The road a read takes.
enum class ReadRoad { core, live, levels, local, pushed, push_waiting, platform };
ReadRoad read_road(std::string_view path, bool push_held);

// The due test of one collected read against its cache entry (none: no
// entry), at the monotonic instant `now`.
bool read_is_due(const PlannedRead& read, const ReadEntry* entry, Instant now);

// The whole run; returns the batch of the read jobs it started.
Task read_planner_run(App& app);

// The shortest refresh period of the open "core:" reads (0 when none).
uint64_t device_tick_ms();

// The job functions of the reads, run on the blocking pool; each gives the
// one message the read ends in. A job that throws gives "Internal error.".
Message platform_read_job(const ToolRef& tool, const std::string& path, uint64_t refresh_secs,
                          const std::string& access_token);

inline constexpr std::string_view kWaitingForLiveFeed = "Waiting for the live feed…";

}  // namespace kova
