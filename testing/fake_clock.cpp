#include "testing/fake_clock.h"

#include <algorithm>

namespace kova::testing {

int64_t FakeClock::wall_us() const {
  std::lock_guard lock(mu_);
  return wall_us_;
}

int64_t FakeClock::monotonic_ns() const {
  std::lock_guard lock(mu_);
  return mono_ns_;
}

void FakeClock::sleep_ms(int64_t ms) {
  std::unique_lock lock(mu_);
  sleeps_.push_back(ms);
  if (ms <= 0 || released_) return;
  const int64_t wake = mono_ns_ + ms * 1'000'000;
  wake_ns_.push_back(wake);
  changed_.notify_all();
  changed_.wait(lock, [&] { return released_ || mono_ns_ >= wake; });
  wake_ns_.erase(std::find(wake_ns_.begin(), wake_ns_.end(), wake));
  changed_.notify_all();
}

void FakeClock::advance_ms(int64_t ms) { advance_us(ms * 1000); }

void FakeClock::advance_us(int64_t us) {
  {
    std::lock_guard lock(mu_);
    wall_us_ += us;
    mono_ns_ += us * 1000;
  }
  changed_.notify_all();
}

int64_t FakeClock::advance_to_next_wake() {
  int64_t moved_ns = 0;
  {
    std::lock_guard lock(mu_);
    if (wake_ns_.empty()) return 0;
    const int64_t wake = *std::min_element(wake_ns_.begin(), wake_ns_.end());
    moved_ns = std::max<int64_t>(0, wake - mono_ns_);
    mono_ns_ += moved_ns;
    wall_us_ += moved_ns / 1000;
  }
  changed_.notify_all();
  return moved_ns / 1'000'000;
}

void FakeClock::set_wall_us(int64_t us) {
  std::lock_guard lock(mu_);
  wall_us_ = us;
}

size_t FakeClock::sleeping() const {
  std::lock_guard lock(mu_);
  return wake_ns_.size();
}

bool FakeClock::wait_for_sleepers(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mu_);
  return changed_.wait_for(lock, timeout, [&] { return wake_ns_.size() >= count; });
}

std::vector<int64_t> FakeClock::sleeps() const {
  std::lock_guard lock(mu_);
  return sleeps_;
}

void FakeClock::release_all() {
  {
    std::lock_guard lock(mu_);
    released_ = true;
  }
  changed_.notify_all();
}

}  // namespace kova::testing
