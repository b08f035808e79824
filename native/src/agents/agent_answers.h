#pragma once
// What agents may read of the member's own panes and of earlier platform
// answers: the parsed model of every answer the application files (by tool
// id and path), the reduced and scrubbed JSON of platform answers (by path),
// and the time of the latest agent activity that decides whether platform
// answers are kept at all. Both caches belong to one data revision (the
// member): a store or lookup under another revision first empties them. The
// terminal's `AgentAnswerCache` is its agent reads' (`AgentReadEnv::answers`).
//
// Locks: the answer cache's lock may be held while the push store, envelope,
// levels and device source locks are taken, never the reverse.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include <boost/json/fwd.hpp>

#include "native/src/tool/response_cache.h"

namespace kova {

class Clock;
struct AgentReadEnv;

class AgentAnswerCache {
 public:
  // The wall-clock ms of the latest agent activity (0: none yet).
  int64_t last_activity_ms() const { return last_activity_ms_.load(std::memory_order_relaxed); }
  void set_last_activity_ms(int64_t ms) { last_activity_ms_.store(ms, std::memory_order_relaxed); }
  // Whether an agent was active within the last ten minutes of `now_ms`
  // (at most 599,999 ms ago).
  bool agents_active(int64_t now_ms) const;

  struct Held {
    PaneModel model;
    int64_t stored_ns = 0;  // monotonic
  };

  // Stores a new reference to the model (nothing for an empty model).
  void store(const ReadKey& key, const PaneModel& model, int64_t now_ns, uint64_t revision);
  // Runs `f(const Held*)` under the lock (null when the key is absent).
  template <class F>
  decltype(auto) with_entry(std::string_view tool_id, std::string_view path, uint64_t revision, F&& f) {
    std::lock_guard lock(mu_);
    check_revision(revision);
    auto it = held_.find(ReadKeyView{tool_id, path});
    return f(it == held_.end() ? static_cast<const Held*>(nullptr) : &it->second);
  }
  // now_ms minus the whole ms since the entry was stored (now_ms itself when
  // the stored time lies ahead); none when absent.
  std::optional<int64_t> answer_time_ms(std::string_view tool_id, std::string_view path, int64_t now_ms,
                                        int64_t now_ns, uint64_t revision);
  // Drops every entry whose key the response cache no longer holds.
  void prune(const ResponseCache& cache);
  void clear();
  size_t size() const;

 private:
  void check_revision(uint64_t revision);  // lock held

  mutable std::mutex mu_;
  std::unordered_map<ReadKey, Held, ReadKeyHash, ReadKeyEqual> held_;
  uint64_t revision_ = 0;
  std::atomic<int64_t> last_activity_ms_{0};
};

// The application files a model (the main thread's clock and revision).
void store_answer_for_agents(AgentAnswerCache& answers, const ReadKey& key, const PaneModel& model,
                             const Clock& clock, uint64_t revision);

// The platform read task's keep step for a fetched body: nothing is kept for
// prints paths or tools agents may not read (`env`'s permission); while
// agents are idle (`env`'s answers' activity) the path's older copy is
// dropped; otherwise the reduced body replaces it.
void keep_answer_json_for_agents(const AgentReadEnv& env, std::string_view tool_id, std::string_view path,
                                 const boost::json::value& body, const Clock& clock, uint64_t revision);

// The time (ms since 1970) of the answer behind one read path of a pane on
// screen, for the pane's chip: the agents' copy or the response cache's
// receive time, a pushed document's time, lowered to the platform's own
// stamp; the platform's stale mark gives the smallest 64-bit value (stale,
// age unknown). Device levels paths answer from `levels_time`.
std::optional<int64_t> pane_read_answer_time(
    AgentAnswerCache& answers, std::string_view tool_id, int64_t now_ms, const ResponseCache& cache, std::string_view path,
    const Clock& clock, uint64_t revision,
    const std::function<std::optional<int64_t>(std::string_view path)>& levels_time);

// Empties both caches (a change of member).
void clear_agent_caches(AgentAnswerCache& answers);

}  // namespace kova
