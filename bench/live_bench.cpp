// Live dispatch: core-feed text messages through the connection's session
// (envelope, live clock, hand-over to the tape's sink) and print frames
// through the frame peek and hand-over.

#include <benchmark/benchmark.h>

#include <boost/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "core/feed/byte_cursor.h"
#include "core/live/live_clock.h"
#include "core/live/live_session.h"
#include "testing/gateway_frames.h"
#include "testing/synthetic_day.h"

namespace {

using namespace kova;

std::vector<std::string> live_bench_messages(testing::TapeWireFormat format, size_t per) {
  static const testing::SyntheticDay day = testing::make_synthetic_day({.seed = 5, .tickers = 500, .prints = 40'000});
  testing::TapeFrameEncoder enc(day, format, false);
  std::vector<std::string> out;
  for (size_t at = 0; at < day.prints.size(); at += per) {
    const size_t end = std::min(day.prints.size(), at + per);
    testing::TapeFrameFacts f;
    f.head_n = day.prints.back().n;
    f.sub_id = "c1";
    out.push_back(enc.encode(std::span<const testing::SyntheticPrint>(day.prints.data() + at, end - at), f));
  }
  return out;
}

// Text messages of `range(0)` prints each, routed to the tape's sink.
void BM_LiveDispatchText(benchmark::State& state) {
  auto messages = live_bench_messages(testing::TapeWireFormat::json, static_cast<size_t>(state.range(0)));
  for (auto& m : messages) {
    // The gateway's messages name their stream.
    if (m.front() == '{') m.insert(1, R"("id":"c1",)");
  }
  uint64_t handed = 0;
  live::LiveSinks sinks;
  sinks.core_text = [&](std::string_view, std::string_view text) {
    std::string copy(text);  // the tape message owns its text
    handed += copy.size();
    benchmark::DoNotOptimize(copy.data());
  };
  live::LiveSession session(std::move(sinks), 0);
  live::SubscriptionTable table;
  table["c1"] = live::LiveSubscription{"tape", std::make_shared<const boost::json::object>()};
  session.set_wanted(table);
  int64_t n = 0;
  for (auto _ : state)
    for (const auto& m : messages) session.on_text(m, ++n);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * messages.size()));
  state.SetBytesProcessed(static_cast<int64_t>(handed));
}
BENCHMARK(BM_LiveDispatchText)->Arg(1)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

// Print frames: the header read, the twice-a-second peek and the copy handed over.
void BM_LiveDispatchBin1(benchmark::State& state) {
  const auto frames = live_bench_messages(testing::TapeWireFormat::bin_compact, 2'000);
  live::LiveLag lag;
  uint64_t handed = 0;
  int64_t now = 0;
  for (auto _ : state)
    for (const auto& f : frames) {
      feed::ByteCursor c(f);
      auto head = feed::read_bin1_record(c);
      benchmark::DoNotOptimize(head);
      now += 10;
      live::note_bin1_frame(lag, {reinterpret_cast<const uint8_t*>(f.data()), f.size()}, now, 1'767'225'600'000);
      std::string copy(f);
      handed += copy.size();
      benchmark::DoNotOptimize(copy.data());
    }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * frames.size()));
  state.SetBytesProcessed(static_cast<int64_t>(handed));
}
BENCHMARK(BM_LiveDispatchBin1)->Unit(benchmark::kMicrosecond);

}  // namespace
