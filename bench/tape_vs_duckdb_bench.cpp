// The tape queries against the SQL peer on the same prints (see
// bench/duckdb/README.md). With KOVA_TAPE_CSV set to the exported day, the
// CSV is ingested, the tape's answers are checked against the SQL peer's
// (<csv>.answers.txt, written by queries.mjs) and only then timed. Without
// it these benchmarks are not registered.

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/tape/store.h"
#include "core/tapeq/bars.h"
#include "core/tapeq/grid.h"
#include "core/tapeq/prints.h"
#include "core/tapeq/totals.h"
#include "core/time/date_text.h"

namespace {

using namespace kova;

struct PeerDay {
  std::unique_ptr<tape::TapeContext> ctx;
  std::string ticker;
  int64_t expiry_day = 0;
  int64_t epoch_us = 0;
};

int64_t field_int(std::string_view& line) {
  const size_t comma = line.find(',');
  const std::string_view f = line.substr(0, comma);
  int64_t v = 0;
  std::from_chars(f.data(), f.data() + f.size(), v);
  line.remove_prefix(comma == std::string_view::npos ? line.size() : comma + 1);
  return v;
}

std::string meta_text(const std::string& meta, const std::string& key) {
  const size_t at = meta.find("\"" + key + "\":");
  if (at == std::string::npos) return {};
  size_t from = at + key.size() + 3;
  if (meta[from] == '"') ++from;
  const size_t to = meta.find_first_of("\",}", from);
  return meta.substr(from, to - from);
}

bool load_peer_day(const std::string& csv, PeerDay& day) {
  std::ifstream meta_file(csv + ".meta.json");
  const std::string meta((std::istreambuf_iterator<char>(meta_file)), {});
  day.ticker = meta_text(meta, "ticker");
  day.expiry_day = std::atoll(meta_text(meta, "expiry_day").c_str());
  day.epoch_us = std::atoll(meta_text(meta, "epoch_us").c_str());
  day.ctx = std::make_unique<tape::TapeContext>(std::make_shared<tape::TapeStore>(uint64_t{16} << 30));
  std::ifstream in(csv);
  if (!in || day.ticker.empty()) return false;
  std::string line;
  std::getline(in, line);  // header
  std::vector<tape::FeedPrint> batch;
  while (std::getline(in, line)) {
    std::string_view v(line);
    tape::FeedPrint p;
    const size_t comma = v.find(',');
    p.ticker = std::string(v.substr(0, comma));
    v.remove_prefix(comma + 1);
    p.time_us = day.epoch_us + field_int(v);
    p.expiry_day = field_int(v);
    p.strike = static_cast<double>(field_int(v)) / 1000.0;
    p.right = static_cast<uint8_t>(field_int(v));
    p.side = static_cast<uint8_t>(field_int(v));
    p.size = field_int(v);
    p.price = static_cast<double>(field_int(v)) / 10'000.0;
    p.premium_cents = field_int(v);
    p.bid = static_cast<double>(field_int(v)) / 10'000.0;
    p.ask = static_cast<double>(field_int(v)) / 10'000.0;
    p.trade_exchange = field_int(v);
    p.trade_sequence = field_int(v);
    batch.push_back(std::move(p));
    if (batch.size() == 50'000) {
      tape::start_tape_day(*day.ctx, "peer", batch, {}, 0);
      batch.clear();
    }
  }
  if (!batch.empty()) tape::start_tape_day(*day.ctx, "peer", batch, {}, 0);
  return true;
}

// The tape's answers in the SQL side's canonical form.
std::map<std::string, std::string> tape_answers(const PeerDay& day) {
  const tape::TapeStore& store = *day.ctx->store;
  std::map<std::string, std::string> out;
  std::string s;
  for (const auto& b : tapeq::tape_ticker_minute_bars(store, day.ticker).bars) {
    uint64_t size = 0, premium = 0;
    for (size_t i = 0; i < 6; ++i) {
      size += b.size[i];
      premium += b.premium[i];
    }
    const int64_t minute = (b.start_ms * 1000 - day.epoch_us) / 60'000'000;
    fmt::format_to(std::back_inserter(s), "{}{}:{}:{}:{}", s.empty() ? "" : ";", minute, b.prints, size, premium);
  }
  out["minute_bars"] = std::exchange(s, {});
  for (const auto& r : tapeq::tape_strike_grid(store, day.ticker, local::WindowDay{}, tapeq::GridMeasure::premium).rows) {
    if (r.expiry_day != day.expiry_day) continue;
    fmt::format_to(std::back_inserter(s), "{}{}:{}:{}", s.empty() ? "" : ";", std::llround(r.strike * 1000),
                   std::llround(r.call * 100), std::llround(r.put * 100));
  }
  out["strike_premium"] = std::exchange(s, {});
  for (const auto& r : tapeq::tape_by_contract(store, "", local::ContractOrder::contracts, 50).rows) {
    const int64_t expiry = days_from_civil(std::atoi(r.expiry.substr(0, 4).c_str()),
                                           std::atoi(r.expiry.substr(5, 2).c_str()),
                                           std::atoi(r.expiry.substr(8, 2).c_str()));
    fmt::format_to(std::back_inserter(s), "{}{}:{}:{}:{}:{}", s.empty() ? "" : ";", *r.ticker, expiry,
                   r.is_put ? 1 : 0, std::llround(r.strike * 1000), r.contracts);
  }
  out["top_contracts"] = std::exchange(s, {});
  local::PrintsFilter f;
  f.min = 1'000;
  f.side = 0;
  out["scan"] = std::to_string(tapeq::tape_prints_between(store, day.ticker, 0, local::kFarFutureMs, f).matched);
  return out;
}

bool peer_answers_match(const std::string& csv, const PeerDay& day) {
  std::ifstream in(csv + ".answers.txt");
  if (!in) {
    std::fprintf(stderr, "tape vs SQL: %s.answers.txt is missing (run queries.mjs first)\n", csv.c_str());
    return false;
  }
  const auto mine = tape_answers(day);
  std::string line;
  bool all = true;
  size_t seen = 0;
  while (std::getline(in, line)) {
    const size_t tab = line.find('\t');
    const std::string name = line.substr(0, tab), answer = line.substr(tab + 1);
    const auto it = mine.find(name);
    ++seen;
    if (it == mine.end() || it->second != answer) {
      std::fprintf(stderr, "tape vs SQL: answers differ for %s\n", name.c_str());
      all = false;
    }
  }
  return all && seen == mine.size();
}

void register_peer_benchmarks() {
  const char* csv = std::getenv("KOVA_TAPE_CSV");
  if (!csv) return;
  static PeerDay day;
  if (!load_peer_day(csv, day) || !peer_answers_match(csv, day)) {
    std::fprintf(stderr, "tape vs SQL: not timed\n");
    return;
  }
  std::fprintf(stderr, "tape vs SQL: all answers equal\n");
  const tape::TapeStore& store = *day.ctx->store;
  benchmark::RegisterBenchmark("BM_PeerMinuteBarsOneTicker", [&store](benchmark::State& st) {
    for (auto _ : st) benchmark::DoNotOptimize(tapeq::tape_ticker_minute_bars(store, day.ticker));
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_PeerPremiumByStrike", [&store](benchmark::State& st) {
    for (auto _ : st)
      benchmark::DoNotOptimize(tapeq::tape_strike_grid(store, day.ticker, local::WindowDay{},
                                                       tapeq::GridMeasure::premium));
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_PeerTop50ContractsByVolume", [&store](benchmark::State& st) {
    for (auto _ : st)
      benchmark::DoNotOptimize(tapeq::tape_by_contract(store, "", local::ContractOrder::contracts, 50));
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_PeerFullDayFilteredScan", [&store](benchmark::State& st) {
    local::PrintsFilter f;
    f.min = 1'000;
    f.side = 0;
    for (auto _ : st)
      benchmark::DoNotOptimize(tapeq::tape_prints_between(store, day.ticker, 0, local::kFarFutureMs, f));
  })->Unit(benchmark::kMillisecond);
}

const int kPeerRegistered = (register_peer_benchmarks(), 0);

}  // namespace
