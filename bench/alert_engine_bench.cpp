// The alert engine per print (the five built-in rules switched on, plus a
// rule per ticker group), and a rule test over a held day of 3 M prints.

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/random_contract.h"
#include "core/alerts/alert_engine.h"
#include "core/tape/store.h"
#include "core/tapeq/rule_hits.h"

namespace {

using namespace kova;

constexpr int64_t kAlertEpochUs = 1'773'028'800'000'000;  // 2026-03-09 New York midnight
constexpr int64_t kAlertOpenUs = 34'200'000'000;
constexpr int64_t kAlertSessionUs = 23'400'000'000;

std::vector<alerts::AlertPrint> alert_bench_prints(size_t n) {
  std::mt19937_64 rng(7);
  static const char* kNames[] = {"SPY", "QQQ", "IWM", "SPXW", "AAPL", "NVDA", "TSLA", "AMZN"};
  std::vector<alerts::AlertPrint> out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    alerts::AlertPrint p;
    p.ticker = kNames[rng() % 8];
    const int strike = 400 + static_cast<int>(rng() % 200);
    const bool put = rng() % 2;
    p.contract = p.ticker + "260320" + (put ? "P" : "C") + std::to_string(strike * 1000);
    p.expiry = 20'532;
    p.dte = static_cast<int32_t>(rng() % 10);
    p.time_ms = (kAlertEpochUs + kAlertOpenUs) / 1000 + static_cast<int64_t>(i) * 5;
    p.strike = strike;
    p.put = put;
    p.size = 1 + static_cast<int64_t>(rng() % 50);
    p.price = 0.05 * static_cast<double>(1 + rng() % 400);
    p.premium_cents = static_cast<int64_t>(p.price * 10'000.0 + 0.5) * p.size;
    p.side = static_cast<uint8_t>(rng() % 3);
    p.fingerprint = rng();
    out.push_back(std::move(p));
  }
  return out;
}

std::vector<alerts::Rule> alert_bench_rules() {
  std::vector<alerts::Rule> rules = alerts::builtin_alert_rules();
  for (alerts::Rule& r : rules) r.enabled = true;
  alerts::Rule net;
  net.id = "net";
  net.name = "Net";
  net.scope.tickers = {"AAPL", "NVDA", "TSLA"};
  net.measure = alerts::Measure::net_premium;
  net.threshold = 250'000;
  net.window_secs = 120;
  net.group = alerts::Group::ticker;
  rules.push_back(net);
  return rules;
}

void BM_EvaluateRulesOnPrint(benchmark::State& state) {
  std::vector<alerts::AlertPrint> prints = alert_bench_prints(1 << 20);
  alerts::AlertEngine engine = alerts::build_alert_engine(alert_bench_rules());
  constexpr int64_t kLapMs = int64_t{5} << 20;
  size_t i = 0;
  for (auto _ : state) {
    alerts::AlertPrint& p = prints[i];
    benchmark::DoNotOptimize(alerts::evaluate_rules_on_print(engine, p));
    // The next lap sees it as a new, later print.
    p.fingerprint += 0x9E3779B97F4A7C15ULL;
    p.time_ms += kLapMs;
    if (++i == prints.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EvaluateRulesOnPrint);

// A held day of 3 M prints over 500 tickers, built once.
const tape::TapeStore& rule_test_day() {
  static const std::unique_ptr<tape::TapeContext> ctx = [] {
    auto c = std::make_unique<tape::TapeContext>(std::make_shared<tape::TapeStore>(uint64_t{8} << 30));
    std::mt19937_64 rng(11);
    constexpr size_t kPrints = 3'000'000;
    std::vector<tape::FeedPrint> batch;
    for (size_t i = 0; i < kPrints; ++i) {
      tape::FeedPrint p;
      p.ticker = i % 4 == 0 ? "SPY" : "T" + std::to_string(rng() % 500);
      p.time_us = kAlertEpochUs + kAlertOpenUs + static_cast<int64_t>(i) * (kAlertSessionUs / static_cast<int64_t>(kPrints));
      bench::fill_random_contract(p, rng);
      p.trade_sequence = static_cast<int64_t>(i);
      batch.push_back(std::move(p));
      if (batch.size() == 20'000 || i + 1 == kPrints) {
        tape::start_tape_day(*c, "bench", batch, {}, 0);
        batch.clear();
      }
    }
    return c;
  }();
  return *ctx->store;
}

// `threshold` 0 keeps the built-in $2M (which this day never reaches); a
// low one makes the test fire thousands of alerts.
void BM_RuleTestOverHeldDay(benchmark::State& state) {
  const tape::TapeStore& store = rule_test_day();
  alerts::Rule r = alerts::builtin_alert_rules()[1];  // $2M bought in 60 s per contract, every ticker
  r.enabled = true;
  if (state.range(0) > 0) r.threshold = static_cast<double>(state.range(0));
  tapeq::RuleTapeTest last;
  for (auto _ : state) {
    last = tapeq::run_rule_on_tape(store, r, 0);
    benchmark::DoNotOptimize(last);
  }
  state.SetItemsProcessed(state.iterations() * 3'000'000);
  // What the test found, to compare runs: the alerts and a sum over them.
  double check = 0;
  for (const auto& ev : last.summary.events) check += static_cast<double>(ev.at_ms % 1'000'003) + ev.value;
  state.counters["alerts"] = static_cast<double>(last.summary.events.size());
  state.counters["check"] = check;
}
BENCHMARK(BM_RuleTestOverHeldDay)->Arg(0)->Arg(20'000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
