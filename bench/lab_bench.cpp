// The lab's hot paths: a study frame built from held chunks, one rolling
// function over 100,000 rows, least squares with 10 terms over 100,000 rows
// (classical and Newey-West with 12 lags), and shaping a 24 KB answer.

#include <benchmark/benchmark.h>

#include <atomic>
#include <random>

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include "core/lab/expr/lab_eval.h"
#include "core/lab/frame/build_frame.h"
#include "core/lab/num/least_squares.h"
#include "core/lab/shape/answer_budget.h"
#include "testing/lab/fake_history.h"
#include "testing/lab/small_frame.h"

namespace {

using namespace kova::lab;

// Three years of SPY with the front and month buckets, every chunk held.
struct HeldStudy {
  HeldStudy() : host(bundle, clock), lab(host) {
    std::atomic<bool> cancel{false};
    auto built = build_decision_frame(lab, study, nullptr, cancel);
    if (!built) std::abort();
    rows = built->frame->frame->rows();
  }
  kova::testing::SyntheticBundle bundle{[] {
    kova::testing::SyntheticBundleOptions o;
    o.first_day = 19360;  // 2023-01-03
    o.last_day = 20453;   // 2025-12-31
    return o;
  }()};
  kova::ManualClock clock{1'798'000'000'000'000};
  kova::testing::FakeHistoryHost host;
  LabState lab;
  HypothesisSpec study{"SPY", {DataBlock::front, DataBlock::month}, 19360, 20453};
  std::size_t rows = 0;
};

void BM_LabFrameBuildFromHeldChunks(benchmark::State& state) {
  static HeldStudy held;
  std::atomic<bool> cancel{false};
  for (auto _ : state) {
    lock_lab_book(held.lab)->loaded_frames.clear();
    auto built = build_decision_frame(held.lab, held.study, nullptr, cancel);
    benchmark::DoNotOptimize(built);
  }
  state.counters["rows"] = static_cast<double>(held.rows);
}
BENCHMARK(BM_LabFrameBuildFromHeldChunks)->Unit(benchmark::kMillisecond);

const DecisionFrame& frame_100k() {
  static const DecisionFrame f = [] {
    std::vector<int> sessions(1283, 78);  // 100,074 rows
    std::mt19937_64 rng(5);
    std::normal_distribution<double> z;
    std::vector<double> walk(100'074);
    double p = 400;
    for (double& v : walk) v = (p *= std::exp(0.001 * z(rng)));
    return kova::testing::small_frame(sessions, [&](std::size_t i) { return walk[i]; });
  }();
  return f;
}

void BM_LabRollingFunction(benchmark::State& state) {
  static const char* kTexts[] = {"sma(close, 78)", "std(close, 78)", "z(close, 78)",
                                 "rmax(close, 78)", "rmin(close, 78)", "rank(close, 78)"};
  const char* text = kTexts[state.range(0)];
  const LabExpr tree = *parse_lab_expr(text);
  const DecisionFrame& f = frame_100k();
  for (auto _ : state) benchmark::DoNotOptimize(eval_expr_node(f, tree));
  state.SetLabel(text);
}
BENCHMARK(BM_LabRollingFunction)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

FitDesign design_100k() {
  std::mt19937_64 rng(9);
  std::normal_distribution<double> z;
  FitDesign d;
  d.intercept = true;
  d.names = {"(Intercept)"};
  for (int k = 1; k < 10; ++k) d.names.push_back("x" + std::to_string(k));
  for (int i = 0; i < 100'000; ++i) {
    std::vector<double> row{1.0};
    double y = 0.1;
    for (int k = 1; k < 10; ++k) {
      row.push_back(z(rng));
      y += 0.05 * k * row.back();
    }
    d.rows.push_back(std::move(row));
    d.y.push_back(y + z(rng));
  }
  return d;
}

void BM_LabOls(benchmark::State& state) {
  static const FitDesign d = design_100k();
  const ErrorsChoice errors = state.range(0) == 0 ? ErrorsChoice{} : ErrorsChoice{ErrorsKind::hac, 12};
  for (auto _ : state) benchmark::DoNotOptimize(fit_least_squares(d, errors));
  state.SetLabel(state.range(0) == 0 ? "classical" : "HAC 12 lags");
}
BENCHMARK(BM_LabOls)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LabShapeAnswer24KB(benchmark::State& state) {
  boost::json::object answer;
  boost::json::array terms;
  for (int i = 0; i < 60; ++i)
    terms.push_back(boost::json::object{{"term", "feature_" + std::to_string(i) + std::string(300, 'x')},
                                        {"coef", 0.123456789 * i}, {"se", 0.0123456789}, {"t", 1.5}, {"p", 0.0345678}});
  answer["terms"] = std::move(terms);
  answer["note"] = std::string(350, 'n');
  Budget budget;
  std::size_t bytes = 0;
  for (auto _ : state) {
    budget.numbers = 0;
    auto charged = charge_answer_numbers(answer, budget, 7, 20000);
    if (charged) bytes = charged->bytes;
    benchmark::DoNotOptimize(charged);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_LabShapeAnswer24KB)->Unit(benchmark::kMicrosecond);

}  // namespace
