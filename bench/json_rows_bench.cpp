// JSON tape messages decoded alone (parsed and normalised into prints, not
// ingested): the reader's share of the JSON rows path.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/feed/wire_frame.h"
#include "testing/gateway_frames.h"
#include "testing/synthetic_day.h"

namespace {

using namespace kova;

const std::vector<std::string>& json_rows_frames() {
  static const std::vector<std::string> frames = [] {
    const auto day = testing::make_synthetic_day(
        {.seed = 3, .tickers = 2'000, .prints = 200'000, .repeat_share = 0.0});
    testing::TapeFrameEncoder enc(day, testing::TapeWireFormat::json, false);
    std::vector<std::string> out;
    for (size_t at = 0; at < day.prints.size(); at += 500) {
      const size_t end = std::min(day.prints.size(), at + 500);
      testing::TapeFrameFacts f;
      f.head_n = day.prints.back().n;
      out.push_back(enc.encode(std::span<const testing::SyntheticPrint>(day.prints.data() + at, end - at), f));
    }
    return out;
  }();
  return frames;
}

void BM_JsonRowsDecode(benchmark::State& state) {
  const auto& frames = json_rows_frames();
  size_t rows = 0, bytes = 0;
  feed::DecodedTapeFrame batch;  // reused, as the tape thread reuses one
  for (auto _ : state) {
    for (const auto& f : frames) {
      if (!feed::decode_json_tape_frame_into(f, batch)) state.SkipWithError("frame refused");
      benchmark::DoNotOptimize(batch.prints.data());
      rows += batch.prints.size();
      bytes += f.size();
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(rows));
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_JsonRowsDecode)->Unit(benchmark::kMillisecond);

}  // namespace
