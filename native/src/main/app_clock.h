#pragma once
// The clock the application state reads (monotonic instants and wall time);
// tests install a manual clock.
#include "platform/clock.h"

namespace kova {

Clock& app_clock();
// Installs `clock` (nullptr: back to the system clock). Not thread-safe: set
// it before the loop or a test runs.
void set_app_clock(Clock* clock);

inline int64_t app_now() { return app_clock().monotonic_ms(); }

}  // namespace kova
