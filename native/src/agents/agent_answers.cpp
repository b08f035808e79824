#include "native/src/agents/agent_answers.h"

#include <chrono>
#include <limits>

#include <boost/json.hpp>

#include "core/agentread/reduce.h"
#include "core/market/data_envelope.h"
#include "native/src/push/push_store.h"
#include "native/src/agents/pane_read.h"
#include "platform/clock.h"

namespace kova {

bool AgentAnswerCache::agents_active(int64_t now_ms) const {
  const int64_t last = last_activity_ms();
  if (last <= 0) return false;
  // Saturating: a clock set far back or forward never wraps into "active".
  if (now_ms < last) return true;
  const int64_t since = (now_ms - last < 0) ? INT64_MAX : now_ms - last;
  return since <= 599'999;
}

void AgentAnswerCache::check_revision(uint64_t revision) {
  if (revision == revision_) return;
  held_.clear();
  revision_ = revision;
}

void AgentAnswerCache::store(const ReadKey& key, const PaneModel& model, int64_t now_ns, uint64_t revision) {
  if (model.empty()) return;
  std::lock_guard lock(mu_);
  check_revision(revision);
  held_[key] = Held{model, now_ns};
}

std::optional<int64_t> AgentAnswerCache::answer_time_ms(std::string_view tool_id, std::string_view path,
                                                        int64_t now_ms, int64_t now_ns, uint64_t revision) {
  return with_entry(tool_id, path, revision, [&](const Held* h) -> std::optional<int64_t> {
    if (!h) return std::nullopt;
    if (h->stored_ns > now_ns) return now_ms;
    return now_ms - (now_ns - h->stored_ns) / 1'000'000;
  });
}

void AgentAnswerCache::prune(const ResponseCache& cache) {
  std::lock_guard lock(mu_);
  std::erase_if(held_, [&](const auto& kv) { return !cache.contains(kv.first); });
}

void AgentAnswerCache::clear() {
  std::lock_guard lock(mu_);
  held_.clear();
}

size_t AgentAnswerCache::size() const {
  std::lock_guard lock(mu_);
  return held_.size();
}

void store_answer_for_agents(AgentAnswerCache& answers, const ReadKey& key, const PaneModel& model,
                             const Clock& clock, uint64_t revision) {
  answers.store(key, model, clock.monotonic_ns(), revision);
}

void keep_answer_json_for_agents(const AgentReadEnv& env, std::string_view tool_id, std::string_view path,
                                 const boost::json::value& body, const Clock& clock, uint64_t revision) {
  if (agentread::is_prints_path(path)) return;
  auto& cache = agentread::reduced_answer_cache();
  if (agent_read_redirect_note(env, tool_id) || !env.answers->agents_active(clock.wall_ms())) {
    cache.erase(path);
    return;
  }
  cache.keep(path, body, clock.monotonic_ns(), revision);
}

std::optional<int64_t> pane_read_answer_time(
    AgentAnswerCache& answers, std::string_view tool_id, int64_t now_ms, const ResponseCache& cache, std::string_view path,
    const Clock& clock, uint64_t revision,
    const std::function<std::optional<int64_t>(std::string_view path)>& levels_time) {
  const int64_t now_ns = clock.monotonic_ns();
  std::optional<int64_t> t = answers.answer_time_ms(tool_id, path, now_ms, now_ns, revision);
  if (!t)
    if (const ReadEntry* e = find_entry(cache, tool_id, path); e && e->received) {
      const int64_t at = std::chrono::duration_cast<std::chrono::nanoseconds>(e->received->time_since_epoch()).count();
      t = at > now_ns ? now_ms : now_ms - (now_ns - at) / 1'000'000;
    }
  if (path.size() >= 13 && path.starts_with("local:levels/")) return levels_time ? levels_time(path) : std::nullopt;
  const auto [pushed, p] = push_doc_received(path);
  if (!t && !pushed) return std::nullopt;
  const int64_t base = pushed ? p : *t;
  if (const auto stamp = envelope_stamp_get(path)) {
    if (stamp->stale) return std::numeric_limits<int64_t>::min();
    if (stamp->as_of_ms) return std::min(*stamp->as_of_ms, base);
  }
  return base;
}

void clear_agent_caches(AgentAnswerCache& answers) {
  answers.clear();
  agentread::reduced_answer_cache().clear();
}

}  // namespace kova
