#include "native/src/planner/read_planner.h"

#include <algorithm>

#include <boost/json.hpp>

#include "native/src/agents/agents_state.h"
#include "native/src/app/app_clock.h"
#include "native/src/client/platform_client.h"
#include "native/src/app/session_view.h"
#include "native/src/charts/level_road.h"
#include "native/src/push/core_path.h"
#include "native/src/push/push_store.h"

namespace kova {
namespace read_planner_detail {

// Runs a job's body; any exception becomes "Internal error.".
template <class F>
ModelOrError guarded(F&& body) {
  try {
    return body();
  } catch (...) {
    return read_error(std::string(kInternalError));
  }
}

using ParseHook =
    std::function<Result<PaneModel>(const ToolRef&, std::string_view, const boost::json::value&)>;
using DocHook = std::function<void(std::string_view, const boost::json::value&)>;
using Answerer = std::function<ModelOrError(std::string_view)>;

// The tool's parse (or the hook's); a consolidated levels answer is lent to
// the device levels.
ModelOrError parse_doc(const ParseHook& parse, DeviceLevels* levels, const ToolRef& tool,
                       const std::string& path, uint64_t refresh_secs, const boost::json::value& doc) {
  if (!parse) return charts::parse_and_lend(levels, *tool, ReadRequest{path, refresh_secs}, doc);
  return charts::parse_and_lend(levels, path, [&]() -> ModelOrError {
    Result<PaneModel> m = parse(tool, path, doc);
    if (!m) return m.error();
    return std::move(*m);
  });
}

Message pane_answer(const ToolRef& tool, const std::string& path, uint64_t refresh_secs,
                    ModelOrError r) {
  return msg::PaneAnswer{std::string(tool.id()), path, refresh_secs, std::move(r)};
}

// A job answering through a device answerer ("Internal error." without one).
task::Item answerer_job(const ReadStart& r, Answerer answer) {
  return task::Job{[r, answer = std::move(answer)] {
    return pane_answer(r.tool, r.path, r.refresh_secs, guarded([&]() -> ModelOrError {
                         return answer ? answer(r.path) : read_error(std::string(kInternalError));
                       }));
  }};
}

// A held pushed document answers like the platform would.
task::Item pushed_job(const ReadStart& r, ReadEntry& e, SharedJson pushed, const ReadServices& s) {
  e.source_stamp = push_doc_version(r.path);
  return task::Job{[r, pushed, envelope = s.parse_data_envelope, parse = s.parse_answer,
                    levels = s.device_levels] {
    return pane_answer(r.tool, r.path, r.refresh_secs, guarded([&] {
                         if (envelope) envelope(r.path, *pushed);
                         return parse_doc(parse, levels.get(), r.tool, r.path, r.refresh_secs, *pushed);
                       }));
  }};
}

uint64_t refresh_ms_of(const ReadServices& s, std::string_view path) {
  return s.local_request_refresh_ms ? s.local_request_refresh_ms(path) : 1000;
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

bool read_age_due(const PlannedRead& read, const ReadEntry& e, Instant now) {
  if (!e.received) return true;
  const bool playground = read.path.size() >= 16 && read.path.starts_with("local:playground");
  const uint64_t floor = playground ? 1 : 5;
  const uint64_t interval =
      e.error ? std::clamp<uint64_t>(read.refresh_secs, 5, 30) : std::max(floor, read.refresh_secs);
  const Instant at = instant_of(*e.received);
  if (at > now) return false;
  const uint64_t elapsed = static_cast<uint64_t>(now - at) / 1000;
  return elapsed >= interval;
}

std::string core_path_with_tool(std::string_view path, std::string_view tool_id) {
  std::string out(path);
  if (tool_id.empty()) return out;
  out += path.find('?') == std::string_view::npos ? '?' : '&';
  out += "tool=";
  out += tool_id;
  return out;
}

ReadSources standard_read_sources(const ReadServices& s) {
  using namespace read_planner_detail;
  ReadSources out;
  const auto refresh_ms = s.local_request_refresh_ms;
  const LocalRevisionSources& revisions = s.local_revisions;
  out.push_back(ReadSource{"core:",
                           [refresh_ms, revisions](const PlannedRead& read, const ReadEntry& e, Instant now) {
                             if (!e.received) return true;
                             const Instant at = instant_of(*e.received);
                             const uint64_t period = refresh_ms ? refresh_ms(read.path) : 1000;
                             if (now >= at && static_cast<uint64_t>(now - at) >= period &&
                                 local_request_revision(revisions, read.path) != e.source_stamp)
                               return true;
                             return read_age_due(read, e, now);
                           },
                           [answer = s.answer_local_request, revisions](const ReadStart& r, ReadEntry& e) {
                             e.source_stamp = local_request_revision(revisions, r.path);
                             // The answerer learns the asking tool (a pane's seeded read is
                             // kept per tool); the cached path stays as the tool wrote it.
                             Answerer with_tool;
                             if (answer)
                               with_tool = [answer, tool = std::string(r.tool.id())](std::string_view path) {
                                 return answer(core_path_with_tool(path, tool));
                               };
                             return answerer_job(r, std::move(with_tool));
                           }});
  out.push_back(ReadSource{"live:",
                           [](const PlannedRead& read, const ReadEntry& e, Instant now) {
                             return !e.model && read_age_due(read, e, now);
                           },
                           [parse = s.parse_answer](const ReadStart& r, ReadEntry&) -> task::Item {
                             return task::Job{[r, parse] {
                               return pane_answer(r.tool, r.path, r.refresh_secs, guarded([&] {
                                                    return parse_doc(parse, nullptr, r.tool, r.path,
                                                                     r.refresh_secs,
                                                                     boost::json::value());
                                                  }));
                             }};
                           }});
  const auto levels_revision = s.local_levels_revision;
  out.push_back(ReadSource{
      "local:levels/",
      [levels_revision](const PlannedRead& read, const ReadEntry& e, Instant now) {
        const uint64_t revision = levels_revision ? levels_revision(read.path) : 0;
        return revision != e.source_stamp || read_age_due(read, e, now);
      },
      [levels_revision, answer = s.answer_device_levels](const ReadStart& r, ReadEntry& e) {
        e.source_stamp = levels_revision ? levels_revision(r.path) : 0;
        return answerer_job(r, answer);
      }});
  out.push_back(
      ReadSource{"local:", nullptr, [answer = s.local_resource](const ReadStart& r, ReadEntry&) {
                   return answerer_job(r, answer);
                 }});
  out.push_back(ReadSource{"push:", nullptr, [s](const ReadStart& r, ReadEntry& e) -> task::Item {
                             if (SharedJson pushed = push_doc_get(r.path))
                               return pushed_job(r, e, pushed, s);
                             return task::Send{pane_answer(r.tool, r.path, r.refresh_secs,
                                                           read_error(std::string(kWaitingForLiveFeed)))};
                           }});
  out.push_back(ReadSource{"", nullptr, [s](const ReadStart& r, ReadEntry& e) -> task::Item {
                             if (SharedJson pushed = push_doc_get(r.path))
                               return pushed_job(r, e, pushed, s);
                             return task::Job{[s, r] {
                               return platform_read_job(s, r.tool, r.path, r.refresh_secs,
                                                        r.access_token);
                             }};
                           }});
  return out;
}

const ReadSource* read_source_for(const ReadSources& sources, std::string_view path) {
  const ReadSource* best = nullptr;
  for (const ReadSource& source : sources) {
    if (!path.starts_with(source.prefix)) continue;
    if (!best || source.prefix.size() > best->prefix.size()) best = &source;
  }
  return best;
}

std::vector<PlannedRead> collect_pane_reads(const App& app, const ReadServices& services) {
  std::vector<PlannedRead> out;
  const auto& hook = services.reads_with_answers;
  const auto reads = [&](const ToolRef& tool, const ReadParams& params,
                         const ResponseCache& cache) {
    if (hook) return hook(tool, params, cache);
    return tool->reads_with_answers(params, Answers{tool.id(), &cache});
  };
  for (const auto& [wid, window] : app.windows) {
    for (const auto& [pid, pane] : window.panes) {
      if (!pane.tool) continue;
      const ReadParams params{pane.symbol, &pane.params, app.lang(), &app_clock(),
                              services.chart_sources.get(), services.device_levels.get()};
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

bool read_is_due(const PlannedRead& read, const ReadEntry* e, Instant now,
                 const ReadSources& sources) {
  if (!e) return true;
  if (push_doc_exists(read.path))
    return !e->in_flight && push_doc_version(read.path) != e->source_stamp;
  if (e->in_flight) return false;
  const ReadSource* source = read_source_for(sources, read.path);
  if (source && source->due) return source->due(read, *e, now);
  return read_age_due(read, *e, now);
}

Message platform_read_job(const ReadServices& s, const ToolRef& tool, const std::string& path,
                          uint64_t refresh_secs, const std::string& access_token) {
  using namespace read_planner_detail;
  ModelOrError r = guarded([&]() -> ModelOrError {
    client::JsonResult doc = client::platform_fetch(access_token, path);
    if (!doc) return doc.error();
    if (s.store_for_agents) s.store_for_agents(tool.id(), path, **doc);
    if (s.parse_data_envelope) s.parse_data_envelope(path, **doc);
    return parse_doc(s.parse_answer, s.device_levels.get(), tool, path, refresh_secs, **doc);
  });
  return pane_answer(tool, path, refresh_secs, std::move(r));
}

namespace read_planner_steps {

// The member, the token and the open panes published for worker
// threads and agents (none of them while the desk is not open).
void publish_session(const App& app, const ReadServices& h, SessionView& view, bool open) {
  std::vector<OpenPaneInfo> panes;
  if (open) {
    uint64_t number = 0;
    for (const auto& [wid, window] : app.windows) {
      ++number;
      for (const auto& [pid, pane] : window.panes) {
        if (!pane.tool) continue;
        OpenPaneInfo info;
        info.tool_id = std::string(pane.tool->id());
        info.title = std::string((*pane.tool)->title(Lang::en));
        if ((*pane.tool)->takes_symbol()) info.symbol = pane.symbol;
        info.params.assign(pane.params.begin(), pane.params.end());
        info.window = number;
        panes.push_back(std::move(info));
      }
    }
  }
  const SessionPublish pub = view.publish(
      app.member_email, open ? std::optional<std::string>(app.access_token) : std::nullopt,
      std::move(panes));
  if (pub.identity_changed && h.clear_agent_reads) h.clear_agent_reads();
}

// The data links follow the member and the panes' plain symbols.
void follow_data_links(const App& app, const ReadServices& h, bool open) {
  using read_planner_detail::plain_symbol_of;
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
}

// Every open pane's reads; cache entries no pane reads are dropped,
// and the shortest "core:" period is recorded for the device tick.
std::vector<PlannedRead> collect_and_prune(App& app, const ReadServices& h) {
  using read_planner_detail::refresh_ms_of;
  std::vector<PlannedRead> reads = collect_pane_reads(app, h);
  uint64_t tick = 0;
  for (const PlannedRead& r : reads) {
    if (!r.path.starts_with("core:")) continue;
    const uint64_t ms = refresh_ms_of(h, r.path);
    tick = tick == 0 ? ms : std::min(tick, ms);
  }
  app.device_tick_ms = tick;
  std::erase_if(app.response_cache, [&](const auto& kv) {
    return std::none_of(reads.begin(), reads.end(), [&](const PlannedRead& r) {
      return r.tool.id() == kv.first.tool_id && r.path == kv.first.path;
    });
  });
  if (h.prune_agent_answers) h.prune_agent_answers(app.response_cache);
  return reads;
}

// The due reads started on their roads.
Task start_due_reads(App& app, const ReadServices& h, const std::vector<PlannedRead>& reads) {
  // Due test.
  ReadSources standard;
  const ReadSources* sources = &h.sources;
  if (sources->empty()) {
    standard = standard_read_sources(h);
    sources = &standard;
  }
  const Instant now = app_now();
  std::vector<const PlannedRead*> due;
  for (const PlannedRead& r : reads) {
    auto it = app.response_cache.find(ReadKey{std::string(r.tool.id()), r.path});
    if (read_is_due(r, it == app.response_cache.end() ? nullptr : &it->second, now, *sources))
      due.push_back(&r);
  }
  // Start them.
  Task out;
  for (const PlannedRead* r : due) {
    // A path no road serves is left alone (the standard roads serve every path).
    const ReadSource* source = read_source_for(*sources, r->path);
    if (!source || !source->start) continue;
    const ReadKey key{std::string(r->tool.id()), r->path};
    if (!cache_begin_read(app.response_cache, key)) continue;
    ReadEntry& e = app.response_cache.find(key)->second;
    out.items.push_back(
        source->start(ReadStart{r->tool, r->path, r->refresh_secs, app.access_token}, e));
  }
  return out;
}

}  // namespace read_planner_steps

Task read_planner_run(App& app, const ReadServices& h, SessionView& view) {
  namespace steps = read_planner_steps;
  // Quotes and live feeds follow the panes before any read starts.
  if (h.sync_quotes_and_live) h.sync_quotes_and_live(app);
  // Only a member signed in with the notice accepted reaches the platform.
  const bool open = !app.access_token.empty() && app.notice_accepted;
  steps::publish_session(app, h, view, open);
  steps::follow_data_links(app, h, open);
  // Only a signed-in member with the notice accepted, and no renewal running.
  if (!open || app.refreshing) return no_task();
  const std::vector<PlannedRead> reads = steps::collect_and_prune(app, h);
  return steps::start_due_reads(app, h, reads);
}

}  // namespace kova
