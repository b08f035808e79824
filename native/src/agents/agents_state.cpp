#include "native/src/agents/agents_state.h"

#include <cstdio>

#include <boost/json.hpp>

#include "core/files/atomic_file.h"
#include "core/json/json.h"

namespace kova {

namespace agents_state_detail {

Result<boost::json::value> read_config_doc(const std::filesystem::path& dir) {
  auto bytes = read_file_bytes(dir / "agents.json", 4 << 20);
  if (!bytes) return tl::unexpected(bytes.error());
  return json::parse_strict(*bytes);
}

bool perm_on(const boost::json::object& perms, std::string_view key) {
  const auto* v = perms.if_contains(key);
  return v && v->is_bool() && v->get_bool();
}

}  // namespace agents_state_detail

std::shared_ptr<AgentsStore> make_agents_store() { return std::make_shared<AgentsStore>(); }

bool agents_config_present(const std::filesystem::path& settings_dir) {
  auto doc = agents_state_detail::read_config_doc(settings_dir);
  if (doc) return true;
  return doc.error().kind == ErrorKind::not_found;
}

AgentsConfig load_agents_config(const std::filesystem::path& settings_dir) {
  AgentsConfig config;
  auto doc = agents_state_detail::read_config_doc(settings_dir);
  if (!doc || !doc->is_object()) return config;
  const auto& o = doc->get_object();
  if (const auto* v = o.if_contains("enabled"); v && v->is_bool()) config.enabled = v->get_bool();
  if (const auto* v = o.if_contains("perms_v"); v && v->is_int64()) config.perms_v = v->get_int64();
  if (const auto* v = o.if_contains("paper_notice"); v && v->is_bool()) config.paper_notice = v->get_bool();
  if (const auto* v = o.if_contains("paper")) config.paper = *v;
  if (const auto* v = o.if_contains("links"); v && v->is_array()) {
    for (const auto& link : v->get_array()) {
      const auto* lo = link.if_object();
      if (!lo) continue;
      const auto* name = lo->if_contains("name");
      if (!name || !name->is_string()) continue;
      config.links.push_back(*lo);
    }
  }
  return config;
}

std::string save_agents_config_json(const AgentsConfig& config) {
  boost::json::object o;
  o["enabled"] = config.enabled;
  boost::json::array links;
  for (const auto& l : config.links) links.push_back(l);
  o["links"] = std::move(links);
  o["perms_v"] = config.perms_v;
  o["paper_notice"] = config.paper_notice;
  o["paper"] = config.paper;
  return json::write_pretty(o, json::WriteOptions{json::KeyOrder::insertion});
}

bool migrate_agent_perms(AgentsConfig& config) {
  if (config.perms_v > 1) return false;
  bool lacked = false;
  for (auto& link : config.links) {
    auto* perms = link.if_contains("perms");
    if (!perms || !perms->is_object()) {
      link["perms"] = boost::json::object{};
      perms = link.if_contains("perms");
    }
    auto& p = perms->get_object();
    for (const char* key : {"paper_read", "paper_trade", "backtest"}) {
      if (!agents_state_detail::perm_on(p, key)) lacked = true;
      p[key] = true;
    }
  }
  config.perms_v = 2;
  config.paper_notice = lacked;
  return true;
}

ProposalsFile read_proposals_text(std::string_view text) {
  ProposalsFile out;
  auto doc = json::parse_strict(text);
  if (!doc || !doc->is_object()) return out;
  const auto& o = doc->get_object();
  const auto* v = o.if_contains("v");
  const auto* list = o.if_contains("proposals");
  if (!v || !(v->is_int64() || v->is_uint64()) || !list || !list->is_array()) return out;
  const auto* day = o.if_contains("day");
  const auto* made = o.if_contains("made_today");
  if ((day && !day->is_int64()) || (made && !made->is_int64())) return out;
  if (!v->is_int64() || v->get_int64() != 1) return out;
  if (day) out.day = day->get_int64();
  if (made) out.made_today = made->get_int64();
  for (const auto& item : list->get_array()) {
    const auto* po = item.if_object();
    if (!po) continue;
    const auto* id = po->if_contains("id");
    const auto* rule = po->if_contains("rule");
    if (!id || !id->is_string() || !rule) continue;
    auto read = alerts::read_rule_json(*rule);
    if (!read) continue;
    alerts::Rule r = alerts::normalize_rule(std::move(*read));
    if (alerts::validate_rule(r) || r.enabled || r.author != alerts::Author::agent || r.id != id->get_string()) continue;
    out.proposals.push_back(Proposal{std::string(id->get_string()), std::move(r), item});
  }
  return out;
}

void run_agent_link_bridge() {
  std::fputs("kova-terminal: the agent bridge is not available in this build\n", stderr);
}

}  // namespace kova
