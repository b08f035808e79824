#include "native/src/planner/read_planner.h"

#include <atomic>
#include <mutex>

#include <boost/json.hpp>

#include "native/src/agents/agents_state.h"
#include "native/src/client/platform_client.h"
#include "native/src/app/app_clock.h"
#include "native/src/planner/shared_session.h"
#include "native/src/push/core_path.h"
#include "native/src/push/push_store.h"

namespace kova {
namespace read_planner_detail {

std::mutex& hooks_mutex() {
  static std::mutex m;
  return m;
}
ReadPlannerHooks& hooks_slot() {
  static ReadPlannerHooks h;
  return h;
}
const ReadPlannerHooks& hooks() {
  // Installed once at start before the loop runs; read on the main thread
  // and by jobs after that.
  return hooks_slot();
}

std::atomic<uint64_t>& tick_ms() {
  static std::atomic<uint64_t> t{0};
  return t;
}


uint64_t refresh_ms_of(std::string_view path) {
  return hooks().local_request_refresh_ms ? hooks().local_request_refresh_ms(path) : 1000;
}
uint64_t levels_revision_of(std::string_view path) {
  return hooks().local_levels_revision ? hooks().local_levels_revision(path) : 0;
}

// Runs a job's body; any exception becomes `failure`.
template <class F>
ModelOrError guarded(F&& body) {
  try {
    return body();
  } catch (...) {
    return std::string(kInternalError);
  }
}

ModelOrError parse_doc(const ToolRef& tool, const std::string& path, uint64_t refresh_secs,
                       const boost::json::value& doc) {
  if (!hooks().parse_answer) return tool->parse_answer(ReadRequest{path, refresh_secs}, doc);
  Result<PaneModel> m = hooks().parse_answer(tool, path, doc);
  if (!m) return m.error().text;
  return *m;
}

Message pane_answer(const ToolRef& tool, const std::string& path, uint64_t refresh_secs,
                    ModelOrError r) {
  return msg::PaneAnswer{std::string(tool.id()), path, refresh_secs, std::move(r)};
}

bool age_due(const PlannedRead& read, const ReadEntry& e, Instant now) {
  const bool playground = read.path.size() >= 16 && read.path.starts_with("local:playground");
  const uint64_t floor = playground ? 1 : 5;
  const uint64_t interval =
      e.error ? std::clamp<uint64_t>(read.refresh_secs, 5, 30) : std::max(floor, read.refresh_secs);
  const Instant at = instant_of(*e.received);
  if (at > now) return false;
  const uint64_t elapsed = static_cast<uint64_t>(now - at) / 1000;
  return elapsed >= interval;
}

bool general_due(const PlannedRead& read, const ReadEntry& e, Instant now) {
  if (read.path.starts_with("live:") && e.model) return false;
  if (!e.received) return true;
  if (read.path.starts_with("core:")) {
    const Instant at = instant_of(*e.received);
    if (now >= at && static_cast<uint64_t>(now - at) >= refresh_ms_of(read.path) &&
        local_request_revision(read.path) != e.source_stamp)
      return true;
  }
  return age_due(read, e, now);
}

std::string plain_symbol_of(std::string_view s) {
  std::string out;
  for (char c : s) {
    if ((c >= 'a' && c <= 'z')) c = static_cast<char>(c - 32);
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-') out.push_back(c);
  }
  return out;
}

}  // namespace read_planner_detail

void set_read_planner_hooks(ReadPlannerHooks hooks) {
  std::lock_guard lock(read_planner_detail::hooks_mutex());
  read_planner_detail::hooks_slot() = std::move(hooks);
}

uint64_t device_tick_ms() { return read_planner_detail::tick_ms().load(); }

std::vector<PlannedRead> collect_pane_reads(const App& app) {
  std::vector<PlannedRead> out;
  const auto& hook = read_planner_detail::hooks().reads_with_answers;
  const auto reads = [&](const ToolRef& tool, const ReadParams& params, const ResponseCache& cache) {
    if (hook) return hook(tool, params, cache);
    return tool->reads_with_answers(params, Answers{tool.id(), &cache});
  };
  for (const auto& [wid, window] : app.windows) {
    for (const auto& [pid, pane] : window.panes) {
      if (!pane.tool) continue;
      const ReadParams params{pane.symbol, &pane.params, app.arabic()};
      for (ReadRequest& r : reads(*pane.tool, params, app.response_cache)) {
        const bool seen = std::any_of(out.begin(), out.end(), [&](const PlannedRead& p) {
          return p.tool.id() == pane.tool->id() && p.refresh_secs == r.refresh_secs &&
                 p.path == r.path;
        });
        if (!seen) out.push_back(PlannedRead{*pane.tool, std::move(r.path), r.refresh_secs});
      }
    }
  }
  return out;
}

ReadRoad read_road(std::string_view path, bool push_held) {
  if (path.starts_with("core:")) return ReadRoad::core;
  if (path.starts_with("live:")) return ReadRoad::live;
  if (path.starts_with("local:levels/")) return ReadRoad::levels;
  if (path.starts_with("local:")) return ReadRoad::local;
  if (push_held) return ReadRoad::pushed;
  if (path.starts_with("push:")) return ReadRoad::push_waiting;
  return ReadRoad::platform;
}

bool read_is_due(const PlannedRead& read, const ReadEntry* e, Instant now) {
  using namespace read_planner_detail;
  if (!e) return true;
  if (push_doc_exists(read.path))
    return !e->in_flight && push_doc_version(read.path) != e->source_stamp;
  if (read.path.starts_with("local:levels/")) {
    if (e->in_flight) return false;
    if (levels_revision_of(read.path) != e->source_stamp) return true;
    return general_due(read, *e, now);
  }
  if (e->in_flight) return false;
  return general_due(read, *e, now);
}

Message platform_read_job(const ToolRef& tool, const std::string& path, uint64_t refresh_secs,
                          const std::string& access_token) {
  using namespace read_planner_detail;
  ModelOrError r = guarded([&]() -> ModelOrError {
    client::JsonResult doc = client::platform_fetch(access_token, path);
    if (!doc) return doc.error().text;
    if (hooks().store_for_agents) hooks().store_for_agents(path, **doc);
    if (hooks().parse_data_envelope) hooks().parse_data_envelope(path, **doc);
    return parse_doc(tool, path, refresh_secs, **doc);
  });
  return pane_answer(tool, path, refresh_secs, std::move(r));
}

Task read_planner_run(App& app) {
  using namespace read_planner_detail;
  const ReadPlannerHooks& h = hooks();
  // 1. Quotes and live feeds follow the panes before any read starts.
  if (h.sync_quotes_and_live) h.sync_quotes_and_live(app);
  // 2. Agent port.
  const bool open = !app.access_token.empty() && app.notice_accepted;
  agent_port_set_signed_in(open);
  // 3. Shared session.
  std::vector<OpenPaneInfo> panes;
  if (open) {
    uint64_t number = 0;
    for (const auto& [wid, window] : app.windows) {
      ++number;
      for (const auto& [pid, pane] : window.panes) {
        if (!pane.tool) continue;
        OpenPaneInfo info;
        info.tool_id = std::string(pane.tool->id());
        info.title = std::string((*pane.tool)->title(false));
        if ((*pane.tool)->takes_symbol()) info.symbol = pane.symbol;
        info.params.assign(pane.params.begin(), pane.params.end());
        info.window = number;
        panes.push_back(std::move(info));
      }
    }
  }
  const SessionPublish pub = publish_shared_session(
      app.member_email, open ? std::optional<std::string>(app.access_token) : std::nullopt,
      std::move(panes));
  if (pub.identity_changed && h.clear_agent_reads) h.clear_agent_reads();
  // 4. Data links follow the member and the panes' symbols.
  if (h.follow_links) {
    std::vector<std::string> symbols;
    for (const auto& [wid, window] : app.windows) {
      for (const auto& [pid, pane] : window.panes) {
        if (!pane.tool || !(*pane.tool)->takes_symbol()) continue;
        std::string s = plain_symbol_of(pane.symbol);
        if (!s.empty()) symbols.push_back(std::move(s));
      }
    }
    std::sort(symbols.begin(), symbols.end());
    symbols.erase(std::unique(symbols.begin(), symbols.end()), symbols.end());
    h.follow_links(open ? member_key(app.member_email) : std::nullopt, symbols);
  }
  // 5. Only a signed-in member with the notice accepted, and no renewal running.
  if (!open || app.refreshing) return no_task();
  // 6. Collect and clean.
  std::vector<PlannedRead> reads = collect_pane_reads(app);
  uint64_t tick = 0;
  for (const PlannedRead& r : reads) {
    if (!r.path.starts_with("core:")) continue;
    const uint64_t ms = refresh_ms_of(r.path);
    tick = tick == 0 ? ms : std::min(tick, ms);
  }
  tick_ms().store(tick);
  std::erase_if(app.response_cache, [&](const auto& kv) {
    return std::none_of(reads.begin(), reads.end(), [&](const PlannedRead& r) {
      return r.tool.id() == kv.first.tool_id && r.path == kv.first.path;
    });
  });
  if (h.prune_agent_answers) h.prune_agent_answers(app.response_cache);
  // 7. Due test.
  const Instant now = app_now();
  std::vector<const PlannedRead*> due;
  for (const PlannedRead& r : reads) {
    auto it = app.response_cache.find(ReadKey{std::string(r.tool.id()), r.path});
    if (read_is_due(r, it == app.response_cache.end() ? nullptr : &it->second, now))
      due.push_back(&r);
  }
  // 8. Start them.
  Task out;
  for (const PlannedRead* r : due) {
    const ReadKey key{std::string(r->tool.id()), r->path};
    if (!cache_begin_read(app.response_cache, key)) continue;
    ReadEntry& e = app.response_cache.find(key)->second;
    const ToolRef tool = r->tool;
    const std::string path = r->path;
    const uint64_t secs = r->refresh_secs;
    SharedJson pushed;
    const bool special =
        path.starts_with("core:") || path.starts_with("live:") || path.starts_with("local:");
    if (!special) pushed = push_doc_get(path);
    switch (read_road(path, pushed != nullptr)) {
      case ReadRoad::core:
        e.source_stamp = local_request_revision(path);
        out.items.push_back(task::Job{[tool, path, secs] {
          return pane_answer(tool, path, secs, guarded([&]() -> ModelOrError {
                               return hooks().answer_local_request
                                          ? hooks().answer_local_request(path)
                                          : std::string(kInternalError);
                             }));
        }});
        break;
      case ReadRoad::live:
        out.items.push_back(task::Job{[tool, path, secs] {
          return pane_answer(tool, path, secs,
                             guarded([&] { return parse_doc(tool, path, secs, boost::json::value()); }));
        }});
        break;
      case ReadRoad::levels:
        e.source_stamp = levels_revision_of(path);
        out.items.push_back(task::Job{[tool, path, secs] {
          return pane_answer(tool, path, secs, guarded([&]() -> ModelOrError {
                               return hooks().answer_device_levels
                                          ? hooks().answer_device_levels(path)
                                          : std::string(kInternalError);
                             }));
        }});
        break;
      case ReadRoad::local:
        out.items.push_back(task::Job{[tool, path, secs] {
          return pane_answer(tool, path, secs, guarded([&]() -> ModelOrError {
                               return hooks().local_resource ? hooks().local_resource(path)
                                                             : std::string(kInternalError);
                             }));
        }});
        break;
      case ReadRoad::pushed:
        e.source_stamp = push_doc_version(path);
        out.items.push_back(task::Job{[tool, path, secs, pushed] {
          return pane_answer(tool, path, secs, guarded([&] {
                               if (hooks().parse_data_envelope)
                                 hooks().parse_data_envelope(path, *pushed);
                               return parse_doc(tool, path, secs, *pushed);
                             }));
        }});
        break;
      case ReadRoad::push_waiting:
        out.items.push_back(
            task::Send{pane_answer(tool, path, secs, std::string(kWaitingForLiveFeed))});
        break;
      case ReadRoad::platform: {
        const std::string token = app.access_token;
        out.items.push_back(task::Job{
            [tool, path, secs, token] { return platform_read_job(tool, path, secs, token); }});
        break;
      }
    }
  }
  return out;
}

}  // namespace kova
