// Feed throughput: bin2 blocks decoded from memory, a 20k-print frame decoded
// and ingested, decoded prints through the tape thread's message application,
// and JSON tape messages parsed, normalised and ingested.

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/feed/tape_frame.h"
#include "core/feed/wire_frame.h"
#include "core/tape/ingest_ids.h"
#include "core/tape/tape_thread.h"
#include "testing/gateway_frames.h"
#include "testing/synthetic_day.h"

namespace {

using namespace kova;

const testing::SyntheticDay& bench_day() {
  static const testing::SyntheticDay day = testing::make_synthetic_day(
      {.seed = 3, .tickers = 2'000, .prints = 200'000, .repeat_share = 0.0});
  return day;
}

// The day as frames of `per` prints.
std::vector<std::string> bench_frames(testing::TapeWireFormat format, size_t per, bool deflate = false) {
  const auto& day = bench_day();
  testing::TapeFrameEncoder enc(day, format, deflate);
  std::vector<std::string> out;
  for (size_t at = 0; at < day.prints.size(); at += per) {
    const size_t end = std::min(day.prints.size(), at + per);
    testing::TapeFrameFacts f;
    f.head_n = day.prints.back().n;
    out.push_back(enc.encode(std::span<const testing::SyntheticPrint>(day.prints.data() + at, end - at), f));
  }
  return out;
}

// A stream met at mid-day: the dictionary already holds the day's contracts
// (as it does for a client connected since the open), so frames carry rows
// and few entries. `warm` brings a decoder's dictionary there; `timed` are
// the frames measured. The synthetic day alone sends a new entry with nearly
// every print, which a real day's stream does only in its first minutes.
struct MidDayFrames {
  std::vector<std::string> warm;
  std::vector<std::string> timed;
};

const MidDayFrames& mid_day_frames(size_t per) {
  static std::map<size_t, MidDayFrames> made;
  auto [it, fresh] = made.try_emplace(per);
  if (!fresh) return it->second;
  const auto& day = bench_day();
  testing::TapeFrameEncoder enc(day, testing::TapeWireFormat::bin_compact, false);
  for (auto* out : {&it->second.warm, &it->second.timed}) {
    for (size_t at = 0; at < day.prints.size(); at += per) {
      const size_t end = std::min(day.prints.size(), at + per);
      testing::TapeFrameFacts f;
      f.head_n = day.prints.back().n;
      out->push_back(enc.encode(std::span<const testing::SyntheticPrint>(day.prints.data() + at, end - at), f));
    }
  }
  return it->second;
}

std::span<const uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Decodes `frames` into `batch` against `dict` as the tape thread does (to
// compact prints), counting bytes and prints.
void decode_frames_counted(benchmark::State& state, const std::vector<std::string>& frames,
                           feed::TapeDictionary& dict, feed::DecodedTapeFrame& batch, size_t& bytes,
                           size_t& prints) {
  for (const auto& f : frames) {
    auto r = feed::decode_tape_frame_compact(bytes_of(f), dict, batch);
    if (!r) state.SkipWithError(r.error().text);
    prints += batch.compact.size();
    bytes += f.size();
    benchmark::DoNotOptimize(batch.compact.data());
  }
}

// bin2 decoding of undeflated blocks (one stream, dictionaries carried over).
void BM_Bin2DecodeUndeflated(benchmark::State& state) {
  const auto frames = bench_frames(testing::TapeWireFormat::bin_compact, 20'000);
  size_t bytes = 0, prints = 0;
  feed::DecodedTapeFrame batch;  // reused as the tape thread does
  for (auto _ : state) {
    feed::TapeDictionary dict;
    decode_frames_counted(state, frames, dict, batch, bytes, prints);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.SetItemsProcessed(static_cast<int64_t>(prints));
}
BENCHMARK(BM_Bin2DecodeUndeflated)->Unit(benchmark::kMillisecond);

// The same at mid-day: the dictionary holds the contracts.
void BM_Bin2DecodeUndeflatedMidDay(benchmark::State& state) {
  const auto& frames = mid_day_frames(20'000);
  feed::TapeDictionary dict;
  feed::DecodedTapeFrame batch;
  for (const auto& f : frames.warm) (void)feed::decode_tape_frame_into(bytes_of(f), dict, batch);
  size_t bytes = 0, prints = 0;
  for (auto _ : state) decode_frames_counted(state, frames.timed, dict, batch, bytes, prints);
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.SetItemsProcessed(static_cast<int64_t>(prints));
}
BENCHMARK(BM_Bin2DecodeUndeflatedMidDay)->Unit(benchmark::kMillisecond);

// One 20,000-print frame from bytes to the tape (decode, ingest, journal-free),
// as the tape thread takes it.
void BM_Bin2FrameToTape(benchmark::State& state) {
  const auto frames = bench_frames(testing::TapeWireFormat::bin_compact, 20'000);
  size_t i = 0;
  auto ctx = std::make_unique<tape::TapeContext>(std::make_shared<tape::TapeStore>(tape::kLiveTapeBudget));
  feed::TapeDictionary dict;
  feed::DecodedTapeFrame batch;
  for (auto _ : state) {
    if (i == frames.size()) {
      state.PauseTiming();
      ctx = std::make_unique<tape::TapeContext>(std::make_shared<tape::TapeStore>(tape::kLiveTapeBudget));
      dict = {};
      i = 0;
      state.ResumeTiming();
    }
    (void)feed::decode_tape_frame_compact(bytes_of(frames[i++]), dict, batch);
    tape::start_tape_day_compact(*ctx, "c1", batch, dict, feed::PrintTexts::for_ingest);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 20'000);
}
BENCHMARK(BM_Bin2FrameToTape)->Unit(benchmark::kMillisecond);

// A 20,000-print frame at mid-day (the dictionary holds the contracts) to a tape.
void BM_Bin2FrameToTapeMidDay(benchmark::State& state) {
  const auto& frames = mid_day_frames(20'000);
  feed::TapeDictionary dict;
  feed::DecodedTapeFrame batch;
  for (const auto& f : frames.warm) (void)feed::decode_tape_frame_into(bytes_of(f), dict, batch);
  size_t i = 0;
  auto ctx = std::make_unique<tape::TapeContext>(std::make_shared<tape::TapeStore>(tape::kLiveTapeBudget));
  for (auto _ : state) {
    if (i == frames.timed.size()) {
      state.PauseTiming();
      ctx = std::make_unique<tape::TapeContext>(std::make_shared<tape::TapeStore>(tape::kLiveTapeBudget));
      i = 0;
      state.ResumeTiming();
    }
    (void)feed::decode_tape_frame_compact(bytes_of(frames.timed[i++]), dict, batch);
    tape::start_tape_day_compact(*ctx, "c1", batch, dict, feed::PrintTexts::for_ingest);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 20'000);
}
BENCHMARK(BM_Bin2FrameToTapeMidDay)->Unit(benchmark::kMillisecond);

// Decoded prints through the tape thread's message application (bin1 frames
// of 2,000 prints applied in order on one core).
void BM_TapeThreadPrints(benchmark::State& state) {
  const auto frames = bench_frames(testing::TapeWireFormat::bin_compact, 2'000);
  size_t prints = 0;
  for (auto _ : state) {
    state.PauseTiming();
    tape::TapeThreadState st;
    st.queue = std::make_shared<tape::TapeQueue>();
    tape::TapeContext ctx(std::make_shared<tape::TapeStore>(tape::kLiveTapeBudget));
    state.ResumeTiming();
    for (const auto& f : frames)
      tape::apply_tape_message(st, ctx, tape::TapeMessage::bin1_frame("c1", f));
    prints += ctx.store->counters.prints_applied.load();
  }
  state.SetItemsProcessed(static_cast<int64_t>(prints));
}
BENCHMARK(BM_TapeThreadPrints)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same at mid-day: the thread's dictionary holds the contracts.
void BM_TapeThreadPrintsMidDay(benchmark::State& state) {
  const auto& frames = mid_day_frames(2'000);
  tape::TapeThreadState st;
  st.queue = std::make_shared<tape::TapeQueue>();
  {
    tape::TapeContext warm(std::make_shared<tape::TapeStore>(tape::kLiveTapeBudget));
    for (const auto& f : frames.warm) tape::apply_tape_message(st, warm, tape::TapeMessage::bin1_frame("c1", f));
  }
  size_t prints = 0;
  for (auto _ : state) {
    state.PauseTiming();
    tape::TapeContext ctx(std::make_shared<tape::TapeStore>(tape::kLiveTapeBudget));
    state.ResumeTiming();
    for (const auto& f : frames.timed)
      tape::apply_tape_message(st, ctx, tape::TapeMessage::bin1_frame("c1", f));
    prints += ctx.store->counters.prints_applied.load();
  }
  state.SetItemsProcessed(static_cast<int64_t>(prints));
}
BENCHMARK(BM_TapeThreadPrintsMidDay)->Unit(benchmark::kMillisecond)->Iterations(3);

// JSON tape messages (500 rows each) parsed, normalised and ingested.
void BM_JsonRowsToTape(benchmark::State& state) {
  const auto frames = bench_frames(testing::TapeWireFormat::json, 500);
  size_t rows = 0;
  for (auto _ : state) {
    state.PauseTiming();
    tape::TapeContext ctx(std::make_shared<tape::TapeStore>(tape::kLiveTapeBudget));
    state.ResumeTiming();
    // One batch for the whole run, as the tape thread keeps one.
    feed::DecodedTapeFrame batch;
    for (const auto& f : frames) {
      if (!feed::decode_json_tape_frame_into(f, batch)) state.SkipWithError("frame refused");
      tape::start_tape_day(ctx, "c1", batch.prints, batch.info, batch.refused);
      rows += batch.prints.size();
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(rows));
}
BENCHMARK(BM_JsonRowsToTape)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
