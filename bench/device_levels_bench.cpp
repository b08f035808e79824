// Device levels: reading a 3,000-option futures chain document (cold, and
// from the per-path cache), the SPX family's consolidated levels with every
// document cached (the answer itself recomputed), and the level group over
// 5,000 option rows. Targets: 30 ms / 10 µs, 50 ms, 2 ms.

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/json.hpp>

#include "core/levels/device_levels.h"
#include "core/levels/futures_chain.h"
#include "core/levels/gamma_rows.h"
#include "core/time/market_calendar.h"
#include "testing/family_book_columns.h"

namespace {

constexpr int64_t kBenchToday = 20'000;

boost::json::object bench_chain(int64_t day, int strikes_each_side) {
  boost::json::object doc;
  doc["expiry"] = kova::day_text(day);
  doc["multiplier"] = 50;
  boost::json::array rows;
  for (int i = -strikes_each_side; i < strikes_each_side; ++i) {
    const double k = 6000 + 5.0 * i;
    for (const char* right : {"C", "P"}) {
      const double intrinsic = std::max(0.0, right[0] == 'C' ? 6000 - k : k - 6000);
      const double extrinsic = 40 * std::exp(-std::fabs(i) / 60.0) + 0.25;
      rows.push_back(boost::json::object{{"underlying", boost::json::object{{"symbol", "ESZ6"}, {"last", 6000}}},
                                         {"strike", k}, {"right", right}, {"bid", intrinsic + extrinsic},
                                         {"ask", intrinsic + extrinsic + 0.5}, {"oi", 500 + (i % 7) * 100},
                                         {"volume", 20}, {"ts", "2024-10-05T14:00:00Z"}});
    }
  }
  doc["rows"] = std::move(rows);
  return doc;
}

struct BenchPush {
  std::map<std::string, std::pair<uint64_t, kova::PushedJson>> docs;
  std::map<std::string, kova::DeviceQuote> quotes;
  int64_t mono = 0;
  kova::DeviceLevelsSources sources() {
    kova::DeviceLevelsSources s;
    s.doc_get = [this](std::string_view p) -> kova::PushedJson {
      auto it = docs.find(std::string(p));
      return it == docs.end() ? nullptr : it->second.second;
    };
    s.doc_exists = [this](std::string_view p) { return docs.contains(std::string(p)); };
    s.doc_version = [this](std::string_view p) -> uint64_t {
      auto it = docs.find(std::string(p));
      return it == docs.end() ? 0 : it->second.first;
    };
    s.chain_books_refused = [] { return true; };
    s.now_ms = [] { return kBenchToday * 86'400'000 + 15 * 3'600'000; };
    s.monotonic_ms = [this] { return mono; };
    s.quote = [this](std::string_view sym) -> std::optional<kova::DeviceQuote> {
      auto it = quotes.find(std::string(sym));
      if (it == quotes.end()) return std::nullopt;
      return it->second;
    };
    return s;
  }
  void put(const std::string& path, boost::json::object doc) {
    docs[path] = {docs.size() + 1, std::make_shared<const boost::json::value>(std::move(doc))};
  }
};

void BM_FuturesChainDocCold3000(benchmark::State& state) {
  const boost::json::value doc = bench_chain(kBenchToday + 3, 750);
  for (auto _ : state) {
    auto parsed = kova::parse_futures_chain_doc(doc, kBenchToday);
    benchmark::DoNotOptimize(parsed);
  }
}
BENCHMARK(BM_FuturesChainDocCold3000)->Unit(benchmark::kMillisecond);

void BM_FuturesChainDocCached3000(benchmark::State& state) {
  BenchPush push;
  const std::string path = kova::chain_expiry_path("ES", kBenchToday + 3);
  push.put(path, bench_chain(kBenchToday + 3, 750));
  kova::DeviceLevels dl(push.sources());
  (void)dl.read_futures_chain_doc(path, kBenchToday);
  for (auto _ : state) benchmark::DoNotOptimize(dl.read_futures_chain_doc(path, kBenchToday));
}
BENCHMARK(BM_FuturesChainDocCached3000)->Unit(benchmark::kMicrosecond);

void BM_SpxFamilyDeviceLevelsCachedDocs(benchmark::State& state) {
  BenchPush push;
  boost::json::array expiries;
  for (int64_t d : {kBenchToday + 1, kBenchToday + 3, kBenchToday + 8}) {
    expiries.push_back(boost::json::object{{"expiry", kova::day_text(d)}});
    push.put(kova::chain_expiry_path("ES", d), bench_chain(d, 200));
  }
  push.put(kova::expiries_path("ES"), boost::json::object{{"expiries", expiries}});
  std::vector<boost::json::object> members;
  for (const auto& [root, spot] : std::vector<std::pair<std::string, double>>{
           {"SPXW", 6000}, {"SPY", 600}, {"XSP", 600}, {"SPX", 6000}}) {
    std::vector<kova::BookContract> contracts;
    for (int i = -300; i < 300; ++i)
      for (bool put : {false, true}) contracts.push_back({spot * (1 + i * 0.0008), put, 800, 0.17});
    std::vector<kova::BookExpiry> books;
    for (int64_t d : {kBenchToday + 1, kBenchToday + 3, kBenchToday + 8}) books.push_back({kova::day_text(d), contracts});
    members.push_back(kova::family_book_json(root, books));
  }
  push.put(kova::familybook_path("SPX"), kova::family_book_doc("SPX", members));
  push.quotes["SPX"] = kova::DeviceQuote{6000, kBenchToday * 86'400'000 + 15 * 3'600'000, 0, false, 0, std::nullopt};
  push.quotes["SPY"] = kova::DeviceQuote{600, kBenchToday * 86'400'000 + 15 * 3'600'000, 0, false, 0, std::nullopt};
  kova::DeviceLevels dl(push.sources());
  const std::string path = "local:levels/consolidated?symbol=SPY&root=ES&dte=all";
  if (!dl.answer_device_levels(path)) state.SkipWithError("no answer");
  for (auto _ : state) {
    push.mono += 2000;  // past the answer's reuse window: computed every time
    benchmark::DoNotOptimize(dl.answer_device_levels(path));
  }
}
BENCHMARK(BM_SpxFamilyDeviceLevelsCachedDocs)->Unit(benchmark::kMillisecond);

void BM_LevelsFromGammaRows5000(benchmark::State& state) {
  std::vector<kova::ChainOptionRow> rows;
  for (int i = 0; i < 2500; ++i) {
    const double k = 5000 + i * 0.8;
    rows.push_back({"C", k, kBenchToday, 1e-3 * std::exp(-std::fabs(k - 6000) / 200), 300.0 + i % 50, 10});
    rows.push_back({"P", k, kBenchToday, 1e-3 * std::exp(-std::fabs(k - 6000) / 200), 350.0 + i % 40, 5});
  }
  for (auto _ : state) benchmark::DoNotOptimize(kova::levels_from_gamma_rows(rows, 6000, 50));
}
BENCHMARK(BM_LevelsFromGammaRows5000)->Unit(benchmark::kMicrosecond);

}  // namespace
