#include "native/src/main/agent_read_boot.h"

#include "core/chain/chain_status.h"
#include "core/market/coverage_notes.h"
#include "core/tape/store.h"
#include "native/src/agents/agent_answers.h"
#include "native/src/agents/pane_read.h"
#include "native/src/live/live_runtime.h"
#include "platform/clock.h"

namespace kova {

void install_agent_reads(Services& s) {
  std::shared_ptr<SessionView> view = s.session_view;
  s.answers.store_answer_for_agents = [view](const ReadKey& key, const PaneModel& model) {
    store_answer_for_agents(key, model, system_clock(), view->revision());
  };
  s.reads.store_for_agents = [view](std::string_view tool_id, std::string_view path, const boost::json::value& body) {
    keep_answer_json_for_agents(tool_id, path, body, system_clock(), view->revision());
  };
  s.reads.clear_agent_reads = [] { clear_agent_caches(); };
  s.reads.prune_agent_answers = [](const ResponseCache& cache) { agent_answer_cache().prune(cache); };

  std::weak_ptr<LiveRuntime> live = s.live;
  const auto newest_us = [live]() -> std::optional<int64_t> {
    auto runtime = live.lock();
    auto tape = runtime ? runtime->answer_tape() : nullptr;
    if (!tape || tape->day.load() == tape::kNoDay) return std::nullopt;
    const int64_t us = tape->newest_us.load();
    if (us <= 0) return std::nullopt;
    return us;
  };
  AgentReadEnv& env = agent_read_env();
  env.revision = [view] { return view->revision(); };
  env.access_token = [view] { return view->access_token(); };
  env.answer_local_request = s.reads.answer_local_request;
  env.answer_device_levels = s.reads.answer_device_levels;
  env.local_resource = s.reads.local_resource;
  env.device_source_note = [newest_us](std::string_view path, int64_t wall_ms) {
    return device_source_note(path, wall_ms, newest_us(), [](std::string_view ticker) {
      return std::optional<PriceProvenance>(ticker_price_provenance(ticker));
    });
  };
  env.tape_newest_ms = [newest_us]() -> std::optional<int64_t> {
    const auto us = newest_us();
    if (!us) return std::nullopt;
    return *us / 1000;
  };
}

}  // namespace kova
