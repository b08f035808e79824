// read_tool_for_agent: the rounds of reads, the body, the chip and the notes.
#include <algorithm>
#include <limits>

#include <boost/json.hpp>
#include <fmt/format.h>

#include "core/agentread/facts.h"
#include "core/agentread/provenance.h"
#include "core/agentread/reduce.h"
#include "core/diag/diag_log.h"
#include "core/diag/switches.h"
#include "core/family/families.h"
#include "core/greeks/greeks_board.h"
#include "core/market/data_envelope.h"
#include "core/market/market_kind.h"
#include "core/market/pane_freshness.h"
#include "core/ticker/canonical_ticker.h"
#include "native/src/agents/agent_answers.h"
#include "native/src/agents/pane_read.h"
#include "native/src/charts/chart_sources.h"
#include "native/src/push/push_store.h"
#include "native/src/shell/pane_sources.h"
#include "platform/clock.h"

namespace kova {

namespace agent_pane_read_detail {

constexpr int64_t kDeadlineNs = 2'200'000'000;
constexpr int kMaxRounds = 4;

struct DoneRead {
  ReadRequest read;
  PartRead part;
};

int64_t sat_sub(int64_t a, int64_t b) {
  int64_t out = 0;
  if (__builtin_sub_overflow(a, b, &out)) return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  return out;
}

// The time of the answer behind `path` as the pane's chip would see it.
std::optional<int64_t> agent_read_answer_time(const AgentReadEnv& env, std::string_view tool_id,
                                              const std::vector<DoneRead>& done, std::string_view path,
                                              int64_t now, int64_t now_ns, uint64_t revision) {
  if (path.size() >= 13 && path.starts_with("local:levels/"))
    return env.levels_time_ms ? env.levels_time_ms(path) : std::nullopt;
  bool found = false;
  std::optional<int64_t> t;
  const auto it = std::find_if(done.begin(), done.end(), [&](const DoneRead& d) { return d.read.path == path; });
  if (it != done.end()) {
    if (it->part.state == "ok" && it->part.age_ms) {
      t = sat_sub(now, static_cast<int64_t>(std::min<uint64_t>(*it->part.age_ms, INT64_MAX)));
      found = true;
    }
    if (it->part.note == kMemberPaneNote)
      if (const auto a = env.answers->answer_time_ms(tool_id, path, now, now_ns, revision)) t = a;
  }
  const auto [pushed, p] = push_doc_received(path);
  if (!t && !pushed) return std::nullopt;
  int64_t base = pushed ? p : *t;
  if (const auto stamp = envelope_stamp_get(path)) {
    if (stamp->stale)
      base = std::numeric_limits<int64_t>::min();
    else if (stamp->as_of_ms)
      base = std::min(*stamp->as_of_ms, base);
  }
  if (!found) return std::nullopt;
  return base;
}

// The badge text the agent is told, without the closed-market tail; empty
// when no chip is drawn.
std::string agent_chip_text(const PaneChip& chip, int64_t now) {
  if (chip.state == 4) return {};
  if (chip.state < 6) return staleness_badge_text(chip.staleness, false);
  return market_closed_last_badge(chip.last_time != 0 ? chip.last_time : now, false);
}

std::string chip_note(const PaneChip& chip, int64_t now) {
  if (chip.state == 4) {
    if (chip.market == 1)
      return "chip: none (outside the stock session; nothing live under these values: they are the closed "
             "session's, history, not stale)";
    return "chip: none (no timed sources)";
  }
  if (chip.state < 6) return "chip: " + agent_chip_text(chip, now);
  return "chip: " + agent_chip_text(chip, now) +
         " (the market of this pane is closed: the values are its last session's, history, not stale)";
}

// The chip the pane's badge last drew under the label, and when (wall ms).
std::optional<std::pair<std::string, int64_t>> drawn_chip_of(const AgentReadEnv& env, const std::string& label) {
  if (env.drawn_chip) return env.drawn_chip(label);
  const auto table = pane_chip_table();
  const auto it = table.find(label);
  if (it == table.end()) return std::nullopt;
  return it->second;
}

}  // namespace agent_pane_read_detail

PaneReadOutcome read_tool_for_agent(const AgentReadEnv& env, const PaneReadRequest& request) {
  using namespace agent_pane_read_detail;
  Clock& clock = env.clock ? *env.clock : system_clock();
  env.answers->set_last_activity_ms(clock.wall_ms());
  const std::optional<ToolRef> found = env.find_tool ? env.find_tool(request.tool_id) : tool_by_id(request.tool_id);
  if (!found || !found->tool) return PaneReadError{PaneReadError::Kind::unknown_tool, {}};
  const ToolRef tool = *found;
  const Tool& t = *tool;
  const bool paper = env.paper_read && env.paper_read();
  if (auto note = agent_read_redirect_note(t.id(), paper)) return PaneReadError{PaneReadError::Kind::refused, *note};
  const uint64_t revision = env.revision ? env.revision() : 0;

  const std::string symbol = t.takes_symbol() ? (request.symbol.empty() ? std::string("SPX") : request.symbol) : "";
  const PaneParams params(request.settings.begin(), request.settings.end());
  const ReadParams rp{symbol, &params, Lang::en, nullptr, env.chart_sources.get(), env.device_levels.get()};
  const int64_t deadline = clock.monotonic_ns() + kDeadlineNs;
  const std::string tool_id(t.id());

  ResponseCache local;
  const Answers answers{tool_id, &local};
  std::vector<DoneRead> done;
  bool from_member = false;
  const auto run = [&](const ReadRequest& r, bool use_cache) {
    PartOutcome o = read_tool_parts(env, tool, r, deadline, use_cache);
    from_member = from_member || o.from_member_pane;
    local[ReadKey{tool_id, r.path}] = std::move(o.entry);
    return o.part;
  };
  const auto is_done = [&](const ReadRequest& r) {
    return std::any_of(done.begin(), done.end(), [&](const DoneRead& d) { return d.read == r; });
  };
  for (int round = 0; round < kMaxRounds; ++round) {
    const std::vector<ReadRequest> reads = t.reads_with_answers(rp, answers);
    if (reads.empty()) break;
    std::vector<ReadRequest> fresh;
    for (const ReadRequest& r : reads)
      if (!is_done(r) && !same_read_listed(fresh, r)) fresh.push_back(r);
    if (fresh.empty()) break;
    for (const ReadRequest& r : fresh)
      if (!r.path.starts_with("/api/")) done.push_back(DoneRead{r, run(r, true)});
    const std::vector<ReadRequest> again = t.reads_with_answers(rp, answers);
    for (const ReadRequest& r : fresh)
      if (r.path.starts_with("/api/") && same_read_listed(again, r)) done.push_back(DoneRead{r, run(r, true)});
  }
  if (!done.empty() &&
      std::all_of(done.begin(), done.end(), [](const DoneRead& d) { return d.part.state == "pending"; }))
    return PaneReadError{PaneReadError::Kind::pending, std::string(kPendingText)};

  PaneReadResult out;
  // The body: the tool's own summary, else the parts document.
  std::vector<std::string> recorded;
  std::optional<boost::json::value> own;
  {
    UsedReadRecording recording;
    const PaneUiState ui;
    ViewCtx ctx{tool_id, &local, &params, symbol, &ui, Lang::en};
    ctx.chart_sources = env.chart_sources.get();
    ctx.device_levels = env.device_levels.get();
    own = t.agent_read(ctx);
    recorded = recording.take();
  }
  const int64_t now = clock.wall_ms();
  if (own) {
    out.body = std::move(*own);
    out.own_read = true;
  } else {
    auto& reduced = agentread::reduced_answer_cache();
    for (DoneRead& d : done) {
      const std::string& p = d.read.path;
      if (p.starts_with("/api/") && !agentread::is_prints_path(p) && !reduced.contains(p, revision) &&
          d.part.note == kMemberPaneNote)
        d.part = run(d.read, false);
    }
    boost::json::array parts;
    for (size_t i = 0; i < done.size(); ++i) {
      const std::string& p = done[i].read.path;
      const ReadEntry* e = find_entry(local, tool_id, p);
      boost::json::object part;
      part["part"] = i + 1;
      part["problem"] = e && e->error ? boost::json::value(e->error->text) : boost::json::value(nullptr);
      part["source"] = p.starts_with("/api/") ? "platform" : p.starts_with("live:") ? "stream" : "device";
      boost::json::value values = nullptr;
      if (p.starts_with("/api/")) {
        if (agentread::is_prints_path(p))
          values = "(rows of prints: left out)";
        else if (p.starts_with("/api/trade-portal/") && !paper)
          values = nullptr;
        else if (auto kept = reduced.find(p, revision))
          values = std::move(*kept);
      } else if (e && e->model && !e->model->empty()) {
        if (auto facts = agentread::agent_parts_from_answers(e->model->data(), *e->model->type(), now))
          values = std::move(*facts);
      }
      part["values"] = std::move(values);
      parts.push_back(std::move(part));
    }
    boost::json::object doc;
    doc["note"] = "The pane's answers, reduced (lists cut, text capped); parts stand in the pane's own order.";
    doc["parts"] = std::move(parts);
    out.body = std::move(doc);
  }

  // The pane's freshness, as the pane would compute it.
  const int64_t now_ns = clock.monotonic_ns();
  const std::vector<ReadRequest> own_list = own_reads(t, rp, answers);
  std::optional<int64_t> greeks_time;
  for (const ReadRequest& r : own_list) {
    if (!r.path.starts_with("core:greeks")) continue;
    const ReadEntry* e = find_entry(local, tool_id, r.path);
    if (!e || !e->model) continue;
    if (const GreeksBoard* b = e->model->get<GreeksBoard>())
      greeks_time = greeks_time ? std::min(*greeks_time, b->clock_ms) : b->clock_ms;
  }
  const bool has_live = !t.live_feeds(rp, answers).empty();
  PaneSourcesContext ctx;
  const auto live_done = std::find_if(done.begin(), done.end(), [](const DoneRead& d) {
    return d.read.path.starts_with("live:") && d.part.state == "ok" && d.part.age_ms;
  });
  if (live_done != done.end()) {
    ctx.stream_known = true;
    ctx.stream_ms = sat_sub(now, static_cast<int64_t>(std::min<uint64_t>(*live_done->part.age_ms, INT64_MAX)));
  } else if (const int64_t last = env.live_last_message_ms ? env.live_last_message_ms() : 0; last >= 1) {
    ctx.stream_known = true;
    ctx.stream_ms = now - std::max<int64_t>(0, sat_sub(now, last));
  }
  if (const auto newest = env.tape_newest_ms ? env.tape_newest_ms() : std::nullopt) {
    ctx.tape_has_day = true;
    ctx.tape_newest_ms = *newest;
  }
  ctx.filling = env.day_catchup_running && env.day_catchup_running();
  ctx.greeks = [&](std::string_view ticker) {
    return agentread::greeks_held_of(
        agentread::cap_provenance(charts::chart_price_provenance(env.chart_sources.get(), ticker), greeks_time));
  };
  ctx.answer_time = [&](std::string_view path) {
    return agent_read_answer_time(env, tool_id, done, path, now, now_ns, revision);
  };
  ctx.levels_interval_ms = [&](std::string_view path) -> int64_t {
    return env.levels_refresh_ms ? static_cast<int64_t>(env.levels_refresh_ms(path)) : 0;
  };
  ctx.device_levels_ready = [&](std::string_view path) {
    return env.levels_time_ms && env.levels_time_ms(path).has_value();
  };
  std::vector<CountedRead> counted;
  for (const ReadRequest& r : own_list) counted.push_back(CountedRead{r.path, static_cast<int64_t>(r.refresh_secs)});
  const std::vector<SourceState> sources = pane_sources_status(counted, has_live, ctx);
  std::vector<std::string> paths;
  for (const ReadRequest& r : t.reads_with_answers(rp, answers)) paths.push_back(r.path);
  const int64_t now_s = now / 1000 - (now % 1000 < 0 ? 1 : 0);
  const bool session_open = market_state_label(now_s, false).text == "MARKET OPEN";
  const PaneChip chip = pane_chip_state(symbol, paths, sources, session_open, now);
  if (chip.state <= 2) {
    if (chip.staleness.age_known) out.age_ms = static_cast<uint64_t>(std::max<int64_t>(0, chip.staleness.age_ms));
  } else if (chip.state == 3) {
    std::optional<int64_t> largest;
    bool unknown = false;
    for (const SourceState& s : sources) {
      if (s.held != 1) continue;
      if (s.time == std::numeric_limits<int64_t>::min()) unknown = true;
      const int64_t age = std::max<int64_t>(0, sat_sub(now, s.time));
      largest = largest ? std::max(*largest, age) : age;
    }
    if (largest && !unknown) out.age_ms = static_cast<uint64_t>(*largest);
  }

  // The notes.
  out.notes.push_back(chip_note(chip, now));
  if (chip.market == 1 && family_of_ticker(symbol).kind == MemberKind::Options)
    out.notes.push_back(
        "Outside the stock session: this index / ETF / stock's closed-session tape, day totals and chain snapshot "
        "are history and are not aged; only its live inputs (levels, futures book, price) are.");
  // The chip check: the chip the pane itself last drew, beside the agent's.
  if (env.diagnostics || diagnostics_on()) {
    const auto mode = params.find("lmode");
    const std::string label = chip_label_upper(
        tool_id, symbol, mode == params.end() ? std::nullopt : std::optional<std::string_view>(mode->second));
    if (const auto drawn = drawn_chip_of(env, label)) {
      const int64_t ago = std::max<int64_t>(0, sat_sub(now, drawn->second));
      out.notes.push_back(fmt::format("pane chip: {} (drawn {} ms ago)", drawn->first, ago));
      diag_line_write("chipcheck", fmt::format("{}: pane {} ({} ms ago) / agent {}", label, drawn->first, ago,
                                               agent_chip_text(chip, now)));
    }
  }
  std::vector<std::string> dropped;
  for (const std::string& p : recorded)
    if (std::find(paths.begin(), paths.end(), p) == paths.end() && !is_reference_read_path(p)) dropped.push_back(p);
  if (!dropped.empty()) {
    std::string note = "drawn on answers the pane no longer asks (not aged above): ";
    for (size_t i = 0; i < dropped.size(); ++i) note += (i ? ", " : "") + dropped[i];
    out.notes.push_back(std::move(note));
  }
  const auto any_part = [&](auto pred) { return std::any_of(done.begin(), done.end(), pred); };
  if (any_part([](const DoneRead& d) { return d.part.source == "platform"; }))
    out.notes.push_back(
        "Platform figures are read as the pane reads them, every refresh_secs; the device's own figures are worked "
        "out from the live stream.");
  if (any_part([](const DoneRead& d) { return d.part.state == "pending"; }))
    out.notes.push_back("Some parts are still being read: ask again in a few seconds for them.");
  if (any_part([](const DoneRead& d) {
        return d.read.path.find("/news/") != std::string::npos || d.read.path.find("vexil") != std::string::npos;
      }))
    out.notes.push_back("Headline and statement text is left out; times, counts and measured reactions stay.");

  out.source_kind = tool_source_kind(t);
  out.from_member_pane = from_member;
  for (DoneRead& d : done) out.parts.push_back(std::move(d.part));
  return out;
}

}  // namespace kova
