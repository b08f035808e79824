// The day vault, day summaries and replay checkpoints: replaying a journalled
// day into the tape, journalling with the writer running (and the longest
// time a store operation waited to queue), decoding and applying a large day
// summary, and saving a checkpoint of a large replay tape.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "core/replay/checkpoints.h"
#include "core/summary/apply_summary.h"
#include "core/summary/day_summary.h"
#include "testing/day_summary_encoder.h"
#include "core/tape/journal.h"
#include "core/vault/crash_child/synthetic_stream.h"
#include "core/vault/test_protector.h"
#include "core/vault/vault_open.h"

namespace {

namespace fs = std::filesystem;
using namespace kova;

fs::path temp_root() {
  std::string pattern = (fs::temp_directory_path() / "kova-vault-bench-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) std::abort();
  return fs::path(pattern) / "dayvault";
}

vault::VaultOptions bench_options(const fs::path& root, bool writer) {
  vault::VaultOptions o;
  o.fixed_day = vault::crash::kDay;
  o.root = root;
  o.protector = std::make_shared<vault::testing::TestProtector>();
  o.member_tag = vault::crash::kMemberTag;
  o.start_writer = writer;
  return o;
}

// A journalled day of `prints` prints, written block by block.
fs::path journalled_day(int64_t prints) {
  const fs::path root = temp_root();
  tape::TapeContext ctx(std::make_shared<tape::TapeStore>(tape::kLiveTapeBudget));
  vault::open_day_vault(ctx, bench_options(root, false));
  auto writer = std::dynamic_pointer_cast<vault::VaultWriter>(ctx.vault);
  tape::open_tape_stream(ctx, vault::crash::synthetic_subscription());
  const int batches = static_cast<int>(prints / vault::crash::kBatchPrints);
  for (int i = 0; i < batches; ++i) {
    const auto batch = vault::crash::synthetic_batch(i);
    tape::start_tape_day(ctx, "tape:all", batch, {}, 0);
    if (i % 2000 == 1999) writer->write_pending_block();
  }
  writer->write_pending_block();
  return root;
}

void BM_VaultReplayDay(benchmark::State& state) {
  const fs::path root = journalled_day(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto ctx = std::make_unique<tape::TapeContext>(std::make_shared<tape::TapeStore>(tape::kLiveTapeBudget));
    state.ResumeTiming();
    auto report = vault::open_day_vault(*ctx, bench_options(root, false));
    if (report.refusal || report.prints_replayed != static_cast<uint64_t>(state.range(0))) {
      std::fprintf(stderr, "replayed %llu: %s\n", (unsigned long long)report.prints_replayed,
                   report.refusal.value_or("-").c_str());
      std::abort();
    }
    state.PauseTiming();
    ctx.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  fs::remove_all(root.parent_path());
}
BENCHMARK(BM_VaultReplayDay)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_VaultJournalling(benchmark::State& state) {
  const fs::path root = temp_root();
  auto ctx = std::make_unique<tape::TapeContext>(std::make_shared<tape::TapeStore>(tape::kLiveTapeBudget));
  vault::open_day_vault(*ctx, bench_options(root, true));
  tape::open_tape_stream(*ctx, vault::crash::synthetic_subscription());
  auto writer = std::dynamic_pointer_cast<vault::VaultWriter>(ctx->vault);
  std::vector<std::vector<tape::FeedPrint>> batches;
  for (int i = 0; i < 25; ++i) batches.push_back(vault::crash::synthetic_batch(i));
  int64_t items = 0;
  std::vector<double> waits;
  for (auto _ : state) {
    for (const auto& b : batches) {
      // The journal's own share: queuing the batch into the pending buffer.
      const auto t0 = std::chrono::steady_clock::now();
      writer->print_batch("tape:all", {}, 0, b);
      const double ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      waits.push_back(ms);
      items += static_cast<int64_t>(b.size());
    }
  }
  state.SetItemsProcessed(items);
  std::sort(waits.begin(), waits.end());
  state.counters["queue_ms_p999"] = waits[waits.size() * 999 / 1000];
  state.counters["queue_ms_max"] = waits.back();
  state.counters["queues_over_5ms"] =
      static_cast<double>(waits.end() - std::upper_bound(waits.begin(), waits.end(), 5.0));
  state.counters["queues"] = static_cast<double>(waits.size());
  if (auto stopped = writer->stored_message()) state.SkipWithError(stopped->c_str());
  writer->request_stop();
  writer->wait_stopped();
  fs::remove_all(root.parent_path());
}
BENCHMARK(BM_VaultJournalling)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// A summary of `contracts` contract entries over 1,000 roots.
kova::testing::SummaryParts big_summary(uint32_t contracts) {
  kova::testing::SummaryParts s;
  s.header = kova::testing::standard_header(R"(,"built_ms":1773064800000)");
  for (int r = 0; r < 1000; ++r) s.roots.push_back("R" + std::to_string(r));
  for (uint32_t i = 0; i < contracts; ++i) {
    s.contracts.push_back({static_cast<uint16_t>(i % 1000), 260320, static_cast<uint8_t>(i % 2),
                           1000 * (1 + i / 1000)});
    s.totals.push_back({i % 50, i % 40, 0, i % 900, i % 700, 0, 1 + i % 9});
  }
  return s;
}

void BM_DaySummaryDecode(benchmark::State& state) {
  // About 100 MiB inflated: 39 bytes per contract entry.
  const auto frame = kova::testing::summary_frame(big_summary(2'690'000));
  for (auto _ : state) {
    auto s = summary::decode_day_summary(frame);
    if (!s) state.SkipWithError(s.error().c_str());
    benchmark::DoNotOptimize(s);
  }
  state.counters["inflated_MiB"] = 2'690'000.0 * 39 / 1048576;
}
BENCHMARK(BM_DaySummaryDecode)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DaySummaryApply(benchmark::State& state) {
  const auto frame = kova::testing::summary_frame(big_summary(1'000'000));
  const auto decoded = summary::decode_day_summary(frame);
  for (auto _ : state) {
    state.PauseTiming();
    auto ctx = std::make_unique<tape::TapeContext>(std::make_shared<tape::TapeStore>(tape::kLiveTapeBudget));
    tape::note_server_run(*ctx, "run-1");
    state.ResumeTiming();
    auto r = summary::apply_day_summary(*ctx, *decoded, summary::SummaryDay::today);
    if (!r) state.SkipWithError(r.error().c_str());
    state.PauseTiming();
    ctx.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 1'000'000);
}
BENCHMARK(BM_DaySummaryApply)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CheckpointSave(benchmark::State& state) {
  tape::TapeContext ctx(std::make_shared<tape::TapeStore>(tape::kReplayTapeBudget));
  std::vector<tape::FeedPrint> batch;
  for (int64_t i = 0; i < 2'000'000; ++i) {
    tape::FeedPrint p;
    p.ticker = "T" + std::to_string(i % 1000);
    p.contract = p.ticker + "C" + std::to_string(i % 20);
    p.time_us = vault::crash::kEpochUs + 34'200'000'000 + i * 10'000;
    p.expiry_day = vault::crash::kDay + 3;
    p.strike = 100 + static_cast<double>(i % 20);
    p.size = 1;
    p.price = 1.0;
    p.premium_cents = 10'000;
    batch.push_back(std::move(p));
    if (batch.size() == 10'000) {
      tape::start_tape_day(ctx, "tape:all", batch, {}, 0);
      batch.clear();
    }
  }
  ManualClock clock;
  replay::CheckpointList list;
  uint64_t minute = 0;
  for (auto _ : state) {
    replay::save_replay_checkpoint(list, ctx, "2026-03-09", minute, 1'773'064'800'000 + int64_t(minute) * 60'000, clock);
    minute += 1;
  }
}
BENCHMARK(BM_CheckpointSave)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
