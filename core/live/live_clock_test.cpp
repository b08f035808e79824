#include "core/live/live_clock.h"

#include <gtest/gtest.h>

#include "core/feed/feed_writer.h"
#include "core/feed/inflate.h"
#include "core/tape/tape_thread.h"

namespace kova::live {
namespace {

constexpr int64_t kNow = 1'767'225'600'000;

// A print frame whose blocks start at the given times (ms); a block may be
// deflated.
std::string clock_frame(const std::vector<std::pair<int64_t, bool>>& blocks) {
  feed::ByteWriter w;
  feed::Bin1Header h;
  h.text = "c1";
  feed::write_bin1_header(w, h);
  for (const auto& [ms, deflated] : blocks) {
    feed::ByteWriter rh;
    rh.varint(1);                                   // first row number
    rh.varint(3);                                   // rows
    rh.varint(static_cast<uint64_t>(ms) * 1000);    // base time, µs
    rh.varint(0);
    std::vector<uint8_t> body = rh.bytes;
    if (deflated) body = feed::deflate_raw(body);
    w.varint(body.size() + 1);
    w.byte(deflated ? 0x01 : 0x00);
    w.raw(body);
  }
  return w.str();
}

std::span<const uint8_t> clock_bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

TEST(LiveClock, SamplesAreClampedAndSmoothed) {
  struct Case {
    uint64_t held;
    int64_t print_ms;
    uint64_t want;
  };
  const Case cases[] = {
      {0, kNow - 20 * 60'000, 600'000},   // first sample, 20 minutes old: capped
      {0, kNow + 5'000, 1},               // a print from the future
      {1000, kNow - 200, 900},            // (7 × 1000 + 200) / 8
      {1, kNow + 1, 1},                   // never below 1
      {0, INT64_MIN, 600'000},            // far apart: no overflow
  };
  for (const Case& c : cases) {
    LiveLag lag;
    lag.lag_ms = c.held;
    set_live_clock(lag, c.print_ms, kNow);
    EXPECT_EQ(lag.lag_ms.load(), c.want) << c.print_ms;
    EXPECT_EQ(lag.clock_at_ms, kNow);
  }
}

TEST(LiveClock, FramesArePeekedTwiceASecondAtMost) {
  LiveLag lag;
  const std::string f = clock_frame({{kNow - 3'000, false}, {kNow - 1'000, true}});
  EXPECT_EQ(bin1_newest_ms(clock_bytes(f)), kNow - 1'000);
  EXPECT_TRUE(note_bin1_frame(lag, clock_bytes(f), 10'000, kNow));
  EXPECT_EQ(lag.lag_ms.load(), 1'000u);
  EXPECT_FALSE(note_bin1_frame(lag, clock_bytes(clock_frame({{kNow, false}})), 10'300, kNow));
  EXPECT_EQ(lag.lag_ms.load(), 1'000u);
  // Old times (before 2017-07) leave the clock alone.
  EXPECT_TRUE(note_bin1_frame(lag, clock_bytes(clock_frame({{1'400'000'000'000, false}})), 10'500, kNow));
  EXPECT_EQ(lag.lag_ms.load(), 1'000u);
  // A block running past the end gives no sample at all.
  std::string cut = f.substr(0, f.size() - 2);
  EXPECT_EQ(bin1_newest_ms(clock_bytes(cut)), std::nullopt);
  EXPECT_EQ(bin1_newest_ms(clock_bytes(std::string("\xB1"))), std::nullopt);
}

TEST(LiveClock, FramesForATapeNeverStartedAreDropped) {
  tape::TapeHandle none;
  none.queue = std::make_shared<tape::TapeQueue>();
  EXPECT_FALSE(hand_bin1_to_tape(&none, "c1", "\xB1"));
  EXPECT_EQ(none.queue->lost_count.load(), 0u);
  EXPECT_FALSE(hand_bin1_to_tape(nullptr, "c1", "\xB1"));
}

}  // namespace
}  // namespace kova::live
