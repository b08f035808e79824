#pragma once
// Clocks for tests. Time moves only when the test moves it.
//
// kova::ManualClock (platform/clock.h) lets every sleep run straight through:
// sleep_ms records the request and moves time on by it. FakeClock instead holds
// each sleeping thread until the test has moved time past its wake-up, so a
// test can look at a background thread while it waits (a back-off, a retry
// timer) and then let it go, without any real waiting.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/clock.h"

namespace kova::testing {

class FakeClock final : public Clock {
 public:
  explicit FakeClock(int64_t wall_us = 1'767'225'600'000'000, int64_t monotonic_ns = 1'000'000'000)
      : wall_us_(wall_us), mono_ns_(monotonic_ns) {}
  // Threads still sleeping must have been released (release_all) and have
  // left sleep_ms before the clock goes.
  ~FakeClock() override = default;

  int64_t wall_us() const override;
  int64_t monotonic_ns() const override;
  // Blocks the calling thread until the monotonic clock has moved `ms` on
  // from now (nothing for ms <= 0), or release_all() was called.
  void sleep_ms(int64_t ms) override;

  // Moves both clocks forward and wakes the sleepers whose time has come.
  void advance_ms(int64_t ms);
  void advance_us(int64_t us);
  // Moves both clocks to the earliest wake-up of a sleeping thread; gives the
  // milliseconds moved (0 when nobody sleeps).
  int64_t advance_to_next_wake();
  // Sets the wall clock alone (as when the system time is changed); sleepers
  // follow the monotonic clock and are not woken by it.
  void set_wall_us(int64_t us);
  void set_wall_ms(int64_t ms) { set_wall_us(ms * 1000); }

  // Threads inside sleep_ms now.
  size_t sleeping() const;
  // Waits (really, on a condition variable) until at least `count` threads
  // are inside sleep_ms; false on time-out.
  bool wait_for_sleepers(size_t count, std::chrono::milliseconds timeout) const;
  // Every sleep_ms request so far, in order.
  std::vector<int64_t> sleeps() const;
  // Ends every sleep now and every later one at once, for tearing down.
  void release_all();

 private:
  mutable std::mutex mu_;
  mutable std::condition_variable changed_;
  int64_t wall_us_;
  int64_t mono_ns_;
  std::vector<int64_t> sleeps_;
  std::vector<int64_t> wake_ns_;  // wake-ups of the threads sleeping now
  bool released_ = false;
};

}  // namespace kova::testing
