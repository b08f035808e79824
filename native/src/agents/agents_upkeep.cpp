#include "native/src/agents/agents_upkeep.h"

#include <fmt/format.h>

#include "native/src/app/app.h"

#include "core/base/hash.h"
#include "core/files/atomic_file.h"
#include "core/time/market_calendar.h"
#include "platform/clock.h"

namespace kova {

namespace agents_upkeep_detail {

bool link_switch(const boost::json::object& perms, std::string_view key, bool missing) {
  const auto* v = perms.if_contains(key);
  return v && v->is_bool() ? v->get_bool() : missing;
}

std::string perms_json(const AgentPerms& p) {
  const auto b = [](bool v) { return v ? "true" : "false"; };
  return fmt::format(
      R"({{"read":{},"propose":{},"notify":{},"paper_read":{},"paper_trade":{},"backtest":{},"build":{},"lab":{},"lab_run":{}}})",
      b(p.read), b(p.propose), b(p.notify), b(p.paper_read), b(p.paper_trade), b(p.backtest), b(p.build), b(p.lab),
      p.lab_run ? b(*p.lab_run) : "null");
}

}  // namespace agents_upkeep_detail

AgentPerms first_link_perms(const AgentsConfig& config) {
  namespace d = agents_upkeep_detail;
  if (config.links.empty()) return AgentPerms{};
  const auto* pv = config.links.front().if_contains("perms");
  static const boost::json::object kNone;
  const boost::json::object& p = pv && pv->is_object() ? pv->get_object() : kNone;
  AgentPerms out;
  out.read = d::link_switch(p, "read", false);
  out.propose = d::link_switch(p, "propose", false);
  out.notify = d::link_switch(p, "notify", false);
  out.paper_read = d::link_switch(p, "paper_read", false);
  out.paper_trade = d::link_switch(p, "paper_trade", false);
  out.backtest = d::link_switch(p, "backtest", true);
  out.build = d::link_switch(p, "build", true);
  out.lab = d::link_switch(p, "lab", true);
  if (const auto* v = p.if_contains("lab_run"); v && v->is_bool()) out.lab_run = v->get_bool();
  return out;
}

uint64_t tools_fingerprint(const AgentPerms& perms, bool signed_in, const std::vector<std::string>& tools) {
  SipHasher13 h(0, 0);
  h.write(std::string_view("\x01\x00\x00\x00", 4));
  h.write_u64(tools.size());
  for (const std::string& t : tools) {
    h.write(t);
    h.write_u8(0xFF);
  }
  h.write(agents_upkeep_detail::perms_json(perms));
  h.write_u8(0xFF);
  h.write_u8(signed_in ? 1 : 0);
  return h.finish();
}

std::string catalogue_text(uint64_t fingerprint) { return fmt::format("{:016x}", fingerprint); }

bool lab_session_stays_open(const LabSessionFacts& s, int64_t now_ms, std::string_view today) {
  const int64_t idle_s = (now_ms - s.last_used_ms) / 1000;
  return idle_s < s.idle_limit_s && s.ny_day == today && s.process_running;
}

void agents_upkeep(AgentsStore& store, const AgentsUpkeepSources& src, bool signed_in) {
  Clock& clock = src.clock ? *src.clock : system_clock();
  // 1. Agent events while the listener runs.
  const bool listening = store.with([](AgentsState& s) { return s.listener_running; });
  if (listening && src.collect_agent_events) src.collect_agent_events();
  // 2. The lab session.
  if (src.check_lab_session) {
    const std::string today = day_text(ny_day_from_ms(clock.wall_ms()));
    const int64_t now_ms = clock.monotonic_ms();
    src.check_lab_session([&](const LabSessionFacts& s) { return lab_session_stays_open(s, now_ms, today); });
  }
  // 3. The catalogue fingerprint.
  struct Copy {
    std::filesystem::path folder;
    AgentPerms perms;
    bool signed_in = false;
    std::optional<uint64_t> last;
  };
  const std::optional<Copy> copy = store.with([&](AgentsState& s) -> std::optional<Copy> {
    if (!s.folder) return std::nullopt;
    return Copy{*s.folder, first_link_perms(s.config), signed_in, s.last_fingerprint};
  });
  if (!copy) return;
  const uint64_t now = tools_fingerprint(copy->perms, copy->signed_in,
                                         src.tools_on_offer ? src.tools_on_offer() : std::vector<std::string>{});
  if (copy->last == now) return;
  if (write_file_atomic(copy->folder / "agents-catalogue", catalogue_text(now)))
    store.with([&](AgentsState& s) { s.last_fingerprint = now; });
}

std::function<void(App&)> add_agents_upkeep(std::function<void(App&)> before, const std::filesystem::path& settings_dir,
                                            std::shared_ptr<AgentsStore> store, AgentsUpkeepSources sources) {
  store->with([&](AgentsState& s) {
    s.folder = settings_dir.empty() ? std::nullopt : std::optional<std::filesystem::path>(settings_dir);
    s.last_fingerprint.reset();
  });
  return [before = std::move(before), store = std::move(store), sources = std::move(sources)](App& app) {
    if (before) before(app);
    agents_upkeep(*store, sources, !app.access_token.empty() && app.notice_accepted);
  };
}

}  // namespace kova
