// The JSON number writer and the strict reader on a document of about 100 KB.

#include <benchmark/benchmark.h>

#include <boost/json.hpp>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/json/json.h"

namespace {

std::vector<double> sample_doubles() {
  std::mt19937_64 rng(1);
  std::vector<double> out;
  std::uniform_real_distribution<double> price(0.01, 7000.0);
  std::uniform_int_distribution<int> exponent(-12, 20);
  for (int i = 0; i < 4096; ++i) {
    switch (i % 4) {
      case 0:
        out.push_back(price(rng));
        break;  // full-precision prices
      case 1:
        out.push_back(static_cast<double>(static_cast<int>(price(rng) * 100)) / 100);
        break;  // cents
      case 2:
        out.push_back(static_cast<double>(rng() % 100000));
        break;  // whole values
      default:
        out.push_back(price(rng) * std::pow(10.0, exponent(rng)));
        break;  // wide range
    }
  }
  return out;
}

// Times `append` of one of 4,096 values at a time into a cleared string.
template <class T, class Append>
void time_appends(benchmark::State& state, const std::vector<T>& values, Append append) {
  std::string out;
  std::size_t i = 0;
  for (auto _ : state) {
    out.clear();
    append(out, values[i++ & 4095]);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_JsonAppendDouble(benchmark::State& state) {
  time_appends(state, sample_doubles(),
               [](std::string& out, double v) { kova::json::append_double(out, v); });
}
BENCHMARK(BM_JsonAppendDouble);

void BM_JsonAppendInt(benchmark::State& state) {
  std::mt19937_64 rng(2);
  std::vector<std::int64_t> values;
  for (int i = 0; i < 4096; ++i)
    values.push_back(static_cast<std::int64_t>(rng() >> (i % 60)) * (i % 2 ? 1 : -1));
  time_appends(state, values,
               [](std::string& out, std::int64_t v) { kova::json::append_int(out, v); });
}
BENCHMARK(BM_JsonAppendInt);

// Option-chain-like rows: strings, integers, prices and flags.
std::string sample_document() {
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> px(0.05, 80.0);
  boost::json::array rows;
  std::string text;
  for (int i = 0; text.size() < 100 * 1024; ++i) {
    boost::json::object row;
    row["Underlying"] = "SPXW";
    row["Option Type"] = i % 2 ? "C" : "P";
    row["Expiry Date"] = "2026-03-20";
    row["Strike"] = 5000 + 5 * (i % 200);
    row["Last"] = px(rng);
    row["Bid Count"] = static_cast<std::int64_t>(rng() % 5000);
    row["Ask Count"] = static_cast<std::int64_t>(rng() % 5000);
    row["Delta Premium"] = px(rng) * 1e4;
    row["Open Interest"] = static_cast<std::int64_t>(rng() % 100000);
    row["stale"] = false;
    row["legs"] = boost::json::array{px(rng), px(rng)};
    rows.push_back(std::move(row));
    if (i % 64 == 0) text = kova::json::write(boost::json::object{{"data", rows}, {"v", 1}});
  }
  return kova::json::write(boost::json::object{{"data", rows}, {"v", 1}});
}

void BM_JsonParseStrict100KB(benchmark::State& state) {
  const std::string doc = sample_document();
  for (auto _ : state) {
    auto v = kova::json::parse_strict(doc);
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
  state.counters["doc_bytes"] = static_cast<double>(doc.size());
}
BENCHMARK(BM_JsonParseStrict100KB);

// The same document through Boost.JSON's own reader, for comparison.
void BM_JsonBoostParse100KB(benchmark::State& state) {
  const std::string doc = sample_document();
  for (auto _ : state) {
    auto v = boost::json::parse(doc);
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(BM_JsonBoostParse100KB);

void BM_JsonWrite100KB(benchmark::State& state) {
  const boost::json::value v = kova::json::parse_strict(sample_document()).value();
  std::string out;
  for (auto _ : state) {
    out.clear();
    kova::json::write_to(out, v);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
}
BENCHMARK(BM_JsonWrite100KB);

}  // namespace
