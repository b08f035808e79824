#include "platform/clock.h"

#include <cerrno>
#include <ctime>

namespace kova {
namespace clock_detail {

class SystemClock final : public Clock {
 public:
  int64_t wall_us() const override {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return int64_t(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
  }
  int64_t monotonic_ns() const override {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
  }
  void sleep_ms(int64_t ms) override {
    if (ms <= 0) return;
    timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>((ms % 1000) * 1'000'000)};
    // A signal cuts nanosleep short; sleep the rest.
    while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
  }
};

// Division rounding towards minus infinity, so times before 1970 stay ordered.
int64_t floor_div(int64_t a, int64_t b) {
  int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace clock_detail

int64_t Clock::wall_ms() const { return clock_detail::floor_div(wall_us(), 1000); }

Clock& system_clock() {
  static clock_detail::SystemClock clock;
  return clock;
}

int64_t ManualClock::wall_us() const {
  std::lock_guard lock(mu_);
  return wall_us_;
}

int64_t ManualClock::monotonic_ns() const {
  std::lock_guard lock(mu_);
  return mono_ns_;
}

void ManualClock::sleep_ms(int64_t ms) {
  std::lock_guard lock(mu_);
  sleeps_.push_back(ms);
  if (ms > 0) {
    wall_us_ += ms * 1000;
    mono_ns_ += ms * 1'000'000;
  }
}

void ManualClock::advance_ms(int64_t ms) { advance_us(ms * 1000); }

void ManualClock::advance_us(int64_t us) {
  std::lock_guard lock(mu_);
  wall_us_ += us;
  mono_ns_ += us * 1000;
}

void ManualClock::set_wall_us(int64_t us) {
  std::lock_guard lock(mu_);
  wall_us_ = us;
}

std::vector<int64_t> ManualClock::sleeps() const {
  std::lock_guard lock(mu_);
  return sleeps_;
}

}  // namespace kova
