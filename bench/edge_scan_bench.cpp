// The edge scan over 500 input rows with a tape that holds quotes for half
// of their symbols.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "native/src/edge/edge_scan.h"

namespace {

using namespace kova;

void BM_EdgeScan500(benchmark::State& state) {
  EdgeInputs in;
  for (int i = 0; i < 500; ++i) {
    EdgeInputRow r;
    r.symbol = "S" + std::to_string(i);
    r.expiry = "2026-03-20";
    r.iv = 30;
    r.iv_rank = i % 100;
    r.iv_z = (i % 7) - 3.0;
    r.rv_fwd = 20;
    r.rv_up = 18;
    r.rv_down = 22;
    r.vrp_call = 0.1 * (i % 20);
    for (int k = 0; k < 252; ++k) r.iv_hist.push_back(20.0 + k % 9);
    in.rows.push_back(std::move(r));
  }
  constexpr int64_t now = 1'773'068'400'000;
  std::vector<EdgeQuote> book;
  for (int k = 0; k < 40; ++k)
    for (bool put : {false, true})
      book.push_back({90.0 + k * 0.5, 2.0 + (put ? k * 0.1 : -k * 0.1), 2.1 + (put ? k * 0.1 : -k * 0.1),
                      now - 5'000, put});
  EdgeEvalContext cx;
  cx.now_ms = now;
  cx.quotes = [&book](std::string_view t, int64_t, int64_t, int64_t) {
    return (t.back() - '0') % 2 == 0 ? book : std::vector<EdgeQuote>{};
  };
  for (auto _ : state) benchmark::DoNotOptimize(edge_scan_answer(in, cx));
}
BENCHMARK(BM_EdgeScan500)->Unit(benchmark::kMillisecond);

}  // namespace
