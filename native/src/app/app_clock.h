#pragma once
// The clock the application state reads (monotonic instants and wall time);
// tests install a manual clock.
#include <chrono>

#include "platform/clock.h"

namespace kova {

Clock& app_clock();
// Installs `clock` (nullptr: back to the system clock). Not thread-safe: set
// it before the loop or a test runs.
void set_app_clock(Clock* clock);

inline int64_t app_now() { return app_clock().monotonic_ms(); }

// The application's monotonic instants (milliseconds) as the time points the
// response cache records, and back.
inline std::chrono::steady_clock::time_point mono_at(int64_t ms) {
  return std::chrono::steady_clock::time_point{} + std::chrono::milliseconds(ms);
}
inline int64_t instant_of(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

}  // namespace kova
