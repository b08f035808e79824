#pragma once
// Polls a condition another thread makes true, for tests of threaded parts:
// true as soon as it holds, false once `limit` of real time has passed.
#include <chrono>
#include <functional>
#include <thread>

namespace kova::testing {

inline bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace kova::testing
