#pragma once
// The agents' state as the start-up fills it: the agents.json configuration
// with its permission migration, the proposals of agent-proposals.json, and
// the bridge mode. One record per terminal, built at boot and held by the
// services. The agent server subsystem fills in the server and the checks
// (whether the port may serve is the session view's: a token is published
// only while a member is signed in with the notice accepted).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include "core/base/locked.h"
#include "native/src/app/agent_post.h"
#include "native/src/alerts/alert_state.h"
#include "platform/error.h"

namespace kova {

// agents.json. Links are kept as their JSON objects so that fields this build
// does not know survive a rewrite.
struct AgentsConfig {
  bool enabled = false;
  std::vector<boost::json::object> links;
  int64_t perms_v = 0;
  bool paper_notice = false;
  boost::json::value paper;  // the paper limits, null for the defaults
};

// True when agents.json is absent, or reads and parses; false when it exists
// but cannot be read or parsed.
bool agents_config_present(const std::filesystem::path& settings_dir);

// agents.json parsed; links that are not objects with a text "name" dropped;
// the default configuration when the file is absent or unusable.
AgentsConfig load_agents_config(const std::filesystem::path& settings_dir);

// The text of agents.json (keys enabled, links, perms_v, paper_notice, paper).
std::string save_agents_config_json(const AgentsConfig& config);

// Raises permission version 1 or lower to 2, switching paper_read,
// paper_trade and backtest on in every link; sets paper_notice when some link
// lacked one of them. Returns whether it changed the configuration.
bool migrate_agent_perms(AgentsConfig& config);

struct Proposal {
  std::string id;
  alerts::Rule rule;
  boost::json::value doc;  // the whole stored proposal
};

// The proposals of agent-proposals.json that the terminal keeps at start.
struct ProposalsFile {
  std::vector<Proposal> proposals;
  std::optional<int64_t> day;
  int64_t made_today = 0;
};

// Reads agent-proposals.json ({"v", "day", "made_today", "proposals"}); an
// unreadable file or a "v" other than 1 gives no proposals. Keeps only
// proposals whose rule is valid, switched off, by the agent, and whose id is
// the rule's id, in their order.
ProposalsFile read_proposals_text(std::string_view text);

struct AgentsState {
  AgentsConfig config;
  ProposalsFile proposals;
  bool listener_running = false;
  // The settings folder, where the agents' files are written; none without one.
  std::optional<std::filesystem::path> folder;
  // The tools fingerprint last written to "agents-catalogue".
  std::optional<uint64_t> last_fingerprint;
};

// The agents' record behind its lock.
class AgentsStore : public Locked<AgentsState> {};

std::shared_ptr<AgentsStore> make_agents_store();

// The bridge mode for assistant apps (standard input and output). Returns
// when the bridge ends.
void run_agent_link_bridge();

}  // namespace kova
