// Agent reads: the reduction of a parsed 5 MB answer, the text fingerprint,
// a typed answer hit, a warm agent read of five held parts and one idle
// cycle of the greeks worker.

#include <benchmark/benchmark.h>

#include <boost/json.hpp>
#include <fmt/format.h>

#include "core/agentread/greeks_tick.h"
#include "core/agentread/reduce.h"
#include "core/chain/chain_answer.h"
#include "core/greeks/greeks_board.h"
#include "native/src/agents/agent_answers.h"
#include "native/src/agents/pane_read.h"
#include "native/src/agents/scripted_tool.h"
#include "platform/clock.h"

namespace {

using namespace kova;

boost::json::value agent_bench_answer() {
  boost::json::array rows;
  for (int i = 0; rows.size() < 25'000; ++i) {
    boost::json::object row;
    row["symbol"] = fmt::format("SPXW{:06}C{:08}", i % 1000, 5000 + i);
    row["strike"] = 5000.0 + i;
    row["description"] = "an option row with a text long enough to be cut somewhere near the end of it";
    row["greeks"] = boost::json::object{{"delta", 0.5}, {"gamma", 0.01}, {"url", "https://x"}};
    row["history"] = boost::json::array{1, 2, 3, 4, 5, 6, 7, 8};
    rows.push_back(std::move(row));
  }
  return boost::json::object{{"data", std::move(rows)}, {"as_of", "2026-07-02T19:30:00Z"}};
}

void BM_ReduceJsonForAgent5MB(benchmark::State& state) {
  const boost::json::value answer = agent_bench_answer();
  state.counters["bytes"] = static_cast<double>(boost::json::serialize(answer).size());
  for (auto _ : state) benchmark::DoNotOptimize(agentread::reduce_json_for_agent(answer, false));
}
BENCHMARK(BM_ReduceJsonForAgent5MB)->Unit(benchmark::kMillisecond);

void BM_TextFingerprint(benchmark::State& state) {
  const std::string text(1 << 20, 'x');
  for (auto _ : state) benchmark::DoNotOptimize(text_fingerprint(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_TextFingerprint);

void BM_TypedAnswerHit(benchmark::State& state) {
  ResponseCache cache;
  cache[ReadKey{"gamma-levels", "/api/levels?symbol=SPX"}].model = PaneModel::make(42);
  const Answers answers{"gamma-levels", &cache};
  for (auto _ : state) benchmark::DoNotOptimize(typed_answer<int>(answers, "/api/levels?symbol=SPX"));
}
BENCHMARK(BM_TypedAnswerHit);

void BM_WarmAgentRead(benchmark::State& state) {
  ScriptedTool tool("bench", true);
  std::vector<ReadRequest> reads;
  for (int i = 0; i < 5; ++i) reads.push_back({fmt::format("/api/bench/{}", i), 60});
  tool.scripted_reads = [reads](const ReadParams&, const Answers&) { return reads; };
  AgentReadEnv env;
  env.revision = [] { return uint64_t{1}; };
  env.find_tool = [&](std::string_view) { return std::optional<ToolRef>(ToolRef{&tool}); };
  for (const ReadRequest& r : reads) {
    store_answer_for_agents(*env.answers, ReadKey{"bench", r.path}, PaneModel::make(1), system_clock(), 1);
    agentread::reduced_answer_cache().put(r.path, agent_bench_answer().at("data").at(0), system_clock().monotonic_ns(), 1);
  }
  const PaneReadRequest request{"bench", "SPX", {}};
  for (auto _ : state) benchmark::DoNotOptimize(read_tool_for_agent(env, request));
}
BENCHMARK(BM_WarmAgentRead)->Unit(benchmark::kMicrosecond);

void BM_GreeksTickIdleCycle(benchmark::State& state) {
  agentread::GreeksTickHooks hooks;
  hooks.wanted = [](int64_t) { return std::vector<std::pair<std::string, bool>>{{"SPX", false}, {"QQQ", false}}; };
  auto board = std::make_shared<GreeksBoard>();
  hooks.current_board = [board](const std::string&) { return board; };
  hooks.build_board = [board](const std::string&, bool) { return board; };
  for (auto _ : state) benchmark::DoNotOptimize(agentread::greeks_tick_cycle(hooks));
}
BENCHMARK(BM_GreeksTickIdleCycle);

}  // namespace
