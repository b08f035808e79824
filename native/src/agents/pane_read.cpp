#include "native/src/agents/pane_read.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <limits>
#include <mutex>
#include <unordered_set>

#include <boost/json.hpp>

#include "core/agentread/facts.h"
#include "core/agentread/provenance.h"
#include "core/agentread/reduce.h"
#include "core/diag/named_thread.h"
#include "core/family/families.h"
#include "core/greeks/greeks_board.h"
#include "core/market/data_envelope.h"
#include "core/market/market_kind.h"
#include "core/market/pane_freshness.h"
#include "native/src/agents/agent_answers.h"
#include "native/src/agents/agents_state.h"
#include "native/src/charts/level_road.h"
#include "native/src/client/platform_client.h"
#include "native/src/push/push_store.h"
#include "platform/clock.h"

namespace kova {

namespace pane_read_detail {

constexpr int64_t kNsPerMs = 1'000'000;
constexpr int64_t kPollMs = 40;
constexpr int64_t kAgentDeadlineNs = 2'200'000'000;
constexpr size_t kMaxHeadlessResults = 96;
constexpr size_t kMaxStartsPerMinute = 30;
constexpr std::string_view kTradingNote =
    "The Trading tools show the member's own trade portal account: readable only while the member has "
    "switched on \"Link my paper account\" in the Agents pane. Orders are placed only with paper_place.";

Clock& env_clock(const AgentReadEnv& env) { return env.clock ? *env.clock : system_clock(); }
uint64_t env_revision(const AgentReadEnv& env) { return env.revision ? env.revision() : 0; }

uint64_t effective_refresh(uint64_t refresh_secs) { return std::max<uint64_t>(refresh_secs, 5); }

uint64_t age_at_least_0(int64_t ms) { return ms < 0 ? 0 : static_cast<uint64_t>(ms); }

// now − t without wrapping (the stale sentinel reads as the largest age).
int64_t saturating_since(int64_t now, int64_t t) {
  int64_t out = 0;
  if (__builtin_sub_overflow(now, t, &out)) return t < 0 ? std::numeric_limits<int64_t>::max() : 0;
  return out;
}

std::string source_of(std::string_view path) {
  if (path.starts_with("/api/")) return "platform";
  if (path.starts_with("live:")) return "stream";
  return "device";
}

bool is_levels_path(std::string_view p) { return p.size() >= 13 && p.starts_with("local:levels/"); }

std::optional<int64_t> push_time_of(std::string_view path) {
  const auto [held, ms] = push_doc_received(path);
  if (!held) return std::nullopt;
  return ms;
}

ReadEntry entry_of_error(std::string text, MonoTime now) {
  ReadEntry e;
  e.error = read_error(std::move(text));
  e.received = now;
  return e;
}

ReadEntry entry_of(ModelOrError r, MonoTime now) {
  ReadEntry e;
  e.received = now;
  if (auto* m = std::get_if<PaneModel>(&r))
    e.model = std::move(*m);
  else
    e.error = std::move(std::get<Error>(r));
  return e;
}

MonoTime mono_of(int64_t ns) { return MonoTime(std::chrono::nanoseconds(ns)); }

bool read_done(const std::vector<ReadRequest>& done, const ReadRequest& r) { return same_read_listed(done, r); }

// The platform answer fetched for an agent on its own thread.
void headless_worker(AgentReadEnv env, ToolRef tool, ReadRequest read, uint64_t revision) {
  Clock& clock = env_clock(env);
  std::variant<PaneModel, std::string> outcome = std::string(kInternalError);
  try {
    const std::optional<std::string> token = env.access_token ? env.access_token() : std::nullopt;
    client::JsonResult body = env.fetch ? env.fetch(token, read.path) : client::member_get(token, read.path);
    if (!body) {
      outcome = body.error().text;
    } else {
      if (!agentread::is_prints_path(read.path))
        agentread::reduced_answer_cache().keep(read.path, **body, clock.monotonic_ns(), revision);
      ParsedAnswer parsed = charts::parse_and_lend(env.device_levels.get(), *tool, read, **body);
      if (auto* m = std::get_if<PaneModel>(&parsed))
        outcome = std::move(*m);
      else
        outcome = std::move(std::get<Error>(parsed).text);
    }
  } catch (...) {
    outcome = std::string(kInternalError);
  }
  const ReadKey key{std::string(tool.id()), read.path};
  env.headless->with([&](HeadlessReadsState& st) {
    st.in_flight.erase(key);
    if (st.results.size() >= kMaxHeadlessResults && !st.results.contains(key)) {
      auto oldest = std::min_element(st.results.begin(), st.results.end(), [](const auto& a, const auto& b) {
        return a.second.stored_ns < b.second.stored_ns;
      });
      st.results.erase(oldest);
    }
    st.results[key] = HeadlessReads::Result{std::move(outcome), clock.monotonic_ns(), revision};
  });
}

PartOutcome platform_read(const AgentReadEnv& env, const ToolRef& tool, const ReadRequest& read, int64_t deadline_ns) {
  Clock& clock = env_clock(env);
  const uint64_t r_secs = effective_refresh(read.refresh_secs);
  const MonoTime now_mono = mono_of(clock.monotonic_ns());
  PartOutcome out;
  out.part.source = "platform";
  if (agentread::is_prints_path(read.path)) {
    out.part = PartRead{std::nullopt, std::nullopt, "platform", "empty",
                        "rows of prints: left out (the analysis tools give their totals and rankings)"};
    out.entry = entry_of_error("rows of prints are not given to an agent", now_mono);
    return out;
  }
  const uint64_t rev = env_revision(env);
  const ReadKey key{std::string(tool.id()), read.path};
  HeadlessReads& headless = *env.headless;
  const bool start = headless.with([&](HeadlessReadsState& st) {
    const int64_t now = clock.monotonic_ns();
    bool fresh = false;
    if (auto it = st.results.find(key); it != st.results.end() && it->second.revision == rev) {
      const int64_t age_s = (now - it->second.stored_ns) / 1'000'000'000;
      fresh = std::holds_alternative<PaneModel>(it->second.outcome) ? age_s < static_cast<int64_t>(r_secs)
                                                                     : age_s < 15;
    }
    while (!st.starts.empty() && (now - st.starts.front()) / 1'000'000'000 >= 60) st.starts.pop_front();
    if (fresh || st.in_flight.contains(key) || st.starts.size() >= kMaxStartsPerMinute) return false;
    st.starts.push_back(now);
    st.in_flight.insert(key);
    return true;
  });
  if (start) {
    auto started = spawn_detached_named_thread(
        "agent-tool-read", [env, tool, read, rev] { headless_worker(env, tool, read, rev); });
    if (!started) headless.with([&](HeadlessReadsState& st) { st.in_flight.erase(key); });
  }
  // The lock is let go between checks: the worker files its outcome under it.
  while (headless.with([&](HeadlessReadsState& st) { return st.in_flight.contains(key); }) &&
         clock.monotonic_ns() < deadline_ns)
    clock.sleep_ms(kPollMs);
  // The held outcome, copied under the lock.
  std::optional<HeadlessReads::Result> held;
  const bool in_flight = headless.with([&](HeadlessReadsState& st) {
    if (const auto it = st.results.find(key); it != st.results.end() && it->second.revision == rev)
      held = it->second;
    return st.in_flight.contains(key);
  });
  out.part.refresh_secs = r_secs;
  if (held) {
    if (const auto* model = std::get_if<PaneModel>(&held->outcome)) {
      out.part.age_ms = age_at_least_0((clock.monotonic_ns() - held->stored_ns) / kNsPerMs);
      out.part.state = "ok";
      out.part.note = "read for the agent as the pane reads it";
      out.entry.received = mono_of(held->stored_ns);
      out.entry.model = *model;
    } else {
      const std::string& text = std::get<std::string>(held->outcome);
      out.part.state = "failed";
      out.part.note = text;
      out.entry = entry_of_error(text, now_mono);
    }
  } else if (in_flight) {
    out.part.state = "pending";
    out.part.note = "being read now";
  } else {
    out.part.state = "pending";
    out.part.note = "waiting for a read slot (at most 30 headless reads a minute)";
    out.entry = entry_of_error("not read: too many reads this minute", now_mono);
  }
  return out;
}

// Step 1: the member's own pane answer, when still fresh enough.
std::optional<PartOutcome> from_member_pane(const AgentReadEnv& env, const ToolRef& tool, const ReadRequest& read) {
  Clock& clock = env_clock(env);
  const std::string_view p = read.path;
  const uint64_t r_secs = effective_refresh(read.refresh_secs);
  const int64_t now_ns = clock.monotonic_ns();
  const int64_t now = clock.wall_ms();
  return env.answers->with_entry(
      tool.id(), p, env_revision(env), [&](const AgentAnswerCache::Held* h) -> std::optional<PartOutcome> {
        if (!h) return std::nullopt;
        int64_t age = std::max<int64_t>(0, (now_ns - h->stored_ns) / kNsPerMs);
        const int64_t grace = static_cast<int64_t>(r_secs) * 1000 + 2000;
        const bool core = p.starts_with("core:");
        if (p.size() >= 5 && !core && age > grace && !push_doc_exists(p) && !p.starts_with("live:") &&
            !p.starts_with("local:levels/"))
          return std::nullopt;
        if (core && age > 1500) return std::nullopt;
        if (p.size() <= 4 && age > grace && !push_doc_exists(p)) return std::nullopt;
        if (p.starts_with("local:levels/")) {
          if (env.levels_time_ms)
            if (const auto t = env.levels_time_ms(p)) age = std::max<int64_t>(0, saturating_since(now, *t));
        } else if (p.starts_with("live:")) {
          const int64_t last = env.live_last_message_ms ? env.live_last_message_ms() : 0;
          if (last >= 1) age = std::max<int64_t>(0, saturating_since(now, last));
        } else if (core) {
          if (env.device_source_note) {
            const DeviceSourceNote note = env.device_source_note(p, now);
            if (note.age_known) age = std::max<int64_t>(age, static_cast<int64_t>(std::min<uint64_t>(note.age_ms, INT64_MAX)));
          }
        } else {
          if (const auto pushed = push_time_of(p)) age = std::min(age, std::max<int64_t>(0, saturating_since(now, *pushed)));
          if (const auto stamp = envelope_stamp_get(p); stamp && !stamp->stale && stamp->as_of_ms)
            age = std::max(age, std::max<int64_t>(0, saturating_since(now, *stamp->as_of_ms)));
        }
        PartOutcome out;
        out.part = PartRead{static_cast<uint64_t>(age),
                            p.starts_with("/api/") ? std::optional<uint64_t>(r_secs) : std::nullopt, source_of(p),
                            "ok", std::string(kMemberPaneNote)};
        out.entry.received = mono_of(now_ns);
        out.entry.model = h->model;
        out.from_member_pane = true;
        return out;
      });
}

PartOutcome parse_pushed(const AgentReadEnv& env, const ToolRef& tool, const ReadRequest& read,
                         const boost::json::value& doc) {
  Clock& clock = env_clock(env);
  PartOutcome out;
  const auto pushed = push_time_of(read.path);
  ParsedAnswer parsed = charts::parse_and_lend(env.device_levels.get(), *tool, read, doc);
  const bool ok = std::holds_alternative<PaneModel>(parsed);
  out.part = PartRead{pushed ? std::optional<uint64_t>(age_at_least_0(saturating_since(clock.wall_ms(), *pushed)))
                             : std::nullopt,
                      effective_refresh(read.refresh_secs), "platform", ok ? "ok" : "failed",
                      "pushed by the gateway, as the pane reads it"};
  out.entry = entry_of(std::move(parsed), mono_of(clock.monotonic_ns()));
  return out;
}

}  // namespace pane_read_detail

size_t HeadlessReads::running() {
  return with([](const HeadlessReadsState& st) { return st.in_flight.size(); });
}

void HeadlessReads::clear() {
  with([](HeadlessReadsState& st) { st = HeadlessReadsState{}; });
}

std::shared_ptr<AgentReadEnv> make_agent_read_env() { return std::make_shared<AgentReadEnv>(); }

bool paper_read_allowed(AgentsStore& store) {
  return store.with([](const AgentsState& s) {
    if (s.config.links.empty()) return false;
    const auto* perms = s.config.links.front().if_contains("perms");
    if (!perms || !perms->is_object()) return false;
    const auto* v = perms->get_object().if_contains("paper_read");
    return v && v->is_bool() && v->get_bool();
  });
}

std::optional<std::string> agent_read_redirect_note(std::string_view id, bool paper_read) {
  if (id.size() >= 6 && id.starts_with("trade-") && !paper_read) return std::string(pane_read_detail::kTradingNote);
  if (id == "agents") return "The Agents pane is this link's own settings: get_status says what may be said.";
  if (id == "alerts") return "Use list_rules and list_alerts for the alert engine.";
  if (id == "protect") return "Protect holds the member's own covers: not readable by an agent.";
  if (id == "data-links") return "Use list_data_links, get_quotes and get_bars for the member's own market-data links.";
  return std::nullopt;
}

std::optional<std::string> agent_read_redirect_note(const AgentReadEnv& env, std::string_view id) {
  // The permission is read only where it decides.
  const bool trade = id.size() >= 6 && id.starts_with("trade-");
  return agent_read_redirect_note(id, trade ? env.paper_read && env.paper_read() : true);
}

std::string tool_source_kind(const Tool& tool) {
  const PaneParams none;
  const auto reads = tool.reads(ReadParams{"SPX", &none, Lang::en, nullptr});
  size_t api = 0;
  for (const ReadRequest& r : reads) api += r.path.size() >= 5 && r.path.starts_with("/api/") ? 1 : 0;
  if (api == reads.size()) return "platform";
  if (api == 0) return "device";
  return "device+platform";
}

PartOutcome read_tool_parts(const AgentReadEnv& env, const ToolRef& tool, const ReadRequest& read,
                            int64_t deadline_ns, bool use_cache) {
  using namespace pane_read_detail;
  Clock& clock = env_clock(env);
  const std::string_view p = read.path;
  const int64_t now = clock.wall_ms();
  const MonoTime now_mono = mono_of(clock.monotonic_ns());
  PartOutcome out;
  // The member's trade portal account: the permission decides before any
  // held answer is handed out, the member's own pane's included.
  if (p.starts_with("/api/trade-portal/")) {
    const bool paper = env.paper_read && env.paper_read();
    if (!paper) {
      out.part = PartRead{std::nullopt, std::nullopt, "platform", "empty", "needs the Paper account permission"};
      out.entry = entry_of_error("the member's trade portal account is not linked for agents", now_mono);
      return out;
    }
    if (p.starts_with("/api/trade-portal/terminal/")) {
      out.part = PartRead{std::nullopt, std::nullopt, "platform", "empty",
                          "open the pane: the ticket's portal routes are never called for an agent"};
      out.entry = entry_of_error("the member's ticket is read only from the member's own open pane", now_mono);
      return out;
    }
  }
  if (use_cache)
    if (auto held = from_member_pane(env, tool, read)) return std::move(*held);
  if (p.size() < 5) {
    if (SharedJson doc = push_doc_get(p)) return parse_pushed(env, tool, read, *doc);
    return platform_read(env, tool, read, deadline_ns);
  }
  if (p.starts_with("core:")) {
    ModelOrError r = env.answer_local_request ? env.answer_local_request(p) : ModelOrError(read_error("not readable"));
    if (std::holds_alternative<PaneModel>(r)) {
      const DeviceSourceNote note = env.device_source_note ? env.device_source_note(p, now) : DeviceSourceNote{};
      out.part = PartRead{note.age_known ? std::optional<uint64_t>(note.age_ms) : std::nullopt, std::nullopt, "device",
                          note.age_known ? "ok" : "pending", note.note};
    } else {
      out.part = PartRead{std::nullopt, std::nullopt, "device", "failed", std::get<Error>(r).text};
    }
    out.entry = entry_of(std::move(r), now_mono);
    return out;
  }
  if (is_levels_path(p)) {
    ModelOrError r = env.answer_device_levels ? env.answer_device_levels(p) : ModelOrError(read_error("not readable"));
    const auto t = env.levels_time_ms ? env.levels_time_ms(p) : std::nullopt;
    const uint64_t refresh_ms = env.levels_refresh_ms ? env.levels_refresh_ms(p) : 0;
    out.part = PartRead{t ? std::optional<uint64_t>(age_at_least_0(saturating_since(now, *t))) : std::nullopt,
                        refresh_ms / 1000, "device", std::holds_alternative<PaneModel>(r) ? "ok" : "pending",
                        "worked out on this computer from the pushed futures options book; as old as the book's "
                        "oldest quoted expiry"};
    out.entry = entry_of(std::move(r), now_mono);
    return out;
  }
  if (SharedJson doc = push_doc_get(p)) return parse_pushed(env, tool, read, *doc);
  if (p.starts_with("push:")) {
    out.part = PartRead{std::nullopt, effective_refresh(read.refresh_secs), "platform", "pending",
                        "only the gateway's push carries it"};
    out.entry = entry_of_error("waiting for the live feed", now_mono);
    return out;
  }
  if (p.starts_with("live:")) {
    ParsedAnswer parsed = tool->parse_answer(read, boost::json::value());
    out.part = PartRead{std::nullopt, std::nullopt, "stream", "empty",
                        "this part fills from the live stream only while a pane shows the tool"};
    out.entry = entry_of(std::move(parsed), now_mono);
    return out;
  }
  if (p.size() == 5) return platform_read(env, tool, read, deadline_ns);
  if (p.starts_with("local:")) {
    const bool known = (p.size() >= 15 && p.starts_with("local:quant-lab")) ||
                       (p.size() >= 18 && p.starts_with("local:agents-chart")) ||
                       (p.size() >= 16 && p.starts_with("local:playground"));
    ModelOrError r = known && env.local_resource ? env.local_resource(p) : ModelOrError(read_error("not readable"));
    out.part = PartRead{0, std::nullopt, "device", "ok", ""};
    out.entry = entry_of(std::move(r), now_mono);
    return out;
  }
  return platform_read(env, tool, read, deadline_ns);
}

}  // namespace kova
