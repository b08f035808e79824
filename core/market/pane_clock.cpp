#include "core/market/pane_clock.h"

#include "core/market/market_kind.h"
#include "core/time/int_math.h"

namespace kova {

void LiveMarkSlot::set(const LiveMark& mark) {
  int64_t now = clock_.monotonic_ns();
  std::lock_guard lock(mu_);
  mark_ = mark;
  arrived_ns_ = now;
}

void LiveMarkSlot::clear() {
  std::lock_guard lock(mu_);
  mark_.reset();
}

std::optional<LiveMark> LiveMarkSlot::recent() const {
  int64_t now = clock_.monotonic_ns();
  std::lock_guard lock(mu_);
  if (!mark_ || !live_mark_is_recent(arrived_ns_, now)) return std::nullopt;
  return mark_;
}

bool live_mark_is_recent(int64_t arrived_ns, int64_t now_ns) {
  if (now_ns < arrived_ns) return true;
  return (now_ns - arrived_ns) / 1'000'000'000 <= 5;
}

int64_t pane_now_ms(const PaneClockSources& sources, const Clock& clock) {
  if (sources.replay_position_ms)
    if (std::optional<int64_t> position = sources.replay_position_ms()) return *position;
  if (sources.live_stream_recent && sources.live_stream_recent() && sources.tape_day &&
      sources.tape_day() && sources.tape_newest_print_us)
    return time_math::floor_div(sources.tape_newest_print_us(), 1000);
  int64_t wall = clock.wall_ms();
  return wall < 0 ? 0 : wall;
}

std::optional<int64_t> tape_day_open_ms(const PaneClockSources& sources) {
  if (!sources.tape_day) return std::nullopt;
  std::optional<int64_t> day = sources.tape_day();
  if (!day) return std::nullopt;
  return day_open_ms(*day);
}

bool catchup_in_progress(CatchupPhase phase) {
  return phase == CatchupPhase::asked || phase == CatchupPhase::on_its_way ||
         phase == CatchupPhase::waiting_retry;
}

bool day_catchup_running(bool live_tape_exists, CatchupPhase today, CatchupPhase previous_day) {
  if (!live_tape_exists) return false;
  if (catchup_in_progress(today)) return true;
  return catchup_in_progress(previous_day);
}

}  // namespace kova
