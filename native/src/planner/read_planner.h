#pragma once
// The read planner: which pane answers must be fetched now. It collects
// every open pane's reads, de-duplicates them by (tool id, refresh interval,
// path), drops cache entries no pane needs, tests each read for being due and
// starts the due ones on the road their path chooses. Main thread only; a
// read in flight is never started twice, so it may run at any time.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/fwd.hpp>

#include "native/src/app/app.h"
#include "native/src/app/task.h"
#include "native/src/push/core_path.h"
#include "native/src/tool/tool.h"
#include "platform/error.h"

namespace kova {

class SessionView;

struct PlannedRead {
  ToolRef tool;
  std::string path;
  uint64_t refresh_secs = 0;
};

// One due read as its road starts it.
struct ReadStart {
  ToolRef tool;
  std::string path;
  uint64_t refresh_secs = 0;
  std::string access_token;
};

// A road of reads: the paths it serves (the longest matching prefix wins; the
// empty prefix serves every path no other road takes), the due test of a read
// whose answer is cached and not in flight (null: `read_age_due`), and its
// start: the task item that fetches the answer (a job coming back as one
// `PaneAnswer`, or the message itself), after setting the entry's source
// stamp when the road keeps one. Due and start run on the main thread; a job
// uses only what it captured.
struct ReadSource {
  std::string prefix;
  std::function<bool(const PlannedRead& read, const ReadEntry& entry, Instant now)> due;
  std::function<task::Item(const ReadStart& read, ReadEntry& entry)> start;
};
using ReadSources = std::vector<ReadSource>;

// What the planner needs of the tool framework and the device answerers, and
// the roads reads take. Part of the services the boot builds; a missing
// function reads as "nothing", except the reads and the parse, which then ask
// the tool itself.
struct ReadServices {
  std::function<std::vector<ReadRequest>(const ToolRef&, const ReadParams&,
                                         const ResponseCache&)>
      reads_with_answers;
  // The tool's parse of an answer document (a null document for "live:").
  std::function<Result<PaneModel>(const ToolRef&, std::string_view path, const boost::json::value&)>
      parse_answer;
  // The time stamps of an answer, recorded per path.
  std::function<void(std::string_view path, const boost::json::value&)> parse_data_envelope;
  // The agents' reduced copy of a platform answer of a tool (kept while an
  // agent is active, dropped otherwise).
  std::function<void(std::string_view tool_id, std::string_view path, const boost::json::value&)>
      store_for_agents;
  std::function<uint64_t(std::string_view path)> local_request_refresh_ms;
  // The counters the "core:" reads' revision stamps follow.
  LocalRevisionSources local_revisions;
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
  // The roads; empty: the terminal's six (standard_read_sources).
  ReadSources sources;
  // The chart panes' clock, replay, quotes and prices, handed to every pane's
  // reads (`ReadParams::chart_sources`), views and feeds; the live boot fills
  // it. Null: a quiet device.
  std::shared_ptr<const ChartSources> chart_sources;
  // The device levels engine, handed to every pane's reads and feeds
  // (`ReadParams::device_levels`); the jobs that parse a platform or pushed
  // answer copy it and lend it consolidated levels answers
  // (`charts::parse_and_lend`). The live boot builds it. Null: no
  // device levels.
  std::shared_ptr<DeviceLevels> device_levels;
};

// The terminal's roads: "core:" (device requests, due again when their
// source revision moves), "live:" (the tool's own model, made once),
// "local:levels/" (device levels, due when their revision moves), "local:"
// (device resources), "push:" (a pushed document, else "Waiting for the live
// feed…") and every other path (a pushed document when one is held, else the
// platform). Each answers through the answerers of `services`, copied.
// A "core:" path as the answerer receives it: the asking tool's id added as
// a last "tool" argument (a registry id: letters, digits and "-").
std::string core_path_with_tool(std::string_view path, std::string_view tool_id);

ReadSources standard_read_sources(const ReadServices& services);

// The road of `path` in `sources` (longest prefix), or null.
const ReadSource* read_source_for(const ReadSources& sources, std::string_view path);

// The age rule: an answer is due once its refresh interval (at least 5 s, 1 s
// for "local:playground"; 5 to 30 s after an error) has passed; never while it
// lies in the future.
bool read_age_due(const PlannedRead& read, const ReadEntry& entry, Instant now);

// Every open pane's reads in window and pane order, de-duplicated.
std::vector<PlannedRead> collect_pane_reads(const App& app, const ReadServices& services);

// The due test of one collected read against its cache entry (none: no
// entry), at the monotonic instant `now`: a held pushed document decides
// first, then an entry in flight is never due, then the read's road.
bool read_is_due(const PlannedRead& read, const ReadEntry* entry, Instant now,
                 const ReadSources& sources);

// The whole run; returns the batch of the read jobs it started. Records the
// shortest refresh period of the open "core:" reads in `app.device_tick_ms`.
// Publishes the member, the token and the open panes into `view`.
Task read_planner_run(App& app, const ReadServices& services, SessionView& view);

// The platform road's job, run on the blocking pool; gives the one message
// the read ends in. A job that throws gives "Internal error.".
Message platform_read_job(const ReadServices& services, const ToolRef& tool, const std::string& path,
                          uint64_t refresh_secs, const std::string& access_token);

inline constexpr std::string_view kWaitingForLiveFeed = "Waiting for the live feed…";

}  // namespace kova
