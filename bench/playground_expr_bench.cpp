// Speed of the Playground expression core: evaluating a 50-node expression
// over 100,000 rows, parsing 1 MB of expressions, column arithmetic, each
// function family at just under the refresh budget, number formats and
// resampling 5-minute rows into days.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "core/playground/eval/number_format.h"
#include "core/playground/expr/eval.h"
#include "core/playground/table/resample.h"

namespace {

using namespace kova::playground;

size_t bench_count_nodes(const Expr& e) {
  size_t n = 1;
  for (const ExprPtr& a : e.args) n += bench_count_nodes(*a);
  return n;
}

ToolTable bench_table(size_t rows, std::initializer_list<const char*> names) {
  std::mt19937_64 rng(42);
  std::normal_distribution<double> noise(0, 1);
  ToolTable t;
  size_t k = 0;
  for (const char* name : names) {
    std::vector<double> v(rows);
    double level = 100 + 10 * static_cast<double>(k++);
    for (double& x : v) x = level += noise(rng);
    (void)table_set_column(t, name, std::move(v));
  }
  return t;
}

ExprPtr bench_parse(const char* text) {
  auto r = parse_expression(text);
  if (!r) std::abort();
  return std::move(*r);
}

void BM_PlaygroundExpr50NodesOver100kRows(benchmark::State& st) {
  ToolTableMap tables;
  tables["px"] = bench_table(100'000, {"a", "b", "c", "close"});
  const ToolTable& t = tables["px"];
  ParamValues params;
  ExprPtr e = bench_parse(
      "if(close > rolling_mean(close, 20), (a + b) * c - ema(close, 10) / 2, a - b * c + mean(px.close))"
      " + (a * 2 + b * 3 - c / 4) * (close >= 100) + abs(a - b) + max(a, c)");
  size_t nodes = bench_count_nodes(*e);
  kova::ManualClock clock;
  for (auto _ : st) {
    ComputeBudget budget = make_compute_budget(clock, UINT64_MAX);
    auto r = eval_column(*e, t, tables, params, budget);
    if (!r) st.SkipWithError(r.error().text.c_str());
    benchmark::DoNotOptimize(r);
  }
  st.counters["nodes"] = static_cast<double>(nodes);
  st.counters["node_rows_per_s"] =
      benchmark::Counter(static_cast<double>(nodes) * 100'000, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PlaygroundExpr50NodesOver100kRows)->Unit(benchmark::kMillisecond);

std::vector<std::string> bench_texts() {
  static const char* kPieces[] = {"rolling_mean(px.close, 20)", "ema(t.close, $n)", "(a + b) * c", "if(x > 1, y, z)",
                                  "abs(p.a - p.b) / 2", "sum(f.net > 0)", "'SPX' == s.sym", "-2^2 % 3",
                                  "last(q.price) >= 6000.5", "cross_above(close, 100)"};
  std::vector<std::string> out;
  size_t bytes = 0, i = 0;
  while (bytes < (1u << 20)) {
    std::string text;
    while (text.size() < 260) {
      if (!text.empty()) text += (i % 3 == 0) ? " + " : (i % 3 == 1 ? " * " : " - ");
      text += kPieces[i++ % std::size(kPieces)];
    }
    // Keep each text under the 300-character and 80-part limits.
    bytes += text.size();
    out.push_back(std::move(text));
  }
  return out;
}

void BM_PlaygroundParse1MB(benchmark::State& st) {
  std::vector<std::string> texts = bench_texts();
  size_t bytes = 0;
  for (const auto& s : texts) bytes += s.size();
  for (auto _ : st) {
    for (const auto& s : texts) {
      auto r = parse_expression(s);
      benchmark::DoNotOptimize(r);
    }
  }
  st.counters["expressions"] = static_cast<double>(texts.size());
  st.SetBytesProcessed(static_cast<int64_t>(bytes) * st.iterations());
}
BENCHMARK(BM_PlaygroundParse1MB)->Unit(benchmark::kMillisecond);

void BM_PlaygroundAddMulOver20kRows(benchmark::State& st) {
  ToolTableMap tables;
  tables["t"] = bench_table(20'000, {"a", "b", "c"});
  ParamValues params;
  ExprPtr e = bench_parse("a + b * c");
  kova::ManualClock clock;
  uint64_t charged = 0;
  for (auto _ : st) {
    ComputeBudget budget = make_compute_budget(clock);
    auto r = eval_column(*e, tables["t"], tables, params, budget);
    benchmark::DoNotOptimize(r);
    charged = budget.used;
  }
  st.counters["element_ops_per_s"] =
      benchmark::Counter(static_cast<double>(charged), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PlaygroundAddMulOver20kRows)->Unit(benchmark::kMicrosecond);

// Each family's call over a table sized so that its charge is just under the
// refresh budget of 8,000,000 operations.
struct FamilyCase {
  const char* expr;
  size_t rows;
};
const FamilyCase kFamilies[] = {
    {"abs(x)", 3'900'000},                     // per row: rows × 1, plus the read
    {"rolling_mean(x, 50)", 1'590'000},         // 4 per row
    {"ema(x, 50)", 1'590'000},                  // 4 per row
    {"rolling_std(x, 50)", 1'590'000},          // 4 per row
    {"percentile_rank(x, 390)", 20'000},        // n per row
    {"rolling_quantile(x, 195, 0.5)", 20'000},  // 2n per row
    {"rank(x)", 380'000},                       // 20 per row
    {"polyfit(x, y, 6)", 39'000},               // 4 (deg + 1)² per row
    {"hour(x)", 3'900'000},                     // 1 per value
    {"median(t.x)", 380'000},                   // 20 per value
    {"mean(t.x)", 2'600'000},                   // 2 per value
};

void BM_PlaygroundFunctionFamilyAtBudget(benchmark::State& st) {
  const FamilyCase& f = kFamilies[st.range(0)];
  ToolTableMap tables;
  tables["t"] = bench_table(f.rows, {"x", "y"});
  ParamValues params;
  ExprPtr e = bench_parse(f.expr);
  kova::ManualClock clock;
  uint64_t charged = 0;
  for (auto _ : st) {
    ComputeBudget budget = make_compute_budget(clock);
    auto r = eval_column(*e, tables["t"], tables, params, budget);
    if (!r) st.SkipWithError(r.error().text.c_str());
    benchmark::DoNotOptimize(r);
    charged = budget.used;
  }
  st.SetLabel(f.expr);
  st.counters["charged"] = static_cast<double>(charged);
}
BENCHMARK(BM_PlaygroundFunctionFamilyAtBudget)->DenseRange(0, std::size(kFamilies) - 1)->Unit(benchmark::kMillisecond);

void BM_PlaygroundFormatNumberAs(benchmark::State& st) {
  const NumberFormat formats[] = {{NumberFormatKind::auto_, 0},   {NumberFormatKind::fixed, 2},
                                  {NumberFormatKind::percent, 1}, {NumberFormatKind::compact, 0},
                                  {NumberFormatKind::money_compact, 0}, {NumberFormatKind::datetime, 0}};
  const double values[] = {1234.567, -0.5, 123456, 99999.5, 1.767e12, 42, -3400000, 0.00001};
  size_t n = 0;
  for (auto _ : st) {
    for (const NumberFormat& f : formats)
      for (double v : values) {
        std::string s = format_number_as(v, f);
        benchmark::DoNotOptimize(s);
        ++n;
      }
  }
  st.counters["ns_per_number"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                         benchmark::Counter::kIs1000);
}
BENCHMARK(BM_PlaygroundFormatNumberAs);

void BM_PlaygroundResample20kFiveMinuteRowsToDays(benchmark::State& st) {
  ToolTable t = bench_table(20'000, {"open", "high", "low", "close", "volume"});
  std::vector<double> times(20'000);
  for (size_t i = 0; i < times.size(); ++i) times[i] = 1.767e12 + 300'000.0 * static_cast<double>(i);
  (void)table_set_column(t, "t", std::move(times));
  move_time_column_first(t);
  kova::ManualClock clock;
  for (auto _ : st) {
    ComputeBudget budget = make_compute_budget(clock);
    auto r = resample_table(t, 86'400'000, {}, budget);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_PlaygroundResample20kFiveMinuteRowsToDays)->Unit(benchmark::kMicrosecond);

}  // namespace
