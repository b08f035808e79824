#include "native/src/main/agent_read_boot.h"

#include "core/chain/chain_status.h"
#include "core/diag/diag_log.h"
#include "core/diag/named_thread.h"
#include "core/diag/switches.h"
#include "core/live/live_loop.h"
#include "core/market/coverage_notes.h"
#include "core/tape/store.h"
#include "native/src/charts/chart_sources.h"
#include "native/src/agents/agent_answers.h"
#include "native/src/agents/pane_read.h"
#include "native/src/live/live_event.h"
#include "native/src/live/live_runtime.h"
#include "native/src/start/diag_bridge.h"
#include "platform/clock.h"

namespace kova {

void install_agent_reads(Services& s) {
  std::shared_ptr<SessionView> view = s.session_view;
  AgentReadEnv& env = *s.agent_reads;
  // Filled before the loop starts; the hooks below copy the record.
  std::shared_ptr<const AgentReadEnv> reads = s.agent_reads;
  std::shared_ptr<AgentAnswerCache> answers = env.answers;
  s.answers.store_answer_for_agents = [view, answers](const ReadKey& key, const PaneModel& model) {
    store_answer_for_agents(*answers, key, model, system_clock(), view->revision());
  };
  s.reads.store_for_agents = [view, reads](std::string_view tool_id, std::string_view path,
                                           const boost::json::value& body) {
    keep_answer_json_for_agents(*reads, tool_id, path, body, system_clock(), view->revision());
  };
  s.reads.clear_agent_reads = [answers] { clear_agent_caches(*answers); };
  s.reads.prune_agent_answers = [answers](const ResponseCache& cache) { answers->prune(cache); };

  std::weak_ptr<LiveRuntime> live = s.live;
  const auto newest_us = [live]() -> std::optional<int64_t> {
    auto runtime = live.lock();
    auto tape = runtime ? runtime->answer_tape() : nullptr;
    if (!tape || tape->day.load() == tape::kNoDay) return std::nullopt;
    const int64_t us = tape->newest_us.load();
    if (us <= 0) return std::nullopt;
    return us;
  };
  env.revision = [view] { return view->revision(); };
  env.paper_read = [agents = s.agents] { return paper_read_allowed(*agents); };
  env.access_token = [view] { return view->access_token(); };
  env.answer_local_request = s.reads.answer_local_request;
  env.answer_device_levels = s.reads.answer_device_levels;
  env.local_resource = s.reads.local_resource;
  env.chart_sources = s.reads.chart_sources;
  env.device_levels = s.reads.device_levels;
  env.device_source_note = [newest_us, sources = s.reads.chart_sources](std::string_view path, int64_t wall_ms) {
    return device_source_note(path, wall_ms, newest_us(), [&sources](std::string_view ticker) {
      return std::optional<PriceProvenance>(charts::chart_price_provenance(sources.get(), ticker));
    });
  };
  // The live stream's time as agents are told of it: its last message.
  env.live_last_message_ms = [live]() -> int64_t {
    auto runtime = live.lock();
    return runtime ? runtime->loop().figures.last_message_ms.load(std::memory_order_relaxed) : 0;
  };
  env.day_catchup_running = [live] {
    auto runtime = live.lock();
    return runtime && runtime->day_catchup_running();
  };
  env.tape_newest_ms = [newest_us]() -> std::optional<int64_t> {
    const auto us = newest_us();
    if (!us) return std::nullopt;
    return *us / 1000;
  };
}

agentread::GreeksTickHooks terminal_greeks_tick_hooks(AppPost post, std::shared_ptr<GreeksBoardContext> boards) {
  agentread::GreeksTickHooks h = agentread::greeks_tick_hooks(std::move(boards));
  h.post_changed = [post = std::move(post)] { post(LiveEvent{LiveEvent::Kind::reads_due}); };
  h.diag = diagnostics_on();
  h.diag_log = [](const std::string& line) { diag_line("greeks", line); };
  h.greeks_log = greeks_log_on();
  return h;
}

std::shared_ptr<GreeksTickThread> GreeksTickThread::start(agentread::GreeksTickHooks hooks) {
  std::shared_ptr<GreeksTickThread> t(new GreeksTickThread());
  // The body holds the stop flag through `t`'s address, which outlives the
  // thread: the destructor joins before the flag goes.
  std::atomic<bool>* stop = &t->stop_;
  auto thread = spawn_named_thread("greeks-tick", [hooks = std::move(hooks), stop] {
    agentread::tape_read_worker(hooks, stop);
  });
  if (!thread) {
    startup::log_line("the greeks-tick worker could not start (" + thread.error().text +
                      "): open greeks panes refresh only when read again");
    return nullptr;
  }
  t->thread_ = std::move(*thread);
  return t;
}

GreeksTickThread::~GreeksTickThread() {
  stop_.store(true);
  if (thread_.joinable()) thread_.join();
}

}  // namespace kova
