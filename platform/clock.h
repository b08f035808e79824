#pragma once
// Injectable time: code that reads the time or waits takes a Clock& so that
// tests can drive time by hand and never sleep for real.

#include <cstdint>
#include <mutex>
#include <vector>

namespace kova {

class Clock {
 public:
  virtual ~Clock() = default;
  // Wall-clock time in microseconds since 1970-01-01 00:00 UTC (negative
  // before 1970). May jump when the system time is set.
  virtual int64_t wall_us() const = 0;
  // Wall-clock time in milliseconds since 1970 (wall_us() / 1000, rounded down).
  int64_t wall_ms() const;
  // Monotonic nanoseconds from an arbitrary origin; never goes back.
  virtual int64_t monotonic_ns() const = 0;
  int64_t monotonic_ms() const { return monotonic_ns() / 1'000'000; }
  // Blocks the calling thread for `ms` milliseconds (nothing for ms <= 0).
  virtual void sleep_ms(int64_t ms) = 0;
};

// The process-wide system clock (precise real-time clock, CLOCK_MONOTONIC,
// nanosleep). Thread-safe.
Clock& system_clock();

// A clock for tests: time moves only when the test moves it. sleep_ms does not
// block: it records the request and advances both clocks by it, so code that
// waits in a loop runs straight through. Thread-safe.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(int64_t wall_us = 1'767'225'600'000'000, int64_t monotonic_ns = 1'000'000'000)
      : wall_us_(wall_us), mono_ns_(monotonic_ns) {}

  int64_t wall_us() const override;
  int64_t monotonic_ns() const override;
  void sleep_ms(int64_t ms) override;

  // Moves both clocks forward.
  void advance_ms(int64_t ms);
  void advance_us(int64_t us);
  // Sets the wall clock alone (as when the system time is changed).
  void set_wall_us(int64_t us);
  void set_wall_ms(int64_t ms) { set_wall_us(ms * 1000); }
  // Every sleep_ms request so far, in order.
  std::vector<int64_t> sleeps() const;

 private:
  mutable std::mutex mu_;
  int64_t wall_us_;
  int64_t mono_ns_;
  std::vector<int64_t> sleeps_;
};

}  // namespace kova
