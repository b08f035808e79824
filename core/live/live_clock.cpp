#include "core/live/live_clock.h"

#include <algorithm>
#include <vector>

#include "core/feed/bin2_rows.h"
#include "core/feed/byte_cursor.h"
#include "core/feed/inflate.h"
#include "core/tape/tape_thread.h"

namespace kova::live {

void set_live_clock(LiveLag& clock, int64_t print_ms, int64_t now_wall_ms) {
  // Compared before subtracting: far-apart values never overflow.
  uint64_t lag = 1;
  if (print_ms < now_wall_ms - kLagCapMs)
    lag = kLagCapMs;
  else if (print_ms < now_wall_ms)
    lag = static_cast<uint64_t>(now_wall_ms - print_ms);
  const uint64_t held = clock.lag_ms.load(std::memory_order_relaxed);
  const uint64_t next = held == 0 ? lag : std::max<uint64_t>((7 * held + lag) / 8, 1);
  clock.lag_ms.store(next, std::memory_order_relaxed);
  std::lock_guard lock(clock.mu);
  clock.clock_at_ms = now_wall_ms;
}

std::optional<int64_t> bin1_newest_ms(std::span<const uint8_t> frame) {
  feed::ByteCursor c(frame.data(), frame.size());
  if (!feed::read_bin1_record(c)) return std::nullopt;
  std::optional<int64_t> newest;
  std::vector<uint8_t> inflated;
  while (!c.at_end()) {
    auto len = feed::read_varint(c);
    if (!len || *len > c.left()) return std::nullopt;
    if (*len == 0) continue;
    const uint8_t flags = c.data[c.pos];
    feed::ByteCursor body(c.data + c.pos + 1, *len - 1);
    c.pos += *len;
    if (flags & 0x01) {
      if (!feed::inflate_raw(body.rest(), 268'435'456, 4 * body.len, inflated)) continue;
      body = feed::ByteCursor(inflated.data(), inflated.size());
    }
    auto head = feed::read_block_row_header(body);
    if (!head || head->row_count == 0) continue;
    const int64_t ms = static_cast<int64_t>(std::min<uint64_t>(head->base_time / 1000, INT64_MAX));
    newest = std::max(newest.value_or(ms), ms);
  }
  return newest;
}

bool note_bin1_frame(LiveLag& clock, std::span<const uint8_t> frame, int64_t now_mono_ms, int64_t now_wall_ms) {
  {
    std::lock_guard lock(clock.mu);
    if (clock.peeked_at_ms && now_mono_ms - *clock.peeked_at_ms < kPeekEveryMs) return false;
    clock.peeked_at_ms = now_mono_ms;
  }
  if (auto ms = bin1_newest_ms(frame); ms && *ms > 1'500'000'000'000) set_live_clock(clock, *ms, now_wall_ms);
  return true;
}

bool hand_bin1_to_tape(tape::TapeHandle* live_tape, std::string id, std::string frame) {
  if (!live_tape || !live_tape->started) return false;
  return tape::tape_send(*live_tape, tape::TapeMessage::bin1_frame(std::move(id), std::move(frame)));
}

}  // namespace kova::live
