// OLS side by side with statsmodels: the design is a study frame built from
// the synthetic bundle (3 years of SPY, about 59,000 complete rows, 10 terms
// of frame columns, target fwd_30m). The first run writes the design and the
// answers to $KOVA_LAB_OLS_OUT (default ./lab_ols_out); statsmodels_ols.py
// checks its answers against them before it times its own fits.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "core/lab/frame/build_frame.h"
#include "core/lab/frame/frame_columns.h"
#include "core/lab/num/least_squares.h"
#include "testing/lab/fake_history.h"

namespace {

using namespace kova::lab;

constexpr const char* kTerms[] = {"ret_5m", "ret_15m", "ret_30m", "ret_60m", "rv_1h",
                                  "rv_1d",  "vwap_dev", "ret_day", "tod"};

FitDesign study_design() {
  kova::testing::SyntheticBundleOptions o;
  o.first_day = 19360;  // 2023-01-03
  o.last_day = 20453;   // 2025-12-31
  kova::testing::SyntheticBundle bundle(o);
  kova::ManualClock clock(1'798'000'000'000'000);
  kova::testing::FakeHistoryHost host(bundle, clock);
  LabState lab(host);
  std::atomic<bool> cancel{false};
  auto built = build_decision_frame(lab, {"SPY", {}, o.first_day, o.last_day}, nullptr, cancel);
  if (!built) std::abort();
  const DecisionFrame& f = *built->frame->frame;
  const auto target = frame_column(f, "fwd_30m");
  FitDesign d;
  d.intercept = true;
  d.target = "fwd_30m";
  d.names = {"(Intercept)"};
  for (const char* t : kTerms) d.names.emplace_back(t);
  for (std::size_t i = 0; i < f.rows(); ++i) {
    std::vector<double> row{1.0};
    for (const char* t : kTerms) row.push_back(f.find(t)->values[i]);
    const double y = target->values()[i];
    bool complete = std::isfinite(y);
    for (double v : row) complete = complete && std::isfinite(v);
    if (!complete) continue;
    d.rows.push_back(std::move(row));
    d.y.push_back(y);
    d.row_index.push_back(i);
  }
  return d;
}

void export_answers(const FitDesign& d) {
  const std::filesystem::path dir = std::getenv("KOVA_LAB_OLS_OUT") ? std::getenv("KOVA_LAB_OLS_OUT") : "lab_ols_out";
  std::filesystem::create_directories(dir);
  std::ofstream csv(dir / "design.csv");
  csv << "y";
  for (const std::string& n : d.names) csv << "," << n;
  csv << "\n";
  for (std::size_t i = 0; i < d.rows.size(); ++i) {
    csv << fmt::format("{:.17g}", d.y[i]);
    for (double v : d.rows[i]) csv << fmt::format(",{:.17g}", v);
    csv << "\n";
  }
  std::ofstream out(dir / "cpp_answers.json");
  out << "{";
  bool first = true;
  for (const auto& [name, errors] : {std::pair<const char*, ErrorsChoice>{"classical", {}},
                                     {"hac_12", {ErrorsKind::hac, 12}}}) {
    const FitResult r = *fit_least_squares(d, errors);
    const auto list = [](const std::vector<double>& v) {
      std::string s = "[";
      for (std::size_t i = 0; i < v.size(); ++i) s += fmt::format("{}{:.17g}", i ? "," : "", v[i]);
      return s + "]";
    };
    out << fmt::format(R"({}"{}":{{"coef":{},"se":{},"p":{},"r2":{:.17g}}})", first ? "" : ",", name, list(r.coef),
                       list(r.se), list(r.p), r.r2);
    first = false;
  }
  out << "}\n";
}

const FitDesign& design() {
  static const FitDesign d = [] {
    FitDesign x = study_design();
    export_answers(x);
    return x;
  }();
  return d;
}

void BM_LabOlsStudyFrame(benchmark::State& state) {
  const FitDesign& d = design();
  const ErrorsChoice errors = state.range(0) == 0 ? ErrorsChoice{} : ErrorsChoice{ErrorsKind::hac, 12};
  for (auto _ : state) benchmark::DoNotOptimize(fit_least_squares(d, errors));
  state.SetLabel(state.range(0) == 0 ? "classical" : "HAC 12 lags");
  state.counters["rows"] = static_cast<double>(d.rows.size());
}
BENCHMARK(BM_LabOlsStudyFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
