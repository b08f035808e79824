// The whole road of a live print: the fake gateway plays a synthetic day, the
// live thread receives its frames and hands them to the live tape's thread,
// and the tape ends with the same figures as a direct ingest of the same
// prints.
#include <gtest/gtest.h>

#include <thread>

#include "core/feed/wire_frame.h"
#include "core/live/live_connection.h"
#include "core/tape/tape_thread.h"
#include "testing/fake_gateway.h"

namespace kova::live {
namespace {

using namespace std::chrono_literals;

struct TickerFigures {
  uint64_t prints = 0;
  uint64_t stored = 0;
  std::array<uint64_t, 6> size{};
  std::array<uint64_t, 6> premium{};
  uint64_t newest_us = 0;
  bool operator==(const TickerFigures&) const = default;
};

std::map<std::string, TickerFigures> figures_of(const tape::TapeStore& store) {
  std::map<std::string, TickerFigures> out;
  for (const auto& t : tape::tape_all_tickers(store)) {
    std::lock_guard lock(t->lock);
    out[*t->name] = TickerFigures{t->data.print_count, t->data.stored_prints, t->data.size_by_right_side,
                                  t->data.premium_by_right_side, t->data.newest_us};
  }
  return out;
}

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

struct EndToEndCase {
  testing::TapeWireFormat format;
  bool deflate;
};

class LiveEndToEnd : public ::testing::TestWithParam<EndToEndCase> {};

TEST_P(LiveEndToEnd, LiveTapeEqualsDirectIngest) {
  const EndToEndCase param = GetParam();
  auto day = std::make_shared<const testing::SyntheticDay>(
      testing::make_synthetic_day({.seed = 7, .tickers = 300, .prints = 12'000}));
  auto ca = *testing::TestCa::create();
  testing::FakeGatewayOptions gopts;
  gopts.format = param.format;
  gopts.deflate = param.deflate;
  gopts.rows_per_frame = 700;
  auto gw = *testing::FakeGateway::start(ca.server().identity, day, gopts);
  const size_t frame_count = gw.tape_frames("c1", std::nullopt).size();

  tape::TapeHandle live = tape::spawn_tape_thread(tape::kLiveTapeBudget, tape::TapeRole::live, {});
  ASSERT_TRUE(live.started);
  LiveConnectionConfig cfg;
  cfg.url = *parse_wss_url(gw.url());
  cfg.ca_file = ca.ca_file().string();
  std::string last_id;
  cfg.on_message = [&](const WsRead& m) {
    if (m.kind == WsRead::Kind::binary && !m.data.empty() && static_cast<uint8_t>(m.data[0]) == 0xB1) {
      tape::tape_send(live, tape::TapeMessage::bin1_frame("c1", m.data));
    } else if (m.kind == WsRead::Kind::text && m.data.find("\"rows\"") != std::string::npos) {
      tape::tape_send(live, tape::TapeMessage::core_text("c1", m.data));
    }
  };
  auto link = *LiveLink::spawn(std::move(cfg));
  LiveControl t{LiveControl::Kind::token};
  t.token = "token";
  link.send(t);
  LiveControl w{LiveControl::Kind::want};
  w.id = "c1";
  w.text = R"({"ch":"tape","formats":["bin1","json"],"id":"c1","op":"sub"})";
  link.send(w);
  ASSERT_TRUE(wait_until([&] { return live.store->counters.batches.load() >= frame_count; }, 60s))
      << live.store->counters.batches.load() << " of " << frame_count;

  // The same prints, ingested directly in the same batches from their JSON form.
  tape::TapeContext direct(std::make_shared<tape::TapeStore>(tape::kLiveTapeBudget));
  testing::TapeFrameEncoder json(*day, testing::TapeWireFormat::json, false);
  const size_t per = 700;
  for (size_t at = 0; at < day->prints.size(); at += per) {
    const size_t end = std::min(day->prints.size(), at + per);
    testing::TapeFrameFacts f;
    f.head_n = day->prints.back().n;
    auto decoded = feed::decode_json_tape_frame(
        json.encode(std::span<const testing::SyntheticPrint>(day->prints.data() + at, end - at), f));
    ASSERT_TRUE(decoded);
    tape::start_tape_day(direct, "c1", decoded->prints, decoded->info, decoded->refused);
  }
  const auto& a = live.store->counters;
  const auto& b = direct.store->counters;
  EXPECT_EQ(a.prints_applied.load(), b.prints_applied.load());
  EXPECT_EQ(a.prints_stored.load(), b.prints_stored.load());
  EXPECT_EQ(a.duplicates.load(), b.duplicates.load());
  EXPECT_EQ(a.refused_rows.load(), b.refused_rows.load());
  EXPECT_GT(a.duplicates.load(), 0u);  // the day repeats some prints
  EXPECT_EQ(a.prints_applied.load() + a.duplicates.load(), day->prints.size());
  EXPECT_EQ(figures_of(*live.store), figures_of(*direct.store));
  EXPECT_EQ(live.store->newest_us.load(), direct.store->newest_us.load());

  if (param.format != testing::TapeWireFormat::json) {
    // A corrupt frame: a gap for the stream and a resync for the live loop.
    const uint64_t gaps = a.stream_gaps.load();
    std::string corrupt = "\xB1\x00\x01\x00\x00\x00\x03\x01\xFF\xFF";
    corrupt[1] = 0;  // same generation byte layout: flags 0
    gw.server().send_binary(corrupt);
    ASSERT_TRUE(wait_until([&] { return a.stream_gaps.load() > gaps; }, 20s));
    EXPECT_TRUE(live.queue->resync_wanted.load());
  }
  tape::tape_send(live, tape::TapeMessage::of(tape::TapeMessageKind::stop));
}

INSTANTIATE_TEST_SUITE_P(Formats, LiveEndToEnd,
                         ::testing::Values(EndToEndCase{testing::TapeWireFormat::bin_compact, false},
                                           EndToEndCase{testing::TapeWireFormat::bin_explicit, true},
                                           EndToEndCase{testing::TapeWireFormat::json, false}));

}  // namespace
}  // namespace kova::live
