#pragma once
// An agent's read of a tool pane, whether or not the pane is open: the
// tool's reads answered from what the member's panes hold, on the device,
// from pushed documents or (rate-limited, on "agent-tool-read" threads) from
// the platform with the member's token; the tool's own summary or the
// reduced answers; each part's source, age and state; the pane's freshness
// chip and plain English notes. Runs on agent threads, never on the main
// thread; the application's response cache is not touched.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include <boost/json/value.hpp>

#include "core/base/locked.h"
#include "core/market/coverage_notes.h"
#include "native/src/agents/agent_answers.h"
#include "native/src/app/message.h"
#include "native/src/client/json_doc.h"
#include "native/src/tool/tool.h"

namespace kova {

class AgentsStore;
class Clock;

// One read as an agent is told of it.
struct PartRead {
  std::optional<uint64_t> age_ms;
  std::optional<uint64_t> refresh_secs;
  std::string source;  // "platform", "device" or "stream"
  std::string state;   // "ok", "empty", "pending" or "failed"
  std::string note;
};

struct PaneReadRequest {
  std::string tool_id;
  std::string symbol;
  std::map<std::string, std::string> settings;
};

struct PaneReadResult {
  std::optional<uint64_t> age_ms;
  std::string source_kind;
  std::vector<PartRead> parts;
  std::vector<std::string> notes;
  boost::json::value body;
  bool from_member_pane = false;
  bool own_read = false;
};

struct PaneReadError {
  enum class Kind : uint8_t { unknown_tool, refused, pending, not_signed_in } kind = Kind::unknown_tool;
  std::string text;
};

using PaneReadOutcome = std::variant<PaneReadResult, PaneReadError>;

inline constexpr std::string_view kPendingText = "The tool's figures are being read from the platform now.";
inline constexpr std::string_view kMemberPaneNote = "as the member's pane holds it";

// The platform reads started for agents without an open pane: the reads in
// flight, the starts of the last minute (at most 30) and the last 96
// outcomes, each with the data revision it was read under. One lock.
struct HeadlessReadsState {
  struct Result {
    std::variant<PaneModel, std::string> outcome;
    int64_t stored_ns = 0;
    uint64_t revision = 0;
  };
  std::unordered_set<ReadKey, ReadKeyHash, ReadKeyEqual> in_flight;
  std::deque<int64_t> starts;
  std::unordered_map<ReadKey, Result, ReadKeyHash, ReadKeyEqual> results;
};

class HeadlessReads : public Locked<HeadlessReadsState> {
 public:
  using Result = HeadlessReadsState::Result;
  // How many reads are running now.
  size_t running();
  // Forgets every result, start and in-flight mark.
  void clear();
};

// What an agent read reaches of the terminal. Every hook is optional: a
// missing one reads as "nothing held" (the levels and device resources as
// "not readable"). Tests give their own; the terminal's is
// `Services::agent_reads`, filled at boot and copied by the threads it starts.
struct AgentReadEnv {
  Clock* clock = nullptr;  // null: the system clock
  std::function<uint64_t()> revision;
  std::function<std::optional<std::string>()> access_token;
  // The platform GET as the member (`client::member_get` when empty).
  std::function<client::JsonResult(const std::optional<std::string>& token, std::string_view path)> fetch;
  std::function<ModelOrError(std::string_view path)> answer_local_request;
  std::function<DeviceSourceNote(std::string_view path, int64_t wall_ms)> device_source_note;
  // Device levels ("local:levels/..."): the answer, the levels' time and the
  // path's refresh in ms.
  std::function<ModelOrError(std::string_view path)> answer_device_levels;
  std::function<std::optional<int64_t>(std::string_view path)> levels_time_ms;
  std::function<uint64_t(std::string_view path)> levels_refresh_ms;
  std::function<ModelOrError(std::string_view path)> local_resource;
  // Wall-clock ms of the live gateway's last message (0: none).
  std::function<int64_t()> live_last_message_ms;
  // The active tape's newest print (ms) when it has a day.
  std::function<std::optional<int64_t>()> tape_newest_ms;
  std::function<bool()> day_catchup_running;
  std::function<bool()> paper_read;  // none: the permission is off
  // The tool of an id (`tool_by_id` when empty).
  std::function<std::optional<ToolRef>(std::string_view id)> find_tool;
  // The chip a pane's status badge last drew under a chip label, with the
  // wall-clock ms it drew it (the shell's chip table when empty). Read only
  // while diagnostics are on.
  std::function<std::optional<std::pair<std::string, int64_t>>(std::string_view label)> drawn_chip;
  bool diagnostics = false;  // the chip check runs (also while the switch is on)
  // The chart panes' sources the tools' reads and summaries read (none: a quiet device).
  std::shared_ptr<const ChartSources> chart_sources;
  // The device levels engine the tools' reads and summaries read and the
  // parsed platform answers are lent to (none: no device levels).
  std::shared_ptr<DeviceLevels> device_levels;
  // The headless platform reads and the agents' copies of the member's
  // answers, shared by every copy of the environment.
  std::shared_ptr<HeadlessReads> headless = std::make_shared<HeadlessReads>();
  std::shared_ptr<AgentAnswerCache> answers = std::make_shared<AgentAnswerCache>();
};

std::shared_ptr<AgentReadEnv> make_agent_read_env();

// The first agent link's "paper_read" permission (false without a link).
bool paper_read_allowed(AgentsStore& store);

// The note that replaces a read of a tool agents may not read; none for the
// rest. The first form reads the permission from `env` where it decides.
std::optional<std::string> agent_read_redirect_note(const AgentReadEnv& env, std::string_view tool_id);
std::optional<std::string> agent_read_redirect_note(std::string_view tool_id, bool paper_read);

// "platform", "device" or "device+platform" by the tool's reads of "SPX".
std::string tool_source_kind(const Tool& tool);

// One read answered for an agent.
struct PartOutcome {
  PartRead part;
  ReadEntry entry;
  bool from_member_pane = false;
};
PartOutcome read_tool_parts(const AgentReadEnv& env, const ToolRef& tool, const ReadRequest& read,
                            int64_t deadline_ns, bool use_cache);

PaneReadOutcome read_tool_for_agent(const AgentReadEnv& env, const PaneReadRequest& request);

}  // namespace kova
