#pragma once
// A clock for tests: time moves only when the test moves it.

#include <cstdint>

namespace kova::testing {

struct FakeClock {
  int64_t wall_ms = 0;
  int64_t mono_ns = 0;
  void advance_ms(int64_t ms) {
    wall_ms += ms;
    mono_ns += ms * 1'000'000;
  }
};

}  // namespace kova::testing
